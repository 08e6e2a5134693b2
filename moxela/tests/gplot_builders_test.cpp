// The image chart builders: the items each makes from its settings, and the warnings and null
// results of bad input.
#include <cmath>
#include <limits>

#include "moxela/tests/gplot_test_support.h"

namespace moxela::testing {
namespace {

// Gives the chart builders small settings and checks the plot that comes back: its items, legend,
// ranges and recorded drawing, and the exact warnings logged. Items are fetched by index through a
// checked cast that gives null for an index past the end or an item of another kind, so tests
// assert the pointer before using it. The log is shared by the whole process, so tests that
// compare warnings first call takeWarnings() to discard older records, and each later call returns
// what was logged in between. Drawings go to a canvas that records calls, so no image is made
// here.
template <class T>
const T* itemOf(const Plot& p, size_t i = 0) {
  return i < p.items().size() ? dynamic_cast<const T*>(p.items()[i].get()) : nullptr;
}

TEST(GplotYRange, CalculateYRangeCases) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string what;
    std::function<double(double)> f;
    // The function is sampled n times from a to b, both ends included, and the result is widened
    // by a tenth of its span. For 0..10 the margin is 1, giving -1..11. For the parabola the
    // samples span 0..1, so the margin is 0.1.
    int64_t n;
    double a, b;
    double lo, hi;
  } cases[] = {
      {"identity on 0..10", [](double x) { return x; }, 1000, 0, 10, -1, 11},
      {"a constant widens by 1", [](double) { return 3.0; }, 2000, -10, 10, 2, 4},
      {"a parabola", [](double x) { return x * x; }, 201, -1, 1, -0.1, 1.1},
      {"NaN samples are left out", [](double x) { return x < 0 ? std::nan("") : x; }, 201, -1, 1, -0.1, 1.1},
      {"no sample", [](double x) { return x; }, 0, 0, 0.001, inf, -inf},
      {"only NaN", [](double) { return std::nan(""); }, 100, 0, 1, inf, -inf},
  };
  for (const Case& c : cases) {
    auto [lo, hi] = calculateYRange(c.f, c.n, c.a, c.b);
    // With no usable sample the bounds stay reversed, plus infinity for the low one and minus
    // infinity for the high one. These are compared exactly, because the difference of two
    // infinities is NaN and a tolerance says nothing about it.
    if (std::isinf(c.lo)) {
      EXPECT_EQ(lo, c.lo) << c.what;
      EXPECT_EQ(hi, c.hi) << c.what;
    } else {
      EXPECT_NEAR(lo, c.lo, 1e-9) << c.what;
      EXPECT_NEAR(hi, c.hi, 1e-9) << c.what;
    }
  }
}

TEST(GplotHeatPalette, RedToYellowThenTowardWhite) {
  struct Case {
    int64_t n;
    // A fraction that becomes the fourth channel of each colour: 0.5 is 127.5 on the 0..255 scale
    // and is expected as 128.
    double alpha;
    std::vector<Color> want;
  } cases[] = {
      {0, 1, {}},
      {-3, 1, {}},
      {1, 1, {{255, 0, 0, 255}}},
      {2, 1, {{255, 0, 0, 255}, {255, 255, 0, 255}}},
      {3, 0.5, {{255, 0, 0, 128}, {255, 128, 0, 128}, {255, 255, 0, 128}}},
      // 4: three hues and one step toward white at saturation 1/2.
      {4, 1, {{255, 0, 0, 255}, {255, 128, 0, 255}, {255, 255, 0, 255}, {255, 255, 128, 255}}},
      // 8: six hues, then saturation 3/4 and 1/4.
      {8, 1, {{255, 0, 0, 255}, {255, 51, 0, 255}, {255, 102, 0, 255}, {255, 153, 0, 255}, {255, 204, 0, 255},
              {255, 255, 0, 255}, {255, 255, 64, 255}, {255, 255, 191, 255}}},
  };
  for (const Case& c : cases) {
    std::vector<Color> got = heatPalette(c.n, c.alpha);
    // An assertion, so that a palette of the wrong length ends the test before the loop can index
    // past the wanted colours.
    ASSERT_EQ(got.size(), c.want.size()) << c.n;
    for (size_t i = 0; i < got.size(); ++i) {
      // The channels are cast to int so that byte-sized values print as numbers rather than
      // characters.
      EXPECT_EQ(got[i], c.want[i]) << "n=" << c.n << " colour " << i << ": " << int(got[i].r) << "," << int(got[i].g)
                                   << "," << int(got[i].b) << "," << int(got[i].a);
    }
  }
  // A quarter of the palette goes to the pale colours: 20 colours split into 15 hues and 5 steps
  // toward white, so the last hue is at index 14. Blue is 255 times one minus the saturation,
  // which puts 0.9 and 0.1 on the halves 25.5 and 229.5. The wanted 25 and 230 pin down how each
  // half is rounded.
  std::vector<Color> twenty = heatPalette(20, 1);
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_EQ(twenty[14], (Color{255, 255, 0, 255}));   // the last hue is yellow
  EXPECT_EQ(twenty[15], (Color{255, 255, 25, 255}));  // saturation 0.9
  EXPECT_EQ(twenty[19], (Color{255, 255, 230, 255})); // saturation 0.1
}

