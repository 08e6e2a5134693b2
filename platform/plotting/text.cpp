// Text measuring and the pango set-up shared by the cairo canvas: DejaVu Sans, sizes in
// points, metrics not hinted so that every surface and scale lays text out alike.
#include "platform/plotting/text.h"

#include <pango/pangocairo.h>

#include <memory>

namespace platform::plotting {

namespace {

struct LayoutDeleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};

}  // namespace

PangoLayout* newTextLayout(cairo_t* cr, std::string_view text, double size) {
  PangoContext* ctx = pango_cairo_create_context(cr);
  pango_cairo_context_set_resolution(ctx, 72);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(ctx, options);
  cairo_font_options_destroy(options);
  PangoLayout* layout = pango_layout_new(ctx);
  g_object_unref(ctx);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.data(), int(text.size()));
  return layout;
}

TextSize layoutSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

TextSize measureText(std::string_view text, double size) {
  // Each thread measures on a context of its own (pango's font map is per thread too).
  struct Measurer {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~Measurer() {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  };
  thread_local Measurer m;
  std::unique_ptr<PangoLayout, LayoutDeleter> layout(newTextLayout(m.cr, text, size));
  return layoutSize(layout.get());
}

}  // namespace platform::plotting
