// This file implements the gplot package's table for scripts: the natives behind
// moxela/gplot/symbols.go, which hand numbers read by kind to the builders and keep the plots.
#include <string>
#include <vector>

#include "govalue/native.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/gplot/gplot.h"
#include "gointerp/bind/values.h"
#include "moxela/internal/object_identity.h"

namespace moxela::gplot {

// A table's cells as scripts get them: [][]float64, nil for an empty table.
struct ScriptGrid {
  std::vector<std::vector<double>> rows;
};

}  // namespace moxela::gplot

namespace gointerp::bind {
template <>
struct Convert<moxela::gplot::ScriptGrid> {
  // Each row is converted with the row type taken from the script's own slice type, so the rows
  // match what t declares. An empty grid becomes a nil slice of that type, not a slice of length
  // 0.
  static govalue::Value to(const govalue::Type* t, const moxela::gplot::ScriptGrid& g) {
    if (g.rows.empty()) return govalue::Value::nilOf(t);
    const govalue::Type* rowType = t->underlying()->elem();
    std::vector<govalue::Value> rows;
    rows.reserve(g.rows.size());
    for (const auto& row : g.rows) rows.push_back(Convert<std::vector<double>>::to(rowType, row));
    return makeSlice(t, rows);
  }
};
}  // namespace gointerp::bind

