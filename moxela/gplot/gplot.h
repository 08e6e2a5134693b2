// Static image charts: bar, function, heat map, histogram, line, step and scatter plots, drawn
// by our own plot model (plot_model.h) and saved as PNG, JPEG, TIFF, SVG, PDF, EPS or TeX.
//
// The settings records are those scripts fill; their Data fields arrive here already read into
// numbers (the script layer reads lists, tables and maps by kind). Builders report bad input by
// a warning under "gplot" and a null plot. A plot is immutable once built; it may be saved any
// number of times, from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moxela/datatable.h"
#include "moxela/gplot/items.h"
#include "moxela/gplot/plot_model.h"

namespace moxela::gplot {

using PlotRef = std::shared_ptr<const Plot>;

// The leading fields every builder shares.
struct Frame {
  std::string Title;
  std::string XAxisName;
  std::string YAxisName;
};

struct BarChartConfig : Frame {
  std::vector<std::string> XAxis;  // text k stands under bar k
  std::vector<double> Data;        // bar heights
  double BarWidth = 0;             // points; 0 means 20
  std::vector<double> ErrorBars;   // used when as long as Data
};

struct FunctionPlotConfig : Frame {
  std::function<double(double)> Func;  // called at build and every time the plot is drawn
  double XMin = 0, XMax = 0;           // both 0: -10 to 10
  double YMin = 0, YMax = 0;           // both 0: computed from samples of Func
};

struct HeatmapChartConfig : Frame {
  std::vector<std::vector<double>> Data;  // rows of cells; columns run along x
  std::optional<std::vector<double>> XAxis, YAxis;
  int64_t Colors = 0;  // 0 means 20
  double Alpha = 0;    // 0 means 1
};

struct HistogramConfig : Frame {
  std::span<const double> Data;  // read while the builder runs, not kept
  int64_t Bins = 0;  // at least 1
};

struct Series {
  std::string name;
  std::vector<double> values;
};

struct LineChartConfig : Frame {
  std::optional<std::vector<double>> XAxis;  // absent: 0, 1, ... up to the longest series
  std::vector<Series> Data;
};

struct StepChartConfig : LineChartConfig {
  std::string StepStyle;  // "pre", "mid" or "post"; empty means post
};

struct ScatterSeries {
  std::string name;
  std::vector<std::vector<double>> points;  // each point x, y
};

struct ScatterPlotConfig : Frame {
  std::vector<ScatterSeries> Data;
};

PlotRef CreateBarChart(const BarChartConfig& config);
PlotRef CreateFunctionPlot(const FunctionPlotConfig& config);  // never null
PlotRef CreateHeatmapChart(const HeatmapChartConfig& config);
PlotRef CreateHistogram(const HistogramConfig& config);
PlotRef CreateLineChart(const LineChartConfig& config);
PlotRef CreateStepChart(const StepChartConfig& config);
PlotRef CreateScatterPlot(const ScatterPlotConfig& config);

// Writes the plot 576 x 288 points to the file, the format by its extension, and logs the
// outcome: info on success, the fatal message "failed to save chart: %v" on failure. A Go panic
// raised by a function plot's Func while drawing propagates to the caller; no file is left.
void SaveChart(const Plot& plot, std::string_view fileName);

// The steps the builders share, for the script layer and the tests.
Plot newFramePlot(const Frame& frame);
StepStyle parseStepStyle(std::string_view text);  // logs the unknown-style warning
void addLineSeries(Plot& plot, std::string_view name, std::span<const double> values, std::span<const double> xs,
                   size_t index, StepStyle step = StepStyle::None);
void addScatterSeries(Plot& plot, std::string_view name, std::span<const std::vector<double>> points, size_t index);
// A table's cells as a grid of numbers, read inside one AtomicDo; empty for an empty table.
std::vector<std::vector<double>> convertTableToGrid(IDataTable& table);

// Samples f n times from a to b; the range with a tenth of its span free below and above.
std::pair<double, double> calculateYRange(const std::function<double(double)>& f, int64_t n, double a, double b);

// The heat palette of n colours at opacity alpha: red to yellow in hue, then yellow to white.
std::vector<platform::plotting::Color> heatPalette(int64_t n, double alpha);

// The line dash of a series by its index, and a scatter series' colour and glyph shape.
std::vector<double> seriesDashes(size_t index);
platform::plotting::Color seriesColor(size_t index);
platform::plotting::GlyphShape seriesShape(size_t index);

inline constexpr double kChartWidthPt = 576;
inline constexpr double kChartHeightPt = 288;

}  // namespace moxela::gplot
