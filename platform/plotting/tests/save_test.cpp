// Saving drawings: the format by extension, the file each writer makes, and what a failed or
// interrupted save leaves behind (nothing).
#include <cairo.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/plotting/save.h"

namespace platform::plotting {
namespace {

namespace fs = std::filesystem;

// Saves small drawings into a fresh directory and checks the files that come out, by reading raw
// bytes or decoding them again with cairo and libtiff. Most tests share sample, which uses every
// drawing call of the canvas, and compare the returned text with "" for success. TempDir names its
// directory by process and thread and removes it at the end of the test. Its entry count shows
// whether a temporary file was left behind.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("plotting-test-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string file(std::string_view name) const { return (path / name).string(); }
  size_t entries() const { return size_t(std::distance(fs::directory_iterator(path), fs::directory_iterator())); }
};

std::string readAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The casts to uint8_t keep bytes above 127 from being sign-extended. Bytes 00 00 03 00 give 768.
// The string must hold four bytes from the given position.
uint32_t bigEndian32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint32_t(uint8_t(s[at + 3]));
}

// A small drawing with every kind of primitive.
void sample(Canvas& c) {
  Point line[] = {{10, 10}, {100, 50}, {200, 20}};
  // The dashes 8 on, 4 off are looked up again in the SVG and TeX output.
  c.strokePath(line, {{0, 0, 255, 255}, 1, {8, 4}});
  c.fillRect({20, 60, 40, 30}, {128, 128, 128, 255});
  c.strokeRect({20, 60, 40, 30}, {});
  Point glyphs[] = {{300, 100}, {320, 110}};
  c.drawGlyphs(glyphs, {{255, 0, 0, 255}, GlyphShape::Circle, 4, 1});
  c.pushClip({0, 0, 288, 144});
  // Holds the characters &, %, {, _ and }, which TeX needs escaped.
  c.drawText({144, 10}, "Title & 100% {x_1}", {12, {}, HAlign::Center, VAlign::Top});
  c.drawText({10, 144}, "Upwards", {10, {}, HAlign::Center, VAlign::Top, true});
  c.popClip();
}

TEST(PlottingFormat, ChosenByTheLastExtensionWithoutCase) {
  struct Case {
    std::string_view name;
    std::optional<FileFormat> format;
  } cases[] = {
      {"chart.png", FileFormat::Png},   {"chart.PNG", FileFormat::Png},   {"a.b.jpg", FileFormat::Jpeg},
      {"x.JPEG", FileFormat::Jpeg},     {"x.tif", FileFormat::Tiff},      {"x.TIFF", FileFormat::Tiff},
      {"x.svg", FileFormat::Svg},       {"x.pdf", FileFormat::Pdf},       {"x.eps", FileFormat::Eps},
      {"x.tex", FileFormat::Tex},       {"chart", std::nullopt},          {"out.d/chart", std::nullopt},
      {"out.d\\chart", std::nullopt},   {"chart.gif", std::nullopt},      {"chart.", std::nullopt},
  };
  // Includes a dot in a directory name, with either separator, and a name that ends in its dot;
  // each has no format.
  for (const Case& c : cases) EXPECT_EQ(formatOf(c.name), c.format) << c.name;
}

TEST(PlottingSave, PngIsNinetySixDotsPerInchOnWhite) {
  TempDir dir;
  std::string f = dir.file("chart.png");
  // An empty drawing still makes a full page: 576 x 288 points at 96 dots per inch are 768 x 384
  // pixels.
  ASSERT_EQ(saveDrawing([](Canvas&) {}, 576, 288, f), "");
  std::string png = readAll(f);
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The signature takes 8 bytes, the header chunk's length and type 4 each, so the width starts at
  // byte 16 and the height at 20.
  EXPECT_EQ(bigEndian32(png, 16), 768u);
  EXPECT_EQ(bigEndian32(png, 20), 384u);
  EXPECT_EQ(dir.entries(), 1u);  // no temporary file left
  // Every pixel of an empty drawing is opaque white.
  cairo_surface_t* image = cairo_image_surface_create_from_png(f.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  size_t notWhite = 0;
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 768; ++x) notWhite += reinterpret_cast<const uint32_t*>(data + y * stride)[x] != 0xffffffffu;
  cairo_surface_destroy(image);
  EXPECT_EQ(notWhite, 0u);
}

