// The cairo canvas. Paths, rectangles and text go through cairo and pango; on raster surfaces
// glyphs are stamped: each glyph is drawn once per quarter-pixel offset into a coverage mask and
// blended straight into the image, which keeps a million-point scatter fast.
#include "platform/plotting/cairo_canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/plotting/text.h"

namespace platform::plotting {

namespace {

// Draws lines, rectangles, glyphs and text onto a cairo context in points. Each drawing call
// starts a fresh path and sets its own colour and line state, so only the clip carries over
// between calls. On an image surface drawGlyphs leaves cairo: GlyphStamps turns the glyph into
// lists of covered pixels, CoverageBlend prepares the colour, and stampGlyphs writes the image
// memory. Cairo's clip does not act on such writes, so pushClip and popClip keep clips_ in step
// with it.
void setColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

// Adds the outline to the current path without stroking it. A circle uses cairo's own arc, and
// new_sub_path keeps a line from being drawn to its start.
void glyphPath(cairo_t* cr, Point c, const GlyphStyle& g) {
  if (g.shape == GlyphShape::Circle) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, g.radius, 0, 2 * M_PI);
    cairo_close_path(cr);
    return;
  }
  for (const std::vector<Point>& line : glyphOutline(c, g.shape, g.radius)) {
    cairo_move_to(cr, line[0].x, line[0].y);
    for (size_t i = 1; i < line.size(); ++i) cairo_line_to(cr, line[i].x, line[i].y);
    // The outline already returns to its first point, but only closing the path gives that corner
    // a join instead of two butt ends.
    if (g.shape == GlyphShape::Square || g.shape == GlyphShape::Triangle) cairo_close_path(cr);
  }
}

Rect intersect(const Rect& a, const Rect& b) {
  double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

// The covered pixels of one glyph at each of the 4 x 4 quarter-pixel offsets: the glyph's
// outline touches few of the pixels around it, so only those are kept.
class GlyphStamps {
 public:
  static constexpr int kSteps = 4;
  struct Pixel {
    int dx, dy;  // from the pixel that holds the centre
    uint8_t coverage;
  };

  GlyphStamps(const GlyphStyle& g, double scale) {
    double reach = (g.radius + g.lineWidth) * scale;
    // Radius 4 and line width 1 at scale 4/3 reach 6.67 pixels, so reach_ is 7 + 1 = 8. The spare
    // pixel leaves room for the quarter-pixel offset.
    reach_ = int(std::ceil(reach)) + 1;
    int size = 2 * reach_ + 2;
    for (int fy = 0; fy < kSteps; ++fy) {
      for (int fx = 0; fx < kSteps; ++fx) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
        cairo_t* cr = cairo_create(s);
        // The translation comes before the scale, so the offset is in pixels: fx = 1 moves the
        // centre a quarter pixel to the right.
        cairo_translate(cr, reach_ + double(fx) / kSteps, reach_ + double(fy) / kSteps);
        cairo_scale(cr, scale, scale);
        glyphPath(cr, {0, 0}, g);
        cairo_set_line_width(cr, g.lineWidth);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_stroke(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        std::vector<Pixel>& pixels = stamps_[fy * kSteps + fx];
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x)
            if (uint8_t m = data[y * stride + x]) pixels.push_back({x - reach_, y - reach_, m});
        cairo_surface_destroy(s);
      }
    }
  }
  // How far a stamp reaches from its centre pixel, in pixels.
  int reach() const { return reach_; }
  const std::vector<Pixel>& stamp(int fx, int fy) const { return stamps_[fy * kSteps + fx]; }

 private:
  int reach_ = 0;
  std::array<std::vector<Pixel>, kSteps * kSteps> stamps_;
};

