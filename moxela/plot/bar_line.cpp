// This file implements the bar and line chart builders.
#include <algorithm>

#include "moxela/logger.h"
#include "moxela/plot/internal/chart_options.h"

namespace moxela::plot {

using internal::Json;
using platform::echarts::ChartKind;

namespace {

// The given labels, or "1" to the length of the longest list.
std::vector<std::string> xLabels(const std::vector<std::string>& given, std::span<IDataList* const> data) {
  // Given labels are used as they are, even when their number differs from the length of the data.
  if (!given.empty()) return given;
  // The longest list decides: lists of 3 and 5 elements give "1" to "5", and lists that are all
  // empty give no labels.
  int64_t n = 0;
  for (IDataList* list : data) n = std::max(n, list->Len());
  std::vector<std::string> labels;
  for (int64_t i = 1; i <= n; ++i) labels.push_back(std::to_string(i));
  return labels;
}

}  // namespace

// Builds one bar series per list, or returns null with a warning when there are no lists. The y
// axis is settled first, because its converter turns list elements into bar heights.
ChartRef CreateBarChart(const BarChartConfig& config, std::span<IDataList* const> data) {
  if (data.empty()) {
    LogWarning("plot", "CreateBarChart", "No data available for bar chart. Returning nil.");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::Bar);
  internal::SetBaseChartGlobalOptions(*chart, config);
  internal::YAxis y = internal::ApplyYAxis(*chart, config, nullptr, data);
  // Replaces the whole axis object, so it has to come before the labels are set under "data".
  chart->firstXAxis() = Json(Json::Object{{"name", Json(config.XAxisName)}});
  chart->colors = config.Colors.empty() ? internal::GetColors(int64_t(data.size())) : config.Colors;
  chart->firstXAxis().set("data", Json::strings(xLabels(config.XAxis, data)));
  for (IDataList* list : data) {
    Json items = Json::array();
    // On a category axis the number is the category's position, so a text at index 2 becomes a bar
    // of value 2.
    for (double x : y.numbers(list)) items.push(Json(Json::Object{{"value", Json(x)}}));
    chart->addSeries("bar", list->GetName()).set("data", std::move(items));
  }
  // Has to follow the loop, since it changes only series the chart already holds.
  internal::SetShowLabels(*chart, config.ShowLabels, config.LabelPos, "top");
  return chart;
}

// Like the bar chart, but the y categories can be given, and smoothing and area fill are options.
ChartRef CreateLineChart(const LineChartConfig& config, std::span<IDataList* const> data) {
  if (data.empty()) {
    LogWarning("plot", "CreateLineChart", "No data available for line chart. Returning nil.");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::Line);
  internal::SetBaseChartGlobalOptions(*chart, config);
  // A line chart always shows its legend, at the bottom edge.
  chart->legend = Json(Json::Object{{"show", Json(true)}, {"bottom", Json("0%")}});
  if (!config.XAxisName.empty()) chart->firstXAxis() = Json(Json::Object{{"name", Json(config.XAxisName)}});
  // A copy, because ApplyYAxis writes the categories in use back through the pointer and config
  // must stay unchanged.
  std::vector<std::string> categories = config.YAxis;
  internal::YAxis y = internal::ApplyYAxis(*chart, config, &categories, data);
  chart->colors = config.Colors.empty() ? internal::GetColors(int64_t(data.size())) : config.Colors;
  chart->firstXAxis().set("data", Json::strings(xLabels(config.XAxis, data)));
  // A text outside the categories becomes an item without a value, so later points keep their x
  // positions.
  for (IDataList* list : data) chart->addSeries("line", list->GetName()).set("data", y.items(list));
  internal::SetShowLabels(*chart, config.ShowLabels, config.LabelPos, "top");
  // These options are applied to all series at once, so they too must come after the series are
  // added.
  if (config.Smooth) chart->setSeriesOption("smooth", true);
  if (config.FillArea) chart->setSeriesOption("areaStyle", Json(Json::Object{{"opacity", Json(0.5)}}));
  return chart;
}

}  // namespace moxela::plot