TEST(PlottingSave, JpegAndTiffHaveTheRasterSize) {
  TempDir dir;
  ASSERT_EQ(saveDrawing(sample, 576, 288, dir.file("c.jpg")), "");
  std::string jpg = readAll(dir.file("c.jpg"));
  // A JPEG stream opens with its start marker and closes with its end marker, so a cut-off file
  // fails the second check.
  EXPECT_EQ(jpg.substr(0, 3), "\xff\xd8\xff");
  EXPECT_EQ(jpg.substr(jpg.size() - 2), "\xff\xd9");

  ASSERT_EQ(saveDrawing(sample, 576, 288, dir.file("c.tiff")), "");
  TIFF* t = TIFFOpen(dir.file("c.tiff").c_str(), "r");
  ASSERT_NE(t, nullptr);
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  // A white corner: the background.
  std::vector<uint32_t> pixels(size_t(w) * h);
  // Asks for rows from the top down, so the index below addresses the bottom-right corner, which
  // sample leaves unpainted.
  ASSERT_TRUE(TIFFReadRGBAImageOriented(t, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0));
  TIFFClose(t);
  EXPECT_EQ(w, 768u);
  EXPECT_EQ(h, 384u);
  EXPECT_EQ(pixels[size_t(h - 1) * w + (w - 1)], 0xffffffffu);
}

TEST(PlottingSave, VectorDocumentsAreWellFormed) {
  TempDir dir;
  for (std::string_view name : {"c.svg", "c.pdf", "c.eps", "c.tex"}) ASSERT_EQ(saveDrawing(sample, 576, 288, dir.file(name)), "") << name;
  std::string svg = readAll(dir.file("c.svg"));
  // The size has to appear in points, which depends on the document unit set by the writer.
  EXPECT_NE(svg.find("width=\"576pt\" height=\"288pt\""), std::string::npos) << svg.substr(0, 300);
  EXPECT_NE(svg.find("stroke-dasharray:8,4"), std::string::npos);
  EXPECT_NE(svg.rfind("</svg>"), std::string::npos);

  std::string pdf = readAll(dir.file("c.pdf"));
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 576 288 ]"), std::string::npos);
  EXPECT_NE(pdf.rfind("%%EOF"), std::string::npos);

  std::string eps = readAll(dir.file("c.eps"));
  EXPECT_EQ(eps.substr(0, 23), "%!PS-Adobe-3.0 EPSF-3.0");
  EXPECT_NE(eps.find("%%BoundingBox:"), std::string::npos);
  EXPECT_NE(eps.rfind("%%EOF"), std::string::npos);

  std::string tex = readAll(dir.file("c.tex"));
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(tex.rfind("\\begin{tikzpicture}", 0), 0u);
  EXPECT_NE(tex.find("\\end{tikzpicture}"), std::string::npos);
  EXPECT_NE(tex.find("dash pattern=on 8pt off 4pt"), std::string::npos);
  EXPECT_NE(tex.find("Title \\& 100\\% \\{x\\_1\\}"), std::string::npos);
  // Comes from the vertical text in sample.
  EXPECT_NE(tex.find("rotate=90"), std::string::npos);
  // Every scope opened for a clip is closed.
  size_t opened = 0, closed = 0;
  // Stepping p one past each match makes the next search find the following scope.
  for (size_t p = 0; (p = tex.find("\\begin{scope}", p)) != std::string::npos; ++p) ++opened;
  for (size_t p = 0; (p = tex.find("\\end{scope}", p)) != std::string::npos; ++p) ++closed;
  EXPECT_EQ(opened, closed);
}