TEST(GplotBar, BarsErrorBarsAndTheirWarnings) {
  takeWarnings();
  BarChartConfig c;
  c.Title = "Sales";
  c.XAxis = {"a", "b", "c"};
  c.Data = {3, 5, 2};
  c.ErrorBars = {1, 1, 1};
  PlotRef p = CreateBarChart(c);
  ASSERT_TRUE(p);
  // The bars are item 0 and the error bars follow as item 1.
  const auto* errs = itemOf<YErrorBars>(*p, 1);
  ASSERT_TRUE(errs);
  std::vector<std::pair<double, double>> spans;
  // low and high are distances from y, not positions, so they are turned into absolute ends here:
  // 3 with an error of 1 spans 2 to 4.
  for (const auto& b : errs->bars()) spans.push_back({b.y - b.low, b.y + b.high});
  EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{{2, 4}, {4, 6}, {1, 3}}));
  // The top is the tallest bar plus its error, 5 + 1. The bottom is 0, where the bars stand,
  // although the lowest error bar ends at 1.
  EXPECT_EQ(p->yRange(), (std::pair<double, double>{0, 6}));
  RecordingCanvas drawing = drawn(*p);
  for (const char* t : {"Sales", "a", "b", "c"}) EXPECT_TRUE(drawing.hasText(t)) << t;
  // Black 20-point bars, at x = 0, 1, 2.
  size_t bars = 0;
  // Other fills, such as the page, are recorded too, so the bars are picked out by their colour.
  for (const auto& [r, colour] : drawing.fills)
    if (colour == Color{0, 0, 0, 255}) {
      EXPECT_DOUBLE_EQ(r.width, 20);
      ++bars;
    }
  EXPECT_EQ(bars, 3u);
  EXPECT_TRUE(takeWarnings().empty());

  // Bad error bars cost only themselves: the chart is still built, with the bars as its single
  // item and one warning. The same holds for the NaN error below.
  c.ErrorBars = {1, 1};
  p = CreateBarChart(c);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->items().size(), 1u);
  EXPECT_EQ(takeWarnings(), std::vector<std::string>{"CreateBarChart: ErrorBars length (2) does not match Data length (3)"});

  c.ErrorBars = {1, std::nan(""), 1};
  p = CreateBarChart(c);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->items().size(), 1u);
  EXPECT_EQ(takeWarnings(), std::vector<std::string>{"CreateBarChart: failed to create error bars: NaN data point"});
}

TEST(GplotBar, RefusedBars) {
  takeWarnings();
  struct Case {
    std::vector<double> data;
    // Only the negative width is refused as a width. The rows with 0 are refused for their data.
    double width;
    std::string warning;
  } cases[] = {
      {{1, 2}, -5, "CreateBarChart: failed to create bar chart: bar width must be positive"},
      {{}, 0, "CreateBarChart: failed to create bar chart: no data"},
      {{1, std::nan("")}, 0, "CreateBarChart: failed to create bar chart: NaN data point"},
      {{1, INFINITY}, 0, "CreateBarChart: failed to create bar chart: infinite data point"},
  };
  for (const Case& c : cases) {
    BarChartConfig cfg;
    cfg.Data = c.data;
    cfg.BarWidth = c.width;
    EXPECT_EQ(CreateBarChart(cfg), nullptr);
    // The whole list is compared, so a second warning for the same refusal would fail as well.
    EXPECT_EQ(takeWarnings(), std::vector<std::string>{c.warning});
  }
}

