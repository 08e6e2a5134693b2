// This file implements the flow (Sankey), theme river and word cloud chart builders.
#include "govalue/fmt.h"
#include "moxela/internal/match.h"
#include "moxela/logger.h"
#include "moxela/plot/internal/chart_options.h"

namespace moxela::plot {

using internal::Json;
using platform::echarts::ChartKind;

// Builds three charts that have no x and y axes: flows between named nodes, streams over a single
// axis, and words sized by how often they occur. Each builder applies the shared settings first,
// then adds one series with its data, and returns null with a warning when there is nothing to
// draw. The flow and word charts switch the legend off through WithoutLegend; the river keeps the
// configured one.
ChartRef CreateSankeyChart(const SankeyChartConfig& config, std::span<const SankeyLink> links) {
  if (links.empty()) {
    LogWarning("plot", "CreateSankeyChart", "No link data available for sankey chart. Returning nil.");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::Sankey);
  internal::SetBaseChartGlobalOptions(*chart, internal::WithoutLegend(config));
  Json nodes = Json::array();
  // Nodes come from the config alone; a name that occurs only in a link is not added here.
  for (const std::string& name : config.Nodes) nodes.push(Json(Json::Object{{"name", Json(name)}}));
  Json linkList = Json::array();
  for (const SankeyLink& l : links) {
    linkList.push(Json(Json::Object{
        {"source", Json(l.Source)}, {"target", Json(l.Target)}, {"value", Json::f32(l.Value)}}));
  }
  Json& series = chart->addSeries("sankey", "sankey");
  series.set("data", std::move(nodes));
  series.set("links", std::move(linkList));
  // Starts empty, so what the config leaves out is left to the chart library. A curveness of 0
  // counts as not given and is not written.
  Json lineStyle = Json::object();
  if (!config.Color.empty()) lineStyle.set("color", config.Color);
  if (config.Curveness != 0) lineStyle.set("curveness", Json::f32(config.Curveness));
  series.set("lineStyle", std::move(lineStyle));
  series.set("label", Json(Json::Object{{"show", Json(config.ShowLabels)}}));
  return chart;
}

ChartRef CreateThemeRiverChart(const ThemeRiverChartConfig& config, std::span<const ThemeRiverData> items) {
  if (items.empty()) {
    LogWarning("plot", "CreateThemeRiverChart", "No data available for theme river chart. Returning nil.");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::ThemeRiver);
  internal::SetBaseChartGlobalOptions(*chart, config);
  Json axis = Json::object();
  // The type falls back to "time" when the config names none.
  axis.set("type", config.AxisType.empty() ? std::string("time") : config.AxisType);
  axis.set("bottom", "12%");
  // The bounds are tested for presence, not for value, so a bound that is set to an empty or zero
  // value is still written.
  if (config.AxisMin) axis.set("min", *config.AxisMin);
  if (config.AxisMax) axis.set("max", *config.AxisMax);
  chart->singleAxis = std::move(axis);
  chart->tooltip = Json(Json::Object{{"show", Json(true)}, {"trigger", Json("axis")}});
  Json data = Json::array();
  // Each item is an array read by position: date, value, then the name of the stream it belongs
  // to.
  for (const ThemeRiverData& d : items) data.push(Json(Json::Array{Json(d.Date), Json(d.Value), Json(d.Name)}));
  chart->addSeries("themeRiver", "themeRiver").set("data", std::move(data));
  return chart;
}

// Counts equal values in the list and makes one word of each. Unlike the other two builders it
// makes the chart before it knows whether there is data, and drops it when the counts are empty. A
// null list is treated like an empty one.
ChartRef CreateWordCloud(const WordCloudConfig& config, IDataList* data) {
  auto chart = std::make_shared<Chart>(ChartKind::WordCloud);
  internal::SetBaseChartGlobalOptions(*chart, internal::WithoutLegend(config));
  // Without a configured range, word sizes run from 0 to 25.
  std::vector<float> sizeRange = config.SizeRange.empty() ? std::vector<float>{0, 25} : config.SizeRange;

  // One consistent state of the list: the length and the counts come from one job.
  std::vector<std::pair<Value, int64_t>> counts;
  if (data) {
    data->AtomicDo([&](DataList& l) {
      moxela::internal::ValueCounter counter;
      for (const Value& v : l.values()) counter.add(v);
      // take is called on an rvalue and empties the counter into counts, which lives outside the
      // job and is read after it.
      counts = std::move(counter).take();
    });
  }
  if (counts.empty()) {
    LogWarning("plot", "CreateWordCloud", "No data available for word cloud chart. Returning nil.");
    return nullptr;
  }
  Json items = Json::array();
  for (const auto& [value, count] : counts) {
    // Strings keep their plain text, while other values are printed the way Go's Sprint does, so
    // the integer 3 becomes the word "3".
    std::string name = value.type() == govalue::types::String() ? value.toString() : govalue::fmt::Sprint(std::span<const Value>(&value, 1));
    // The count is narrowed to float, which is exact up to 16,777,216.
    items.push(Json(Json::Object{{"name", Json(std::move(name))}, {"value", Json::f32(float(count))}}));
  }
  Json& series = chart->addSeries("wordCloud", "");
  series.set("data", std::move(items));
  if (!config.Shape.empty()) series.set("shape", config.Shape);
  Json range = Json::array();
  for (float f : sizeRange) range.push(Json::f32(f));
  series.set("sizeRange", std::move(range));
  return chart;
}

}  // namespace moxela::plot
