// This file implements the conversions between typed columns and lists of values of any kind:
// one cell (getVal), whole columns, batches as tables, and values into typed columns.
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "govalue/fmt.h"
#include "govalue/time.h"
#include "govalue/time_value.h"
#include "loomkit/conv/conv.h"
#include "moxela/parquet/internal.h"

namespace moxela::parquet::internal {
namespace {

using pq::LogicalType;
using pq::PhysicalType;
using pq::TimeUnit;
using LK = LogicalType::Kind;

// Integer division in C++ truncates toward zero, so a negative nsec leaves a negative remainder
// that has to borrow a second. For example, sec 0 with nsec -1 becomes sec -1 with nsec 999999999.
// The callers rely on this and pass signed remainders as they are.
Value timeOfUnixNanos(int64_t sec, int64_t nsec) {
  // Normalise so the nanoseconds lie in [0, 1e9).
  sec += nsec / 1000000000;
  nsec %= 1000000000;
  if (nsec < 0) {
    nsec += 1000000000;
    sec--;
  }
  return govalue::timeValue(govalue::gotime::Unix(sec, nsec).UTC());
}

// Splits into whole seconds and a remainder before scaling, because scaling the full count to
// nanoseconds first could overflow int64. Both parts keep the sign of v: -1 ms gives 0 s and
// -1000000 ns, which timeOfUnixNanos turns into second -1 and 999000000 ns.
Value timestampValue(int64_t v, TimeUnit unit) {
  switch (unit) {
    case TimeUnit::Millis: return timeOfUnixNanos(v / 1000, (v % 1000) * 1000000);
    case TimeUnit::Micros: return timeOfUnixNanos(v / 1000000, (v % 1000000) * 1000);
    case TimeUnit::Nanos: break;
  }
  return timeOfUnixNanos(v / 1000000000, v % 1000000000);
}

// INT96 timestamps: nanoseconds of the day, then the Julian day number.
Value int96Value(std::string_view b) {
  // Copied with memcpy because a string_view gives no alignment guarantee. The value must hold at
  // least 12 bytes, and its byte order is taken to be the host's.
  int64_t nanos;
  int32_t julian;
  std::memcpy(&nanos, b.data(), 8);
  std::memcpy(&julian, b.data() + 8, 4);
  // Shifts the day number so that 1970-01-01 is day 0; Julian day 2440589 therefore becomes 1 day,
  // or 86400 seconds.
  int64_t days = int64_t(julian) - 2440588;
  return timeOfUnixNanos(days * 86400 + nanos / 1000000000, nanos % 1000000000);
}

// Counts in 400-year eras of 146097 days and in years that start on 1 March, so a leap day comes
// last in its year and month lengths need no table. Day 0 becomes 719468: era 4, year of era 369,
// day of year 306, which is month index 10 and day 1, printed as 1970-01-01.
std::string dateText(int64_t days) {
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  days += 719468;
  // The adjustment for negative days makes this a floor division, which keeps doe within 0 to
  // 146096 for dates before the first era.
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t doe = days - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  char buf[32];
  // January and February belong to the March-based year before, so the calendar year is one higher
  // for them.
  snprintf(buf, sizeof buf, "%04" PRId64 "-%02" PRId64 "-%02" PRId64, y + (m <= 2), m, d);
  return buf;
}

// The fraction is zero-padded to the width of the unit: 3723004 in milliseconds is 3723 seconds
// and 4, printed as 01:02:03.004. Hours are not wrapped at 24.
std::string timeOfDayText(int64_t v, TimeUnit unit) {
  int64_t perSec = unit == TimeUnit::Millis ? 1000 : unit == TimeUnit::Micros ? 1000000 : 1000000000;
  int64_t secs = v / perSec, frac = v % perSec;
  char buf[48];
  int digits = unit == TimeUnit::Millis ? 3 : unit == TimeUnit::Micros ? 6 : 9;
  snprintf(buf, sizeof buf, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%0*" PRId64, secs / 3600, secs / 60 % 60,
           secs % 60, digits, frac);
  return buf;
}

// Builds the text from the unscaled integer, inserting the point scale digits from the right. With
// scale 0 the integer is returned without a point.
std::string decimalText(__int128 v, int scale) {
  bool neg = v < 0;
  // The smallest __int128 has no positive counterpart, so the value is moved up by one before
  // negating and the one is added back in unsigned arithmetic.
  unsigned __int128 u = neg ? (unsigned __int128)(-(v + 1)) + 1 : (unsigned __int128)v;
  std::string digits;
  // The loop body runs at least once, so zero yields "0" and not an empty text.
  do {
    digits.insert(digits.begin(), char('0' + int(u % 10)));
    u /= 10;
  } while (u);
  if (scale > 0) {
    // Pads so that at least one digit stands before the point: -5 with scale 2 goes from "5" to
    // "005", then "0.05", then "-0.05".
    if (digits.size() <= size_t(scale)) digits.insert(0, size_t(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - size_t(scale), ".");
  }
  return neg ? "-" + digits : digits;
}

// Big-endian two's complement bytes, as decimals in binary columns store them.
std::string binaryDecimalText(std::string_view b, int scale) {
  if (b.empty()) return "0";
  // More than 16 bytes do not fit in __int128, so such a value is returned as the hex digits of
  // its bytes, without applying the scale.
  if (b.size() > 16) return govalue::fmt::sprintf("%x", Value::String(b));
  // Starting from all one bits extends the sign of values shorter than 16 bytes. The bytes FF 38
  // give -200, which is "-2.00" at scale 2.
  __int128 v = (int8_t(b[0]) < 0) ? -1 : 0;
  for (char c : b) v = (__int128)(((unsigned __int128)v << 8) | uint8_t(c));
  return decimalText(v, scale);
}

// Dashes before bytes 4, 6, 8 and 10 give the usual 8-4-4-4-12 grouping. The length is not checked
// here; otherText calls this only for 16 bytes.
std::string uuidText(std::string_view b) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < b.size(); i++) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[uint8_t(b[i]) >> 4];
    s += hex[uint8_t(b[i]) & 15];
  }
  return s;
}

