// This file implements the plot package's table for scripts: the natives behind
// moxela/plot/symbols.go, which read the settings records and hand the builders' charts over.
#include <span>
#include <string>
#include <vector>

#include "govalue/native.h"
#include "govalue/time_value.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/internal/object_identity.h"
#include "moxela/plot/plot.h"

namespace moxela::plot {

namespace {

using gointerp::bind::Bytes;
using gointerp::bind::elementsOf;

// Scripts hold charts as *chart; the pointer's word is a native object holding the chart.
using ChartObj = govalue::NativeObj<ChartRef>;

// Created on the first call and kept for the life of the process. Later calls must return the same
// object, because chartOf recognises charts by comparing type pointers.
const govalue::Type* chartRecordType() {
  static const govalue::Type* t = govalue::newNativeType("chart", bindings::importPathOf("plot"), "plot",
                                                         internal::identityEqual, internal::identityHash);
  return t;
}

const govalue::Type* chartType() {
  static const govalue::Type* t = govalue::pointerTo(chartRecordType());
  return t;
}

// The chart behind a *chart, or null for nil and for values of other types.
ChartRef chartOf(const Value& v) {
  // The type test is what permits the cast below: values of this type are made by chartValue,
  // whose object is a ChartObj. A nil *chart has the right type but no object, hence the second
  // test.
  if (v.type() != chartType() || !v.object()) return nullptr;
  return static_cast<ChartObj*>(v.object())->value;
}

Value chartValue(ChartRef c) {
  // A builder that had no data returns null, which scripts receive as a nil of type *chart and not
  // as a nil without a type.
  if (!c) return Value::nilOf(chartType());
  // The object keeps its own shared reference, so the chart lives as long as the script value
  // does, independent of the builder's locals.
  return Value::ofObject(chartType(), new ChartObj(std::move(c)));
}

// --- Settings records ---

std::string text(const Value& r, std::string_view f) { return r.fieldByName(f).toString(); }
bool flag(const Value& r, std::string_view f) { return r.fieldByName(f).toBool(); }
std::vector<std::string> texts(const Value& r, std::string_view f) {
  return gointerp::bind::stringsOf(r.fieldByName(f));
}
// Optional settings are pointer fields in the script's record: nil means absent, and anything else
// is read through the pointer. That keeps an explicit 0, such as an axis minimum of 0, apart from
// no setting.
std::optional<double> optionalNumber(const Value& r, std::string_view f) {
  Value p = r.fieldByName(f);
  if (p.isNilLike()) return std::nullopt;
  return gointerp::bind::load(p).toFloat();
}
std::optional<int64_t> optionalInt(const Value& r, std::string_view f) {
  Value p = r.fieldByName(f);
  if (p.isNilLike()) return std::nullopt;
  return gointerp::bind::load(p).toInt();
}
std::vector<float> floats(const Value& slice) {
  std::vector<float> out;
  // Script numbers are read as double and narrowed here, since radar values and word cloud sizes
  // are kept as float.
  for (const Value& e : elementsOf(slice)) out.push_back(float(e.toFloat()));
  return out;
}

// The leading settings; the records of charts without a legend have only the first seven.
void readBase(const Value& r, BaseChartConfig& b, bool withLegend = true) {
  b.Width = text(r, "Width");
  b.Height = text(r, "Height");
  b.BackgroundColor = text(r, "BackgroundColor");
  b.Theme = text(r, "Theme");
  b.Title = text(r, "Title");
  b.Subtitle = text(r, "Subtitle");
  b.TitlePos = text(r, "TitlePos");
  // Records without these two fields are never asked for them; the config keeps its defaults, a
  // shown legend and an empty position.
  if (withLegend) {
    b.HideLegend = flag(r, "HideLegend");
    b.LegendPos = text(r, "LegendPos");
  }
}

std::vector<IDataList*> lists(const Value& slice) {
  std::vector<IDataList*> out;
  for (const Value& e : elementsOf(slice)) {
    DataList* l = bindings::listOf(e);
    // An element with no list behind it stops the call with a nil dereference panic before any
    // chart is built. The pointers collected here do not own the lists.
    if (!l) bindings::panicNilDereference();
    out.push_back(l);
  }
  return out;
}

// The y-axis settings of a record that has them.
void readYAxis(const Value& r, YAxisSettings& y) {
  y.YAxisName = text(r, "YAxisName");
  y.YAxisMin = optionalNumber(r, "YAxisMin");
  y.YAxisMax = optionalNumber(r, "YAxisMax");
  y.YAxisSplitNumber = optionalInt(r, "YAxisSplitNumber");
  y.YAxisFormatter = text(r, "YAxisFormatter");
}

// Copies the script's record field by field into the builder's config and wraps the result; the
// other create functions follow the same pattern. A new setting has to be added both to the config
// struct and here, under the exact field name of the record.
Value createBar(const Value& r, const Value& data) {
  BarChartConfig c;
  readBase(r, c);
  readYAxis(r, c);
  c.XAxis = texts(r, "XAxis");
  c.XAxisName = text(r, "XAxisName");
  c.Colors = texts(r, "Colors");
  c.ShowLabels = flag(r, "ShowLabels");
  c.LabelPos = text(r, "LabelPos");
  return chartValue(CreateBarChart(c, lists(data)));
}

Value createLine(const Value& r, const Value& data) {
  LineChartConfig c;
  readBase(r, c);
  readYAxis(r, c);
  c.XAxis = texts(r, "XAxis");
  c.XAxisName = text(r, "XAxisName");
  c.YAxis = texts(r, "YAxis");
  c.Colors = texts(r, "Colors");
  c.ShowLabels = flag(r, "ShowLabels");
  c.LabelPos = text(r, "LabelPos");
  c.Smooth = flag(r, "Smooth");
  c.FillArea = flag(r, "FillArea");
  return chartValue(CreateLineChart(c, lists(data)));
}

// The builder writes palette colours into its series records, but those are copies made here. The
// colours are therefore returned beside the chart, one per series in the given order, so that the
// caller can carry them over to the script's own records.
std::pair<Value, std::vector<std::string>> createBoxPlot(const Value& r, const Value& seriesSlice) {
  BoxPlotConfig c;
  readBase(r, c);
  readYAxis(r, c);
  c.XAxis = texts(r, "XAxis");
  c.XAxisName = text(r, "XAxisName");
  std::vector<BoxPlotSeries> series;
  for (const Value& s : elementsOf(seriesSlice))
    series.push_back({text(s, "Name"), lists(s.fieldByName("Data")), text(s, "Color"), flag(s, "Fill")});
  ChartRef chart = CreateBoxPlot(c, series);
  std::vector<std::string> colors;
  // Without a chart the colour list stays empty, which tells the caller that there is nothing to
  // write back.
  if (chart)
    for (const BoxPlotSeries& s : series) colors.push_back(s.Color);
  return {chartValue(std::move(chart)), std::move(colors)};
}

Value createKline(const Value& r, const Value& pointSlice) {
  KlineChartConfig c;
  // This record has no legend fields, so readBase must not look for them.
  readBase(r, c, false);
  c.DateFormat = text(r, "DateFormat");
  c.DataZoom = flag(r, "DataZoom");
  // The builder sorts its points by date; it works on this copy, so the order of the script's
  // slice is not changed by the call.
  std::vector<KlinePoint> points;
  for (const Value& p : elementsOf(pointSlice)) {
    points.push_back({govalue::timeOf(p.fieldByName("Date")), p.fieldByName("Open").toFloat(),
                      p.fieldByName("High").toFloat(), p.fieldByName("Low").toFloat(),
                      p.fieldByName("Close").toFloat()});
  }
  return chartValue(CreateKlineChart(c, points));
}

// The map of point sets arrives as two parallel lists: names[i] belongs to the i-th element of
// pointSets. Both must be produced in one pass over the map, or the points end up under the wrong
// names.
Value createScatter(const Value& r, std::vector<std::string> names, const Value& pointSets) {
  ScatterChartConfig c;
  readBase(r, c);
  c.XAxisName = text(r, "XAxisName");
  c.XAxisMin = optionalNumber(r, "XAxisMin");
  c.XAxisMax = optionalNumber(r, "XAxisMax");
  c.XAxisSplitNumber = optionalInt(r, "XAxisSplitNumber");
  c.XAxisFormatter = text(r, "XAxisFormatter");
  c.YAxisName = text(r, "YAxisName");
  c.YAxisMin = optionalNumber(r, "YAxisMin");
  c.YAxisMax = optionalNumber(r, "YAxisMax");
  c.YAxisSplitNumber = optionalInt(r, "YAxisSplitNumber");
  c.YAxisFormatter = text(r, "YAxisFormatter");
  c.Colors = texts(r, "Colors");
  c.ShowLabels = flag(r, "ShowLabels");
  c.LabelPos = text(r, "LabelPos");
  c.SplitLine = flag(r, "SplitLine");
  c.Symbol = texts(r, "Symbol");
  c.SymbolSize = r.fieldByName("SymbolSize").toInt();
  ScatterData data;
  std::vector<Value> sets = elementsOf(pointSets);
  // Stops at the shorter list, so a name without points or points without a name are left out.
  for (size_t i = 0; i < names.size() && i < sets.size(); ++i) {
    std::vector<ScatterPoint> points;
    for (const Value& p : elementsOf(sets[i])) points.push_back({p.fieldByName("X").toFloat(), p.fieldByName("Y").toFloat()});
    data.emplace_back(names[i], std::move(points));
  }
  return chartValue(CreateScatterChart(c, data));
}

Value createPie(const Value& r, const Value& itemSlice) {
  PieChartConfig c;
  readBase(r, c);
  c.Colors = texts(r, "Colors");
  c.ShowLabels = flag(r, "ShowLabels");
  c.ShowPercent = flag(r, "ShowPercent");
  c.LabelPos = text(r, "LabelPos");
  c.RoseType = text(r, "RoseType");
  // A nil list is absent and takes the default; an empty one is passed on empty.
  if (!r.fieldByName("Radius").isNilLike()) c.Radius = texts(r, "Radius");
  if (!r.fieldByName("Center").isNilLike()) c.Center = texts(r, "Center");
  std::vector<PieItem> items;
  for (const Value& i : elementsOf(itemSlice)) items.push_back({text(i, "Name"), i.fieldByName("Value").toFloat()});
  return chartValue(CreatePieChart(c, items));
}

// The map arrives split into parallel lists, as for the scatter chart; names {"a", "b"} with
// values {3, 1} become the stages a = 3 and b = 1 in that order.
Value createFunnel(const Value& r, std::vector<std::string> names, std::vector<double> values) {
  FunnelChartConfig c;
  readBase(r, c);
  c.ShowLabels = flag(r, "ShowLabels");
  c.LabelPos = text(r, "LabelPos");
  std::vector<std::pair<std::string, double>> data;
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) data.emplace_back(names[i], values[i]);
  return chartValue(CreateFunnelChart(c, data));
}

Value createGauge(const Value& r, double value) {
  GaugeChartConfig c;
  readBase(r, c);
  c.SeriesName = text(r, "SeriesName");
  return chartValue(CreateGaugeChart(c, value));
}

// Returns the chart, the names and values of the maxima the builder derived, and the series
// colours. The config and the series are local copies, so these lists are how the builder's
// additions reach the caller.
std::tuple<Value, std::vector<std::string>, std::vector<double>, std::vector<std::string>> createRadar(
    const Value& r, const Value& seriesSlice, bool haveMax, std::vector<std::string> maxNames,
    std::vector<double> maxValues) {
  RadarChartConfig c;
  readBase(r, c);
  c.Indicators = texts(r, "Indicators");
  if (haveMax) {
    // Done even when the lists are empty: a map that is given but empty is still filled by the
    // builder, while an absent one is not.
    c.MaxValues.emplace();
    for (size_t i = 0; i < maxNames.size() && i < maxValues.size(); ++i)
      c.MaxValues->emplace_back(maxNames[i], float(maxValues[i]));
  }
  // Taken before the build, because the builder appends derived maxima behind the given ones. With
  // a maximum for "a" and indicators a, b and c, given is 1 and the entries from index 1 on, b and
  // c, are returned as derived.
  size_t given = haveMax ? c.MaxValues->size() : 0;
  std::vector<RadarSeries> series;
  for (const Value& s : elementsOf(seriesSlice))
    series.push_back({text(s, "Name"), floats(s.fieldByName("Values")), text(s, "Color")});
  ChartRef chart = CreateRadarChart(c, series);
  std::vector<std::string> derivedNames, colors;
  std::vector<double> derivedValues;
  // When the script gave no map, the builder keeps the derived maxima to itself and both lists
  // stay empty.
  if (haveMax) {
    for (size_t i = given; i < c.MaxValues->size(); ++i) {
      derivedNames.push_back((*c.MaxValues)[i].first);
      derivedValues.push_back((*c.MaxValues)[i].second);
    }
  }
  // CreateRadarChart returns null before it assigns colours, so there is nothing to report in that
  // case.
  if (chart)
    for (const RadarSeries& s : series) colors.push_back(s.Color);
  return {chartValue(std::move(chart)), derivedNames, derivedValues, colors};
}

Value createSankey(const Value& r, const Value& linkSlice) {
  SankeyChartConfig c;
  // The sankey record also lacks the legend fields.
  readBase(r, c, false);
  c.Nodes = texts(r, "Nodes");
  c.Curveness = float(r.fieldByName("Curveness").toFloat());
  c.Color = text(r, "Color");
  c.ShowLabels = flag(r, "ShowLabels");
  std::vector<SankeyLink> links;
  for (const Value& l : elementsOf(linkSlice))
    links.push_back({text(l, "Source"), text(l, "Target"), float(l.fieldByName("Value").toFloat())});
  return chartValue(CreateSankeyChart(c, links));
}

Value createThemeRiver(const Value& r, const Value& itemSlice) {
  ThemeRiverChartConfig c;
  readBase(r, c);
  c.AxisType = text(r, "AxisType");
  c.AxisData = texts(r, "AxisData");
  // Both limits may be absent on their own, so an axis can be bounded on one side only.
  c.AxisMin = optionalNumber(r, "AxisMin");
  c.AxisMax = optionalNumber(r, "AxisMax");
  std::vector<ThemeRiverData> items;
  for (const Value& i : elementsOf(itemSlice))
    items.push_back({text(i, "Date"), i.fieldByName("Value").toFloat(), text(i, "Name")});
  return chartValue(CreateThemeRiverChart(c, items));
}

Value createWordCloud(const Value& r, const Value& data) {
  WordCloudConfig c;
  readBase(r, c, false);
  c.Shape = text(r, "Shape");
  c.SizeRange = floats(r.fieldByName("SizeRange"));
  return chartValue(CreateWordCloud(c, bindings::listOf(data)));
}

// --- Saving ---

// A chart of a script's own type: its methods, called on the saving goroutine.
class ScriptRenderable final : public Renderable {
 public:
  // Takes the script's functions for the two ways of rendering. SaveHTML only calls Render and
  // SavePNG only calls RenderContent, so one save uses just one of them.
  ScriptRenderable(govalue::Ref<govalue::FuncObj> render, govalue::Ref<govalue::FuncObj> content)
      : render_(std::move(render)), content_(std::move(content)) {}
  Value Render(std::string& out) override {
    std::vector<Value> rs = render_->call({});
    // The first result is the page and the second, if there is one, the error. The page is
    // appended even when an error comes with it, and SaveHTML then decides what to report.
    if (!rs.empty()) out += gointerp::bind::bytesOf(rs[0]);
    return rs.size() > 1 ? rs[1] : Value();
  }
  std::string RenderContent() override {
    std::vector<Value> rs = content_->call({});
    // A function that returns nothing yields an empty page; results after the first are ignored.
    return rs.empty() ? std::string() : gointerp::bind::bytesOf(rs[0]);
  }

