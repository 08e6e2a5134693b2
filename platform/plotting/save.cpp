// Saving drawings: the format by extension, the temporary file beside the target, and one
// writer per format (cairo surfaces, libjpeg-turbo, libtiff, the TikZ writer).
#include "platform/plotting/save.h"

#include <cstdio>  // before jpeglib.h, which needs FILE

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/plotting/cairo_canvas.h"
#include "platform/plotting/tikz_canvas.h"

namespace platform::plotting {

namespace {

// Saves a drawing by rendering it into a temporary file beside the target and renaming that over
// the target as the last step. saveDrawing picks the format, opens a TempFile, lets write run the
// matching encoder and then commits. PNG, JPEG and TIFF share the image made by drawRaster, SVG,
// PDF and EPS are streamed by cairo, and TeX is built as a string. Errors travel back as texts,
// empty on success. Cleanup rests on destructors, so it also happens when the drawing throws.
std::string errnoText(int e) { return std::strerror(e); }

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

std::string cairoError(cairo_status_t s) { return cairo_status_to_string(s); }

// A file created next to the target under a fresh name; removed unless committed.
class TempFile {
 public:
  explicit TempFile(const std::string& target) : target_(target) {}
  // Runs on every way out, including an exception from the drawing. An empty path_ means no file
  // was created and there is nothing to remove.
  ~TempFile() {
    if (file_) std::fclose(file_);
    if (!path_.empty() && !committed_) ::unlink(path_.c_str());
  }
  // A copy would close the same stream and remove the same path a second time.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // "" or the reason the file cannot be made.
  std::string open() {
    std::filesystem::path t(target_);
    // Staying in the target's directory keeps the rename within one file system. The parent is
    // empty for a bare file name.
    std::filesystem::path dir = t.parent_path();
    // Shared by all threads of the process, so parallel saves to one target get different names;
    // the process id separates processes.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string name = "." + t.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter++) + "-" + std::to_string(rd() % 1000000);
      std::string candidate = (dir.empty() ? std::filesystem::path(name) : dir / name).string();
      // 0666 before the umask, as a file the user creates.
      int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        // O_EXCL refuses a name that already exists, so another is tried, up to 16 times. Other
        // errors end the search at once.
        if (errno == EEXIST) continue;
        return "open " + target_ + ": " + errnoText(errno);
      }
      // Set before fdopen, so that the destructor removes the file even when no stream can be made
      // for it.
      path_ = candidate;
      file_ = ::fdopen(fd, "wb");
      if (!file_) {
        ::close(fd);
        return "open " + target_ + ": " + errnoText(errno);
      }
      return "";
    }
    return "open " + target_ + ": no free temporary name";
  }
  FILE* file() const { return file_; }
  const std::string& path() const { return path_; }

  // Closes the file (when still open) and renames it over the target.
  std::string commit() {
    if (file_) {
      // fflush reports data that was still buffered, and ferror remembers a write that failed
      // earlier.
      bool failed = std::fflush(file_) != 0 || std::ferror(file_);
      int e = errno;
      failed |= std::fclose(file_) != 0;
      // Cleared before the return below, or the destructor would close the stream twice.
      file_ = nullptr;
      if (failed) return "write " + target_ + ": " + errnoText(e ? e : EIO);
    }
    // Reached with the stream closed, either just above or earlier by closeStream. If the rename
    // fails, committed_ stays false and the destructor removes the temporary file.
    if (::rename(path_.c_str(), target_.c_str()) != 0) return "rename " + target_ + ": " + errnoText(errno);
    committed_ = true;
    return "";
  }
  // For writers that open the path themselves.
  void closeStream() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

 private:
  std::string target_;
  std::string path_;
  FILE* file_ = nullptr;
  bool committed_ = false;
};

// Cairo's stream callback, with the FILE as closure. A short write puts the surface into an error
// state, which writeVector reads at the end.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                              : CAIRO_STATUS_WRITE_ERROR;
}

// Points to pixels, rounded to nearest: 576 points become 576 * 96 / 72 = 768 pixels.
int pixels(double points) { return int(std::lround(points * kRasterDpi / 72)); }

