// The pango text set-up that the cairo canvas and the text measuring share.
#pragma once

#include <string_view>

#include "platform/plotting/canvas.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace platform::plotting {

// A new layout of one line of text in DejaVu Sans at size points, for drawing on cr; the caller
// unrefs it.
PangoLayout* newTextLayout(cairo_t* cr, std::string_view text, double size);
TextSize layoutSize(PangoLayout* layout);

}  // namespace platform::plotting