double halfToDouble(uint16_t h) {
  int e = (h >> 10) & 0x1f, m = h & 0x3ff;
  // Exponent 0 means zero or a subnormal without the implicit leading bit, and 31 means infinity
  // or NaN. Otherwise the implicit 1024 is added and the 25 removes the bias of 15 plus the 10
  // fraction bits: 0x3C00 has e 15 and m 0, so 1024 * 2^-10 = 1.
  double v = e == 0 ? std::ldexp(m, -24) : e == 31 ? (m ? NAN : INFINITY) : std::ldexp(m + 1024, e - 25);
  return (h & 0x8000) ? -v : v;
}

// The text form of a cell of a type without a typed list row.
std::string otherText(const Field& f, const pq::ColumnValues& c, size_t row) {
  // The physical type decides which storage of the column holds the cell, so it is switched on
  // first; the logical type then only picks the formatting.
  const LogicalType& t = f.logical;
  switch (f.physical) {
    case PhysicalType::Int32: {
      int32_t v = c.i32[row];
      if (t.kind == LK::Date) return dateText(v);
      if (t.kind == LK::Time) return timeOfDayText(v, t.unit);
      if (t.kind == LK::Decimal) return decimalText(v, t.scale);
      // Unsigned columns share the signed storage, so the bits are reinterpreted before printing:
      // a stored -1 reads as 4294967295.
      if (t.kind == LK::Integer && !t.isSigned) return std::to_string(uint32_t(v));
      return std::to_string(v);
    }
    case PhysicalType::Int64: {
      int64_t v = c.i64[row];
      if (t.kind == LK::Time) return timeOfDayText(v, t.unit);
      if (t.kind == LK::Decimal) return decimalText(v, t.scale);
      if (t.kind == LK::Integer && !t.isSigned) return std::to_string(uint64_t(v));
      return std::to_string(v);
    }
    case PhysicalType::FixedLenByteArray:
      if (t.kind == LK::Uuid && c.binary(row).size() == 16) return uuidText(c.binary(row));
      if (t.kind == LK::Float16 && c.binary(row).size() == 2) {
        uint16_t h;
        std::memcpy(&h, c.binary(row).data(), 2);
        return govalue::fmt::toString(Value::Float32(float(halfToDouble(h))));
      }
      // Fixed-length decimals, and UUID or Float16 cells of an unexpected length, continue below:
      // decimals are decoded, the rest returned as raw bytes.
      [[fallthrough]];
    default:
      if (t.kind == LK::Decimal) return binaryDecimalText(c.binary(row), t.scale);
      return std::string(c.binary(row));
  }
}

}  // namespace

