// This file implements the Thrift compact protocol reader and writer.
#include "platform/parquet/thrift_compact.h"

#include <cstring>

namespace platform::parquet::thrift {

namespace {
// Nesting deeper than this is refused: Parquet's own structures nest a few levels only.
constexpr int kMaxDepth = 64;
}  // namespace

// Decodes and encodes Thrift compact data: base-128 varints, zigzag integers, and field headers
// that store the distance from the previous field id. Reader moves p_ towards end_, checks the
// remaining length before it takes bytes, and throws FormatError on bad input; Writer appends to
// out_. Both keep the last field id in lastId_ and stack the outer one in lastIds_, so beginStruct
// and endStruct must come in pairs around the fields. A varint here spans at most ten bytes.
uint64_t Reader::varint() {
  uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    need(1);
    uint8_t b = uint8_t(*p_++);
    v |= uint64_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  throw FormatError("thrift varint too long");
}

// Ids restart at zero inside a nested struct, so the outer id is saved for the fields that follow
// it. The limit bounds the stack for deeply nested input.
void Reader::beginStruct() {
  if (lastIds_.size() >= size_t(kMaxDepth)) throw FormatError("thrift structures nested too deeply");
  lastIds_.push_back(lastId_);
  lastId_ = 0;
}

void Reader::endStruct() {
  lastId_ = lastIds_.empty() ? 0 : lastIds_.back();
  if (!lastIds_.empty()) lastIds_.pop_back();
}

FieldHeader Reader::field() {
  need(1);
  uint8_t b = uint8_t(*p_++);
  FieldHeader h;
  h.type = CType(b & 0x0f);
  if (h.type == CType::Stop) return h;
  if (uint8_t(h.type) > uint8_t(CType::Struct)) throw FormatError("bad thrift field type");
  int delta = b >> 4;
  // A nonzero high nibble is the step from the last id: after id 1, byte 0x35 is field 4 of type
  // I32. A zero nibble means the full id follows as a zigzag varint.
  h.id = delta ? int16_t(lastId_ + delta) : int16_t(zigzag());
  lastId_ = h.id;
  return h;
}

ListHeader Reader::list() {
  need(1);
  uint8_t b = uint8_t(*p_++);
  ListHeader h;
  h.elem = CType(b & 0x0f);
  h.size = b >> 4;
  // Sizes up to 14 fit in the nibble; 15 marks that the real size follows. The size is compared
  // while still unsigned, so a huge one can't turn negative in the cast.
  if (h.size == 15) {
    uint64_t n = varint();
    if (n > uint64_t(end_ - p_)) throw FormatError("thrift list longer than its data");
    h.size = int64_t(n);
  }
  // Every element takes at least one byte (bools and empty structs included).
  if (h.size > end_ - p_) throw FormatError("thrift list longer than its data");
  return h;
}

int32_t Reader::i32() {
  int64_t v = zigzag();
  // The varint can carry 64 bits, so the range is checked before narrowing.
  if (v < INT32_MIN || v > INT32_MAX) throw FormatError("thrift i32 out of range");
  return int32_t(v);
}
int64_t Reader::i64() { return zigzag(); }
int8_t Reader::byte() {
  need(1);
  return int8_t(*p_++);
}
double Reader::f64() {
  need(8);
  double d;
  std::memcpy(&d, p_, 8);
  p_ += 8;
  return d;
}
std::string Reader::binary() {
  uint64_t n = varint();
  if (n > uint64_t(end_ - p_)) throw FormatError("thrift binary longer than its data");
  std::string s(p_, size_t(n));
  p_ += n;
  return s;
}
bool Reader::boolElem() { return byte() == 1; }

void Reader::skip(CType t) { skipDepth(t, 0); }

void Reader::skipDepth(CType t, int depth) {
  if (depth > kMaxDepth) throw FormatError("thrift structures nested too deeply");
  switch (t) {
    case CType::BoolTrue:
    case CType::BoolFalse:
      // A bool field has its value in the header's type, so no bytes are left to pass over.
      return;
    case CType::Byte:
      byte();
      return;
    case CType::I16:
    case CType::I32:
    case CType::I64:
      zigzag();
      return;
    case CType::Double:
      need(8);
      p_ += 8;
      return;
    case CType::Binary: {
      uint64_t n = varint();
      if (n > uint64_t(end_ - p_)) throw FormatError("thrift binary longer than its data");
      p_ += n;
      return;
    }
    case CType::List:
    case CType::Set: {
      ListHeader h = list();
      for (int64_t i = 0; i < h.size; i++) {
        // Bools inside a list do take a byte each, unlike bool fields, so they can't go through
        // skipDepth.
        if (h.elem == CType::BoolTrue || h.elem == CType::BoolFalse) byte();
        else skipDepth(h.elem, depth + 1);
      }
      return;
    }
    case CType::Map: {
      uint64_t n = varint();
      // An empty map is only its zero size; the byte with the key and value types is absent.
      if (n == 0) return;
      if (n > uint64_t(end_ - p_)) throw FormatError("thrift map longer than its data");
      uint8_t kv = uint8_t(byte());
      CType k = CType(kv >> 4), v = CType(kv & 0x0f);
      for (uint64_t i = 0; i < n; i++) {
        skipDepth(k, depth + 1);
        skipDepth(v, depth + 1);
      }
      return;
    }
    case CType::Struct: {
      beginStruct();
      // field needs the id state that beginStruct sets up, even though the ids are ignored here.
      for (FieldHeader f = field(); !f.stop(); f = field()) skipDepth(f.type, depth + 1);
      endStruct();
      return;
    }
    case CType::Stop:
      break;
  }
  throw FormatError("bad thrift type");
}

// Low seven bits first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
void Writer::varint(uint64_t v) {
  while (v >= 0x80) {
    out_.push_back(char(uint8_t(v) | 0x80));
    v >>= 7;
  }
  out_.push_back(char(v));
}

void Writer::beginStruct() {
  lastIds_.push_back(lastId_);
  lastId_ = 0;
}

void Writer::endStruct() {
  out_.push_back(0);
  lastId_ = lastIds_.back();
  lastIds_.pop_back();
}

void Writer::field(int16_t id, CType t) {
  int delta = id - lastId_;
  // Steps of 1 to 15 share a byte with the type: id 4 after id 1 as I64 gives 0x36. A repeated,
  // smaller or distant id takes the long form, whose zero high nibble Reader::field recognises.
  if (delta > 0 && delta <= 15) {
    out_.push_back(char((delta << 4) | uint8_t(t)));
  } else {
    out_.push_back(char(uint8_t(t)));
    zigzag(id);
  }
  lastId_ = id;
}

void Writer::list(CType elem, int64_t size) {
  // Size 15 already needs the long form, because a nibble of 15 is the marker for it.
  if (size < 15) {
    out_.push_back(char((size << 4) | uint8_t(elem)));
  } else {
    out_.push_back(char(0xf0 | uint8_t(elem)));
    varint(uint64_t(size));
  }
}

void Writer::binary(std::string_view s) {
  varint(s.size());
  out_.append(s);
}

}  // namespace platform::parquet::thrift
