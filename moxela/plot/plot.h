// The web charts of the library: builders that turn lists and records into charts of the page
// generator (ECharts option documents), and the saving of charts as HTML pages or PNG images.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/time.h"
#include "govalue/value.h"
#include "moxela/datalist.h"
#include "platform/echarts/chart.h"

namespace moxela::plot {

using Chart = platform::echarts::Chart;
using ChartRef = std::shared_ptr<Chart>;

// The leading settings of every settings record.
struct BaseChartConfig {
  std::string Width;
  std::string Height;
  std::string BackgroundColor;
  std::string Theme;
  std::string Title;
  std::string Subtitle;
  std::string TitlePos;
  bool HideLegend = false;
  std::string LegendPos;
};

// The y-axis settings of the bar and line charts and the box plot.
struct YAxisSettings {
  std::string YAxisName;
  std::optional<double> YAxisMin;
  std::optional<double> YAxisMax;
  std::optional<int64_t> YAxisSplitNumber;
  std::string YAxisFormatter;
};

struct BarChartConfig : BaseChartConfig, YAxisSettings {
  std::vector<std::string> XAxis;
  std::string XAxisName;
  std::vector<std::string> Colors;
  bool ShowLabels = false;
  std::string LabelPos;
};

struct LineChartConfig : BaseChartConfig, YAxisSettings {
  std::vector<std::string> XAxis;
  std::string XAxisName;
  std::vector<std::string> YAxis;
  std::vector<std::string> Colors;
  bool ShowLabels = false;
  std::string LabelPos;
  bool Smooth = false;
  bool FillArea = false;
};

struct BoxPlotConfig : BaseChartConfig, YAxisSettings {
  std::vector<std::string> XAxis;
  std::string XAxisName;
};

struct BoxPlotSeries {
  std::string Name;
  std::vector<IDataList*> Data;
  std::string Color;
  bool Fill = false;
};

struct KlineChartConfig : BaseChartConfig {  // HideLegend and LegendPos are not read
  std::string DateFormat;
  bool DataZoom = false;
};

struct KlinePoint {
  govalue::gotime::Time Date;
  double Open = 0, High = 0, Low = 0, Close = 0;
};

struct ScatterChartConfig : BaseChartConfig {
  std::string XAxisName;
  std::optional<double> XAxisMin;
  std::optional<double> XAxisMax;
  std::optional<int64_t> XAxisSplitNumber;
  std::string XAxisFormatter;
  std::string YAxisName;
  std::optional<double> YAxisMin;
  std::optional<double> YAxisMax;
  std::optional<int64_t> YAxisSplitNumber;
  std::string YAxisFormatter;
  std::vector<std::string> Colors;
  bool ShowLabels = false;
  std::string LabelPos;
  bool SplitLine = false;
  std::vector<std::string> Symbol;
  int64_t SymbolSize = 0;
};

struct ScatterPoint {
  double X = 0, Y = 0;
};
// Named point sets in the order the caller's map yields them.
using ScatterData = std::vector<std::pair<std::string, std::vector<ScatterPoint>>>;

struct PieItem {
  std::string Name;
  double Value = 0;
};

struct PieChartConfig : BaseChartConfig {
  std::vector<std::string> Colors;
  bool ShowLabels = false;
  bool ShowPercent = false;
  std::string LabelPos;
  std::string RoseType;
  std::optional<std::vector<std::string>> Radius;  // none: "50%", "70%"
  std::optional<std::vector<std::string>> Center;  // none: "50%", "50%"
};

struct FunnelChartConfig : BaseChartConfig {
  bool ShowLabels = false;
  std::string LabelPos;
};

struct GaugeChartConfig : BaseChartConfig {
  std::string SeriesName;
};

struct RadarSeries {
  std::string Name;
  std::vector<float> Values;
  std::string Color;
};

// Indicator maxima in the order the caller's map yields them.
using RadarMaxValues = std::vector<std::pair<std::string, float>>;

struct RadarChartConfig : BaseChartConfig {
  std::vector<std::string> Indicators;
  std::optional<RadarMaxValues> MaxValues;  // none: the caller gave no map
};

struct SankeyLink {
  std::string Source;
  std::string Target;
  float Value = 0;
};

struct SankeyChartConfig : BaseChartConfig {  // HideLegend and LegendPos are not read
  std::vector<std::string> Nodes;
  float Curveness = 0;
  std::string Color;
  bool ShowLabels = false;
};

struct ThemeRiverData {
  std::string Date;
  double Value = 0;
  std::string Name;
};

struct ThemeRiverChartConfig : BaseChartConfig {
  std::string AxisType;
  std::vector<std::string> AxisData;
  std::optional<double> AxisMin;
  std::optional<double> AxisMax;
};

struct WordCloudConfig : BaseChartConfig {  // HideLegend and LegendPos are not read
  std::string Shape;
  std::vector<float> SizeRange;
};

// Builders: a new chart, or null after a warning when there is no data.
ChartRef CreateBarChart(const BarChartConfig& config, std::span<IDataList* const> data);
ChartRef CreateLineChart(const LineChartConfig& config, std::span<IDataList* const> data);
// Series without a colour get palette colours, written into the caller's records.
ChartRef CreateBoxPlot(const BoxPlotConfig& config, std::span<BoxPlotSeries> series);
// The caller's points are left sorted by date.
ChartRef CreateKlineChart(const KlineChartConfig& config, std::span<KlinePoint> points);
ChartRef CreateScatterChart(const ScatterChartConfig& config, const ScatterData& data);
ChartRef CreatePieChart(const PieChartConfig& config, std::span<const PieItem> items);
// Entries in the order the caller's map yields them; absent: no map at all.
ChartRef CreateFunnelChart(const FunnelChartConfig& config, std::span<const std::pair<std::string, double>> data);
ChartRef CreateGaugeChart(const GaugeChartConfig& config, double value);
// Series without a colour get palette colours, and indicators without a maximum get a derived
// one: both are written back (into series and into config.MaxValues when it is given).
ChartRef CreateRadarChart(RadarChartConfig& config, std::span<RadarSeries> series);
ChartRef CreateSankeyChart(const SankeyChartConfig& config, std::span<const SankeyLink> links);
ChartRef CreateThemeRiverChart(const ThemeRiverChartConfig& config, std::span<const ThemeRiverData> items);
ChartRef CreateWordCloud(const WordCloudConfig& config, IDataList* data);

// A chart as the save operations see it.
class Renderable {
 public:
  virtual ~Renderable() = default;
  // Appends the page to out; a Go error value, or nil.
  virtual Value Render(std::string& out) = 0;
  virtual std::string RenderContent() = 0;
  // The page generator's chart behind it; null for charts of other makers (script values).
  virtual Chart* chart() { return nullptr; }
};

// A chart of the builders as a Renderable.
class ChartRenderable final : public Renderable {
 public:
  explicit ChartRenderable(ChartRef chart) : chart_(std::move(chart)) {}
  Value Render(std::string& out) override;
  std::string RenderContent() override;
  Chart* chart() override { return chart_.get(); }

 private:
  ChartRef chart_;
};

// Saving; each returns a Go error value, nil on success.
Value SaveHTML(Renderable& chart, std::string_view path, std::span<const bool> animation = {});
Value SavePNG(Renderable& chart, std::string_view path, std::span<const bool> useOnlineServiceOnFail = {});

// Process-wide settings of the saving. By default no render service is asked (an empty
// address), snapshots take at most 60 seconds and use "chromium".
struct SaveSettings {
  std::string renderServiceUrl;
  std::string browser = "chromium";
  std::chrono::milliseconds snapshotTimeLimit{60000};
};
void ConfigureSaving(const SaveSettings& settings);
SaveSettings SavingSettings();

}  // namespace moxela::plot
