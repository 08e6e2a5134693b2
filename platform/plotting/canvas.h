// The drawing surface of the image charts: one interface for every output kind.
//
// Coordinates are in points (1/72 inch) with the origin at the top-left corner and y growing
// downwards. A canvas is used by one thread at a time; separate canvases may draw in parallel.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform::plotting {

struct Color {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Point {
  double x = 0, y = 0;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct LineStyle {
  Color color;
  double width = 1;
  std::vector<double> dashes;  // on, off, on, off ... in points; empty is a solid line
};

enum class GlyphShape { Circle, Square, Triangle, Plus, Cross };

struct GlyphStyle {
  Color color;
  GlyphShape shape = GlyphShape::Circle;
  double radius = 4;
  double lineWidth = 1;
};

struct TextSize {
  double width = 0, height = 0;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
  double size = 10;  // font size in points (the family is DejaVu Sans)
  Color color;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool vertical = false;  // turned a quarter counter-clockwise, reading upwards
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Open polylines; a path of fewer than two points draws nothing.
  virtual void strokePath(std::span<const Point> path, const LineStyle& style) = 0;
  virtual void fillRect(const Rect& r, Color fill) = 0;
  virtual void strokeRect(const Rect& r, const LineStyle& style) = 0;
  // The same glyph at each point; raster canvases stamp it, vector canvases draw each one.
  virtual void drawGlyphs(std::span<const Point> centres, const GlyphStyle& style) = 0;
  // The anchor is the point the alignment refers to (for vertical text, of the turned box).
  virtual void drawText(Point anchor, std::string_view text, const TextStyle& style) = 0;
  // Restricts drawing to r until the matching popClip.
  virtual void pushClip(const Rect& r) = 0;
  virtual void popClip() = 0;
};

// The size of a one-line text as the canvases set it (before any turn).
TextSize measureText(std::string_view text, double size);

// The outline of a glyph centred at c, as polylines; a closed shape repeats its first point.
std::vector<std::vector<Point>> glyphOutline(Point c, GlyphShape shape, double radius);

}  // namespace platform::plotting