TEST(GplotFunction, DefaultsAndRanges) {
  takeWarnings();
  int calls = 0;
  FunctionPlotConfig c;
  // The counter is captured by reference, so it goes on counting through the later drawing and not
  // just while the plot is built.
  c.Func = [&](double x) {
    ++calls;
    return x;
  };
  PlotRef p = CreateFunctionPlot(c);
  ASSERT_TRUE(p);
  EXPECT_EQ(calls, 2000);  // the range is sampled once at build
  EXPECT_EQ(itemOf<FunctionLine>(*p)->samples(), 2000);
  EXPECT_EQ(p->xRange(), (std::pair<double, double>{-10, 10}));
  // The samples run from -10 to 10, and a tenth of that span of 20 is added at each end.
  EXPECT_NEAR(p->yRange().first, -12, 1e-9);
  EXPECT_NEAR(p->yRange().second, 12, 1e-9);
  EXPECT_EQ(p->x.label, "X");
  EXPECT_EQ(p->y.label, "Y");
  RecordingCanvas drawing = drawn(*p);  // and once more per drawing
  EXPECT_EQ(calls, 4000);
  // The function line is the last path stroked, with one point per sample. Strokes made before it
  // are not checked.
  EXPECT_EQ(drawing.strokes.back().path.size(), 2000u);

  // Limits that are set are taken as they are, without a margin, and a 0 counts as set: x starts
  // at 0 instead of the default -10. The y range ends at 5 although the function reaches 10.
  c.XMin = 0, c.XMax = 10, c.YMin = 0, c.YMax = 5;
  p = CreateFunctionPlot(c);
  EXPECT_EQ(p->yRange(), (std::pair<double, double>{0, 5}));
  EXPECT_EQ(p->xRange(), (std::pair<double, double>{0, 10}));
  EXPECT_TRUE(takeWarnings().empty());
}

TEST(GplotHeatmap, CellsCoordinatesAndColours) {
  takeWarnings();
  HeatmapChartConfig c;
  c.Data = {{1, 2, 3}, {4, 5, 6}};
  c.XAxis = std::vector<double>{10, 20};
  c.Colors = 5;
  PlotRef p = CreateHeatmapChart(c);
  ASSERT_TRUE(p);
  const auto* map = itemOf<HeatMap>(*p);
  ASSERT_TRUE(map);
  // Values 1..6 over five colours: (v - 1) * 4 / 5 + 0.5, truncated.
  EXPECT_EQ(map->cellColours(), (std::vector<int64_t>{0, 1, 2, 2, 3, 4}));
  // Columns at 10, 20 and 2 (the third beyond XAxis takes its number).
  RecordingCanvas drawing = drawn(*p);
  ASSERT_EQ(drawing.fills.size(), 7u);  // the page, then six cells
  // Cells are filled row by row from the left, so fills 1 to 3 are the first row, with its columns
  // at x = 10, 20 and 2. The third cell therefore lies leftmost.
  double left0 = drawing.fills[1].first.x, left1 = drawing.fills[2].first.x, left2 = drawing.fills[3].first.x;
  EXPECT_LT(left2, left0);
  EXPECT_LT(left0, left1);

  c.Data = {{7, 7}, {7, 7}};
  p = CreateHeatmapChart(c);
  ASSERT_TRUE(p);
  EXPECT_EQ(drawn(*p).fills.size(), 1u);  // one value: no coloured cell

  // The second grid has a value in its second row and is still refused, because its first row is
  // empty.
  for (auto grid : {std::vector<std::vector<double>>{}, std::vector<std::vector<double>>{{}, {1}}}) {
    c.Data = grid;
    EXPECT_EQ(CreateHeatmapChart(c), nullptr);
    // On the first pass this also proves that the two charts above logged nothing, since the
    // records have not been read since the start of the test.
    EXPECT_EQ(takeWarnings(), std::vector<std::string>{"CreateHeatmapChart: Empty data provided"});
  }
  EXPECT_TRUE(takeWarnings().empty());
}

TEST(GplotHeatmap, TableCellsAreReadByKind) {
  DataTableRef t = NewDataTable({NewDataList({Value::Int(1), Value::String("a")}),
                                 NewDataList({Value(), Value::Float64(2.5)}),
                                 NewDataList({Value::Int8(4), Value::Float32(1.5)})});
  // Each list is a column, so the grid is turned into rows. Int, Float64 and Float32 cells keep
  // their values, while the string, the empty cell and the Int8 cell are expected as 0.
  EXPECT_EQ(convertTableToGrid(*t), (std::vector<std::vector<double>>{{1, 0, 0}, {0, 2.5, 1.5}}));
  EXPECT_TRUE(convertTableToGrid(*NewDataTable({})).empty());
}

