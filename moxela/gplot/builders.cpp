// The builders of the image charts: the frame they share, and bar, function, heat map and
// histogram plots.
#include <cmath>
#include <limits>

#include "moxela/gplot/gplot.h"
#include "moxela/gplot/items.h"
#include "moxela/logger.h"

namespace moxela::gplot {

namespace {

// Turns chart configurations into finished plots. Each Create function starts from newFramePlot,
// builds its drawable items from the data, adds them to the plot and hands it out through share as
// a read-only object. Data that a chart cannot be made from is logged as a warning and gives a
// null plot, while trouble with optional error bars still gives the bar chart. A zero in several
// settings means "use the default".
constexpr std::string_view kPackage = "gplot";
constexpr double kDefaultBarWidth = 20;

std::shared_ptr<const Plot> share(Plot p) { return std::make_shared<const Plot>(std::move(p)); }

}  // namespace

// Copies only the title and axis names; ranges and items are left to the caller.
Plot newFramePlot(const Frame& frame) {
  Plot p;
  p.title = frame.Title;
  p.x.label = frame.XAxisName;
  p.y.label = frame.YAxisName;
  return p;
}

PlotRef CreateBarChart(const BarChartConfig& c) {
  Plot p = newFramePlot(c);
  double width = c.BarWidth == 0 ? kDefaultBarWidth : c.BarWidth;
  Made<Bars> bars = Bars::make(c.Data, width);
  // The result holds either the item or a text with the reason, so the text must be ruled out
  // before std::get<0>, which throws otherwise.
  if (auto* reason = std::get_if<std::string>(&bars)) {
    LogWarning(kPackage, "CreateBarChart", "failed to create bar chart: %v", *reason);
    return nullptr;
  }
  p.x.nominal = c.XAxis;
  p.add(std::get<0>(bars));
  if (c.ErrorBars.empty()) return share(std::move(p));
  // Errors are matched to bars by position, so a different count cannot be paired up and the chart
  // is returned without them.
  if (c.ErrorBars.size() != c.Data.size()) {
    LogWarning(kPackage, "CreateBarChart", "ErrorBars length (%d) does not match Data length (%d)",
               int64_t(c.ErrorBars.size()), int64_t(c.Data.size()));
    return share(std::move(p));
  }
  std::vector<YErrorBars::Bar> errs;
  // Bar k stands at x = k, and its one error value is used for both sides: data 5 with error 1 as
  // the first bar gives {0, 5, 1, 1}.
  for (size_t k = 0; k < c.Data.size(); ++k) errs.push_back({double(k), c.Data[k], c.ErrorBars[k], c.ErrorBars[k]});
  Made<YErrorBars> errorBars = YErrorBars::make(std::move(errs));
  if (auto* reason = std::get_if<std::string>(&errorBars)) {
    LogWarning(kPackage, "CreateBarChart", "failed to create error bars: %v", *reason);
    return share(std::move(p));
  }
  p.add(std::get<0>(errorBars));
  return share(std::move(p));
}

// Samples f at n evenly spaced points with both ends included: n = 5 over 0 to 4 gives step 1. A
// NaN sample fails both comparisons and so does not affect the range.
std::pair<double, double> calculateYRange(const std::function<double(double)>& f, int64_t n, double a, double b) {
  double step = (b - a) / double(n - 1);
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int64_t i = 0; i < n; ++i) {
    double y = f(a + double(i) * step);
    if (y < lo) lo = y;
    if (y > hi) hi = y;
  }
  // Leaves a tenth of the height free on each side: values 0 to 50 give -5 to 55. A flat function
  // has no height, so it gets 1 instead: a constant 3 gives 2 to 4.
  double margin = 0.1 * (hi - lo);
  if (margin == 0) margin = 1;
  return {lo - margin, hi + margin};
}

PlotRef CreateFunctionPlot(const FunctionPlotConfig& config) {
  FunctionPlotConfig c = config;
  // Both limits at 0 count as not set; a single 0 is a real limit.
  if (c.XMin == 0 && c.XMax == 0) {
    c.XMin = -10;
    c.XMax = 10;
  }
  if (c.XAxisName.empty()) c.XAxisName = "X";
  if (c.YAxisName.empty()) c.YAxisName = "Y";
  Plot p = newFramePlot(c);
  // One hundred samples per unit of x, so the default range of -10 to 10 gives 2000. The absolute
  // value keeps the count positive when the limits are reversed.
  auto samples = int64_t(100 * std::abs(c.XMax - c.XMin));
  auto line = std::make_shared<const FunctionLine>(c.Func, c.XMin, c.XMax, samples, LineStyle{});
  if (c.YMin == 0 && c.YMax == 0) std::tie(c.YMin, c.YMax) = calculateYRange(c.Func, samples, c.XMin, c.XMax);
  p.y.min = c.YMin;
  p.y.max = c.YMax;
  p.add(line);
  p.x.min = c.XMin;
  p.x.max = c.XMax;
  return share(std::move(p));
}

PlotRef CreateHeatmapChart(const HeatmapChartConfig& c) {
  Plot p = newFramePlot(c);
  if (c.Data.empty() || c.Data[0].empty()) {
    LogWarning(kPackage, "CreateHeatmapChart", "Empty data provided");
    return nullptr;
  }
  // Because 0 selects the default, an alpha of 0 draws fully opaque.
  double alpha = c.Alpha == 0 ? 1 : c.Alpha;
  int64_t colours = c.Colors == 0 ? 20 : c.Colors;
  p.add(std::make_shared<const HeatMap>(HeatMap::Grid{c.Data, c.XAxis, c.YAxis}, heatPalette(colours, alpha)));
  return share(std::move(p));
}

PlotRef CreateHistogram(const HistogramConfig& c) {
  Plot p = newFramePlot(c);
  Made<Histogram> h = Histogram::make(c.Data, c.Bins);
  if (auto* reason = std::get_if<std::string>(&h)) {
    LogWarning(kPackage, "CreateHistogram", "failed to create histogram: %v", *reason);
    return nullptr;
  }
  p.add(std::get<0>(h));
  return share(std::move(p));
}

// Gives grid[row][column], or an empty grid when the table has no rows or no columns. Size and
// cells are read inside one AtomicDo call, so both come from the same pass over the table.
std::vector<std::vector<double>> convertTableToGrid(IDataTable& table) {
  std::vector<std::vector<double>> grid;
  table.AtomicDo([&](DataTable& t) {
    auto [rows, cols] = t.Size();
    if (rows == 0 || cols == 0) return;
    // Filled with 0 first, so a cell the loop does not recognise as a number simply keeps it.
    grid.assign(size_t(rows), std::vector<double>(size_t(cols), 0));
    for (int64_t i = 0; i < rows; ++i)
      for (int64_t j = 0; j < cols; ++j) {
        // Only these kinds are numbers here; anything else is drawn as 0.
        Value v = t.GetElementByNumberIndex(i, j);
        const govalue::Type* type = v.type();
        if (type == govalue::types::Int() || type == govalue::types::Int32() || type == govalue::types::Int64())
          grid[i][j] = double(v.toInt());
        else if (type == govalue::types::Float32() || type == govalue::types::Float64())
          grid[i][j] = v.toFloat();
      }
  });
  return grid;
}

}  // namespace moxela::gplot