namespace moxela::gplot {

namespace {

using gointerp::bind::elementsOf;

// Scripts hold plots as *plot; the pointer's word is a native object holding the plot. The
// series builders add to a plot between natives, so the holder keeps it changeable; one
// goroutine at a time builds, changes or saves a plot.
using PlotObj = govalue::NativeObj<std::shared_ptr<Plot>>;

const govalue::Type* plotRecordType() {
  static const govalue::Type* t = govalue::newNativeType("plot", bindings::importPathOf("gplot"), "gplot",
                                                         internal::identityEqual, internal::identityHash);
  return t;
}

// Made once and kept: plotOf compares this type by address, so the values handed out and the check
// must both use this one pointer.
const govalue::Type* plotType() {
  static const govalue::Type* t = govalue::pointerTo(plotRecordType());
  return t;
}

// An empty reference becomes a nil *plot, on which plotOf later panics. A real plot goes into a
// new holder that shares its ownership.
Value plotValue(PlotRef p) {
  if (!p) return Value::nilOf(plotType());
  return Value::ofObject(plotType(), new PlotObj(std::const_pointer_cast<Plot>(std::move(p))));
}

// The plot behind a *plot; nil panics as a method call on it would.
Plot& plotOf(const Value& v) {
  // The type has to be checked before the cast below, which would otherwise read some other object
  // as a PlotObj.
  if (v.type() != plotType() || !v.object()) bindings::panicNilDereference();
  return *static_cast<PlotObj*>(v.object())->value;
}

Frame frameOf(std::string_view title, std::string_view xName, std::string_view yName) {
  return {std::string(title), std::string(xName), std::string(yName)};
}

// Rows keep their own lengths, so a scatter point with one or three numbers reaches
// addScatterSeries as given and is reported there.
std::vector<std::vector<double>> rowsOf(const Value& v) {
  std::vector<std::vector<double>> rows;
  for (const Value& row : elementsOf(v)) rows.push_back(gointerp::bind::Convert<std::vector<double>>::from(row));
  return rows;
}

Value createBarChart(std::string_view title, std::string_view xName, std::string_view yName,
                     std::vector<std::string> labels, std::vector<double> values, double width,
                     std::vector<double> errorBars) {
  BarChartConfig c;
  // Writes only the Frame base of the configuration; the chart's own fields are set one by one
  // after it.
  static_cast<Frame&>(c) = frameOf(title, xName, yName);
  c.XAxis = std::move(labels);
  c.Data = std::move(values);
  c.BarWidth = width;
  c.ErrorBars = std::move(errorBars);
  return plotValue(CreateBarChart(c));
}

Value createFunctionPlot(std::string_view title, std::string_view xName, std::string_view yName,
                         std::function<double(double)> f, double xMin, double xMax, double yMin, double yMax) {
  FunctionPlotConfig c;
  static_cast<Frame&>(c) = frameOf(title, xName, yName);
  // The function moves into the configuration, which lives until CreateFunctionPlot has returned.
  c.Func = std::move(f);
  c.XMin = xMin;
  c.XMax = xMax;
  c.YMin = yMin;
  c.YMax = yMax;
  return plotValue(CreateFunctionPlot(c));
}

Value createHeatmapChart(std::string_view title, std::string_view xName, std::string_view yName, const Value& grid,
                         std::vector<double> xs, std::vector<double> ys, bool hasXs, bool hasYs, int64_t colors,
                         double alpha) {
  HeatmapChartConfig c;
  static_cast<Frame&>(c) = frameOf(title, xName, yName);
  c.Data = rowsOf(grid);
  // An empty vector alone could not tell an axis given as empty from one not given, so the flags
  // decide. Without its flag an axis stays unset and the vector is ignored.
  if (hasXs) c.XAxis = std::move(xs);
  if (hasYs) c.YAxis = std::move(ys);
  c.Colors = colors;
  c.Alpha = alpha;
  return plotValue(CreateHeatmapChart(c));
}

Value createHistogram(std::string_view title, std::string_view xName, std::string_view yName,
                      std::vector<double> values, int64_t bins) {
  HistogramConfig c;
  static_cast<Frame&>(c) = frameOf(title, xName, yName);
  c.Data = values;
  c.Bins = bins;
  return plotValue(CreateHistogram(c));
}

// The names are the keys under which the script side finds the natives, so a change here needs the
// same change there. A series chart is built in steps: newPlot, then one add call for each series,
// then savePlot on the same *plot.
void natives(gointerp::bind::Registry& r) {
  r.fn("createBarChart", createBarChart);
  r.fn("createFunctionPlot", createFunctionPlot);
  r.fn("createHeatmapChart", createHeatmapChart);
  r.fn("createHistogram", createHistogram);
  // Wrapped in ScriptGrid so that the Convert above is used, which makes an empty table nil.
  r.fn("convertIDataTableToGrid", [](bindings::TableArg t) {
    return ScriptGrid{convertTableToGrid(*t.table)};
  });
  r.fn("newPlot", [](std::string_view title, std::string_view xName, std::string_view yName) {
    return plotValue(std::make_shared<const Plot>(newFramePlot(frameOf(title, xName, yName))));
  });
  // step carries a StepStyle as a plain integer, in the form stepStyleOf returns, and has to be a
  // value of that enum.
  r.fn("addLineSeries", [](const Value& p, std::string_view name, std::vector<double> values, std::vector<double> xs,
                           int64_t index, int64_t step) {
    addLineSeries(plotOf(p), name, values, xs, size_t(index), StepStyle(step));
  });
  r.fn("addScatterSeries", [](const Value& p, std::string_view name, const Value& points, int64_t index) {
    addScatterSeries(plotOf(p), name, rowsOf(points), size_t(index));
  });
  // Parsing stands apart from adding a series, so an unknown text can be warned about once for a
  // chart and not once for each series.
  r.fn("stepStyleOf", [](std::string_view text) { return int64_t(parseStepStyle(text)); });
  r.fn("savePlot", [](const Value& p, std::string_view fileName) { SaveChart(plotOf(p), fileName); });
}

const gointerp::stdlib::NativeType kNativeTypes[] = {{"plot", plotRecordType}};

}  // namespace

// Hands over natives as a function still to be called with a registry, along with the record type
// that scripts know as plot.
bindings::PackageNatives symbols() { return {"gplot", natives, kNativeTypes}; }

}  // namespace moxela::gplot