Field Field::of(const pq::LeafColumn& leaf) {
  Field f;
  f.name = leaf.name;
  f.physical = *leaf.element.type;
  f.logical = leaf.element.logical;
  f.converted = leaf.element.convertedType;
  // INT96 values are 12 bytes by definition, so their width comes from the physical type and not
  // from the schema's type length.
  f.width = f.physical == PhysicalType::Int96 ? 12 : leaf.element.typeLength;
  f.nullable = leaf.element.repetition != pq::Repetition::Required;
  const LogicalType& t = f.logical;
  // Only unannotated integers and signed ones of the full storage width stay numeric. An 8-bit or
  // unsigned column gets kind Other, so its cells become text through otherText.
  auto plainInt = [&](int bits) {
    return t.kind == LK::None || (t.kind == LK::Integer && t.isSigned && t.bitWidth == bits);
  };
  switch (f.physical) {
    case PhysicalType::Boolean: f.kind = CellKind::Bool; break;
    case PhysicalType::Int32: f.kind = plainInt(32) ? CellKind::Int32 : CellKind::Other; break;
    case PhysicalType::Int64:
      f.kind = plainInt(64) ? CellKind::Int64 : t.kind == LK::Timestamp ? CellKind::Timestamp : CellKind::Other;
      break;
    case PhysicalType::Int96: f.kind = CellKind::Timestamp; break;
    case PhysicalType::Float: f.kind = CellKind::Float32; break;
    case PhysicalType::Double: f.kind = CellKind::Float64; break;
    case PhysicalType::ByteArray:
      // Byte arrays without a text annotation get kind Other. Their bytes still come back as a
      // string, but convertColumnValues then keeps nulls as nil and not as empty text.
      f.kind = t.kind == LK::String || t.kind == LK::Enum || t.kind == LK::Json ? CellKind::String : CellKind::Other;
      break;
    default: f.kind = CellKind::Other; break;
  }
  return f;
}

Field Field::inferred(std::string name, std::span<const Value> values, bool nullable) {
  Field f;
  f.name = std::move(name);
  f.nullable = nullable;
  f.kind = CellKind::String;
  for (const Value& v : values) {
    if (v.isNil()) continue;
    govalue::Kind k = v.kind();
    if (k == govalue::Kind::Bool) f.kind = CellKind::Bool;
    else if (govalue::isInteger(k)) f.kind = CellKind::Int64;
    else if (govalue::isFloat(k)) f.kind = CellKind::Float64;
    else if (k == govalue::Kind::String) f.kind = CellKind::String;
    else if (govalue::isTime(v)) f.kind = CellKind::Timestamp;
    else continue;
    // Reached only when a branch above recognised the kind, so the first such value settles the
    // column. For nil, 3, "x" the result is Int64, and buildColumn later converts "x" to fit.
    break;
  }
  switch (f.kind) {
    case CellKind::Bool: f.physical = PhysicalType::Boolean; break;
    case CellKind::Int64: f.physical = PhysicalType::Int64; break;
    case CellKind::Float64: f.physical = PhysicalType::Double; break;
    case CellKind::Timestamp:
      f.physical = PhysicalType::Int64;
      f.logical = LogicalType::timestamp(TimeUnit::Nanos, true);
      break;
    default:
      f.physical = PhysicalType::ByteArray;
      f.logical = LogicalType::string();
      f.converted = pq::ConvertedType::Utf8;
      break;
  }
  return f;
}

pq::WriteField Field::writeField() const {
  pq::WriteField w;
  w.name = name;
  w.type = physical;
  w.logical = logical;
  w.converted = converted;
  w.nullable = nullable;
  w.typeLength = width;
  return w;
}

// Does not consult the null mask, so callers that need nil for nulls go through cellOrNil.
Value getVal(const Field& f, const pq::ColumnValues& c, size_t row) {
  switch (f.kind) {
    case CellKind::Bool: return Value::Bool(c.bools[row]);
    case CellKind::Int32: return Value::Int32(c.i32[row]);
    case CellKind::Int64: return Value::Int64(c.i64[row]);
    case CellKind::Float32: return Value::Float32(c.f32[row]);
    case CellKind::Float64: return Value::Float64(c.f64[row]);
    case CellKind::String: return Value::String(c.binary(row));
    case CellKind::Timestamp:
      if (f.physical == PhysicalType::Int96) return int96Value(c.binary(row));
      return timestampValue(c.i64[row], f.logical.unit);
    case CellKind::Other: break;
  }
  return Value::String(otherText(f, c, row));
}

void appendColumnValues(const Field& f, const pq::ColumnValues& c, std::vector<Value>& out) {
  // The old size is kept as an index because resize may move the storage; the pointer is taken
  // only afterwards.
  size_t at = out.size();
  out.resize(at + c.rows);
  convertColumnValues(f, c, out.data() + at);
}

