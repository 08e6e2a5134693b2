// Helpers of the image chart tests: a canvas that records what a plot draws, the warnings the
// builders log, and a temporary folder for saved files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "moxela/error_buffer.h"
#include "moxela/gplot/gplot.h"
#include "moxela/tests/test_support.h"

namespace moxela::testing {

using namespace moxela::gplot;
using platform::plotting::GlyphStyle;
using platform::plotting::LineStyle;
using platform::plotting::TextStyle;

// Lets tests look at a plot without rendering it. A plot is drawn at the standard chart size onto
// a canvas that keeps strokes, fills, glyphs and texts in call order, while outlines of rectangles
// and clipping are ignored. The spans passed in are copied, so the records outlive the call. The
// other helpers collect logged warnings and handle saved files.
class RecordingCanvas final : public platform::plotting::Canvas {
 public:
  struct Stroke {
    std::vector<Point> path;
    LineStyle style;
  };
  struct Glyphs {
    std::vector<Point> centres;
    GlyphStyle style;
  };
  std::vector<Stroke> strokes;
  std::vector<std::pair<Rect, Color>> fills;
  std::vector<Glyphs> glyphs;
  std::vector<std::string> texts;

  void strokePath(std::span<const Point> path, const LineStyle& style) override {
    strokes.push_back({{path.begin(), path.end()}, style});
  }
  void fillRect(const Rect& r, Color fill) override { fills.push_back({r, fill}); }
  void strokeRect(const Rect& r, const LineStyle& style) override {}
  void drawGlyphs(std::span<const Point> centres, const GlyphStyle& style) override {
    glyphs.push_back({{centres.begin(), centres.end()}, style});
  }
  void drawText(Point, std::string_view text, const TextStyle&) override { texts.emplace_back(text); }
  void pushClip(const Rect&) override {}
  void popClip() override {}

  bool hasText(std::string_view t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
};

inline RecordingCanvas drawn(const Plot& p) {
  RecordingCanvas c;
  p.draw(c, kChartWidthPt, kChartHeightPt);
  return c;
}

// The records logged since the last call, as "Func: Message" (package "gplot" only unless all).
inline std::vector<std::string> takeWarnings(bool all = false) {
  // Records reach the buffer through a queue, so it must be empty before they are popped.
  internal::waitErrorQueueDrained();
  std::vector<std::string> out;
  // Popping removes the records of other packages too, even when the filter leaves them out of the
  // result.
  for (const ErrorInfo& e : PopAllErrors())
    if (all || e.PackageName == "gplot") out.push_back(e.FuncName + ": " + e.Message);
  return out;
}

struct ChartDir {
  // The process id keeps parallel test runs apart. Within one process the path is the same each
  // time, so only one ChartDir should be alive at once.
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("gplot-test-" + std::to_string(::getpid()));
  ChartDir() { std::filesystem::create_directories(path); }
  ~ChartDir() { std::filesystem::remove_all(path); }
  std::string file(std::string_view name) const { return (path / name).string(); }
};

inline std::string readFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline size_t countOf(const std::string& text, std::string_view part) {
  size_t n = 0;
  // Matches do not overlap, and part must not be empty, or the search would never advance.
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
  return n;
}

}  // namespace moxela::testing