// x / 255 rounded to nearest without a division, for x up to 255 * 255: 32640 gives 128.
inline uint32_t div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Colour c at each coverage, premultiplied, with what is left of the pixel below.
class CoverageBlend {
 public:
  // Tables for all 256 coverages save the multiplications per pixel. Opaque red at coverage 128
  // has source_ 0x80800000 and keep_ 127.
  explicit CoverageBlend(Color c) {
    for (uint32_t m = 0; m < 256; ++m) {
      uint32_t sa = div255(c.a * m);
      source_[m] = sa << 24 | div255(c.r * sa) << 16 | div255(c.g * sa) << 8 | div255(c.b * sa);
      keep_[m] = 255 - sa;
    }
  }
  // Blends into a premultiplied ARGB32 pixel.
  uint32_t operator()(uint32_t dst, uint8_t m) const {
    uint32_t k = keep_[m];
    // Two channels are scaled in one multiplication, each in its own 16-bit lane. The largest
    // value, 255 * 255 plus rounding, stays below 65536, so no lane carries into the next.
    uint32_t rb = (dst & 0x00ff00ff) * k + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
    uint32_t ag = ((dst >> 8) & 0x00ff00ff) * k + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00ff00ff)) & 0xff00ff00;
    // A plain sum cannot overflow a channel: the source adds at most sa and the kept part at most
    // 255 - sa. Half-covered red over white gives 127 + 128 = 255 in red.
    return (rb | ag) + source_[m];
  }

 private:
  std::array<uint32_t, 256> source_;
  std::array<uint32_t, 256> keep_;
};

}  // namespace

// Neither pointer is released here, so both must outlive the canvas.
CairoCanvas::CairoCanvas(cairo_t* cr, cairo_surface_t* raster, double pixelsPerPoint)
    : cr_(cr), raster_(raster), scale_(pixelsPerPoint) {}

CairoCanvas::~CairoCanvas() = default;

void CairoCanvas::setLine(const LineStyle& s) {
  setColor(cr_, s.color);
  cairo_set_line_width(cr_, s.width);
  // An empty list means a solid line and also clears the dashes of an earlier call.
  cairo_set_dash(cr_, s.dashes.data(), int(s.dashes.size()), 0);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
}

void CairoCanvas::strokePath(std::span<const Point> path, const LineStyle& style) {
  if (path.size() < 2) return;
  cairo_new_path(cr_);
  cairo_move_to(cr_, path[0].x, path[0].y);
  for (size_t i = 1; i < path.size(); ++i) cairo_line_to(cr_, path[i].x, path[i].y);
  setLine(style);
  cairo_stroke(cr_);
}

void CairoCanvas::fillRect(const Rect& r, Color fill) {
  cairo_new_path(cr_);
  if (raster_) {
    // Edges on whole pixels: rectangles that share an edge (heat map cells) leave no seam.
    double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    cairo_user_to_device(cr_, &x0, &y0);
    cairo_user_to_device(cr_, &x1, &y1);
    // At scale 4/3 an edge shared at 10 points lies at pixel 13.33, and both neighbours round it
    // to 13.
    x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
    cairo_device_to_user(cr_, &x0, &y0);
    cairo_device_to_user(cr_, &x1, &y1);
    cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0);
  } else {
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  }
  setColor(cr_, fill);
  cairo_fill(cr_);
}

void CairoCanvas::strokeRect(const Rect& r, const LineStyle& style) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  setLine(style);
  cairo_stroke(cr_);
}

void CairoCanvas::drawGlyphs(std::span<const Point> centres, const GlyphStyle& style) {
  if (centres.empty()) return;
  if (raster_) {
    stampGlyphs(centres, style);
    return;
  }
  // Vector surfaces keep every glyph as its own shape.
  setLine({style.color, style.lineWidth, {}});
  for (const Point& c : centres) {
    cairo_new_path(cr_);
    glyphPath(cr_, c, style);
    cairo_stroke(cr_);
  }
}