void convertColumnValues(const Field& f, const pq::ColumnValues& c, Value* dst) {
  // Typed kinds copy whole runs without looking at the mask: a null slot holds the zero value.
  switch (f.kind) {
    case CellKind::Bool:
      for (size_t i = 0; i < c.rows; i++) dst[i] = Value::Bool(c.bools[i]);
      return;
    case CellKind::Int32:
      for (size_t i = 0; i < c.rows; i++) dst[i] = Value::Int32(c.i32[i]);
      return;
    case CellKind::Int64:
      for (size_t i = 0; i < c.rows; i++) dst[i] = Value::Int64(c.i64[i]);
      return;
    case CellKind::Float32:
      for (size_t i = 0; i < c.rows; i++) dst[i] = Value::Float32(c.f32[i]);
      return;
    case CellKind::Float64:
      for (size_t i = 0; i < c.rows; i++) dst[i] = Value::Float64(c.f64[i]);
      return;
    case CellKind::String:
      for (size_t i = 0; i < c.rows; i++) dst[i] = Value::String(c.binary(i));
      return;
    // Timestamp and Other cells check the mask row by row, so a null stays nil here and is not
    // shown as a zero time or formatted text.
    default:
      for (size_t i = 0; i < c.rows; i++) dst[i] = cellOrNil(f, c, i);
      return;
  }
}

DataTableRef tableOfColumns(const std::vector<std::string>& names, std::vector<std::vector<Value>> cells) {
  std::vector<DataListRef> lists;
  for (const std::string& name : names) {
    DataListRef l = NewDataList();
    l->setName(name);
    lists.push_back(l);
  }
  DataTableRef t = NewDataTable(lists);  // empty columns, unique names
  t->AtomicDo([&](DataTable& self) {
    // Cells are matched to columns by position, so there must be no more cell lists than names.
    // The lists are moved out of the by-value parameter.
    for (size_t i = 0; i < cells.size(); i++) self.columns()[i]->assign(std::move(cells[i]));
  });
  return t;
}

DataTableRef recordToDataTable(const RecordBatch& batch) {
  std::vector<std::vector<Value>> cells(batch.fields.size());
  std::vector<std::string> names;
  for (size_t i = 0; i < batch.fields.size(); i++) {
    cells[i].reserve(batch.columns[i].rows);
    appendColumnValues(batch.fields[i], batch.columns[i], cells[i]);
    names.push_back(batch.fields[i].name);
  }
  return tableOfColumns(names, std::move(cells));
}

pq::ColumnValues buildColumn(const Field& f, std::span<const Value> values) {
  pq::ColumnValues c(f.physical, f.width);
  c.reserve(values.size());
  // The builder holds c by reference and appends one entry per input value, nulls included, so row
  // numbers match positions in values.
  pq::ColumnBuilder b{c};
  for (const Value& v : values) {
    if (v.isNil()) {
      b.null();
      continue;
    }
    switch (f.kind) {
      case CellKind::Bool: b.boolean(loomkit::conv::ParseBool(v)); break;
      case CellKind::Int32: b.int32(int32_t(loomkit::conv::ParseInt(v))); break;
      case CellKind::Int64: b.int64(loomkit::conv::ParseInt(v)); break;
      case CellKind::Float32: b.float32(float(loomkit::conv::ParseF64(v))); break;
      case CellKind::Float64: b.float64(loomkit::conv::ParseF64(v)); break;
      case CellKind::Timestamp: {
        // Values that are not times become nulls here and are not parsed, as does any value for a
        // timestamp field not stored as Int64.
        if (!govalue::isTime(v) || f.physical != PhysicalType::Int64) {
          b.null();
          break;
        }
        const auto& t = govalue::timeOf(v);
        int64_t sec = t.Unix(), nsec = t.Nsec();
        // Nsec counts forward from the second, also before 1970: half a second before the epoch is
        // sec -1 and nsec 500000000, giving -500 in milliseconds, which timestampValue reads back
        // as the same instant. Digits finer than the unit are dropped.
        int64_t scaled = f.logical.unit == TimeUnit::Millis   ? sec * 1000 + nsec / 1000000
                         : f.logical.unit == TimeUnit::Micros ? sec * 1000000 + nsec / 1000
                                                              : sec * 1000000000 + nsec;
        b.int64(scaled);
        break;
      }
      default:
        // Strings keep their bytes unchanged; other kinds are stored as their printed form, so
        // mixed lists fit in a text column.
        b.binary(v.kind() == govalue::Kind::String ? std::string(v.str()) : govalue::fmt::toString(v));
        break;
    }
  }
  return c;
}

}  // namespace moxela::parquet::internal