 private:
  govalue::Ref<govalue::FuncObj> render_;
  govalue::Ref<govalue::FuncObj> content_;
};

// The chart behind the value: the builders' own, or the script value's methods. A nil chart
// panics as a method call on it would.
template <class F>
Value withRenderable(const Value& c, const Value& render, const Value& content, F save) {
  // Tested before the type, so a nil *chart panics here and chartOf cannot return null for a chart
  // value further down.
  if (c.isNilLike()) bindings::panicNilDereference();
  if (c.type() == chartType()) {
    // The wrapper lives on the stack for the duration of save and shares ownership of the chart,
    // so the callback must not keep the reference it gets.
    ChartRenderable r(chartOf(c));
    return save(r);
  }
  ScriptRenderable r(bindings::funcOf(render), bindings::funcOf(content));
  return save(r);
}

void natives(gointerp::bind::Registry& r) {
  // Gives the script the rendered content of a builder's chart. chartOf also returns null for
  // values of other types, so those panic in the same way as a nil chart.
  r.fn("chartContent", [](const Value& c) {
    ChartRef chart = chartOf(c);
    if (!chart) bindings::panicNilDereference();
    return Bytes{chart->renderContent()};
  });
  // The strings are the names by which the script side reaches these functions, so renaming one
  // means changing both sides.
  r.fn("createBar", createBar);
  r.fn("createLine", createLine);
  r.fn("createBoxPlot", createBoxPlot);
  r.fn("createKline", createKline);
  r.fn("createScatter", createScatter);
  r.fn("createPie", createPie);
  r.fn("createFunnel", createFunnel);
  r.fn("createGauge", createGauge);
  r.fn("createRadar", createRadar);
  r.fn("createSankey", createSankey);
  r.fn("createThemeRiver", createThemeRiver);
  r.fn("createWordCloud", createWordCloud);
  r.fn("saveHTML", [](const Value& c, const Value& render, std::string_view path, bindings::Flags animation) {
    // The script supplies only its render function, which fills both slots; SaveHTML never calls
    // RenderContent, so the second slot is just a filler.
    return withRenderable(c, render, render, [&](Renderable& chart) { return SaveHTML(chart, path, animation.span()); });
  });
  r.fn("savePNG", [](const Value& c, const Value& content, std::string_view path, bindings::Flags flags) {
    // The same arrangement the other way round: SavePNG asks only for RenderContent, and the
    // Render slot is the filler.
    return withRenderable(c, content, content, [&](Renderable& chart) { return SavePNG(chart, path, flags.span()); });
  });
}

// The table holds the function and not its result, so the type is created when it is first asked
// for and not during static initialisation.
const gointerp::stdlib::NativeType kNativeTypes[] = {{"chart", chartRecordType}};

}  // namespace

// Nothing is registered here; natives is handed over as a function for the caller to run with its
// registry. The type table has static storage and stays valid after the return.
bindings::PackageNatives symbols() { return {"plot", natives, kNativeTypes}; }

}  // namespace moxela::plot
