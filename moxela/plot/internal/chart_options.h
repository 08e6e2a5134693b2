// The settings every web chart shares: the leading settings, the label switch, the y-axis set-up
// and the 64-colour palette.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moxela/plot/plot.h"

namespace moxela::plot::internal {

using platform::echarts::Json;

// Page settings, title, legend and grid from the nine leading settings.
void SetBaseChartGlobalOptions(Chart& chart, const BaseChartConfig& base);
// The leading settings of the charts that never show a legend.
BaseChartConfig WithoutLegend(const BaseChartConfig& base);

// Replaces the label of every series the chart holds.
void SetShowLabels(Chart& chart, bool show, std::string_view position, std::string_view defaultPosition);

struct YAxis {
  bool isCategory = false;
  std::map<std::string, int64_t> categoryIndex;
  // One item per element ({"value": ...}, or {} for a text that is no category).
  std::function<Json(IDataList*)> items;
  // One number per element (a category's position, NaN for a text that is no category).
  std::function<std::vector<double>(IDataList*)> numbers;
};

// Chooses a category or a value axis from the given categories or the data, replaces the
// chart's first y axis and hands back the converters. The categories in use are stored into
// *categories when it is given.
YAxis ApplyYAxis(Chart& chart, const YAxisSettings& settings, std::vector<std::string>* categories,
                 std::span<IDataList* const> data);

// Palette entry i mod 64.
std::string_view PaletteColor(size_t i);
// n colours from the palette's start (none for n <= 0).
std::vector<std::string> GetColors(int64_t n);

// "top", "left", "right" or "bottom" sets the key of that name to itself.
void SetPlacement(Json& component, std::string_view position);

}  // namespace moxela::plot::internal
