// The chart library's scripts compiled into the program: ECharts, its word-cloud extension and
// the themes, so saved pages work without any network.
#pragma once

#include <span>
#include <string_view>

namespace platform::echarts {

std::string_view echartsScript();
std::string_view wordCloudScript();
// The script that registers a theme of that name, or empty for names without one
// ("white" and "dark" are built into the library).
std::string_view themeScript(std::string_view theme);
// The names of the themes that have a script.
std::span<const std::string_view> themeNames();

}  // namespace platform::echarts
