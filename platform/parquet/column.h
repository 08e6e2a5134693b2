// A column's values as this layer hands them out and takes them in: one typed array per
// physical type, one slot per row (a null row holds the type's zero value), with a validity mask.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/parquet/format.h"

namespace platform::parquet {

struct ColumnValues {
  PhysicalType type = PhysicalType::Int64;
  int32_t width = 0;  // bytes per value of FIXED_LEN_BYTE_ARRAY (12 for INT96)
  size_t rows = 0;
  std::vector<uint8_t> valid;  // 1 per row; empty: every row holds a value
  std::vector<uint8_t> bools;
  std::vector<int32_t> i32;
  std::vector<int64_t> i64;
  std::vector<float> f32;
  std::vector<double> f64;
  std::vector<uint64_t> offsets{0};  // BYTE_ARRAY, FIXED_LEN_BYTE_ARRAY, INT96: rows + 1 offsets into bytes
  std::string bytes;

  explicit ColumnValues(PhysicalType t = PhysicalType::Int64, int32_t w = 0) : type(t), width(w) {}

  bool isNull(size_t row) const { return !valid.empty() && !valid[row]; }
  bool hasNulls() const;
  int64_t nullCount() const;
  std::string_view binary(size_t row) const {
    return std::string_view(bytes).substr(offsets[row], offsets[row + 1] - offsets[row]);
  }
  bool isBinary() const {
    return type == PhysicalType::ByteArray || type == PhysicalType::FixedLenByteArray || type == PhysicalType::Int96;
  }

  // Appending rows; a null appends the type's zero value and clears the row's mask bit.
  void appendNull();
  void appendBinary(std::string_view s) {
    bytes.append(s);
    offsets.push_back(bytes.size());
    markValid();
  }
  void appendFrom(const ColumnValues& other, size_t from, size_t count);
  void reserve(size_t n);

 private:
  void markValid() {
    if (!valid.empty()) valid.push_back(1);
    rows++;
  }
  friend struct ColumnBuilder;
};

// Fills a ColumnValues from typed appends, keeping the mask lazy (created at the first null).
struct ColumnBuilder {
  ColumnValues& c;
  void null() { c.appendNull(); }
  void boolean(bool v) { c.bools.push_back(v); c.markValid(); }
  void int32(int32_t v) { c.i32.push_back(v); c.markValid(); }
  void int64(int64_t v) { c.i64.push_back(v); c.markValid(); }
  void float32(float v) { c.f32.push_back(v); c.markValid(); }
  void float64(double v) { c.f64.push_back(v); c.markValid(); }
  void binary(std::string_view s) { c.appendBinary(s); }
};

}  // namespace platform::parquet
