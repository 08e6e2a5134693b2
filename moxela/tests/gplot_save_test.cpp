// Saved image charts, checked by structure rather than pixels: the SVG of each chart kind (dash
// patterns, glyph counts, colours, texts), PNG size, the other formats' headers, the fatal
// message of a failed save, and a function that fails while the plot is drawn.
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "moxela/config.h"
#include "moxela/tests/gplot_test_support.h"

namespace moxela::testing {
namespace {

// Saves plots to a temporary folder through SaveChart, reads the files back and checks their text
// or leading bytes. The file extension picks the format. SVG and TeX output is checked by counting
// fragments, so the expected counts include legend samples where a chart has them. Multi-byte size
// fields are put together from unsigned bytes, highest first, as PNG stores them. The tests also
// cover failing saves, which must leave the folder as it was, and saves of one plot from several
// threads.
uint32_t bigEndian32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint32_t(uint8_t(s[at + 3]));
}

// The name serves as file stem and as label in failure messages. The plot must not be null, since
// it is dereferenced without a check. Each SVG must declare the page size of 576 by 288 points.
std::string savedSvg(const ChartDir& dir, const PlotRef& p, std::string_view name) {
  std::string f = dir.file(std::string(name) + ".svg");
  SaveChart(*p, f);
  std::string svg = readFile(f);
  EXPECT_NE(svg.find("width=\"576pt\" height=\"288pt\""), std::string::npos) << name;
  return svg;
}

std::string strokeOf(std::string_view rgb) { return "stroke:rgb(" + std::string(rgb) + ");"; }

TEST(GplotSvg, LineAndStepSeriesByDash) {
  ChartDir dir;
  LineChartConfig c;
  for (int i = 0; i < 6; ++i) c.Data.push_back({"s" + std::to_string(i), {1, 2, double(i)}});
  std::string svg = savedSvg(dir, CreateLineChart(c), "lines");
  // Each pattern twice: the series and its legend sample; index 5 is solid again.
  for (std::string_view dash : {"stroke-dasharray:8,4;", "stroke-dasharray:2,2;", "stroke-dasharray:4,2;",
                                "stroke-dasharray:6,2,1,2;"})
    EXPECT_EQ(countOf(svg, dash), 2u) << dash;
  // Four patterns seen twice make up the whole count, so the solid series 0 and 5 write no dash
  // attribute, and neither do the axes.
  EXPECT_EQ(countOf(svg, "stroke-dasharray"), 8u);

  StepChartConfig s;
  s.StepStyle = "pre";
  s.Data = {{"a", {1, 3, 2}}, {"b", {2, 2, 1}}};
  svg = savedSvg(dir, CreateStepChart(s), "steps");
  // Only the second series is dashed, once for its path and once for its legend sample.
  EXPECT_EQ(countOf(svg, "stroke-dasharray:8,4;"), 2u);
}

TEST(GplotSvg, ScatterGlyphsByColour) {
  ChartDir dir;
  ScatterPlotConfig c;
  c.Data = {{"red", {{1, 1}, {2, 2}, {3, 1}}}, {"blue", {{1, 2}, {2, 3}}}};
  std::string svg = savedSvg(dir, CreateScatterPlot(c), "scatter");
  // One outline per glyph plus the legend sample.
  EXPECT_EQ(countOf(svg, strokeOf("100%,0%,0%")), 4u);
  // Two points and one legend sample.
  EXPECT_EQ(countOf(svg, strokeOf("0%,0%,100%")), 3u);
}

TEST(GplotSvg, BarsErrorBarsHistogramAndHeatMap) {
  ChartDir dir;
  BarChartConfig b;
  b.Data = {3, 5, 2};
  b.ErrorBars = {1, 1, 1};
  std::string svg = savedSvg(dir, CreateBarChart(b), "bars");
  // Filled and outlined black bars; the error bars are three lines with two caps each.
  EXPECT_EQ(countOf(svg, "fill-rule:nonzero;fill:rgb(0%,0%,0%);fill-opacity:1;stroke-width:1;"), 3u);

  HistogramConfig h;
  // Three bins over 1..3 hold one, two and three values, so none is empty and each gives a grey
  // rectangle. 50.196078% is 128 / 255.
  std::vector<double> values = {1, 2, 2, 3, 3, 3};
  h.Data = values;
  h.Bins = 3;
  svg = savedSvg(dir, CreateHistogram(h), "hist");
  EXPECT_EQ(countOf(svg, "fill:rgb(50.196078%,50.196078%,50.196078%)"), 3u);

  HeatmapChartConfig m;
  m.Data = {{1, 2}, {3, 4}};
  // As many colours as distinct values, so 1, 2, 3 and 4 take the colours 0, 1, 2 and 3 and each
  // fill appears once.
  m.Colors = 4;
  svg = savedSvg(dir, CreateHeatmapChart(m), "heat");
  // Four values over the four colours: red, orange, yellow, pale yellow.
  for (std::string_view fill : {"fill:rgb(100%,0%,0%)", "fill:rgb(100%,50.196078%,0%)", "fill:rgb(100%,100%,0%)",
                                "fill:rgb(100%,100%,50.196078%)"})
    EXPECT_EQ(countOf(svg, fill), 1u) << fill;
}

TEST(GplotSvg, AxisRangesAndLegendTexts) {
  ScatterPlotConfig c;
  c.Title = "Points";
  c.XAxisName = "width";
  c.YAxisName = "height";
  c.Data = {{"first", {{0, 10}, {4, 30}}}, {"second", {{2, 20}}}};
  PlotRef p = CreateScatterPlot(c);
  // Scatter ranges fit the points exactly, with no margin, so the ends 0, 4, 10 and 30 can appear
  // as tick labels below.
  EXPECT_EQ(p->xRange(), (std::pair<double, double>{0, 4}));
  EXPECT_EQ(p->yRange(), (std::pair<double, double>{10, 30}));
  RecordingCanvas drawing = drawn(*p);
  for (const char* t : {"Points", "width", "height", "first", "second", "0", "4", "10", "30"})
    EXPECT_TRUE(drawing.hasText(t)) << t;
  // hasText() compares whole texts, so a label such as "15" would not count as "5".
  EXPECT_FALSE(drawing.hasText("5"));
}

TEST(GplotSave, RasterSizesAndDocumentHeaders) {
  ChartDir dir;
  HistogramConfig h;
  std::vector<double> values = {1, 2, 3};
  h.Data = values;
  h.Bins = 2;
  PlotRef p = CreateHistogram(h);
  // The upper-case extension checks that letter case does not matter when the format is chosen.
  SaveChart(*p, dir.file("chart.PNG"));
  std::string png = readFile(dir.file("chart.PNG"));
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // A PNG holds its width at byte 16 and its height at byte 20. At 96 dots per inch, 576 points (8
  // inches) become 768 pixels and 288 points become 384.
  EXPECT_EQ(bigEndian32(png, 16), 768u);
  EXPECT_EQ(bigEndian32(png, 20), 384u);
  for (std::string_view name : {"c.jpeg", "c.tif", "c.pdf", "c.eps", "c.tex"}) SaveChart(*p, dir.file(name));
  EXPECT_EQ(readFile(dir.file("c.jpeg")).substr(0, 3), "\xff\xd8\xff");
  // The length is given because the header contains a zero byte, which would otherwise end the
  // string after three characters.
  EXPECT_EQ(readFile(dir.file("c.tif")).substr(0, 4), std::string("II*\0", 4));
  EXPECT_EQ(readFile(dir.file("c.pdf")).substr(0, 5), "%PDF-");
  EXPECT_EQ(readFile(dir.file("c.eps")).substr(0, 23), "%!PS-Adobe-3.0 EPSF-3.0");
  std::string tex = readFile(dir.file("c.tex"));
  EXPECT_EQ(tex.rfind("\\begin{tikzpicture}", 0), 0u);
  EXPECT_NE(tex.find("\\end{tikzpicture}"), std::string::npos);
  EXPECT_EQ(countOf(tex, "color={rgb,255:red,128;green,128;blue,128}"), 2u);
}

TEST(GplotSave, FailedSavesLogTheFatalMessage) {
  ChartDir dir;
  // Lets a fatal log call return, so that all three saves run and their messages can be collected.
  Config().SetDontPanic(true);
  takeWarnings(true);
  HistogramConfig h;
  std::vector<double> values = {1, 2};
  h.Data = values;
  h.Bins = 1;
  PlotRef p = CreateHistogram(h);
  // The second name has a dot only in its folder part, which must not be taken for an extension.
  std::string noExt = dir.file("chart"), dotted = dir.file("out.d/chart"), gif = dir.file("chart.gif");
  for (const std::string& name : {noExt, dotted, gif}) SaveChart(*p, name);
  EXPECT_EQ(takeWarnings(true),
            (std::vector<std::string>{"SaveChart: failed to save chart: no file extension in \"" + noExt + "\"",
                                      "SaveChart: failed to save chart: no file extension in \"" + dotted + "\"",
                                      "SaveChart: failed to save chart: unsupported file extension \"gif\""}));
  // Also shows that the missing folder out.d was not created.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  // The setting belongs to the process, so it is put back for the tests that follow.
  Config().SetDontPanic(false);
}

TEST(GplotSave, AFunctionFailingWhileDrawnLeavesNoFile) {
  ChartDir dir;
  std::atomic<bool> fail{false};
  FunctionPlotConfig c;
  c.Func = [&](double x) {
    // The flag is still off while the plot is built and first saved. Once it is on, the negative
    // half of the range still succeeds, so the error comes in the middle of sampling.
    if (fail && x > 0) throw std::runtime_error("boom");
    return std::sin(x);
  };
  PlotRef p = CreateFunctionPlot(c);
  SaveChart(*p, dir.file("ok.png"));
  fail = true;
  for (std::string_view name : {"ok.png", "new.svg", "new.tex"})
    EXPECT_THROW(SaveChart(*p, dir.file(name)), std::runtime_error) << name;
  // The earlier file is whole; nothing else was written.
  EXPECT_EQ(readFile(dir.file("ok.png")).substr(0, 4), "\x89PNG");
  // One entry in total means that no partial or temporary file is left behind either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 1);
}

TEST(GplotSave, OnePlotSavedFromManyThreads) {
  ChartDir dir;
  ScatterPlotConfig c;
  c.Data = {{"a", {{1, 2}, {2, 3}}}, {"b", {{3, 1}}}};
  PlotRef p = CreateScatterPlot(c);
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      // Builders run in parallel too.
      LineChartConfig l;
      l.Data = {{"x", {1, 2, 3}}};
      EXPECT_TRUE(CreateLineChart(l));
      SaveChart(*p, dir.file("s" + std::to_string(i) + ".svg"));
    });
  // The files are read only after every thread has finished writing.
  for (auto& t : threads) t.join();
  // The documents differ only in cairo's surface number.
  auto normalised = [&](int i) {
    std::string svg = readFile(dir.file("s" + std::to_string(i) + ".svg"));
    size_t at = svg.find("<g id=\"surface");
    // Removes the id up to, but not including, the closing bracket, so the rest of the document
    // stays comparable.
    if (at != std::string::npos) svg.erase(at, svg.find('>', at) - at);
    return svg;
  };
  std::string first = normalised(0);
  // Without this, six empty files would pass as equal.
  EXPECT_GT(first.size(), 1000u);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(normalised(i), first);
}

}  // namespace
}  // namespace moxela::testing
