// This file implements page compression and decompression for every codec but LZO.
#include "platform/parquet/codecs.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <lz4.h>
#include <lz4frame.h>
#include <snappy-c.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <memory>

#include "platform/parquet/thrift_compact.h"

namespace platform::parquet {
namespace {

// Converts page data to and from its compressed form with one library call path per codec and no
// state between calls. decompress allocates the size the caller states and accepts a result only
// if it fills that size exactly; corrupt is the common exit for data that does not decode so.
// compress allocates room for the worst case and trims the buffer to what was written. The legacy
// Lz4 codec is read in three layouts, tried in turn, but written in one, Hadoop's.
[[noreturn]] void corrupt(Codec c) { throw FormatError("corrupt " + std::string(codecName(c)) + " page data"); }

std::string inflateGzip(std::string_view in, size_t size) {
  std::string out(size, '\0');
  z_stream z{};
  // Adding 32 to the window bits makes zlib detect a gzip or zlib header by itself.
  if (inflateInit2(&z, 32 + MAX_WBITS) != Z_OK) throw FormatError("zlib initialisation failed");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int rc = Z_OK;
  // Concatenated members are allowed; stop when the input or the room is used up.
  while (true) {
    rc = inflate(&z, Z_FINISH);
    // The reset leaves the input and output positions alone, so the next member continues where
    // the last ended. With size 500 and members of 300 and 200 bytes, the first leaves room for
    // 200 and the second fills it.
    if (rc == Z_STREAM_END && z.avail_in > 0 && z.avail_out > 0) {
      inflateReset(&z);
      continue;
    }
    break;
  }
  // Counted from the room left, because inflateReset sets zlib's own total back to zero.
  size_t produced = size - z.avail_out;
  inflateEnd(&z);
  // Z_BUF_ERROR may only mean that the room ran out, so it is let through and the size comparison
  // decides.
  if ((rc != Z_STREAM_END && rc != Z_BUF_ERROR) || produced != size) corrupt(Codec::Gzip);
  return out;
}

std::string deflateGzip(std::string_view in) {
  z_stream z{};
  // Adding 16 to the window bits selects the gzip wrapper instead of the zlib one.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw FormatError("zlib initialisation failed");
  // The bound depends on the stream's settings, so it is asked for after the initialisation. Room
  // for the worst case lets a single deflate call finish.
  std::string out(deflateBound(&z, uLong(in.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw FormatError("gzip compression failed");
  return out;
}

uint32_t bigEndian32(const char* p) {
  // Read as unsigned bytes, so that values from 0x80 up are not sign-extended. The bytes 00 00 01
  // 02 give 258.
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3];
}

// The old LZ4 codec: Hadoop's framing (big-endian sizes around raw blocks), else the LZ4 frame
// format, else one raw block, as different writers produced.
bool lz4Hadoop(std::string_view in, std::string& out) {
  size_t produced = 0;
  while (in.size() >= 8) {
    uint32_t rawSize = bigEndian32(in.data()), blockSize = bigEndian32(in.data() + 4);
    in.remove_prefix(8);
    // Both sizes come from the data, so they are checked against the remaining input and room
    // before the block is decoded. The subtraction cannot wrap, as produced never exceeds
    // out.size().
    if (blockSize > in.size() || rawSize > out.size() - produced) return false;
    int n = LZ4_decompress_safe(in.data(), out.data() + produced, int(blockSize), int(rawSize));
    if (n < 0 || uint32_t(n) != rawSize) return false;
    produced += rawSize;
    in.remove_prefix(blockSize);
  }
  // One to seven leftover bytes, or a total short of the page size, mean that the data is not in
  // this layout.
  return in.empty() && produced == out.size();
}

bool lz4Frame(std::string_view in, std::string& out) {
  LZ4F_dctx* ctx = nullptr;
  if (LZ4F_isError(LZ4F_createDecompressionContext(&ctx, LZ4F_VERSION))) return false;
  size_t produced = 0, consumed = 0;
  bool ok = false;
  while (true) {
    // LZ4F_decompress takes dst and src as the room and input available and overwrites them with
    // the bytes written and read.
    size_t dst = out.size() - produced, src = in.size() - consumed;
    size_t rc = LZ4F_decompress(ctx, out.data() + produced, &dst, in.data() + consumed, &src, nullptr);
    if (LZ4F_isError(rc)) break;
    produced += dst;
    consumed += src;
    // Zero means the frame is complete; it counts only if it filled the output and used up the
    // input.
    if (rc == 0) {
      ok = produced == out.size() && consumed == in.size();
      break;
    }
    // No progress means a truncated frame or a full output; without this exit the loop would not
    // end.
    if (src == 0 && dst == 0) break;
  }
  LZ4F_freeDecompressionContext(ctx);
  return ok;
}

}  // namespace

std::string decompress(Codec codec, std::string_view in, size_t size) {
  // The LZ4 calls take int sizes, so longer input would not survive the casts below.
  if (in.size() > size_t(INT32_MAX)) throw FormatError("page too large");
  switch (codec) {
    case Codec::Uncompressed:
      if (in.size() != size) throw FormatError("uncompressed page size does not match its header");
      return std::string(in);
    case Codec::Snappy: {
      size_t n = 0;
      // Snappy data states its own length, so a mismatch is refused before the output is
      // allocated. n then serves as the room and comes back as the length written.
      if (snappy_uncompressed_length(in.data(), in.size(), &n) != SNAPPY_OK || n != size) corrupt(codec);
      std::string out(size, '\0');
      if (snappy_uncompress(in.data(), in.size(), out.data(), &n) != SNAPPY_OK || n != size) corrupt(codec);
      return out;
    }
    case Codec::Gzip:
      return inflateGzip(in, size);
    case Codec::Zstd: {
      std::string out(size, '\0');
      size_t n = ZSTD_decompress(out.data(), out.size(), in.data(), in.size());
      if (ZSTD_isError(n) || n != size) corrupt(codec);
      return out;
    }
    case Codec::Lz4Raw: {
      std::string out(size, '\0');
      int n = LZ4_decompress_safe(in.data(), out.data(), int(in.size()), int(size));
      if (n < 0 || size_t(n) != size) corrupt(codec);
      return out;
    }
    case Codec::Lz4: {
      std::string out(size, '\0');
      // A failed attempt may leave bytes in out; that is harmless, as the next one writes from the
      // start and must fill the whole size to succeed.
      if (lz4Hadoop(in, out) || lz4Frame(in, out)) return out;
      int n = LZ4_decompress_safe(in.data(), out.data(), int(in.size()), int(size));
      if (n < 0 || size_t(n) != size) corrupt(codec);
      return out;
    }
    case Codec::Brotli: {
      std::string out(size, '\0');
      size_t n = size;
      if (BrotliDecoderDecompress(in.size(), reinterpret_cast<const uint8_t*>(in.data()), &n,
                                  reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
          n != size)
        corrupt(codec);
      return out;
    }
    default:
      break;
  }
  throw FormatError("unsupported compression codec " + std::string(codecName(codec)));
}

std::string compress(Codec codec, std::string_view in) {
  switch (codec) {
    case Codec::Uncompressed:
      return std::string(in);
    case Codec::Snappy: {
      size_t n = snappy_max_compressed_length(in.size());
      std::string out(n, '\0');
      if (snappy_compress(in.data(), in.size(), out.data(), &n) != SNAPPY_OK) throw FormatError("snappy compression failed");
      out.resize(n);
      return out;
    }
    case Codec::Gzip:
      return deflateGzip(in);
    case Codec::Zstd: {
      std::string out(ZSTD_compressBound(in.size()), '\0');
      size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 1);
      if (ZSTD_isError(n)) throw FormatError("zstd compression failed");
      out.resize(n);
      return out;
    }
    case Codec::Lz4Raw:
    case Codec::Lz4: {
      // The 8 extra bytes hold the Hadoop sizes. Lz4Raw writes from offset 0, and the resize at
      // the end drops whatever is unused.
      std::string out(size_t(LZ4_compressBound(int(in.size()))) + 8, '\0');
      size_t at = codec == Codec::Lz4 ? 8 : 0;  // Hadoop framing: one block
      int n = LZ4_compress_default(in.data(), out.data() + at, int(in.size()), int(out.size() - at));
      if (n <= 0) throw FormatError("lz4 compression failed");
      if (codec == Codec::Lz4) {
        // Raw size first, then block size, as lz4Hadoop reads them. The shifts 24, 16, 8 and 0 put
        // the high byte first, so 258 becomes 00 00 01 02.
        uint32_t sizes[2] = {uint32_t(in.size()), uint32_t(n)};
        for (int i = 0; i < 2; i++)
          for (int b = 0; b < 4; b++) out[size_t(i * 4 + b)] = char(sizes[i] >> (24 - 8 * b));
      }
      out.resize(at + size_t(n));
      return out;
    }
    case Codec::Brotli: {
      size_t n = BrotliEncoderMaxCompressedSize(in.size());
      // Brotli returns 0 when the bound does not fit a size_t; the encoder then fails if this
      // fallback room is too small.
      if (n == 0) n = in.size() + 1024;
      std::string out(n, '\0');
      if (!BrotliEncoderCompress(3, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                                 reinterpret_cast<const uint8_t*>(in.data()), &n, reinterpret_cast<uint8_t*>(out.data())))
        throw FormatError("brotli compression failed");
      out.resize(n);
      return out;
    }
    default:
      break;
  }
  throw FormatError("unsupported compression codec " + std::string(codecName(codec)));
}

}  // namespace platform::parquet