void CairoCanvas::stampGlyphs(std::span<const Point> centres, const GlyphStyle& style) {
  GlyphStamps stamps(style, scale_);
  CoverageBlend blend(style.color);
  // Cairo must finish its pending drawing before the pixels are touched directly, and must be told
  // of the change afterwards through mark_dirty.
  cairo_surface_flush(raster_);
  uint8_t* data = cairo_image_surface_get_data(raster_);
  int stride = cairo_image_surface_get_stride(raster_);
  int width = cairo_image_surface_get_width(raster_), height = cairo_image_surface_get_height(raster_);
  // Pixels outside the clip rectangle stay untouched.
  Rect clip = clips_.empty() ? Rect{0, 0, width / scale_, height / scale_} : clips_.back();
  // The clip is widened to whole pixels and then limited to the image, so these bounds also keep
  // every write inside the buffer.
  int cx0 = std::max(0, int(std::floor(clip.x * scale_))), cy0 = std::max(0, int(std::floor(clip.y * scale_)));
  int cx1 = std::min(width, int(std::ceil((clip.x + clip.width) * scale_)));
  int cy1 = std::min(height, int(std::ceil((clip.y + clip.height) * scale_)));
  const int reach = stamps.reach();
  auto pixelAt = [&](int x, int y) { return reinterpret_cast<uint32_t*>(data + size_t(y) * stride) + x; };
  for (const Point& c : centres) {
    double px = c.x * scale_, py = c.y * scale_;
    // Written as a negated "inside" test so that a NaN coordinate is skipped too. It also comes
    // before the conversion to int, which far-off values would overflow.
    if (!(px > cx0 - reach - 1 && px < cx1 + reach && py > cy0 - reach - 1 && py < cy1 + reach)) continue;
    double ix = std::floor(px), iy = std::floor(py);
    // Position 48.3 has the fraction 0.3, which selects step 1. The min matters for a tiny
    // negative px, whose fraction can round up to 1 and would select step 4.
    int fx = std::min(GlyphStamps::kSteps - 1, int((px - ix) * GlyphStamps::kSteps));
    int fy = std::min(GlyphStamps::kSteps - 1, int((py - iy) * GlyphStamps::kSteps));
    int x = int(ix), y = int(iy);
    const auto& stamp = stamps.stamp(fx, fy);
    // When the whole reach lies inside the bounds, the test of each pixel can be left out.
    if (x - reach >= cx0 && x + reach < cx1 && y - reach >= cy0 && y + reach < cy1) {
      for (const auto& p : stamp) {
        uint32_t* d = pixelAt(x + p.dx, y + p.dy);
        *d = blend(*d, p.coverage);
      }
      continue;
    }
    for (const auto& p : stamp) {
      int sx = x + p.dx, sy = y + p.dy;
      if (sx < cx0 || sx >= cx1 || sy < cy0 || sy >= cy1) continue;
      uint32_t* d = pixelAt(sx, sy);
      *d = blend(*d, p.coverage);
    }
  }
  cairo_surface_mark_dirty(raster_);
}

void CairoCanvas::drawText(Point anchor, std::string_view text, const TextStyle& style) {
  if (text.empty()) return;
  PangoLayout* layout = newTextLayout(cr_, text, style.size);
  TextSize size = layoutSize(layout);
  // Offsets from the anchor to the box's top-left corner: a centred text 40 wide starts at -20.
  double dx = style.hAlign == HAlign::Left ? 0 : style.hAlign == HAlign::Center ? -size.width / 2 : -size.width;
  double dy = style.vAlign == VAlign::Top ? 0 : style.vAlign == VAlign::Middle ? -size.height / 2 : -size.height;
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_translate(cr_, anchor.x, anchor.y);
  if (style.vertical) {
    // The turned box's alignment: its width lies along y and its height along x.
    cairo_rotate(cr_, -M_PI / 2);
  }
  cairo_move_to(cr_, dx, dy);
  setColor(cr_, style.color);
  // The layout has to follow the translated and turned context before it is shown.
  pango_cairo_update_layout(cr_, layout);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  g_object_unref(layout);
}

void CairoCanvas::pushClip(const Rect& r) {
  // Stored already intersected, so stampGlyphs needs only the last entry. Cairo can only shrink a
  // clip, hence the save that popClip restores.
  Rect clip = clips_.empty() ? r : intersect(clips_.back(), r);
  clips_.push_back(clip);
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, clip.x, clip.y, clip.width, clip.height);
  cairo_clip(cr_);
}

void CairoCanvas::popClip() {
  // A pop without a push is ignored, as it would otherwise restore a state that was never saved.
  if (clips_.empty()) return;
  clips_.pop_back();
  cairo_restore(cr_);
}

}  // namespace platform::plotting
