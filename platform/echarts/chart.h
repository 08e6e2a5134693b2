// A chart of the page generator: the option document of one ECharts chart and the settings of the
// page that shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/echarts/json.h"

namespace platform::echarts {

// The chart kinds the generator knows, in the order the animation switch tests them.
enum class ChartKind {
  Bar,
  Line,
  Pie,
  Scatter,
  HeatMap,
  Geo,
  Radar,
  Funnel,
  LiquidFill,
  WordCloud,
  BoxPlot,
  Kline,
  Gauge,
  ThemeRiver,
  Sankey,
};

// The page title when a chart sets none.
inline constexpr std::string_view kDefaultPageTitle = "Brimvale Chart";

// How the page around the chart looks; none of it reaches the option document.
struct PageSettings {
  std::string width = "900px";
  std::string height = "500px";
  std::string backgroundColor;
  std::string theme = "white";
  std::string pageTitle = std::string(kDefaultPageTitle);
  std::string chartId;  // a fresh random id per chart
  std::string renderer = "canvas";
};

class Chart {
 public:
  explicit Chart(ChartKind kind);
  virtual ~Chart() = default;

  ChartKind kind() const { return kind_; }

  PageSettings page;

  // Chart-level parts of the option document; null parts are not written.
  Json title;
  Json legend;
  Json tooltip;
  Json grid = Json::array();
  Json xAxis;  // arrays of axes; the cartesian kinds start with one empty axis each
  Json yAxis;
  Json radar;
  Json singleAxis;
  Json dataZoom = Json::array();
  Json series = Json::array();
  std::vector<std::string> colors;  // the palette, written as "color" under the "white" theme only
  std::optional<bool> animation;

  // The first x or y axis, made when missing.
  Json& firstXAxis();
  Json& firstYAxis();
  // Appends a series with "type" and "name" and returns it for its data and settings.
  Json& addSeries(std::string_view type, std::string_view name);
  // Sets key to value in every series the chart holds now.
  void setSeriesOption(std::string_view key, const Json& value);

  // The option document: title, legend, tooltip, grid, xAxis, yAxis, radar, singleAxis, dataZoom,
  // series, color, backgroundColor, animation, each when set, as Go's JSON writer writes it.
  void writeOptions(std::string& out) const;
  std::string optionJSON() const;

  // The whole HTML page, appended to out.
  void renderPage(std::string& out) const;
  std::string renderContent() const;

 private:
  ChartKind kind_;
};

// A fresh random element id: "chart_" and 20 lower-case letters and digits.
std::string newChartId();

}  // namespace platform::echarts
