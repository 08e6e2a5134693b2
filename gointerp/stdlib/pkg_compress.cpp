// This file implements the natives of the compress packages (compress/internal/zstream): raw
// deflate streams and checksums over zlib.
#include <zlib.h>

#include <memory>
#include <stdexcept>

#include "govalue/memory.h"
#include "govalue/native.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// The bytes of a []byte value (one word per byte).
std::string bytesOf(const Value& p) {
  std::string out;
  // A nil slice yields an empty string, so callers treat a nil dictionary and an empty one alike.
  if (p.isNilLike()) return out;
  const govalue::SliceObj* s = p.sliceObj();
  const govalue::Word* w = s->ptr();
  out.resize(size_t(s->len()));
  // Each byte sits in a Word of its own, so the items must be narrowed one at a time; a block copy
  // would bring the padding along.
  for (int64_t i = 0; i < s->len(); ++i) out[size_t(i)] = char(uint8_t(w[i].u));
  return out;
}

// One zlib stream in either direction; raw deflate (no zlib or gzip framing).
struct Stream {
  // Zeroed because zlib reads the allocator fields during init, where null selects its defaults.
  // zlib also keeps a pointer back to this struct, so a Stream must not move after init; holding
  // it by unique_ptr fixes its address.
  z_stream z{};
  bool deflating = false;
  // Set only after init has succeeded, so the destructor never ends a stream that zlib did not set
  // up.
  bool open = false;
  ~Stream() {
    if (!open) return;
    if (deflating) {
      deflateEnd(&z);
    } else {
      inflateEnd(&z);
    }
  }
};

using StreamObj = govalue::NativeObj<std::unique_ptr<Stream>>;

