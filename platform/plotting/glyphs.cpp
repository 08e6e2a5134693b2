// The outlines of the scatter glyphs, shared by every canvas.
#include <cmath>

#include "platform/plotting/canvas.h"

namespace platform::plotting {

// Builds each glyph shape as polylines around c, with y growing downwards and a circle
// approximated by 24 straight segments.
std::vector<std::vector<Point>> glyphOutline(Point c, GlyphShape shape, double r) {
  switch (shape) {
    case GlyphShape::Circle: {
      std::vector<Point> ring;
      constexpr int kSteps = 24;
      // Runs to kSteps inclusive, giving 25 points, so the last one comes back to the first and
      // closes the ring.
      for (int i = 0; i <= kSteps; ++i) {
        double a = 2 * M_PI * i / kSteps;
        ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
      }
      return {ring};
    }
    case GlyphShape::Square:
      return {{{c.x - r, c.y - r}, {c.x + r, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}, {c.x - r, c.y - r}}};
    case GlyphShape::Triangle: {
      // Equilateral, pointing up, inside the circle of radius r.
      double h = r * std::sqrt(3.0) / 2;
      return {{{c.x, c.y - r}, {c.x + h, c.y + r / 2}, {c.x - h, c.y + r / 2}, {c.x, c.y - r}}};
    }
    case GlyphShape::Plus:
      return {{{c.x - r, c.y}, {c.x + r, c.y}}, {{c.x, c.y - r}, {c.x, c.y + r}}};
    case GlyphShape::Cross: {
      // Each arm reaches r from the centre, as in Plus: r = 4 gives d of about 2.83.
      double d = r / std::sqrt(2.0);
      return {{{c.x - d, c.y - d}, {c.x + d, c.y + d}}, {{c.x - d, c.y + d}, {c.x + d, c.y - d}}};
    }
  }
  return {};
}

}  // namespace platform::plotting
