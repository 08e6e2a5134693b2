// This file implements the pie, funnel and gauge chart builders.
#include "moxela/logger.h"
#include "moxela/plot/internal/chart_options.h"

namespace moxela::plot {

using internal::Json;
using platform::echarts::ChartKind;

namespace {

// The pie slices, the funnel stages and the gauge reading all share this entry shape; ("Tea", 3)
// becomes {"name": "Tea", "value": 3}.
Json namedValue(std::string_view name, double value) {
  return Json(Json::Object{{"name", Json(name)}, {"value", Json(value)}});
}

}  // namespace

ChartRef CreatePieChart(const PieChartConfig& config, std::span<const PieItem> items) {
  if (items.empty()) {
    LogWarning("plot", "CreatePieChart", "Data is empty, cannot create pie chart. Returning nil.");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::Pie);
  internal::SetBaseChartGlobalOptions(*chart, config);
  // Colours from the settings replace the palette as a whole, even when there are fewer of them
  // than items; otherwise the palette is asked for one colour per item.
  chart->colors = config.Colors.empty() ? internal::GetColors(int64_t(items.size())) : config.Colors;
  Json data = Json::array();
  for (const PieItem& item : items) data.push(namedValue(item.Name, item.Value));
  Json& series = chart->addSeries("pie", "pie");
  series.set("data", std::move(data));

  Json label = Json::object();
  // Asking for percentages alone also turns the labels on, so ShowLabels only decides whether name
  // and value appear too.
  label.set("show", config.ShowLabels || config.ShowPercent);
  if (!config.LabelPos.empty()) label.set("position", config.LabelPos);
  // In ECharts {b} is the name, {c} the value and {d} the percentage. For Tea with 30 of 120, both
  // flags give "Tea: 30" above "(25%)", ShowPercent alone gives "25%", and ShowLabels alone gives
  // "Tea: 30".
  const char* formatter = config.ShowPercent ? (config.ShowLabels ? "{b}: {c}\n({d}%)" : "{d}%") : "{b}: {c}";
  label.set("formatter", formatter);
  chart->setSeriesOption("label", label);

  if (!config.RoseType.empty()) series.set("roseType", config.RoseType);
  // The defaults stand in only for an absent setting; a list that is present but empty goes into
  // the chart as an empty list.
  series.set("center", Json::strings(config.Center.value_or(std::vector<std::string>{"50%", "50%"})));
  series.set("radius", Json::strings(config.Radius.value_or(std::vector<std::string>{"50%", "70%"})));
  return chart;
}

ChartRef CreateFunnelChart(const FunnelChartConfig& config, std::span<const std::pair<std::string, double>> data) {
  if (data.empty()) {
    LogWarning("plot", "CreateFunnelChart", "No data available for funnel chart. Returning nil.");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::Funnel);
  internal::SetBaseChartGlobalOptions(*chart, config);
  Json items = Json::array();
  for (const auto& [name, value] : data) items.push(namedValue(name, value));
  chart->addSeries("funnel", "").set("data", std::move(items));
  internal::SetShowLabels(*chart, config.ShowLabels, config.LabelPos, "inside");
  return chart;
}

ChartRef CreateGaugeChart(const GaugeChartConfig& config, double value) {
  auto chart = std::make_shared<Chart>(ChartKind::Gauge);
  internal::SetBaseChartGlobalOptions(*chart, config);
  // The series and its single entry carry the same name. There is no empty case as in the other
  // two builders: zero is a reading like any other.
  chart->addSeries("gauge", config.SeriesName)
      .set("data", Json(Json::Array{namedValue(config.SeriesName, value)}));
  return chart;
}

}  // namespace moxela::plot