TEST(PlottingSave, FailuresSayWhyAndLeaveNothing) {
  TempDir dir;
  EXPECT_EQ(saveDrawing(sample, 576, 288, dir.file("chart")), "no file extension in \"" + dir.file("chart") + "\"");
  EXPECT_EQ(saveDrawing(sample, 576, 288, dir.file("chart.gif")), "unsupported file extension \"gif\"");
  std::string missing = dir.file("missing/chart.png");
  // The missing directory is not created, and the message names the target, not the temporary
  // file.
  EXPECT_EQ(saveDrawing(sample, 576, 288, missing), "open " + missing + ": No such file or directory");
  // None of the three failed saves may leave an entry behind.
  EXPECT_EQ(dir.entries(), 0u);
}

TEST(PlottingSave, AThrowingDrawingKeepsTheOldFile) {
  TempDir dir;
  std::string f = dir.file("chart.svg");
  ASSERT_EQ(saveDrawing(sample, 576, 288, f), "");
  std::string before = readAll(f);
  auto failing = [](Canvas& c) {
    // Draws first and throws after, so the save is interrupted with output already under way.
    sample(c);
    throw std::runtime_error("drawing failed");
  };
  // One extension each for the streamed, the raster and the TeX route. Only chart.svg exists
  // beforehand.
  for (std::string_view ext : {".svg", ".png", ".tex"}) {
    std::string target = dir.file(std::string("chart") + std::string(ext));
    EXPECT_THROW(saveDrawing(failing, 576, 288, target), std::runtime_error);
  }
  EXPECT_EQ(readAll(f), before);
  // The single entry is the old chart.svg: the other two targets were never made, and no temporary
  // file remains.
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(PlottingSave, ParallelSavesDrawAlike) {
  TempDir dir;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { EXPECT_EQ(saveDrawing(sample, 576, 288, dir.file("p" + std::to_string(i) + ".png")), ""); });
  // Joined before dir goes out of scope, as the threads hold a reference to it.
  for (auto& t : threads) t.join();
  std::string first = readAll(dir.file("p0.png"));
  // Compares whole files byte for byte, so any state shared between parallel drawings would show
  // up as a difference.
  for (int i = 1; i < 8; ++i) EXPECT_EQ(readAll(dir.file("p" + std::to_string(i) + ".png")), first);
}

TEST(PlottingGlyphs, StampedGlyphsCoverTheirPixelsOnly) {
  TempDir dir;
  std::string f = dir.file("g.tiff");
  // One red circle at (36, 36) points = (48, 48) pixels, clipped to the left half of the page.
  auto draw = [](Canvas& c) {
    // The clip ends at 72 points, pixel 96. The second centre lies at pixel 133.3, further away
    // than a glyph reaches, so stampGlyphs skips it entirely.
    c.pushClip({0, 0, 72, 144});
    Point at[] = {{36, 36}, {100, 36}};
    c.drawGlyphs(at, {{255, 0, 0, 255}, GlyphShape::Square, 4, 1});
    c.popClip();
  };
  ASSERT_EQ(saveDrawing(draw, 144, 144, f), "");
  TIFF* t = TIFFOpen(f.c_str(), "r");
  ASSERT_NE(t, nullptr);
  // 144 points are 192 pixels each way.
  std::vector<uint32_t> px(192 * 192);
  ASSERT_TRUE(TIFFReadRGBAImageOriented(t, 192, 192, px.data(), ORIENTATION_TOPLEFT, 0));
  TIFFClose(t);
  auto at = [&](int x, int y) { return px[size_t(y) * 192 + x]; };
  // The square's left edge (32 points, 1 point wide) covers pixel 42; its centre stays white.
  EXPECT_EQ(TIFFGetR(at(42, 48)), 255u);
  // The edge at 32 points is pixel 42.67, and the line reaches 0.67 to each side, from 42.0 to
  // 43.33. Pixel 42 is thus fully covered, and red leaves little green.
  EXPECT_LT(TIFFGetG(at(42, 48)), 128u);
  EXPECT_EQ(at(48, 48), 0xffffffffu);
  // The second glyph lies outside the clip: untouched.
  for (int x = 120; x < 150; ++x) EXPECT_EQ(at(x, 48), 0xffffffffu);
}

}  // namespace
}  // namespace platform::plotting
