// The Thrift compact protocol, as far as Parquet footers and page headers use it: a bounded
// reader that skips unknown fields and a writer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::parquet {

// Every decoding failure of the layer: damaged or hostile input. Caught at the public entry
// points and turned into an error text.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace thrift {

enum class CType : uint8_t {
  Stop = 0, BoolTrue = 1, BoolFalse = 2, Byte = 3, I16 = 4, I32 = 5, I64 = 6,
  Double = 7, Binary = 8, List = 9, Set = 10, Map = 11, Struct = 12,
};

struct FieldHeader {
  int16_t id = 0;
  CType type = CType::Stop;
  bool stop() const { return type == CType::Stop; }
  // A bool field carries its value in the type.
  bool boolValue() const { return type == CType::BoolTrue; }
};

struct ListHeader {
  int64_t size = 0;
  CType elem = CType::Stop;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  void beginStruct();
  void endStruct();
  FieldHeader field();
  ListHeader list();
  int32_t i32();
  int64_t i64();
  int8_t byte();
  double f64();
  std::string binary();
  bool boolElem();  // a bool inside a list
  void skip(CType t);

  size_t consumed(const char* start) const { return size_t(p_ - start); }
  const char* position() const { return p_; }

 private:
  uint64_t varint();
  int64_t zigzag() {
    uint64_t u = varint();
    return int64_t(u >> 1) ^ -int64_t(u & 1);
  }
  void need(size_t n) const {
    if (size_t(end_ - p_) < n) throw FormatError("unexpected end of thrift data");
  }
  void skipDepth(CType t, int depth);

  const char* p_;
  const char* end_;
  std::vector<int16_t> lastIds_;
  int16_t lastId_ = 0;
};

class Writer {
 public:
  void beginStruct();
  void endStruct();  // writes the stop byte
  void field(int16_t id, CType t);
  void fieldBool(int16_t id, bool v) { field(id, v ? CType::BoolTrue : CType::BoolFalse); }
  void list(CType elem, int64_t size);
  void i32(int32_t v) { zigzag(v); }
  void i64(int64_t v) { zigzag(v); }
  void binary(std::string_view s);

  void fieldI32(int16_t id, int32_t v) { field(id, CType::I32); i32(v); }
  void fieldI64(int16_t id, int64_t v) { field(id, CType::I64); i64(v); }
  void fieldBinary(int16_t id, std::string_view s) { field(id, CType::Binary); binary(s); }

  const std::string& bytes() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void varint(uint64_t v);
  void zigzag(int64_t v) { varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }

  std::string out_;
  std::vector<int16_t> lastIds_;
  int16_t lastId_ = 0;
};

}  // namespace thrift
}  // namespace platform::parquet
