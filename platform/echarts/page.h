// The HTML page of a chart: the chart library's scripts, the element the chart draws into and the
// script that sets the chart's options.
#pragma once

#include <string>
#include <string_view>

namespace platform::echarts {

class Chart;

// Where pages take the chart library's scripts from. Empty (the default): the scripts are
// written into the page itself, so a saved page needs no network. Otherwise an address ending
// in '/' under which "echarts.min.js", "echarts-wordcloud.min.js" and "themes/<name>.js" are
// served.
void setScriptHost(std::string host);
std::string scriptHost();

// Appends the page of the chart to out.
void writePage(const Chart& chart, std::string& out);

}  // namespace platform::echarts
