// This file implements the value and level encodings.
#include "platform/parquet/encodings.h"

#include <cstring>

#include "platform/parquet/thrift_compact.h"

namespace platform::parquet {
namespace {

// Takes the view's plain name and adds "truncated" and "data" around it. Marked noreturn, so
// callers can test a bound and carry on below without an else branch.
[[noreturn]] void truncated(const char* what) { throw FormatError(std::string("truncated ") + what + " data"); }

// Reads a base-128 varint, low seven bits first, and moves the caller's view past it. Bytes AC 02
// give 0x2C | (2 << 7) = 300.
uint64_t readUleb(std::string_view& d) {
  uint64_t v = 0;
  // Shifts run 0, 7, ... 63, so at most ten bytes are read; a tenth byte that still has its
  // continuation bit set ends in the throw below.
  for (int shift = 0; shift < 64; shift += 7) {
    if (d.empty()) truncated("varint");
    uint8_t b = uint8_t(d[0]);
    d.remove_prefix(1);
    v |= uint64_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  throw FormatError("varint too long");
}

int64_t readZigzag(std::string_view& d) {
  uint64_t u = readUleb(d);
  // The low bit is the sign: u = 4 gives 2, while u = 3 gives 1 ^ -1 = -2.
  return int64_t(u >> 1) ^ -int64_t(u & 1);
}

// Bit-unpacks value i of a little-endian packed run of `width`-bit values (width <= 64).
inline uint64_t unpackAt(const uint8_t* p, size_t i, int width) {
  // With width 3 and i = 5 the value starts at bit 15: byte 1, shift 7, need 10, so two bytes are
  // read. There is no bounds check here; callers must make sure the run holds value i.
  uint64_t bit = uint64_t(i) * uint64_t(width);
  const uint8_t* q = p + bit / 8;
  int shift = int(bit % 8);
  uint64_t v = 0;
  int need = shift + width;
  int nbytes = (need + 7) / 8;
  // Up to 9 bytes for 64-bit widths: gather into 128 bits by halves.
  unsigned __int128 acc = 0;
  // Width 63 with i = 1 starts at shift 7 and needs 70 bits, hence nine bytes, more than a
  // uint64_t can gather.
  for (int b = 0; b < nbytes; b++) acc |= (unsigned __int128)q[b] << (8 * b);
  v = uint64_t(acc >> shift);
  // Shifting a 64-bit one by 64 is undefined, so the full width skips the mask.
  if (width < 64) v &= (uint64_t(1) << width) - 1;
  return v;
}

template <class T>
void plainFixed(std::string_view d, size_t count, std::vector<T>& out) {
  // Dividing the size instead of multiplying the count keeps a huge count from overflowing the
  // check, and it runs before the resize so that such a count allocates nothing.
  if (d.size() / sizeof(T) < count) truncated("PLAIN");
  size_t at = out.size();
  out.resize(at + count);
  // Copying bytes avoids any alignment demand on the page data. It takes the file's little-endian
  // values as they are, so it relies on a little-endian host.
  std::memcpy(out.data() + at, d.data(), count * sizeof(T));
}

void decodePlain(std::string_view d, size_t count, ColumnValues& out) {
  switch (out.type) {
    case PhysicalType::Boolean: {
      if ((d.size() * 8) < count) truncated("PLAIN");
      const auto* p = reinterpret_cast<const uint8_t*>(d.data());
      // Booleans are packed lowest bit first: value 10 is bit 2 of byte 1.
      for (size_t i = 0; i < count; i++) out.bools.push_back((p[i / 8] >> (i % 8)) & 1);
      break;
    }
    case PhysicalType::Int32: plainFixed(d, count, out.i32); break;
    case PhysicalType::Int64: plainFixed(d, count, out.i64); break;
    case PhysicalType::Float: plainFixed(d, count, out.f32); break;
    case PhysicalType::Double: plainFixed(d, count, out.f64); break;
    case PhysicalType::ByteArray: {
      // Each value is a 4-byte length followed by its bytes. Lengths are only known one at a time,
      // so bounds are checked per value, and a throw midway leaves the earlier values appended
      // while rows is not yet raised.
      for (size_t i = 0; i < count; i++) {
        if (d.size() < 4) truncated("PLAIN");
        uint32_t n;
        std::memcpy(&n, d.data(), 4);
        d.remove_prefix(4);
        if (n > d.size()) truncated("PLAIN");
        out.bytes.append(d.data(), n);
        // Offsets hold the end of each value; the value's start is the entry before it.
        out.offsets.push_back(out.bytes.size());
        d.remove_prefix(n);
      }
      break;
    }
    default: {  // FIXED_LEN_BYTE_ARRAY, INT96
      size_t w = size_t(out.width);
      // A zero width is refused before it can divide. The quotient check also bounds w * count
      // below.
      if (w == 0 || d.size() / w < count) truncated("PLAIN");
      out.bytes.append(d.data(), w * count);
      // Reads the last offset, so offsets must already hold its leading entry even when the column
      // has no rows.
      for (size_t i = 0; i < count; i++) out.offsets.push_back(out.offsets.back() + w);
      break;
    }
  }
  out.rows += count;
}

// DELTA_BINARY_PACKED: block size, miniblocks per block, total count, first value, then blocks.
template <class T>
std::string_view decodeDeltaBinary(std::string_view d, size_t count, std::vector<T>& out) {
  // The three header numbers are read in the order they are declared, which is their order in the
  // data.
  uint64_t blockSize = readUleb(d), miniblocks = readUleb(d), total = readUleb(d);
  int64_t value = readZigzag(d);
  // A block of 128 with 4 miniblocks gives 32 values each. Multiples of 32 make every miniblock a
  // whole number of bytes at any bit width, and the size cap keeps the byte arithmetic below
  // small.
  if (blockSize == 0 || blockSize % 128 != 0 || miniblocks == 0 || blockSize % miniblocks != 0 ||
      (blockSize / miniblocks) % 32 != 0 || blockSize > (1u << 20))
    throw FormatError("bad DELTA_BINARY_PACKED header");
  // The total includes the first value, which sits in the header and not in a block.
  if (total < count) truncated("DELTA_BINARY_PACKED");
  size_t perMini = size_t(blockSize / miniblocks);
  size_t got = 0;
  if (count > 0) {
    out.push_back(T(value));
    got = 1;
  }
  while (got < count) {
    // Each block opens with its smallest delta, then one width byte per miniblock; the packed
    // numbers are what each delta exceeds that minimum by.
    int64_t minDelta = readZigzag(d);
    if (d.size() < miniblocks) truncated("DELTA_BINARY_PACKED");
    std::string widths(d.substr(0, miniblocks));
    d.remove_prefix(miniblocks);
    // Stops once count values are out, so data for later miniblocks of the last block is not
    // expected.
    for (size_t m = 0; m < miniblocks && got < count; m++) {
      int w = uint8_t(widths[m]);
      if (w > 64) throw FormatError("DELTA_BINARY_PACKED bit width above 64");
      // 32 values of 5 bits take 32 * 5 / 8 = 20 bytes.
      size_t bytes = perMini * size_t(w) / 8;
      if (d.size() < bytes) truncated("DELTA_BINARY_PACKED");
      const auto* p = reinterpret_cast<const uint8_t*>(d.data());
      for (size_t i = 0; i < perMini && got < count; i++) {
        uint64_t delta = w ? unpackAt(p, i, w) : 0;
        // Added as unsigned because deltas may wrap, which is undefined for signed integers. With
        // value 7, minimum -2 and a packed 3 the next value is 8.
        value = int64_t(uint64_t(value) + uint64_t(minDelta) + delta);
        out.push_back(T(value));
        got++;
      }
      // Skips the whole miniblock even if only part of it was used, since the last one is padded.
      // The returned view depends on this to start at the data that follows.
      d.remove_prefix(bytes);
    }
  }
  return d;
}

// Decodes a list of lengths and moves the caller's view to whatever follows it, so that a second
// list or the value bytes can be read from the same view.
std::vector<int64_t> deltaLengths(std::string_view& d, size_t count) {
  std::vector<int64_t> lengths;
  lengths.reserve(count);
  d = decodeDeltaBinary(d, count, lengths);
  // Callers turn the lengths into unsigned numbers, where a negative one would become huge.
  for (int64_t n : lengths)
    if (n < 0) throw FormatError("negative length in DELTA data");
  return lengths;
}

[[noreturn]] void tooLarge() { throw FormatError("column values decode to more bytes than allowed"); }

// Copies dictionary entries picked by index. Indices and the resulting byte total are checked in a
// first pass, before out is touched, so the copying below needs no checks.
void gather(const ColumnValues& dict, const uint32_t* idx, size_t count, ColumnValues& out, size_t maxBytes) {
  size_t m = dict.rows;
  uint64_t bytes = out.bytes.size();
  for (size_t i = 0; i < count; i++) {
    if (idx[i] >= m) throw FormatError("dictionary index out of range");
    // A few index bits can repeat a long entry many times, so the output size is summed from the
    // offsets rather than judged by the input size.
    if (dict.isBinary()) bytes += dict.offsets[idx[i] + 1] - dict.offsets[idx[i]];
  }
  if (bytes > maxBytes) tooLarge();
  auto pick = [&](auto& dst, const auto& src) {
    size_t at = dst.size();
    dst.resize(at + count);
    for (size_t i = 0; i < count; i++) dst[at + i] = src[idx[i]];
  };
  switch (out.type) {
    case PhysicalType::Boolean: pick(out.bools, dict.bools); break;
    case PhysicalType::Int32: pick(out.i32, dict.i32); break;
    case PhysicalType::Int64: pick(out.i64, dict.i64); break;
    case PhysicalType::Float: pick(out.f32, dict.f32); break;
    case PhysicalType::Double: pick(out.f64, dict.f64); break;
    default:
      for (size_t i = 0; i < count; i++) {
        std::string_view s = dict.binary(idx[i]);
        out.bytes.append(s);
        out.offsets.push_back(out.bytes.size());
      }
      break;
  }
  out.rows += count;
}

}  // namespace

RleDecoder::RleDecoder(std::string_view data, int bitWidth) : data_(data), width_(bitWidth) {
  // Values are returned as uint32_t, and decode and nextRun size their reads from this width.
  if (bitWidth < 0 || bitWidth > 32) throw FormatError("bit width above 32");
}

// Loads the next run's header and leaves its values to decode. An odd header is bit-packed: 3
// means one group of eight values. An even one is a repeat: 16 means eight copies. Returns false
// only when no bytes are left.
bool RleDecoder::nextRun() {
  if (data_.empty()) return false;
  uint64_t header = readUleb(data_);
  if (header & 1) {
    uint64_t groups = header >> 1;
    // Bounding the group count by the bytes left keeps the multiplications below from overflowing.
    if (groups == 0 || groups > data_.size()) truncated("RLE");
    size_t bytes = size_t(groups) * size_t(width_);
    if (bytes > data_.size()) {
      // The last run may be cut short: take the values the bytes hold.
      bytes = data_.size();
    }
    packed_ = reinterpret_cast<const uint8_t*>(data_.data());
    // A cut run keeps only whole values: 5 bytes at width 3 hold 40 / 3 = 13. Width 0 takes no
    // bytes and must not divide.
    packedLeft_ = width_ ? bytes * 8 / size_t(width_) : size_t(groups) * 8;
    packedLeft_ = std::min(packedLeft_, size_t(groups) * 8);
    packedIndex_ = 0;
    data_.remove_prefix(bytes);
  } else {
    // A repeat of zero values is accepted; decode then asks for another run, and it still ends
    // because each header uses up input.
    repeatLeft_ = size_t(header >> 1);
    size_t bytes = size_t((width_ + 7) / 8);
    if (bytes > data_.size()) truncated("RLE");
    uint32_t v = 0;
    for (size_t b = 0; b < bytes; b++) v |= uint32_t(uint8_t(data_[b])) << (8 * b);
    // A 32-bit value has no spare bits to test, and shifting by 32 would be undefined.
    if (width_ < 32 && (v >> width_)) throw FormatError("RLE value wider than its bit width");
    repeatValue_ = v;
    data_.remove_prefix(bytes);
  }
  return true;
}

// Run state stays in the object, so a run may be split over several calls. A new run is loaded
// only when both counters are zero. If the data ends early, out is partly filled when the
// exception leaves.
void RleDecoder::decode(uint32_t* out, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (repeatLeft_ > 0) {
      size_t k = std::min(repeatLeft_, n - i);
      std::fill(out + i, out + i + k, repeatValue_);
      repeatLeft_ -= k;
      i += k;
    } else if (packedLeft_ > 0) {
      size_t k = std::min(packedLeft_, n - i);
      for (size_t j = 0; j < k; j++) out[i + j] = width_ ? uint32_t(unpackAt(packed_, packedIndex_ + j, width_)) : 0;
      packedIndex_ += k;
      packedLeft_ -= k;
      i += k;
    } else if (!nextRun()) {
      truncated("RLE");
    }
  }
}

void decodeValues(Encoding enc, std::string_view d, size_t count, ColumnValues& out, const ColumnValues* dict,
                  size_t maxBytes) {
  // A case that returns has succeeded; one that breaks does not fit the column type and reaches
  // the throw at the end.
  switch (enc) {
    case Encoding::Plain:
      decodePlain(d, count, out);
      return;
    case Encoding::PlainDictionary:
    case Encoding::RleDictionary: {
      if (!dict) throw FormatError("dictionary page missing");
      // A page with only nulls has no values and may lack even the width byte, so this comes
      // before the check for empty data.
      if (count == 0) return;
      if (d.empty()) truncated("dictionary index");
      // The first byte gives the bit width of the indices; the hybrid runs follow without a length
      // prefix.
      int width = uint8_t(d[0]);
      if (width > 32) throw FormatError("bit width above 32");
      std::vector<uint32_t> idx(count);
      RleDecoder(d.substr(1), width).decode(idx.data(), count);
      gather(*dict, idx.data(), count, out, maxBytes);
      return;
    }
    case Encoding::Rle: {
      if (out.type != PhysicalType::Boolean) break;
      // Boolean values in this encoding carry a 4-byte length before the runs, unlike dictionary
      // indices.
      if (d.size() < 4) truncated("RLE");
      uint32_t n;
      std::memcpy(&n, d.data(), 4);
      if (n > d.size() - 4) truncated("RLE");
      std::vector<uint32_t> v(count);
      RleDecoder(d.substr(4, n), 1).decode(v.data(), count);
      for (uint32_t b : v) out.bools.push_back(uint8_t(b));
      out.rows += count;
      return;
    }
    case Encoding::DeltaBinaryPacked:
      if (out.type == PhysicalType::Int32) decodeDeltaBinary(d, count, out.i32);
      else if (out.type == PhysicalType::Int64) decodeDeltaBinary(d, count, out.i64);
      else break;
      out.rows += count;
      return;
    case Encoding::DeltaLengthByteArray: {
      if (out.type != PhysicalType::ByteArray) break;
      // All lengths come first, then the value bytes back to back; deltaLengths leaves d at the
      // first of them.
      std::vector<int64_t> lengths = deltaLengths(d, count);
      for (int64_t n : lengths) {
        if (uint64_t(n) > d.size()) truncated("DELTA_LENGTH_BYTE_ARRAY");
        out.appendBinary(d.substr(0, size_t(n)));
        d.remove_prefix(size_t(n));
      }
      return;
    }
    case Encoding::DeltaByteArray: {
      if (out.type != PhysicalType::ByteArray && out.type != PhysicalType::FixedLenByteArray) break;
      std::string_view rest = d;
      // The layout is prefix lengths, suffix lengths, then the suffix bytes, so both calls must
      // advance the same view in this order.
      std::vector<int64_t> prefixes = deltaLengths(rest, count);
      std::vector<int64_t> suffixes = deltaLengths(rest, count);
      std::string prev;
      for (size_t i = 0; i < count; i++) {
        uint64_t p = uint64_t(prefixes[i]), s = uint64_t(suffixes[i]);
        if (p > prev.size() || s > rest.size()) throw FormatError("bad DELTA_BYTE_ARRAY data");
        // Keeps the shared start of the previous value and adds the new end: after "apple", prefix
        // 4 and suffix "y" make "apply". The first value has nothing before it, so its prefix must
        // be 0.
        prev.resize(size_t(p));
        prev.append(rest.substr(0, size_t(s)));
        // Prefixes repeat bytes that the input holds once, so a small page can grow large; the
        // limit is tested before each append.
        if (out.bytes.size() + prev.size() > maxBytes) tooLarge();
        rest.remove_prefix(size_t(s));
        out.bytes.append(prev);
        out.offsets.push_back(out.bytes.size());
      }
      out.rows += count;
      return;
    }
    case Encoding::ByteStreamSplit: {
      size_t w = out.type == PhysicalType::Float || out.type == PhysicalType::Int32   ? 4
                 : out.type == PhysicalType::Double || out.type == PhysicalType::Int64 ? 8
                 : out.type == PhysicalType::FixedLenByteArray                         ? size_t(out.width)
                                                                                       : 0;
      // Zero marks a type this encoding does not cover, and also a fixed-length column without a
      // width.
      if (w == 0) break;
      if (d.size() / w < count) truncated("BYTE_STREAM_SPLIT");
      std::string joined(count * w, '\0');
      for (size_t i = 0; i < count; i++)
        for (size_t b = 0; b < w; b++) joined[i * w + b] = d[b * count + i];
      decodePlain(joined, count, out);
      return;
    }
    default:
      break;
  }
  throw FormatError("unsupported encoding " + std::to_string(int(enc)) + " for " +
                    std::string(physicalTypeName(int32_t(out.type))));
}

// Repeats of eight or more, or a repeat reaching the end, become a repeat run; the rest is
// bit-packed. Every value must fit in width bits, as higher bits are dropped when packed. No
// values give an empty string.
std::string encodeRle(const uint32_t* v, size_t n, int width) {
  std::string out;
  size_t bytes = size_t((width + 7) / 8);
  auto uleb = [&](uint64_t x) {
    while (x >= 0x80) {
      out.push_back(char(uint8_t(x) | 0x80));
      x >>= 7;
    }
    out.push_back(char(x));
  };
  size_t i = 0;
  while (i < n) {
    size_t j = i + 1;
    while (j < n && v[j] == v[i]) j++;
    if (j - i >= 8 || j == n) {
      uleb(uint64_t(j - i) << 1);
      for (size_t b = 0; b < bytes; b++) out.push_back(char(v[i] >> (8 * b)));
      i = j;
      continue;
    }
    // A bit-packed run of groups of eight up to the next long repeat.
    size_t end = i;
    // Moves end over short repeats, one repeat at a time, and stops where one of eight or more
    // begins.
    while (end < n) {
      size_t k = end + 1;
      while (k < n && v[k] == v[end]) k++;
      if (k - end >= 8 && end > i) break;
      end = k;
    }
    // Packed runs hold whole groups of eight, so rounding up borrows from the repeat that follows.
    // With 3 mixed values and then 20 equal ones, one group takes the 3 and 5 of the 20, and the
    // other 15 become a repeat run.
    size_t groups = (end - i + 7) / 8;
    uleb((uint64_t(groups) << 1) | 1);
    std::string packed(groups * size_t(width), '\0');
    for (size_t k = 0; k < groups * 8 && i + k < n; k++) {
      uint64_t bit = uint64_t(k) * uint64_t(width);
      uint64_t val = v[i + k];
      // Lowest bit first, the order unpackAt reads.
      for (int b = 0; b < width; b++, bit++)
        if ((val >> b) & 1) packed[bit / 8] = char(uint8_t(packed[bit / 8]) | (1u << (bit % 8)));
    }
    out += packed;
    // Values past n in the last group are zero padding; the reader stops at n.
    i = std::min(n, i + groups * 8);
  }
  return out;
}

// The range counts rows, nulls included, and a null row still has its slot in the value arrays.
// The output holds fewer than count values when there are nulls, so readers need the definition
// levels to place them.
std::string encodePlain(const ColumnValues& c, size_t from, size_t count) {
  std::string out;
  auto fixed = [&](const auto& src, size_t w) {
    out.reserve(count * w);
    for (size_t r = from; r < from + count; r++)
      if (!c.isNull(r)) out.append(reinterpret_cast<const char*>(&src[r]), w);
  };
  switch (c.type) {
    case PhysicalType::Boolean: {
      uint8_t cur = 0;
      int n = 0;
      for (size_t r = from; r < from + count; r++) {
        if (c.isNull(r)) continue;
        // n advances for non-null rows only, so the bits stay dense across nulls.
        cur |= uint8_t((c.bools[r] ? 1 : 0) << n);
        if (++n == 8) {
          out.push_back(char(cur));
          cur = 0;
          n = 0;
        }
      }
      // Flushes the last partial byte, its unused high bits zero.
      if (n) out.push_back(char(cur));
      break;
    }
    case PhysicalType::Int32: fixed(c.i32, 4); break;
    case PhysicalType::Int64: fixed(c.i64, 8); break;
    case PhysicalType::Float: fixed(c.f32, 4); break;
    case PhysicalType::Double: fixed(c.f64, 8); break;
    case PhysicalType::ByteArray:
      for (size_t r = from; r < from + count; r++) {
        if (c.isNull(r)) continue;
        std::string_view s = c.binary(r);
        uint32_t n = uint32_t(s.size());
        out.append(reinterpret_cast<const char*>(&n), 4);
        out.append(s);
      }
      break;
    // Fixed-width values need no length in front, since the reader gets the width from the schema.
    default:
      for (size_t r = from; r < from + count; r++)
        if (!c.isNull(r)) out.append(c.binary(r));
      break;
  }
  return out;
}

}  // namespace platform::parquet