// The static makes the type once, so all handles share it. Equality and hash both use the object's
// address: two handles are equal only if they refer to the same stream.
const govalue::Type* streamType() {
  static const govalue::Type* t = govalue::newNativeType(
      "stream", "compress/internal/zstream", "zstream",
      [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

// The cast is unchecked: h must be a handle made by wrap.
Stream& streamOf(const Value& h) { return *static_cast<StreamObj*>(h.object())->value; }

Value wrap(std::unique_ptr<Stream> s) { return Value::ofObject(streamType(), new StreamObj(std::move(s))); }

// A deflater at a level (-2 Huffman only, -1 default, 0..9); an error text for a bad level.
std::tuple<Value, std::string> newDeflater(int64_t level, const Value& dict) {
  if (level < -2 || level > 9) return {Value(), "flate: invalid compression level " + std::to_string(level) + ": want value in range [-2, 9]"};
  auto s = std::make_unique<Stream>();
  int strategy = level == -2 ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY;
  // zlib has no level -2, so Huffman-only is chosen by the strategy and a valid level 1 is passed
  // along. Level -1 goes through unchanged as zlib's own default.
  int zlevel = level == -2 ? 1 : int(level);
  // Negative window bits select raw deflate, here with a 32 KB window. A throw leaves open false,
  // so s is freed without deflateEnd.
  if (deflateInit2(&s->z, zlevel, Z_DEFLATED, -15, 8, strategy) != Z_OK) throw std::runtime_error("zlib: deflateInit2 failed");
  s->deflating = s->open = true;
  std::string d = bytesOf(dict);
  // The dictionary must go in after init and before the first deflate call.
  if (!d.empty()) deflateSetDictionary(&s->z, reinterpret_cast<const Bytef*>(d.data()), uInt(d.size()));
  return {wrap(std::move(s)), ""};
}

// Compresses p; mode 0 buffers, 1 flushes to a byte boundary (sync flush), 2 ends the stream.
bind::Bytes deflateBytes(const Value& h, const Value& p, int64_t mode) {
  Stream& s = streamOf(h);
  std::string in = bytesOf(p);
  std::string out;
  // next_in points into the local string, so the loop must use up all input before returning.
  s.z.next_in = reinterpret_cast<Bytef*>(in.data());
  s.z.avail_in = uInt(in.size());
  int flush = mode == 2 ? Z_FINISH : mode == 1 ? Z_SYNC_FLUSH : Z_NO_FLUSH;
  unsigned char buf[65536];
  for (;;) {
    s.z.next_out = buf;
    s.z.avail_out = sizeof buf;
    int rc = deflate(&s.z, flush);
    if (rc == Z_STREAM_ERROR) throw std::runtime_error("zlib: deflate failed");
    out.append(reinterpret_cast<char*>(buf), sizeof buf - s.z.avail_out);
    // Spare room in buf shows that zlib has no more output pending. A completely filled buf calls
    // for another round even with no input left. Z_BUF_ERROR just means no progress was possible,
    // as with empty input in mode 0, and ends here too.
    if (s.z.avail_out != 0 && s.z.avail_in == 0) break;
    if (rc == Z_STREAM_END) break;
  }
  return bind::Bytes{std::move(out)};
}

Value newInflater(const Value& dict) {
  auto s = std::make_unique<Stream>();
  if (inflateInit2(&s->z, -15) != Z_OK) throw std::runtime_error("zlib: inflateInit2 failed");
  s->open = true;
  std::string d = bytesOf(dict);
  if (!d.empty()) inflateSetDictionary(&s->z, reinterpret_cast<const Bytef*>(d.data()), uInt(d.size()));
  return wrap(std::move(s));
}

// Decompresses from in: the output, the input bytes used, whether the stream ended, and
// whether the input is corrupt.
std::tuple<bind::Bytes, int64_t, bool, bool> inflateBytes(const Value& h, const Value& p) {
  Stream& s = streamOf(h);
  std::string in = bytesOf(p);
  std::string out;
  s.z.next_in = reinterpret_cast<Bytef*>(in.data());
  s.z.avail_in = uInt(in.size());
  unsigned char buf[65536];
  bool end = false, bad = false;
  for (;;) {
    s.z.next_out = buf;
    s.z.avail_out = sizeof buf;
    int rc = inflate(&s.z, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(buf), sizeof buf - s.z.avail_out);
    if (rc == Z_STREAM_END) {
      end = true;
      break;
    }
    // Z_BUF_ERROR is left out on purpose: it means more input is needed, and the next call can
    // carry on.
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      bad = true;
      break;
    }
    if (rc == Z_BUF_ERROR || (s.z.avail_in == 0 && s.z.avail_out != 0)) break;
  }
  // Input past the end of the stream is not counted: of 100 bytes with 8 left over, 92 are
  // reported as used, so the caller can find what follows.
  return {bind::Bytes{std::move(out)}, int64_t(in.size() - s.z.avail_in), end, bad};
}

void resetStream(const Value& h, const Value& dict) {
  Stream& s = streamOf(h);
  if (s.deflating) {
    // Reset keeps the allocated memory and the compression level but forgets the history, which is
    // why the dictionary is set again below.
    deflateReset(&s.z);
  } else {
    inflateReset(&s.z);
  }
  std::string d = bytesOf(dict);
  if (d.empty()) return;
  if (s.deflating) {
    deflateSetDictionary(&s.z, reinterpret_cast<const Bytef*>(d.data()), uInt(d.size()));
  } else {
    inflateSetDictionary(&s.z, reinterpret_cast<const Bytef*>(d.data()), uInt(d.size()));
  }
}

void natives(bind::Registry& r) {
  r.fn("newDeflater", newDeflater);
  r.fn("deflateBytes", deflateBytes);
  r.fn("newInflater", newInflater);
  r.fn("inflateBytes", inflateBytes);
  r.fn("resetStream", resetStream);
  r.fn("crc32Update", [](uint32_t crc, const Value& p) {
    std::string b = bytesOf(p);
    // Feeding the result back in continues the checksum over the next chunk. data() is not null
    // even for an empty string, so empty input returns crc unchanged; a null pointer would make
    // zlib return the initial value.
    return uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(b.data()), uInt(b.size())));
  });
  r.fn("adler32Update", [](uint32_t a, const Value& p) {
    std::string b = bytesOf(p);
    return uint32_t(adler32(a, reinterpret_cast<const Bytef*>(b.data()), uInt(b.size())));
  });
}

}  // namespace

PackageSource zstreamPackage() { return embeddedPackage("compress/internal/zstream", natives); }

}  // namespace gointerp::stdlib
