// A canvas drawing onto a cairo context: raster images, PDF, PostScript and SVG surfaces.
#pragma once

#include <memory>
#include <vector>

#include "platform/plotting/canvas.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform::plotting {

class CairoCanvas final : public Canvas {
 public:
  // Draws onto cr, whose user space is in points. When raster is an image surface of format
  // ARGB32 drawn at pixelsPerPoint, glyphs are stamped straight into its pixels.
  explicit CairoCanvas(cairo_t* cr, cairo_surface_t* raster = nullptr, double pixelsPerPoint = 1);
  ~CairoCanvas() override;

  void strokePath(std::span<const Point> path, const LineStyle& style) override;
  void fillRect(const Rect& r, Color fill) override;
  void strokeRect(const Rect& r, const LineStyle& style) override;
  void drawGlyphs(std::span<const Point> centres, const GlyphStyle& style) override;
  void drawText(Point anchor, std::string_view text, const TextStyle& style) override;
  void pushClip(const Rect& r) override;
  void popClip() override;

 private:
  void setLine(const LineStyle& style);
  void stampGlyphs(std::span<const Point> centres, const GlyphStyle& style);

  cairo_t* cr_;
  cairo_surface_t* raster_;
  double scale_;
  std::vector<Rect> clips_;  // in points, each already inside the one before
};

}  // namespace platform::plotting
