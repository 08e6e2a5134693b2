// Writing a drawing to a file whose extension chooses the format.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plotting/canvas.h"

namespace platform::plotting {

enum class FileFormat { Png, Jpeg, Tiff, Svg, Pdf, Eps, Tex };

// Raster formats are drawn at 96 dots per inch.
inline constexpr double kRasterDpi = 96;

// The format named by the text after the last "." of the name, when no path separator follows
// it, compared without case: png, jpg, jpeg, tif, tiff, svg, pdf, eps or tex.
std::optional<FileFormat> formatOf(std::string_view fileName);

// Draws onto a new page of widthPt x heightPt points.
using Drawing = std::function<void(Canvas&)>;

// Draws and writes the named file; "" when it is written, else the reason. The content goes to
// a temporary file beside the target, renamed over it once complete, so a failed or interrupted
// save never leaves a partial file. An exception thrown by draw removes the temporary file and
// propagates.
std::string saveDrawing(const Drawing& draw, double widthPt, double heightPt, std::string_view fileName);

}  // namespace platform::plotting