Surface drawRaster(const Drawing& draw, double w, double h) {
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(w), pixels(h)));
  Context cr(cairo_create(s.get()));
  // kRasterDpi is a double, so this is 1.333 and not an integer division.
  double scale = kRasterDpi / 72;
  cairo_scale(cr.get(), scale, scale);
  // Raster images have a white background under whatever is drawn.
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  // The canvas gets the same scale as the context, because stamped glyphs bypass the context's
  // transformation.
  CairoCanvas canvas(cr.get(), s.get(), scale);
  draw(canvas);
  // The encoders read the pixels directly, so cairo's pending drawing has to be in memory first.
  cairo_surface_flush(s.get());
  return s;
}

// The raster's rows as 8-bit RGB: the background is opaque, so the premultiplied pixels are the
// colours themselves.
void rgbRow(cairo_surface_t* s, int y, unsigned char* out) {
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                     size_t(y) * cairo_image_surface_get_stride(s));
  for (int x = 0, w = cairo_image_surface_get_width(s); x < w; ++x) {
    // Shifts on the whole 32-bit word pick the channels whatever the byte order. The output must
    // hold three bytes per pixel.
    out[3 * x] = (px[x] >> 16) & 0xff;
    out[3 * x + 1] = (px[x] >> 8) & 0xff;
    out[3 * x + 2] = px[x] & 0xff;
  }
}

// An error handler of libpng must not return, so this jumps back to the setjmp in writePng.
void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// PNG through libpng with one fixed row filter: charts are flat colour, which the "up" filter and
// zlib's default level compress well, without the cost of trying every filter on every row.
std::string writePng(cairo_surface_t* s, FILE* f) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, nullptr);
  if (!png) return "cannot encode PNG image";
  png_infop info = png_create_info_struct(png);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // Constructed before setjmp, so a jump back finds it intact and the error return frees it.
  std::vector<unsigned char> row(size_t(w) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot encode PNG image";
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // 96 dots per inch, in dots per metre.
  auto perMetre = png_uint_32(std::lround(kRasterDpi / 0.0254));
  // 96 / 0.0254 = 3779.5, stored as 3780.
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  // Where a row equals the one above, the filter leaves only zeros, and this strategy looks just
  // for such runs.
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    rgbRow(s, y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return "";
}

// libjpeg reports errors through error_exit, which must not return: jump back to the writer.
struct JpegErrors {
  // Must stay the first member: jpegFailed casts the pointer to mgr back to the whole JpegErrors.
  jpeg_error_mgr mgr;
  jmp_buf back;
};

void jpegFailed(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->back, 1); }

std::string writeJpeg(cairo_surface_t* s, FILE* f) {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = jpegFailed;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Set before the first libjpeg call that can fail, since jpegFailed jumps here.
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return "cannot encode JPEG image";
  }
  jpeg_create_compress(&cinfo);
  // The image is encoded in memory and written to the file in one piece. The library allocates the
  // buffer, and freeing it is left to this function.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = cairo_image_surface_get_width(s);
  cinfo.image_height = cairo_image_surface_get_height(s);
  // Cairo's ARGB32 is native-endian 0xAARRGGBB: B, G, R, A bytes on little-endian machines.
  static_assert(std::endian::native == std::endian::little);
  cinfo.input_components = 4;
  // This libjpeg-turbo layout takes cairo's pixels as they lie in memory and ignores the fourth
  // byte, so no row needs converting.
  cinfo.in_color_space = JCS_EXT_BGRX;
  // Needs the input colour space set above, and resets quality and density, so those follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = cinfo.Y_density = uint16_t(kRasterDpi);
  jpeg_start_compress(&cinfo, TRUE);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = data + size_t(cinfo.next_scanline) * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  bool written = std::fwrite(buffer, 1, size, f) == size;
  std::free(buffer);
  return written ? "" : errnoText(errno);
}

std::string writeTiff(cairo_surface_t* s, const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return "cannot write TIFF image";
  uint32_t w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // The default strip size depends on the row size, so width, samples and bits must be set before
  // it.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(kRasterDpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(kRasterDpi));
  std::vector<unsigned char> row(size_t(w) * 3);
  std::string err;
  // Stops at the first failed row, yet still reaches TIFFClose.
  for (uint32_t y = 0; y < h && err.empty(); ++y) {
    rgbRow(s, int(y), row.data());
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) err = "cannot write TIFF image";
  }
  TIFFClose(tif);
  return err;
}

