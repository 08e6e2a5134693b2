// The builders of several named series: line, step and scatter plots.
#include <algorithm>

#include "govalue/fmt.h"
#include "moxela/gplot/gplot.h"
#include "moxela/gplot/items.h"
#include "moxela/logger.h"

namespace moxela::gplot {

namespace {

// Turns chart configurations into plots whose series can be told apart by dashes, or by colour and
// glyph shape. A chart builder makes the framed plot, then hands each series with its position in
// the list to an adding function. That one checks the data, makes the item, styles it by position
// and puts it in both plot and legend. A series that cannot be drawn is logged and left out while
// the others go on.
constexpr std::string_view kPackage = "gplot";
constexpr double kGlyphRadius = 4;

// A point as scripts print a list of numbers: [1 2.5].
std::string pointText(const std::vector<double>& p) {
  std::string out = "[";
  for (size_t i = 0; i < p.size(); ++i) out += (i ? " " : "") + govalue::fmt::sprintf("%v", p[i]);
  return out + "]";
}

// Without an XAxis the x values count from 0 up to the longest series: with lengths 5 and 3 they
// are 0 to 4. The series share these xs, and addLineSeries takes only those of the same length.
PlotRef drawSeries(const LineChartConfig& c, StepStyle step) {
  Plot p = newFramePlot(c);
  std::vector<double> xs;
  if (c.XAxis) {
    xs = *c.XAxis;
  } else {
    size_t longest = 0;
    for (const Series& s : c.Data) longest = std::max(longest, s.values.size());
    for (size_t i = 0; i < longest; ++i) xs.push_back(double(i));
  }
  for (size_t i = 0; i < c.Data.size(); ++i) addLineSeries(p, c.Data[i].name, c.Data[i].values, xs, i, step);
  return std::make_shared<const Plot>(std::move(p));
}

}  // namespace

void addLineSeries(Plot& plot, std::string_view name, std::span<const double> values, std::span<const double> xs,
                   size_t index, StepStyle step) {
  std::string_view fn = step == StepStyle::None ? "addLineSeries" : "addStepSeries";
  if (values.size() != xs.size()) {
    LogWarning(kPackage, fn, "Length of XAxis and Data for series %s do not match", name);
    return;
  }
  std::vector<Point> points;
  points.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) points.push_back({xs[i], values[i]});
  Made<Line> line = Line::make(std::move(points));
  // make gives either the line or the text of the reason it could not, so the std::get<0> below is
  // reached only once a reason is ruled out.
  if (auto* reason = std::get_if<std::string>(&line)) {
    LogWarning(kPackage, fn, "Failed to create line for series %s: %v", name, *reason);
    return;
  }
  auto styled = std::make_shared<const Line>(std::get<0>(line)->withStyle({Color{}, 1, seriesDashes(index)}, step));
  plot.add(styled);
  plot.addLegend(std::string(name), styled);
}

// The match is exact: "Mid" with a capital logs a warning and gives Post, while empty text gives
// Post silently.
StepStyle parseStepStyle(std::string_view text) {
  if (text.empty() || text == "post") return StepStyle::Post;
  if (text == "mid") return StepStyle::Mid;
  if (text == "pre") return StepStyle::Pre;
  LogWarning(kPackage, "CreateStepChart", "Unknown StepStyle: %s, using PostStep", text);
  return StepStyle::Post;
}

PlotRef CreateLineChart(const LineChartConfig& c) { return drawSeries(c, StepStyle::None); }

PlotRef CreateStepChart(const StepChartConfig& c) { return drawSeries(c, parseStepStyle(c.StepStyle)); }

void addScatterSeries(Plot& plot, std::string_view name, std::span<const std::vector<double>> given, size_t index) {
  // One slot per given entry: an entry without exactly two numbers is logged and its slot keeps
  // the default Point, so the count stays that of the input.
  std::vector<Point> points(given.size());
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i].size() == 2) {
      points[i] = {given[i][0], given[i][1]};
      continue;
    }
    LogWarning(kPackage, "addScatterSeries", "Invalid data point at index %d for series %s: expected [X, Y], got %v",
               int64_t(i), name, pointText(given[i]));
  }
  Made<Scatter> scatter = Scatter::make(std::move(points));
  if (auto* reason = std::get_if<std::string>(&scatter)) {
    LogWarning(kPackage, "addScatterSeries", "Failed to create scatter plot for series %s: %v", name, *reason);
    return;
  }
  // Seven colours and five shapes repeat at different rates, so the same pair first comes back at
  // index 35.
  platform::plotting::GlyphStyle glyph{seriesColor(index), seriesShape(index), kGlyphRadius, 1};
  auto styled = std::make_shared<const Scatter>(std::get<0>(scatter)->withGlyph(glyph));
  plot.add(styled);
  plot.addLegend(std::string(name), styled);
}

PlotRef CreateScatterPlot(const ScatterPlotConfig& c) {
  Plot p = newFramePlot(c);
  for (size_t i = 0; i < c.Data.size(); ++i) addScatterSeries(p, c.Data[i].name, c.Data[i].points, i);
  return std::make_shared<const Plot>(std::move(p));
}

}  // namespace moxela::gplot
