// Tests of the web chart builders: each builder's option document for the cases that matter,
// the warnings of empty calls, and the values the builders write back into the caller's data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "govalue/json_writer.h"
#include "govalue/time.h"
#include "govalue/time_location.h"
#include "moxela/config.h"
#include "moxela/plot/internal/chart_options.h"
#include "moxela/plot/plot.h"
#include "moxela/tests/stats_test_support.h"

namespace moxela::testing {
namespace {

using namespace moxela::plot;
using govalue::gotime::Time;

// Checks the web chart builders by comparing the option JSON they produce, as a whole or in
// fragments. A test fills a config and its data, calls a builder and reads the chart through json,
// or through tail when the leading settings don't matter; a null chart reads as "null". Some
// builders also write colours, maxima or a new order into the caller's data, which is checked
// after the call. warnings("plot") returns the messages since its previous call, so its place
// among the builder calls matters. The closing tests cover the colour palette and the JSON text
// writer beneath the charts.
std::string json(const ChartRef& c) { return c ? c->optionJSON() : "null"; }

// The parts of a document after the leading settings: everything from "xAxis" or "series" on.
std::string tail(const ChartRef& c) {
  std::string j = json(c);
  // The order of these searches matters: "series" comes last because documents with axes or a
  // radar contain it too, further on. The quotes are part of the search text, so "xAxisIndex" in a
  // zoom setting does not match.
  size_t at = j.find("\"xAxis\"");
  if (at == std::string::npos) at = j.find("\"radar\"");
  if (at == std::string::npos) at = j.find("\"singleAxis\"");
  if (at == std::string::npos) at = j.find("\"series\"");
  return at == std::string::npos ? j : j.substr(at);
}

Time day(int y, int m, int d) {
  return govalue::gotime::Date(y, govalue::gotime::Month(m), d, 0, 0, 0, 0, govalue::gotime::UTC());
}

class PlotOptionsTest : public PackageWarnings {};

TEST_F(PlotOptionsTest, LeadingSettings) {
  BarChartConfig c;
  c.Title = "Sales";
  c.Subtitle = "2024";
  c.TitlePos = "left";
  c.LegendPos = "center";
  // Hiding wins over LegendPos: the legend is written as not shown and without a position.
  c.HideLegend = true;
  DataListRef a = L(1, 2);
  // The builder takes bare pointers, so the list must stay held by a while it runs.
  IDataList* data[] = {a.get()};
  ChartRef chart = CreateBarChart(c, data);
  EXPECT_EQ(json(chart).substr(0, json(chart).find("\"xAxis\"")),
            R"({"title":{"text":"Sales","subtext":"2024","textAlign":"auto","textVerticalAlign":"auto","left":"left"},)"
            R"("legend":{"show":false},"grid":[{"top":"80px"}],)");
  EXPECT_EQ(chart->page.pageTitle, "Sales");
  EXPECT_EQ(chart->page.backgroundColor, "white");
  EXPECT_EQ(chart->page.width, "900px");
  EXPECT_NE(json(chart).find(R"("backgroundColor":"white")"), std::string::npos);

  // A fresh config keeps the title and the hidden legend of the first half out of the second.
  c = BarChartConfig{};
  c.LegendPos = "bottom";
  c.Theme = "chalk";
  c.Width = "600px";
  chart = CreateBarChart(c, data);
  EXPECT_NE(json(chart).find(R"("legend":{"show":true,"bottom":"bottom"})"), std::string::npos);
  // Without a Title the page falls back to the default one, while the first half expects the
  // chart's own title there.
  EXPECT_EQ(chart->page.pageTitle, platform::echarts::kDefaultPageTitle);
  EXPECT_EQ(chart->page.theme, "chalk");
  EXPECT_EQ(chart->page.width, "600px");
  // The palette is the theme's own under any theme but "white".
  EXPECT_EQ(json(chart).find("\"color\""), std::string::npos);
}

TEST_F(PlotOptionsTest, BarCharts) {
  DataListRef three = L(1, 2, "3");
  three->SetName("s1");
  // The longest list sets the generated labels: beside the three values of s1 these five give the
  // labels 1 to 5.
  DataListRef five = L(1.5, 2, 3, 4, 5);
  // Texts are drawn as positions in the category list: low is 0, high is 1 and the repeated low is
  // 0 again. The axis then runs from 0 to the last position, here 1.
  DataListRef words = L("low", "high", "low");
  DataListRef mixed = L("a", 1);
  // A nil is not skipped: it turns the axis into categories as a text would, and its label appears
  // in JSON with the angle brackets escaped.
  DataListRef missing = L(Value(), 2);
  DataListRef blank = L(1, "");
  // Takes the lists by value so that they stay alive while the builder works on the bare pointers,
  // and returns the document from the axes on.
  auto bar = [](BarChartConfig c, std::vector<DataListRef> lists) {
    std::vector<IDataList*> data;
    for (auto& l : lists) data.push_back(l.get());
    return tail(CreateBarChart(c, data));
  };
  BarChartConfig labels;
  // No position is set here, and the expected document shows "top" as the default for visible
  // labels.
  labels.ShowLabels = true;
  BarChartConfig twoLabels;
  // Given labels are used as they are: two labels stay two even though the list has five values,
  // and the five bars are still written.
  twoLabels.XAxis = {"x", "y"};
  // ShowLabels stays off, so the position is written next to "show":false.
  twoLabels.LabelPos = "inside";
  // Given colours replace the palette; otherwise the document lists one palette colour for each
  // series.
  twoLabels.Colors = {"red"};
  // On a value axis this becomes "min":5. On a category axis it is not written, and the automatic
  // bounds 0 and 1 of the other category cases disappear as well, while the segments and the
  // formatter stay.
  twoLabels.YAxisMin = 5;
  twoLabels.YAxisSplitNumber = 4;
  twoLabels.YAxisFormatter = "{value} kg";
  twoLabels.XAxisName = "when";
  // The builders run while this array is being filled, before the comparing loop starts. The
  // warnings check at the end therefore also shows that none of these cases logged one.
  struct Case {
    const char* name;
    std::string got, want;
  } cases[] = {
      {"value axis; a text that reads as a number counts 0", bar({}, {three, five}),
       R"("xAxis":[{"name":"","data":["1","2","3","4","5"]}],"yAxis":[{"name":"","type":"value"}],)"
       R"("series":[{"type":"bar","name":"s1","data":[{"value":1},{"value":2},{"value":0}],"label":{"show":false}},)"
       R"({"type":"bar","name":"","data":[{"value":1.5},{"value":2},{"value":3},{"value":4},{"value":5}],"label":{"show":false}}],)"
       R"("color":["#4A90E2","#50C878"],"backgroundColor":"white"})"},
      {"category axis from texts", bar(labels, {words}),
       R"("xAxis":[{"name":"","data":["1","2","3"]}],"yAxis":[{"name":"","type":"category","data":["low","high"],"min":0,"max":1}],)"
       R"("series":[{"type":"bar","name":"","data":[{"value":0},{"value":1},{"value":0}],"label":{"show":true,"position":"top"}}],)"
       R"("color":["#4A90E2"],"backgroundColor":"white"})"},
      {"categories in first-seen order", bar({}, {mixed}),
       R"("xAxis":[{"name":"","data":["1","2"]}],"yAxis":[{"name":"","type":"category","data":["a","1"],"min":0,"max":1}],)"
       R"("series":[{"type":"bar","name":"","data":[{"value":0},{"value":1}],"label":{"show":false}}],)"
       R"("color":["#4A90E2"],"backgroundColor":"white"})"},
      {"a missing value is the category <nil>", bar({}, {missing}),
       R"("xAxis":[{"name":"","data":["1","2"]}],"yAxis":[{"name":"","type":"category","data":["\u003cnil\u003e","2"],"min":0,"max":1}],)"
       R"("series":[{"type":"bar","name":"","data":[{"value":0},{"value":1}],"label":{"show":false}}],)"
       R"("color":["#4A90E2"],"backgroundColor":"white"})"},
      {"an empty text keeps a value axis and counts 0", bar({}, {blank}),
       R"("xAxis":[{"name":"","data":["1","2"]}],"yAxis":[{"name":"","type":"value"}],)"
       R"("series":[{"type":"bar","name":"","data":[{"value":1},{"value":0}],"label":{"show":false}}],)"
       R"("color":["#4A90E2"],"backgroundColor":"white"})"},
      {"given labels, colours, bounds, segments and formatter", bar(twoLabels, {five}),
       R"("xAxis":[{"name":"when","data":["x","y"]}],"yAxis":[{"name":"","type":"value","min":5,"splitNumber":4,"axisLabel":{"formatter":"{value} kg"}}],)"
       R"("series":[{"type":"bar","name":"","data":[{"value":1.5},{"value":2},{"value":3},{"value":4},{"value":5}],"label":{"show":false,"position":"inside"}}],)"
       R"("color":["red"],"backgroundColor":"white"})"},
      {"bounds are not used on a category axis", bar(twoLabels, {words}),
       R"("xAxis":[{"name":"when","data":["x","y"]}],"yAxis":[{"name":"","type":"category","data":["low","high"],"splitNumber":4,"axisLabel":{"formatter":"{value} kg"}}],)"
       R"("series":[{"type":"bar","name":"","data":[{"value":0},{"value":1},{"value":0}],"label":{"show":false,"position":"inside"}}],)"
       R"("color":["red"],"backgroundColor":"white"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  EXPECT_EQ(CreateBarChart({}, {}), nullptr);
  // One entry is expected although many charts were built: only the call without data warns.
  EXPECT_EQ(warnings("plot"), std::vector<std::string>{"CreateBarChart: No data available for bar chart. Returning nil."});
}

TEST_F(PlotOptionsTest, LineCharts) {
  DataListRef ac = L("a", "c");
  DataListRef nums = L(1, 2, 3);
  // Returns the whole document, since the legend under test stands before the axes.
  auto line = [](LineChartConfig c, std::vector<DataListRef> lists) {
    std::vector<IDataList*> data;
    for (auto& l : lists) data.push_back(l.get());
    return json(CreateLineChart(c, data));
  };
  LineChartConfig categories;
  // Given categories fix the positions: "a" is 0, and "c" is not among them, so its item is
  // written empty. The gap keeps later values in line with their labels.
  categories.YAxis = {"a", "b"};
  categories.HideLegend = true;
  categories.LegendPos = "top";
  LineChartConfig styled;
  styled.Smooth = true;
  // The fill is written as an area style with opacity 0.5; without the setting the key is left
  // out.
  styled.FillArea = true;
  styled.ShowLabels = true;
  styled.XAxisName = "t";
  struct Case {
    const char* name;
    std::string got, want;
  } cases[] = {
      {"given categories; a text that is none gives an item without value; the legend stays at the bottom",
       line(categories, {ac}),
       R"({"title":{"text":"","subtext":"","textAlign":"auto","textVerticalAlign":"auto"},"legend":{"show":true,"bottom":"0%"},)"
       R"("grid":[{"top":"80px"}],"xAxis":[{"data":["1","2"]}],"yAxis":[{"name":"","type":"category","data":["a","b"],"min":0,"max":1}],)"
       R"("series":[{"type":"line","name":"","data":[{"value":0},{}],"label":{"show":false}}],"color":["#4A90E2"],"backgroundColor":"white"})"},
      {"smooth lines with filled areas and labels at the top", line(styled, {nums}),
       R"({"title":{"text":"","subtext":"","textAlign":"auto","textVerticalAlign":"auto"},"legend":{"show":true,"bottom":"0%"},)"
       R"("grid":[{"top":"80px"}],"xAxis":[{"name":"t","data":["1","2","3"]}],"yAxis":[{"name":"","type":"value"}],)"
       R"("series":[{"type":"line","name":"","data":[{"value":1},{"value":2},{"value":3}],"label":{"show":true,"position":"top"},)"
       R"("smooth":true,"areaStyle":{"opacity":0.5}}],"color":["#4A90E2"],"backgroundColor":"white"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  EXPECT_EQ(CreateLineChart({}, {}), nullptr);
  EXPECT_EQ(warnings("plot"),
            std::vector<std::string>{"CreateLineChart: No data available for line chart. Returning nil."});
}

TEST_F(PlotOptionsTest, BoxPlotsColourTheCallersSeriesAndTruncate) {
  // For 1, 2, 3, 4 the five numbers are 1, 1.25, 2.5, 3.75 and 4. The quartiles match positions
  // 0.25 * (4 + 1) = 1.25 and 0.75 * 5 = 3.75; counting over n - 1 would give 1.75 and 3.25
  // instead. The single 7 repeats five times.
  DataListRef q = L(1, 2, 3, 4), seven = L(7), words = L("x");
  // The last two fields are the colour and whether the box is filled. An unfilled box is
  // transparent with a coloured border, a filled one uses the colour for both. The vector is not
  // const because the builder stores the chosen colours in it.
  std::vector<BoxPlotSeries> series = {
      {"A", {q.get(), seven.get(), q.get()}, "", false},
      {"B", {q.get(), seven.get()}, "", true},
      {"C", {q.get(), q.get(), q.get()}, "#000000", false},
  };
  ChartRef chart = CreateBoxPlot({}, series);
  EXPECT_EQ(series[0].Color, "#4A90E2");
  EXPECT_EQ(series[1].Color, "#50C878");
  EXPECT_EQ(series[2].Color, "#000000");
  // The three labels are generated from the longest series. Colours stand in the series
  // themselves, so this document has no "color" list.
  EXPECT_EQ(tail(chart),
            R"("xAxis":[{"data":["Category 1","Category 2","Category 3"],"name":""}],"yAxis":[{"name":"","type":"value"}],)"
            R"("series":[{"type":"boxplot","name":"A","data":[{"value":[1,1.25,2.5,3.75,4]},{"value":[7,7,7,7,7]},{"value":[1,1.25,2.5,3.75,4]}],)"
            R"("itemStyle":{"color":"transparent","borderColor":"#4A90E2"}},)"
            R"({"type":"boxplot","name":"B","data":[{"value":[1,1.25,2.5,3.75,4]},{"value":[7,7,7,7,7]}],"itemStyle":{"color":"#50C878","borderColor":"#50C878"}},)"
            R"({"type":"boxplot","name":"C","data":[{"value":[1,1.25,2.5,3.75,4]},{"value":[1,1.25,2.5,3.75,4]}],)"
            R"("itemStyle":{"color":"transparent","borderColor":"#000000"}}],"backgroundColor":"white"})");
  // B keeps its two boxes under the first two labels; the warning reports the mismatch and nothing
  // is filled in.
  EXPECT_EQ(warnings("plot"),
            std::vector<std::string>{"CreateBoxPlot: series B has 2 categories but expected 3; truncating to 2"});

  // More lists than labels: only the first ones, without a warning; text data turn the axis.
  BoxPlotConfig two;
  two.XAxis = {"p", "q"};
  // The fourth list gets no box because there are two labels, yet its "x" still counts for the
  // axis: it makes the axis a category axis and becomes the sixth category, hence "max":5. The
  // boxes keep their numeric values.
  std::vector<BoxPlotSeries> wide = {{"W", {q.get(), seven.get(), q.get(), words.get()}, "red", true}};
  EXPECT_EQ(tail(CreateBoxPlot(two, wide)),
            R"("xAxis":[{"data":["p","q"],"name":""}],"yAxis":[{"name":"","type":"category","data":["1","2","3","4","7","x"],"min":0,"max":5}],)"
            R"("series":[{"type":"boxplot","name":"W","data":[{"value":[1,1.25,2.5,3.75,4]},{"value":[7,7,7,7,7]}],)"
            R"("itemStyle":{"color":"red","borderColor":"red"}}],"backgroundColor":"white"})");
  // The empty list also shows that the truncation warning above was taken by the earlier call.
  EXPECT_EQ(warnings("plot"), std::vector<std::string>{});
  EXPECT_EQ(CreateBoxPlot({}, {}), nullptr);
  EXPECT_EQ(warnings("plot"),
            std::vector<std::string>{"CreateBoxPlot: no series provided in BoxPlotConfig.Series; returning nil"});
}

TEST_F(PlotOptionsTest, KlineChartsSortTheCallersPoints) {
  // The later day comes first on purpose. The numbers are open, high, low, close, while the chart
  // item is written as open, close, low, high, the order ECharts expects: 10, 12, 9, 11 becomes
  // [10,11,9,12].
  std::vector<KlinePoint> points = {
      {day(2024, 3, 6), 10, 12, 9, 11},
      {day(2024, 3, 5), 1.1, 2, 0.5, 1.5},
  };
  KlineChartConfig c;
  c.DateFormat = "YYYY/MM/DD";
  // Zooming adds a slider that starts on the later half of the axis, from 50 to 100 percent.
  c.DataZoom = true;
  c.LegendPos = "top";
  ChartRef chart = CreateKlineChart(c, points);
  // The sort happens in the caller's vector, so the 5th of March has moved to the front there too.
  EXPECT_EQ(points[0].Date.Day(), 5);
  EXPECT_EQ(json(chart),
            R"({"title":{"text":"","subtext":"","textAlign":"auto","textVerticalAlign":"auto"},"legend":{"show":false},)"
            R"("grid":[{"top":"80px"}],"xAxis":[{"splitNumber":20,"data":["2024/03/05","2024/03/06"]}],"yAxis":[{"scale":true}],)"
            R"("dataZoom":[{"start":50,"end":100,"xAxisIndex":[0]}],)"
            R"("series":[{"type":"candlestick","name":"Kline","data":[{"value":[1.1,1.5,0.5,2]},{"value":[10,11,9,12]}]}],)"
            R"("backgroundColor":"white"})");
  // Without a DateFormat the label includes the time of day, which needs a point that is not at
  // midnight to show.
  std::vector<KlinePoint> one = {{govalue::gotime::Date(2024, govalue::gotime::Month(1), 2, 3, 4, 5, 0, govalue::gotime::UTC()), 1, 1, 1, 1}};
  EXPECT_NE(json(CreateKlineChart({}, one)).find(R"("data":["2024-01-02 03:04:05"])"), std::string::npos);
  EXPECT_EQ(CreateKlineChart({}, {}), nullptr);
  EXPECT_EQ(warnings("plot"),
            std::vector<std::string>{"CreateKlineChart: No data available for kline chart. Returning nil."});
}

TEST_F(PlotOptionsTest, ScatterCharts) {
  ScatterChartConfig c;
  c.Symbol = {"circle", "rect"};
  // An explicit 0 must be written as "min":0. The y axis, where no minimum is set, has no such
  // key, so zero and unset have to remain distinct.
  c.XAxisMin = 0;
  c.YAxisFormatter = "{value}%";
  // Series c has no points but is still written with an empty data list, and it takes up a palette
  // colour: three colours are listed.
  ScatterData data = {{"a", {{1, 2}}}, {"b", {{3.5, -1}}}, {"c", {}}};
  EXPECT_EQ(tail(CreateScatterChart(c, data)),
            R"("xAxis":[{"name":"","splitLine":{"show":false},"min":0}],)"
            R"("yAxis":[{"name":"","splitLine":{"show":false},"axisLabel":{"formatter":"{value}%"}}],)"
            R"("series":[{"type":"scatter","name":"a","data":[{"value":[1,2],"symbol":"circle","symbolSize":10}],"label":{"show":false}},)"
            R"({"type":"scatter","name":"b","data":[{"value":[3.5,-1],"symbol":"rect","symbolSize":10}],"label":{"show":false}},)"
            R"({"type":"scatter","name":"c","data":[],"label":{"show":false}}],)"
            R"("color":["#4A90E2","#50C878","#9B59B6"],"backgroundColor":"white"})");
  // The second chart sets no Symbol, which gives "circle", and no label position, which gives
  // "right". The size 4 replaces the default 10 seen above.
  c = ScatterChartConfig{};
  c.ShowLabels = true;
  c.SplitLine = true;
  c.SymbolSize = 4;
  EXPECT_EQ(tail(CreateScatterChart(c, {{"a", {{1, 2}}}})),
            R"("xAxis":[{"name":"","splitLine":{"show":true}}],"yAxis":[{"name":"","splitLine":{"show":true}}],)"
            R"("series":[{"type":"scatter","name":"a","data":[{"value":[1,2],"symbol":"circle","symbolSize":4}],)"
            R"("label":{"show":true,"position":"right"}}],"color":["#4A90E2"],"backgroundColor":"white"})");
  EXPECT_EQ(CreateScatterChart({}, {}), nullptr);
  EXPECT_EQ(warnings("plot"),
            std::vector<std::string>{"CreateScatterChart: No data available for scatter chart. Returning nil."});
}

TEST_F(PlotOptionsTest, PieFunnelAndGaugeCharts) {
  std::vector<PieItem> items = {{"a", 1}, {"b", 2.5}, {"c", 3}};
  PieChartConfig pie;
  // The defaults draw a ring from 50% to 70% around the middle. The label formatter is written
  // even while the labels are hidden.
  EXPECT_EQ(tail(CreatePieChart(pie, items)),
            R"("series":[{"type":"pie","name":"pie","data":[{"name":"a","value":1},{"name":"b","value":2.5},{"name":"c","value":3}],)"
            R"("label":{"show":false,"formatter":"{b}: {c}"},"center":["50%","50%"],"radius":["50%","70%"]}],)"
            R"("color":["#4A90E2","#50C878","#9B59B6"],"backgroundColor":"white"})");
  pie.ShowLabels = true;
  pie.ShowPercent = true;
  pie.LabelPos = "outside";
  pie.RoseType = "radius";
  pie.Radius = std::vector<std::string>{"60%"};
  // An empty list is not the same as an unset one: it is written as [] and the default centre is
  // not put in its place.
  pie.Center = std::vector<std::string>{};
  pie.Colors = {"#123456"};
  // The middle piece uses the delimiter x because its text contains a closing parenthesis followed
  // by a quote, which would end a plain raw string early.
  EXPECT_EQ(tail(CreatePieChart(pie, items)),
            R"("series":[{"type":"pie","name":"pie","data":[{"name":"a","value":1},{"name":"b","value":2.5},{"name":"c","value":3}],)"
            R"x("label":{"show":true,"position":"outside","formatter":"{b}: {c}\n({d}%)"},"roseType":"radius","center":[],"radius":["60%"]}],)x"
            R"("color":["#123456"],"backgroundColor":"white"})");
  // Asking for percentages alone also turns the labels on, and they show just the share. Together
  // with ShowLabels, as above, the share goes on a second line below name and value.
  pie = PieChartConfig{};
  pie.ShowPercent = true;
  EXPECT_NE(json(CreatePieChart(pie, items)).find(R"("label":{"show":true,"formatter":"{d}%"})"), std::string::npos);
  // Seventy items are more than the palette has colours, so item 64 starts again with the first
  // one while the list still has 70 entries.
  std::vector<PieItem> many(70, PieItem{"x", 1});
  EXPECT_EQ(CreatePieChart({}, many)->colors[64], "#4A90E2");
  EXPECT_EQ(CreatePieChart({}, many)->colors.size(), 70u);

  FunnelChartConfig funnel;
  funnel.ShowLabels = true;
  std::vector<std::pair<std::string, double>> stages = {{"visit", 100}, {"buy", 7}};
  // The stages stay in the order given, visible labels default to "inside", and the document has
  // no colour list.
  EXPECT_EQ(tail(CreateFunnelChart(funnel, stages)),
            R"("series":[{"type":"funnel","name":"","data":[{"name":"visit","value":100},{"name":"buy","value":7}],)"
            R"("label":{"show":true,"position":"inside"}}],"backgroundColor":"white"})");

  EXPECT_EQ(tail(CreateGaugeChart({}, 72.5)),
            R"("series":[{"type":"gauge","name":"","data":[{"name":"","value":72.5}]}],"backgroundColor":"white"})");

  EXPECT_EQ(CreatePieChart({}, {}), nullptr);
  EXPECT_EQ(CreateFunnelChart({}, {}), nullptr);
  // The messages are expected in the order of the calls, so swapping the two lines above would
  // break this.
  EXPECT_EQ(warnings("plot"), (std::vector<std::string>{
                                  "CreatePieChart: Data is empty, cannot create pie chart. Returning nil.",
                                  "CreateFunnelChart: No data available for funnel chart. Returning nil.",
                              }));
}

TEST_F(PlotOptionsTest, RadarChartsDeriveMaximaAndColourTheCallersSeries) {
  RadarChartConfig c;
  c.Indicators = {"p", "q", "s"};
  c.MaxValues = RadarMaxValues{{"zz", 9}};
  // The lengths differ from the three indicators on purpose: y is one short and gets a 0 at the
  // end, z is one too long and loses its 8. The dropped 8 does not affect a maximum.
  std::vector<RadarSeries> series = {{"x", {1, 5, 2}, ""}, {"y", {3, 4}, "#111111"}, {"z", {-1, -2, -3, 8}, ""}};
  ChartRef chart = CreateRadarChart(c, series);
  // A missing maximum is the largest value of that indicator times 1.1. For p the values 1, 3 and
  // -1 give 3 * 1.1, printed as 3.3000002 because it is computed in single precision; q gives 5 *
  // 1.1 = 5.5 and s gives 2 * 1.1 = 2.2.
  EXPECT_EQ(tail(chart),
            R"("radar":{"indicator":[{"name":"p","max":3.3000002},{"name":"q","max":5.5},{"name":"s","max":2.2}]},)"
            R"("series":[{"type":"radar","name":"x","data":[{"name":"x","value":[1,5,2]}],"itemStyle":{"color":"#4A90E2"}},)"
            R"({"type":"radar","name":"y","data":[{"name":"y","value":[3,4,0]}],"itemStyle":{"color":"#111111"}},)"
            R"({"type":"radar","name":"z","data":[{"name":"z","value":[-1,-2,-3]}],"itemStyle":{"color":"#50C878"}}],"backgroundColor":"white"})");
  EXPECT_EQ(series[0].Color, "#4A90E2");
  // z gets the second palette colour although it is the third series: y brings its own colour and
  // does not use one up.
  EXPECT_EQ(series[2].Color, "#50C878");
  // The derived maxima are stored in the caller's map: p, q and s join zz, which is ignored but
  // not removed.
  EXPECT_EQ(c.MaxValues->size(), 4u);
  EXPECT_EQ(warnings("plot"),
            std::vector<std::string>{"CreateRadarChart: MaxValues contains key zz not present in Indicators; ignoring"});

  // Indicators from the maxima's sorted keys; an all-negative indicator's zero maximum is left out.
  RadarChartConfig sorted;
  sorted.MaxValues = RadarMaxValues{{"speed", 10}, {"cost", 0}, {"age", 3}};
  std::vector<RadarSeries> one = {{"o", {1}, ""}};
  // 97 is the exact length of the expected text, so the two must be changed together.
  EXPECT_EQ(tail(CreateRadarChart(sorted, one)).substr(0, 97),
            R"("radar":{"indicator":[{"name":"age","max":3},{"name":"cost"},{"name":"speed","max":10}]},"series")");
  EXPECT_EQ(CreateRadarChart(sorted, {}), nullptr);
}

TEST_F(PlotOptionsTest, RadarChartWithoutIndicatorsIsFatal) {
  bool noPanic = Config().GetDontPanicStatus();
  // With this set a fatal log returns, so the test can look at the chart that is built afterwards.
  // The previous setting is saved first and put back right after the call.
  Config().SetDontPanic(true);
  RadarChartConfig c;
  std::vector<RadarSeries> series = {{"o", {1, 2}, ""}};
  ChartRef chart = CreateRadarChart(c, series);
  Config().SetDontPanic(noPanic);
  // With neither indicators nor maxima there is nothing to measure the values against: the
  // indicator list is empty and the series loses both of its values.
  EXPECT_EQ(tail(chart),
            R"("radar":{"indicator":[]},"series":[{"type":"radar","name":"o","data":[{"name":"o","value":[]}],)"
            R"("itemStyle":{"color":"#4A90E2"}}],"backgroundColor":"white"})");
}

TEST_F(PlotOptionsTest, FlowThemeRiverAndWordCloudCharts) {
  SankeyChartConfig s;
  s.LegendPos = "top";
  // Written as 0.3, not as the longer decimal expansion of the single-precision value; the link
  // value 1.1 below follows the same rule.
  s.Curveness = 0.3f;
  s.Color = "source";
  // No nodes are declared for the first chart. The builder does not derive them from the links:
  // the node list stays empty and both links are written as given.
  std::vector<SankeyLink> links = {{"a", "b", 1.1f}, {"a", "zz", 2}};
  EXPECT_EQ(json(CreateSankeyChart(s, links)),
            R"({"title":{"text":"","subtext":"","textAlign":"auto","textVerticalAlign":"auto"},"legend":{"show":false},)"
            R"("grid":[{"top":"80px"}],"series":[{"type":"sankey","name":"sankey","data":[],)"
            R"("links":[{"source":"a","target":"b","value":1.1},{"source":"a","target":"zz","value":2}],)"
            R"("lineStyle":{"color":"source","curveness":0.3},"label":{"show":false}}],"backgroundColor":"white"})");
  s = SankeyChartConfig{};
  s.Nodes = {"a", "b"};
  s.ShowLabels = true;
  // The first 83 characters end inside the key "links", just past the node list, which is the part
  // this chart adds.
  EXPECT_EQ(tail(CreateSankeyChart(s, links)).substr(0, 83),
            R"("series":[{"type":"sankey","name":"sankey","data":[{"name":"a"},{"name":"b"}],"link)");

  ThemeRiverChartConfig r;
  // As with the scatter axis, an explicit 0 has to appear in the document as "min":0.
  r.AxisMin = 0;
  std::vector<ThemeRiverData> items = {{"2024/01/01", 3, "x"}, {"2024/01/02", 4.5, "y"}};
  EXPECT_EQ(tail(CreateThemeRiverChart(r, items)),
            R"("singleAxis":{"type":"time","bottom":"12%","min":0},)"
            R"("series":[{"type":"themeRiver","name":"themeRiver","data":[["2024/01/01",3,"x"],["2024/01/02",4.5,"y"]]}],"backgroundColor":"white"})");
  // The tooltip stands before "singleAxis", outside what tail returns, so the whole document is
  // searched.
  EXPECT_NE(json(CreateThemeRiverChart(r, items)).find(R"("tooltip":{"show":true,"trigger":"axis"})"), std::string::npos);

  // The cloud takes raw words and counts them itself: "go" occurs three times and the number 2
  // becomes the word "2" with count 1.
  DataListRef words = L("go", 2, "go", "go");
  WordCloudConfig w;
  EXPECT_EQ(tail(CreateWordCloud(w, words.get())),
            R"("series":[{"type":"wordCloud","name":"","data":[{"name":"go","value":3},{"name":"2","value":1}],"sizeRange":[0,25]}],"backgroundColor":"white"})");
  // Words are counted by value, not by their printed text. NaN is not equal to itself, so each one
  // is an entry of its own, and the number 1 and the text "1" stay apart although they look alike.
  DataListRef odd = L(Value(), std::nan(""), std::nan(""), 1, "1");
  w.Shape = "diamond";
  w.SizeRange = {10.5f, 40};
  EXPECT_EQ(tail(CreateWordCloud(w, odd.get())),
            R"("series":[{"type":"wordCloud","name":"","data":[{"name":"\u003cnil\u003e","value":1},{"name":"NaN","value":1},)"
            R"({"name":"NaN","value":1},{"name":"1","value":1},{"name":"1","value":1}],"shape":"diamond","sizeRange":[10.5,40]}],"backgroundColor":"white"})");

  DataListRef empty = L();
  EXPECT_EQ(CreateSankeyChart({}, {}), nullptr);
  EXPECT_EQ(CreateThemeRiverChart({}, {}), nullptr);
  EXPECT_EQ(CreateWordCloud({}, empty.get()), nullptr);
  // A null list is treated like an empty one, with the same warning, which is why that message is
  // expected twice.
  EXPECT_EQ(CreateWordCloud({}, nullptr), nullptr);
  EXPECT_EQ(warnings("plot"), (std::vector<std::string>{
                                  "CreateSankeyChart: No link data available for sankey chart. Returning nil.",
                                  "CreateThemeRiverChart: No data available for theme river chart. Returning nil.",
                                  "CreateWordCloud: No data available for word cloud chart. Returning nil.",
                                  "CreateWordCloud: No data available for word cloud chart. Returning nil.",
                              }));
}

TEST(PlotPaletteTest, ColoursWrapAfterSixtyFour) {
  EXPECT_TRUE(plot::internal::GetColors(0).empty());
  // A negative count gives an empty list, the same as zero.
  EXPECT_TRUE(plot::internal::GetColors(-3).empty());
  std::vector<std::string> c = plot::internal::GetColors(66);
  ASSERT_EQ(c.size(), 66u);
  EXPECT_EQ(c[0], "#4A90E2");
  EXPECT_EQ(c[63], "#F1C40F");
  // Positions repeat after 64 colours: 64 falls back to colour 0 and 65 to colour 1.
  EXPECT_EQ(c[64], "#4A90E2");
  EXPECT_EQ(c[65], "#50C878");
}

}  // namespace
}  // namespace moxela::testing

namespace moxela::testing {
namespace {

// The page generator writes option JSON itself (it sits below the Go value layer); its texts
// and numbers must be those of the library's Go-exact writer.
TEST(PlotJsonTextTest, MatchesGoJsonWriter) {
  using platform::echarts::Json;
  // Several values sit on the borders where Go's JSON writer changes notation: 1e-6 is still
  // written plainly and 9.99999e-7 with an exponent, likewise 1e20 and 1e21. Others test the sign
  // of negative zero, the smallest double and short exponents.
  std::vector<double> numbers = {0, -0.0, 1, -1.5, 0.1, 1e-6, 9.99999e-7, 1e-7, 123456789, 1e20, 1e21, 1.5e300,
                                 5e-324, 3.3000002, 2.2, 1.0 / 3, 100, 1e-9, 4.9e-7};
  // A fixed seed gives the same numbers on each run, so a failure can be repeated. It must not be
  // 0, because the shifts and exclusive ors below would then yield 0 for ever.
  uint64_t state = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double d;
    // Copying the bits gives doubles over the whole range of exponents, and memcpy does it without
    // breaking the aliasing rules. Infinities and NaN are left out because JSON has no form for
    // them.
    std::memcpy(&d, &state, sizeof d);
    if (std::isfinite(d)) numbers.push_back(d);
    // Random bits rarely give everyday numbers, so each round adds one with up to three decimals,
    // from 0 to 999.999; a remainder of 123456 becomes 123.456.
    numbers.push_back(double(state % 1000000) / 1000.0);
  }
  for (double d : numbers) {
    for (int bits : {64, 32}) {
      // For 32 bits the value is first rounded to single precision, since the writer then prints
      // the shortest text that identifies the float.
      double v = bits == 32 ? double(float(d)) : d;
      // A finite double can be too large for a float: 1.5e300 is skipped at 32 bits but still
      // compared at 64.
      if (!std::isfinite(v)) continue;
      std::string mine, go;
      Json::appendNumber(mine, v, bits);
      govalue::json::AppendFloat(go, v, bits);
      // Stops at the first difference, which keeps one wrong rule from printing thousands of
      // failures.
      ASSERT_EQ(mine, go) << bits << " " << v;
    }
  }
  // The texts mix characters special in HTML or JSON, control characters and byte sequences that
  // are not valid UTF-8, where the two writers could differ most easily. The explicit length 5 is
  // needed because a string built from the bare literal would end at its zero byte.
  std::vector<std::string> texts = {"plain", "<script>&</script>", "\"q\" \\ /", std::string("\x01\x1f\b\f\n\r\t", 7),
                                    "\xe2\x80\xa8\xe2\x80\xa9", "caf\xc3\xa9 \xf0\x9f\x98\x80", "\xff\xc3(\xed\xa0\x80\xf4\x90\x80\x80",
                                    "\xe0\x80\xaf", std::string("nul\0x", 5)};
  for (const std::string& t : texts) {
    std::string mine, go;
    Json::appendString(mine, t);
    govalue::json::AppendQuoted(go, t, true);
    EXPECT_EQ(mine, go) << t;
  }
}

}  // namespace
}  // namespace moxela::testing
