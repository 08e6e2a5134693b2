// How series are told apart (dashes, colours, glyph shapes) and the heat palette.
#include <cmath>

#include "moxela/gplot/gplot.h"

namespace moxela::gplot {

using platform::plotting::GlyphShape;

// Gives series their looks by position and builds the colours of a heat map. The series functions
// are pure lookups that wrap round, so a large index is fine and the same index gives the same
// look each time. The palette is computed in hue, saturation and value, then turned into 8-bit
// channels.
std::vector<double> seriesDashes(size_t index) {
  switch (index % 5) {
    case 1: return {8, 4};
    case 2: return {2, 2};
    case 3: return {4, 2};
    case 4: return {6, 2, 1, 2};
    default: return {};
  }
}

Color seriesColor(size_t index) {
  static constexpr Color kColors[] = {
      {255, 0, 0, 255},   {0, 0, 255, 255},   {0, 128, 0, 255},     {255, 165, 0, 255},
      {128, 0, 128, 255}, {0, 128, 128, 255}, {255, 192, 203, 255},
  };
  return kColors[index % 7];
}

GlyphShape seriesShape(size_t index) {
  static constexpr GlyphShape kShapes[] = {GlyphShape::Circle, GlyphShape::Square, GlyphShape::Triangle,
                                           GlyphShape::Plus, GlyphShape::Cross};
  return kShapes[index % 5];
}

namespace {

// Clamping first keeps the rounded result within 0 to 255: 1.2 gives 255 and 0.5 gives 128.
uint8_t channel(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// Hue in turns, saturation and value 0 to 1.
Color hsv(double h, double s, double v, double alpha) {
  double hh = std::fmod(h, 1.0) * 6;
  int sector = int(std::floor(hh));
  double f = hh - sector;
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r, g, b;
  switch (sector % 6) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  return {channel(r), channel(g), channel(b), channel(alpha)};
}

}  // namespace

// Runs from red to yellow at full saturation, then fades the yellow towards white over the last
// quarter. For n = 8, six hues go from 0 to 1/6 and two more colours have saturation 0.75 and
// 0.25.
std::vector<Color> heatPalette(int64_t n, double alpha) {
  std::vector<Color> out;
  if (n <= 0) return out;
  int64_t whites = n / 4;  // 0 when n is 3 or less
  int64_t hues = n - whites;
  constexpr double kYellow = 1.0 / 6;
  for (int64_t i = 0; i < hues; ++i) {
    // A single hue would divide 0 by 0, so it is plain red.
    double h = hues > 1 ? kYellow * double(i) / double(hues - 1) : 0;
    out.push_back(hsv(h, 1, 1, alpha));
  }
  if (whites > 0) {
    double c = 1 / (2 * double(whites));
    for (int64_t i = 0; i < whites; ++i) {
      double s = whites > 1 ? (1 - c) - (1 - 2 * c) * double(i) / double(whites - 1) : 1 - c;
      out.push_back(hsv(kYellow, s, 1, alpha));
    }
  }
  return out;
}

}  // namespace moxela::gplot
