// This file implements appending to typed columns.
#include "platform/parquet/column.h"

#include <algorithm>

namespace platform::parquet {

// Appends rows to a typed column and counts its nulls, keeping the arrays, the mask and rows in
// step. An empty mask means that no row is null; it is filled with ones for the existing rows when
// the first null, or rows from a column with a mask, arrive. Each row takes one slot in the array
// of its type or, for binary types, one more end offset into bytes.
bool ColumnValues::hasNulls() const {
  return !valid.empty() && std::find(valid.begin(), valid.end(), uint8_t(0)) != valid.end();
}

int64_t ColumnValues::nullCount() const {
  if (valid.empty()) return 0;
  return int64_t(std::count(valid.begin(), valid.end(), uint8_t(0)));
}

void ColumnValues::appendNull() {
  // Must run before rows grows: after three valid rows the mask becomes 1, 1, 1 and then takes the
  // 0.
  if (valid.empty()) valid.assign(rows, 1);
  valid.push_back(0);
  rows++;
  switch (type) {
    case PhysicalType::Boolean: bools.push_back(0); break;
    case PhysicalType::Int32: i32.push_back(0); break;
    case PhysicalType::Int64: i64.push_back(0); break;
    case PhysicalType::Float: f32.push_back(0); break;
    case PhysicalType::Double: f64.push_back(0); break;
    // Repeating the current end makes the null row an empty value.
    default: offsets.push_back(bytes.size()); break;
  }
}

void ColumnValues::reserve(size_t n) {
  switch (type) {
    case PhysicalType::Boolean: bools.reserve(n); break;
    case PhysicalType::Int32: i32.reserve(n); break;
    case PhysicalType::Int64: i64.reserve(n); break;
    case PhysicalType::Float: f32.reserve(n); break;
    case PhysicalType::Double: f64.reserve(n); break;
    // One more than the rows, for the leading 0. n is a total, not an addition.
    default: offsets.reserve(n + 1); break;
  }
}

// Both columns must have the same type, and from + count must not exceed the other's rows.
void ColumnValues::appendFrom(const ColumnValues& o, size_t from, size_t count) {
  if (count == 0) return;
  if (!o.valid.empty() || !valid.empty()) {
    if (valid.empty()) valid.assign(rows, 1);
    if (o.valid.empty()) valid.insert(valid.end(), count, 1);
    else valid.insert(valid.end(), o.valid.begin() + long(from), o.valid.begin() + long(from + count));
  }
  auto copy = [&](auto& dst, const auto& src) { dst.insert(dst.end(), src.begin() + long(from), src.begin() + long(from + count)); };
  switch (type) {
    case PhysicalType::Boolean: copy(bools, o.bools); break;
    case PhysicalType::Int32: copy(i32, o.i32); break;
    case PhysicalType::Int64: copy(i64, o.i64); break;
    case PhysicalType::Float: copy(f32, o.f32); break;
    case PhysicalType::Double: copy(f64, o.f64); break;
    default: {
      uint64_t base = o.offsets[from];
      uint64_t shift = bytes.size();
      bytes.append(o.bytes, base, o.offsets[from + count] - base);
      // Rebases the offsets. With source offsets 0, 3, 5, 9, from 1, count 2 and 10 bytes already
      // here, base is 3 and the new ends are 12 and 16.
      for (size_t i = 1; i <= count; i++) offsets.push_back(o.offsets[from + i] - base + shift);
      break;
    }
  }
  rows += count;
}

}  // namespace platform::parquet