std::string writeVector(FileFormat format, const Drawing& draw, double w, double h, FILE* f) {
  Surface s;
  if (format == FileFormat::Svg) {
    s.reset(cairo_svg_surface_create_for_stream(writeToFile, f, w, h));
    // Makes the document's width and height count in points, as the drawing does.
    cairo_svg_surface_set_document_unit(s.get(), CAIRO_SVG_UNIT_PT);
  } else if (format == FileFormat::Pdf) {
    s.reset(cairo_pdf_surface_create_for_stream(writeToFile, f, w, h));
  } else {
    s.reset(cairo_ps_surface_create_for_stream(writeToFile, f, w, h));
    cairo_ps_surface_set_eps(s.get(), true);
  }
  {
    // The inner scope releases the canvas and the context before the surface is finished.
    Context cr(cairo_create(s.get()));
    CairoCanvas canvas(cr.get());
    draw(canvas);
  }
  // Finishing writes out the rest of the document through writeToFile, so the status is complete
  // only after it.
  cairo_surface_finish(s.get());
  cairo_status_t st = cairo_surface_status(s.get());
  return st == CAIRO_STATUS_SUCCESS ? "" : cairoError(st);
}

std::string write(FileFormat format, const Drawing& draw, double w, double h, TempFile& tmp) {
  switch (format) {
    case FileFormat::Png:
      // The temporary surface lives until the end of the full expression, so its raw pointer stays
      // valid throughout the encoding.
      return writePng(drawRaster(draw, w, h).get(), tmp.file());
    case FileFormat::Jpeg:
      return writeJpeg(drawRaster(draw, w, h).get(), tmp.file());
    case FileFormat::Tiff: {
      Surface s = drawRaster(draw, w, h);
      // libtiff opens the path itself, so our stream is closed first; commit then only renames.
      tmp.closeStream();
      return writeTiff(s.get(), tmp.path());
    }
    case FileFormat::Svg:
    case FileFormat::Pdf:
    case FileFormat::Eps:
      return writeVector(format, draw, w, h, tmp.file());
    case FileFormat::Tex: {
      TikzCanvas canvas(w, h);
      draw(canvas);
      std::string doc = canvas.finish();
      return std::fwrite(doc.data(), 1, doc.size(), tmp.file()) == doc.size() ? "" : errnoText(errno);
    }
  }
  return "unknown format";
}

}  // namespace

std::optional<FileFormat> formatOf(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  // A separator after the last dot means the dot belongs to a directory, as in "out.d/chart".
  if (dot == std::string_view::npos || fileName.find_first_of("/\\", dot) != std::string_view::npos)
    return std::nullopt;
  std::string ext(fileName.substr(dot + 1));
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char above 127 can have.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "png") return FileFormat::Png;
  if (ext == "jpg" || ext == "jpeg") return FileFormat::Jpeg;
  if (ext == "tif" || ext == "tiff") return FileFormat::Tiff;
  if (ext == "svg") return FileFormat::Svg;
  if (ext == "pdf") return FileFormat::Pdf;
  if (ext == "eps") return FileFormat::Eps;
  if (ext == "tex") return FileFormat::Tex;
  return std::nullopt;
}

std::string saveDrawing(const Drawing& draw, double widthPt, double heightPt, std::string_view fileName) {
  std::optional<FileFormat> format = formatOf(fileName);
  // The dot test of formatOf is repeated to tell the two reasons apart: "chart" has no extension,
  // "chart.gif" an unsupported one. Nothing has been created yet.
  if (!format) {
    size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.find_first_of("/\\", dot) != std::string_view::npos)
      return "no file extension in \"" + std::string(fileName) + "\"";
    return "unsupported file extension \"" + std::string(fileName.substr(dot + 1)) + "\"";
  }
  TempFile tmp{std::string(fileName)};
  // Opened before anything is drawn, so a missing directory is reported without running the
  // drawing.
  if (std::string err = tmp.open(); !err.empty()) return err;
  if (std::string err = write(*format, draw, widthPt, heightPt, tmp); !err.empty()) return "write " + std::string(fileName) + ": " + err;
  return tmp.commit();
}

}  // namespace platform::plotting
