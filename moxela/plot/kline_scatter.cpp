// This file implements the candlestick and scatter chart builders.
#include <algorithm>

#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/plot/internal/chart_options.h"

namespace moxela::plot {

using internal::Json;
using platform::echarts::ChartKind;

namespace {

// "name", the split lines, bounds, segments and label formatter of one scatter axis.
Json scatterAxis(const std::string& name, bool splitLine, std::optional<double> min, std::optional<double> max,
                 std::optional<int64_t> splitNumber, const std::string& formatter) {
  // Missing bounds, split number and formatter are left out instead of written as zero or empty,
  // so the chart library picks them itself.
  Json axis = Json::object();
  axis.set("name", name);
  axis.set("splitLine", Json(Json::Object{{"show", Json(splitLine)}}));
  if (min) axis.set("min", *min);
  if (max) axis.set("max", *max);
  if (splitNumber) axis.set("splitNumber", *splitNumber);
  if (!formatter.empty()) axis.set("axisLabel", Json(Json::Object{{"formatter", Json(formatter)}}));
  return axis;
}

}  // namespace

// Builds a candlestick chart with one candle per point, in date order. The points are sorted in
// the caller's own storage, so their order is changed after the call.
ChartRef CreateKlineChart(const KlineChartConfig& config, std::span<KlinePoint> points) {
  if (points.empty()) {
    LogWarning("plot", "CreateKlineChart", "No data available for kline chart. Returning nil.");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::Kline);
  internal::SetBaseChartGlobalOptions(*chart, internal::WithoutLegend(config));
  // Replaces the x axis whole, so the labels can only be added later.
  chart->firstXAxis() = Json(Json::Object{{"splitNumber", Json(20)}});
  chart->firstYAxis() = Json(Json::Object{{"scale", Json(true)}});
  if (config.DataZoom) {
    // The zoom window is given in percent and opens on the later half of the sorted points.
    chart->dataZoom.push(Json(Json::Object{{"start", Json(50)}, {"end", Json(100)},
                                           {"xAxisIndex", Json(Json::Array{Json(0)})}}));
  }
  // The sort is stable, so points with the same date keep the order they came in.
  std::stable_sort(points.begin(), points.end(),
                   [](const KlinePoint& a, const KlinePoint& b) { return a.Date.Before(b.Date); });
  // The default is already a Go time layout; only a configured format goes through
  // ConvertDateFormat.
  std::string layout =
      config.DateFormat.empty() ? std::string("2006-01-02 15:04:05") : moxela::internal::ConvertDateFormat(config.DateFormat);
  Json labels = Json::array();
  Json candles = Json::array();
  for (const KlinePoint& p : points) {
    labels.push(p.Date.Format(layout));
    // ECharts reads a candle by position as open, close, low, high, which is not the usual order
    // of open, high, low, close.
    Json value(Json::Array{Json::f32(float(p.Open)), Json::f32(float(p.Close)), Json::f32(float(p.Low)),
                           Json::f32(float(p.High))});
    candles.push(Json(Json::Object{{"value", std::move(value)}}));
  }
  // Labels and candles come from the same loop, so entry i of one belongs to entry i of the other.
  chart->firstXAxis().set("data", std::move(labels));
  chart->addSeries("candlestick", "Kline").set("data", std::move(candles));
  return chart;
}

// Builds one scatter series per named group. Every series is written as JSON text by hand, so
// commas and brackets must balance here.
ChartRef CreateScatterChart(const ScatterChartConfig& config, const ScatterData& data) {
  if (data.empty()) {
    LogWarning("plot", "CreateScatterChart", "No data available for scatter chart. Returning nil.");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::Scatter);
  internal::SetBaseChartGlobalOptions(*chart, config);
  // The fallback to "circle" means the list is never empty, which the modulo below relies on.
  std::vector<std::string> symbols = config.Symbol.empty() ? std::vector<std::string>{"circle"} : config.Symbol;
  // A size of 0 counts as not given and becomes 10.
  int64_t size = config.SymbolSize == 0 ? 10 : config.SymbolSize;
  chart->firstXAxis() = scatterAxis(config.XAxisName, config.SplitLine, config.XAxisMin, config.XAxisMax,
                                    config.XAxisSplitNumber, config.XAxisFormatter);
  chart->firstYAxis() = scatterAxis(config.YAxisName, config.SplitLine, config.YAxisMin, config.YAxisMax,
                                    config.YAxisSplitNumber, config.YAxisFormatter);
  chart->colors = config.Colors.empty() ? internal::GetColors(int64_t(data.size())) : config.Colors;
  size_t k = 0;
  for (const auto& [name, points] : data) {
    // Symbols repeat when there are more groups than symbols: with two symbols, the third group
    // gets the first one again.
    const std::string& symbol = symbols[k++ % symbols.size()];
    // Scatter data can be large: the items are written as JSON text straight away.
    std::string itemTail = ",\"symbol\":";
    Json::appendString(itemTail, symbol);
    // The end of an item is the same for a whole group, so it is built once. With the defaults, a
    // point (1, 2) becomes {"value":[1,2],"symbol":"circle","symbolSize":10}.
    itemTail += ",\"symbolSize\":" + std::to_string(size) + "}";
    std::string items = "[";
    // Sets aside 32 bytes per point for the two numbers and the punctuation. This is only an
    // estimate, as the string still grows if the numbers are longer.
    items.reserve(points.size() * (itemTail.size() + 32));
    for (size_t i = 0; i < points.size(); ++i) {
      // The comma goes before each item but the first, so no trailing comma arises and a group
      // without points gives [].
      if (i) items += ',';
      items += "{\"value\":[";
      Json::appendNumber(items, points[i].X);
      items += ',';
      Json::appendNumber(items, points[i].Y);
      items += ']';
      items += itemTail;
    }
    items += ']';
    chart->addSeries("scatter", name).set("data", Json::raw(std::move(items)));
  }
  // Labels sit to the right of the points by default, where bar and line charts put them on top.
  internal::SetShowLabels(*chart, config.ShowLabels, config.LabelPos, "right");
  return chart;
}

}  // namespace moxela::plot