TEST(GplotHistogram, BinsAndRefusals) {
  takeWarnings();
  HistogramConfig c;
  std::vector<double> upToTen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, fours = {4, 4, 4};
  c.Data = upToTen;
  c.Bins = 4;
  PlotRef p = CreateHistogram(c);
  ASSERT_TRUE(p);
  std::vector<double> counts, edges;
  // Only the lower edge of each bin is collected. The four bins hold 0 to 2, 3 and 4, 5 to 7, and
  // 8 to 10.
  for (const auto& b : itemOf<Histogram>(*p)->bins()) {
    counts.push_back(b.count);
    edges.push_back(b.min);
  }
  // Edges 0, 2.5, 5, 7.5, 10: 5 lands in the third bin, 10 closes the last.
  EXPECT_EQ(counts, (std::vector<double>{3, 2, 3, 3}));
  EXPECT_EQ(edges, (std::vector<double>{0, 2.5, 5, 7.5}));

  c.Data = fours;
  // Equal values leave no span to divide, so the ten bins asked for shrink to a single one of
  // width 1, from 4 to 5, holding all three values.
  c.Bins = 10;
  p = CreateHistogram(c);
  ASSERT_TRUE(p);
  ASSERT_EQ(itemOf<Histogram>(*p)->bins().size(), 1u);
  const auto& only = itemOf<Histogram>(*p)->bins()[0];
  EXPECT_EQ(std::vector<double>({only.min, only.max, only.count}), std::vector<double>({4, 5, 3}));

  struct Case {
    std::vector<double> data;
    int64_t bins;
    std::string warning;
  } refused[] = {
      {{1, 2}, 0, "CreateHistogram: failed to create histogram: number of bins must be at least 1, got 0"},
      {{1, std::nan("")}, 3, "CreateHistogram: failed to create histogram: NaN data point"},
      {{-INFINITY, 2}, 3, "CreateHistogram: failed to create histogram: infinite data point"},
      {{}, 3, "CreateHistogram: failed to create histogram: no data"},
  };
  takeWarnings();
  for (const Case& r : refused) {
    c.Data = r.data;
    c.Bins = r.bins;
    EXPECT_EQ(CreateHistogram(c), nullptr);
    EXPECT_EQ(takeWarnings(), std::vector<std::string>{r.warning});
  }
}

TEST(GplotLines, DashesLegendAndSkippedSeries) {
  takeWarnings();
  LineChartConfig c;
  c.Title = "Six";
  c.XAxis = std::vector<double>{0, 1, 2};
  for (int i = 0; i < 6; ++i) c.Data.push_back({"s" + std::to_string(i), {1, 2, double(i)}});
  c.Data[2].values.push_back(4);  // too long: skipped, keeps its index
  // Refused for its content rather than its length. Like s2 it still uses up its index, so s4
  // keeps the fifth dash pattern.
  c.Data[3].values[1] = std::nan("");
  PlotRef p = CreateLineChart(c);
  ASSERT_TRUE(p);
  std::vector<std::string> legend;
  std::vector<std::vector<double>> dashes;
  for (const LegendEntry& e : p->legend()) {
    legend.push_back(e.text);
    // The cast is unchecked: it relies on the legend samples of a line chart being Line items.
    dashes.push_back(static_cast<const Line*>(e.sample.get())->style().dashes);
  }
  EXPECT_EQ(legend, (std::vector<std::string>{"s0", "s1", "s4", "s5"}));
  // Patterns go by series index and repeat after five: s0 is solid, s1 and s4 take the second and
  // fifth pattern, and s5 is solid again.
  EXPECT_EQ(dashes, (std::vector<std::vector<double>>{{}, {8, 4}, {6, 2, 1, 2}, {}}));
  EXPECT_EQ(p->xRange(), (std::pair<double, double>{0, 2}));
  EXPECT_EQ(takeWarnings(), (std::vector<std::string>{"addLineSeries: Length of XAxis and Data for series s2 do not match",
                                                     "addLineSeries: Failed to create line for series s3: NaN data point"}));
  RecordingCanvas drawing = drawn(*p);
  for (const char* t : {"Six", "s0", "s1", "s4", "s5"}) EXPECT_TRUE(drawing.hasText(t)) << t;
  EXPECT_FALSE(drawing.hasText("s2"));

  // Without XAxis the x values count up to the longest series; shorter ones are skipped.
  c.XAxis.reset();
  // The longest series is s2 with its four values, so there are four x values and the other five
  // series, of three values each, do not match. That gives one legend entry and five warnings.
  p = CreateLineChart(c);
  EXPECT_EQ(p->legend().size(), 1u);
  EXPECT_EQ(p->legend()[0].text, "s2");
  EXPECT_EQ(takeWarnings().size(), 5u);
}

TEST(GplotSteps, StylesAndTheirPaths) {
  takeWarnings();
  struct Case {
    std::string style;
    // The path from (0, 1) to (1, 3). "post" keeps the old y until the next x, "pre" changes y
    // first, and "mid" changes it halfway, at 0.5. Style names are case-sensitive, so "Mid" falls
    // back to the default with a warning.
    std::vector<Point> path;
    std::vector<std::string> warnings;
  } cases[] = {
      {"", {{0, 1}, {1, 1}, {1, 3}}, {}},
      {"post", {{0, 1}, {1, 1}, {1, 3}}, {}},
      {"pre", {{0, 1}, {0, 3}, {1, 3}}, {}},
      {"mid", {{0, 1}, {0.5, 1}, {0.5, 3}, {1, 3}}, {}},
      {"Mid", {{0, 1}, {1, 1}, {1, 3}}, {"CreateStepChart: Unknown StepStyle: Mid, using PostStep"}},
  };
  for (const Case& k : cases) {
    StepChartConfig c;
    c.StepStyle = k.style;
    c.Data = {{"a", {1, 3}}};
    PlotRef p = CreateStepChart(c);
    ASSERT_TRUE(p);
    std::vector<Point> path = static_cast<const Line*>(p->items()[0].get())->path();
    ASSERT_EQ(path.size(), k.path.size()) << k.style;
    for (size_t i = 0; i < path.size(); ++i) {
      EXPECT_EQ(path[i].x, k.path[i].x) << k.style << " " << i;
      EXPECT_EQ(path[i].y, k.path[i].y) << k.style << " " << i;
    }
    EXPECT_EQ(takeWarnings(), k.warnings) << k.style;
  }
}

TEST(GplotScatter, ColoursShapesAndBadPoints) {
  takeWarnings();
  ScatterPlotConfig c;
  for (int i = 0; i < 8; ++i) c.Data.push_back({"s" + std::to_string(i), {{double(i), 1}}});
  // The second point has one number. It becomes (0, 0) instead of being dropped, so the series
  // still has three points and the later ones keep their places.
  c.Data[3].points = {{1, 2}, {3}, {4, 5}};
  PlotRef p = CreateScatterPlot(c);
  ASSERT_TRUE(p);
  using platform::plotting::GlyphShape;
  // Colours repeat after seven and shapes after five, so the two cycles drift apart: series 7 is
  // red again but a triangle (7 mod 5 = 2), where series 0 is a red circle.
  const Color want[] = {{255, 0, 0, 255},   {0, 0, 255, 255},   {0, 128, 0, 255},     {255, 165, 0, 255},
                        {128, 0, 128, 255}, {0, 128, 128, 255}, {255, 192, 203, 255}, {255, 0, 0, 255}};
  const GlyphShape shapes[] = {GlyphShape::Circle, GlyphShape::Square, GlyphShape::Triangle, GlyphShape::Plus,
                               GlyphShape::Cross,  GlyphShape::Circle, GlyphShape::Square,   GlyphShape::Triangle};
  ASSERT_EQ(p->legend().size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    const auto* s = static_cast<const Scatter*>(p->legend()[i].sample.get());
    EXPECT_EQ(s->glyph().color, want[i]) << i;
    EXPECT_EQ(s->glyph().shape, shapes[i]) << i;
    EXPECT_EQ(s->glyph().radius, 4);
  }
  const auto* bad = static_cast<const Scatter*>(p->legend()[3].sample.get());
  ASSERT_EQ(bad->points().size(), 3u);
  EXPECT_EQ(bad->points()[1].x, 0);
  EXPECT_EQ(bad->points()[1].y, 0);
  EXPECT_EQ(takeWarnings(),
            std::vector<std::string>{"addScatterSeries: Invalid data point at index 1 for series s3: expected [X, Y], got [3]"});

  // A refused series keeps its index: the next one is still blue squares.
  ScatterPlotConfig inf;
  inf.Data = {{"bad", {{INFINITY, 1}}}, {"good", {{1, 1}}}};
  p = CreateScatterPlot(inf);
  ASSERT_EQ(p->legend().size(), 1u);
  EXPECT_EQ(static_cast<const Scatter*>(p->legend()[0].sample.get())->glyph().color, (Color{0, 0, 255, 255}));
  EXPECT_EQ(takeWarnings(),
            std::vector<std::string>{"addScatterSeries: Failed to create scatter plot for series bad: infinite data point"});
}

}  // namespace
}  // namespace moxela::testing
