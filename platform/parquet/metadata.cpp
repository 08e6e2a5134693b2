// This file implements decoding and encoding of the footer and page headers (Thrift field
// numbers of the Parquet format).
#include "platform/parquet/format.h"
#include "platform/parquet/thrift_compact.h"

namespace platform::parquet {
namespace {

using thrift::CType;
using thrift::FieldHeader;
using thrift::Reader;
using thrift::Writer;

// Walks one struct up to its stop field. The callback returns true after it has consumed the
// field's value, or false having read nothing, in which case the value is skipped here. Breaking
// that rule leaves the reader at the wrong byte for everything after it.
template <class F>
void readStruct(Reader& r, F&& onField) {
  r.beginStruct();
  for (FieldHeader f = r.field(); !f.stop(); f = r.field()) {
    // Skipping by type is what lets files with newer or unused fields still load.
    if (!onField(f)) r.skip(f.type);
  }
  r.endStruct();
}

// Hands the element type to the callback once per element. The callback must check it and consume
// exactly one element; an empty list therefore passes whatever element type it declares.
template <class F>
void readList(Reader& r, F&& onElem) {
  thrift::ListHeader h = r.list();
  for (int64_t i = 0; i < h.size; i++) onElem(h.elem);
}

// Throws on a mismatch, since reading a value as the wrong type would lose the position in the
// stream.
void expect(const FieldHeader& f, CType t) {
  // The compact protocol keeps a boolean field's value in its type code, so a caller that expects
  // BoolTrue has to accept BoolFalse too.
  bool boolField = t == CType::BoolTrue && (f.type == CType::BoolTrue || f.type == CType::BoolFalse);
  if (f.type != t && !boolField) throw FormatError("unexpected thrift field type in parquet metadata");
}

// Enums travel as I32, so this also serves for plain 32-bit fields such as sizes and counts. The
// number is not checked against any enum.
int32_t readEnum(Reader& r, const FieldHeader& f) {
  expect(f, CType::I32);
  return r.i32();
}

// The unit is a union of empty structs: only the id of the member present carries information. An
// unknown id leaves Millis.
TimeUnit readTimeUnit(Reader& r) {
  TimeUnit u = TimeUnit::Millis;
  readStruct(r, [&](const FieldHeader& f) {
    if (f.id == 1) u = TimeUnit::Millis;
    else if (f.id == 2) u = TimeUnit::Micros;
    else if (f.id == 3) u = TimeUnit::Nanos;
    return false;  // the member is an empty struct: skip it
  });
  return u;
}

// Reads the union by mapping the member's field id to a kind, then reads the member's own fields
// where the kind has parameters.
LogicalType readLogicalType(Reader& r) {
  using K = LogicalType::Kind;
  LogicalType t;
  readStruct(r, [&](const FieldHeader& f) {
    // Indexed by field id. Slots 0 and 9 hold None because no type uses those ids; removing either
    // would shift all later kinds.
    static constexpr K kinds[] = {K::None,    K::String, K::Map,     K::List,    K::Enum,   K::Decimal,
                                  K::Date,    K::Time,   K::Timestamp, K::None,  K::Integer, K::Unknown,
                                  K::Json,    K::Bson,   K::Uuid,    K::Float16};
    // The bounds test protects the table lookup. A type added to the format later is skipped and
    // leaves the kind at None.
    if (f.id < 1 || f.id > 15 || f.type != CType::Struct) return false;
    t.kind = kinds[f.id];
    switch (t.kind) {
      case K::Decimal:
        readStruct(r, [&](const FieldHeader& g) {
          if (g.id == 1) t.scale = readEnum(r, g);
          else if (g.id == 2) t.precision = readEnum(r, g);
          else return false;
          return true;
        });
        return true;
      case K::Time:
      case K::Timestamp:
        readStruct(r, [&](const FieldHeader& g) {
          // A boolean has no bytes after its header, so returning true without reading from r is
          // correct here. A field of another type is skipped, not treated as an error.
          if (g.id == 1 && (g.type == CType::BoolTrue || g.type == CType::BoolFalse)) t.adjustedToUtc = g.boolValue();
          else if (g.id == 2 && g.type == CType::Struct) t.unit = readTimeUnit(r);
          else return false;
          return true;
        });
        return true;
      case K::Integer:
        readStruct(r, [&](const FieldHeader& g) {
          if (g.id == 1 && g.type == CType::Byte) t.bitWidth = r.byte();
          else if (g.id == 2 && (g.type == CType::BoolTrue || g.type == CType::BoolFalse)) t.isSigned = g.boolValue();
          else return false;
          return true;
        });
        return true;
      // These kinds have no parameters, so the kind set above is enough, and returning false lets
      // readStruct step over the member's struct.
      default:
        return false;
    }
  });
  return t;
}

// Fields the file leaves out keep their defaults. For type and repetition that is an empty
// optional, which is how a group or the root can be told from a leaf.
SchemaElement readSchemaElement(Reader& r) {
  SchemaElement e;
  readStruct(r, [&](const FieldHeader& f) {
    switch (f.id) {
      // The cast keeps numbers that match no enumerator; they surface later, for example as
      // "<UNSET>" in physicalTypeName.
      case 1: e.type = PhysicalType(readEnum(r, f)); return true;
      case 2: e.typeLength = readEnum(r, f); return true;
      case 3: e.repetition = Repetition(readEnum(r, f)); return true;
      case 4: expect(f, CType::Binary); e.name = r.binary(); return true;
      case 5: e.numChildren = readEnum(r, f); return true;
      case 6: e.convertedType = ConvertedType(readEnum(r, f)); return true;
      case 7: e.scale = readEnum(r, f); return true;
      case 8: e.precision = readEnum(r, f); return true;
      case 10: expect(f, CType::Struct); e.logical = readLogicalType(r); return true;
    }
    return false;
  });
  return e;
}

// Ids 1 and 2 are the older bounds and 5 and 6 their replacements. Both pairs are kept apart so
// that a user of the statistics can choose by how each pair is ordered.
Statistics readStatistics(Reader& r) {
  Statistics s;
  readStruct(r, [&](const FieldHeader& f) {
    switch (f.id) {
      case 1: expect(f, CType::Binary); s.max = r.binary(); return true;
      case 2: expect(f, CType::Binary); s.min = r.binary(); return true;
      case 3: expect(f, CType::I64); s.nullCount = r.i64(); return true;
      case 4: expect(f, CType::I64); s.distinctCount = r.i64(); return true;
      case 5: expect(f, CType::Binary); s.maxValue = r.binary(); return true;
      case 6: expect(f, CType::Binary); s.minValue = r.binary(); return true;
    }
    return false;
  });
  return s;
}

// Pairs keep file order, and duplicate keys are all kept. A pair without a value still gets an
// entry, with an empty string.
KeyValueList readKeyValues(Reader& r) {
  KeyValueList kv;
  readList(r, [&](CType t) {
    // Checked for each element before reading it, as a non-struct element cannot be walked by
    // readStruct.
    if (t != CType::Struct) throw FormatError("bad key-value list in parquet metadata");
    std::pair<std::string, std::string> p;
    readStruct(r, [&](const FieldHeader& f) {
      if (f.id == 1 && f.type == CType::Binary) p.first = r.binary();
      else if (f.id == 2 && f.type == CType::Binary) p.second = r.binary();
      else return false;
      return true;
    });
    kv.push_back(std::move(p));
  });
  return kv;
}

// Ids without a case, such as 8 and 10, are skipped. Sizes and offsets are stored as found,
// negative or beyond the file included, so whoever seeks with them has to check them.
ColumnMetaData readColumnMetaData(Reader& r) {
  ColumnMetaData m;
  readStruct(r, [&](const FieldHeader& f) {
    switch (f.id) {
      case 1: m.type = PhysicalType(readEnum(r, f)); return true;
      case 2:
        expect(f, CType::List);
        readList(r, [&](CType t) {
          if (t != CType::I32) throw FormatError("bad encodings list in parquet metadata");
          m.encodings.push_back(Encoding(r.i32()));
        });
        return true;
      case 3:
        expect(f, CType::List);
        readList(r, [&](CType t) {
          if (t != CType::Binary) throw FormatError("bad column path in parquet metadata");
          m.pathInSchema.push_back(r.binary());
        });
        return true;
      case 4: m.codec = Codec(readEnum(r, f)); return true;
      case 5: expect(f, CType::I64); m.numValues = r.i64(); return true;
      case 6: expect(f, CType::I64); m.totalUncompressedSize = r.i64(); return true;
      case 7: expect(f, CType::I64); m.totalCompressedSize = r.i64(); return true;
      case 9: expect(f, CType::I64); m.dataPageOffset = r.i64(); return true;
      // Assigned only when the field is there, so a chunk without a dictionary stays
      // distinguishable from one with an offset.
      case 11: expect(f, CType::I64); m.dictionaryPageOffset = r.i64(); return true;
      case 12: expect(f, CType::Struct); m.statistics = readStatistics(r); return true;
    }
    return false;
  });
  return m;
}

// The number of columns is not compared with the schema's leaves here; code that indexes one by
// the other must check.
RowGroup readRowGroup(Reader& r) {
  RowGroup g;
  readStruct(r, [&](const FieldHeader& f) {
    switch (f.id) {
      case 1:
        expect(f, CType::List);
        readList(r, [&](CType t) {
          if (t != CType::Struct) throw FormatError("bad column chunk list in parquet metadata");
          ColumnChunk c;
          // Fields of an unexpected type are skipped instead of throwing, so a chunk may end up
          // without meta. That is why meta is optional.
          readStruct(r, [&](const FieldHeader& h) {
            if (h.id == 1 && h.type == CType::Binary) c.filePath = r.binary();
            else if (h.id == 2 && h.type == CType::I64) c.fileOffset = r.i64();
            else if (h.id == 3 && h.type == CType::Struct) c.meta = readColumnMetaData(r);
            else return false;
            return true;
          });
          g.columns.push_back(std::move(c));
        });
        return true;
      case 2: expect(f, CType::I64); g.totalByteSize = r.i64(); return true;
      case 3: expect(f, CType::I64); g.numRows = r.i64(); return true;
      case 6: expect(f, CType::I64); g.totalCompressedSize = r.i64(); return true;
    }
    return false;
  });
  return g;
}

// Writes only the fields that are set; an empty bound that is set is still written, and so differs
// from a missing one.
void writeStatistics(Writer& w, const Statistics& s) {
  w.beginStruct();
  if (s.max) w.fieldBinary(1, *s.max);
  if (s.min) w.fieldBinary(2, *s.min);
  if (s.nullCount) w.fieldI64(3, *s.nullCount);
  if (s.distinctCount) w.fieldI64(4, *s.distinctCount);
  if (s.maxValue) w.fieldBinary(5, *s.maxValue);
  if (s.minValue) w.fieldBinary(6, *s.minValue);
  w.endStruct();
}

void writeLogicalType(Writer& w, const LogicalType& t) {
  using K = LogicalType::Kind;
  w.beginStruct();
  // Writes a union member that has no parameters: the field id alone names the choice, followed by
  // an empty struct.
  auto empty = [&](int16_t id) {
    w.field(id, CType::Struct);
    w.beginStruct();
    w.endStruct();
  };
  switch (t.kind) {
    case K::String: empty(1); break;
    case K::Date: empty(6); break;
    case K::Decimal:
      w.field(5, CType::Struct);
      w.beginStruct();
      // Scale is field 1 and precision field 2, the same ids readLogicalType uses; swapping them
      // would silently change the values.
      w.fieldI32(1, t.scale);
      w.fieldI32(2, t.precision);
      w.endStruct();
      break;
    case K::Time:
    case K::Timestamp:
      // Time and Timestamp have the same layout and differ only in their id.
      w.field(t.kind == K::Time ? 7 : 8, CType::Struct);
      w.beginStruct();
      w.fieldBool(1, t.adjustedToUtc);
      w.field(2, CType::Struct);
      w.beginStruct();
      // Two levels are needed: field 2 opens the unit union, and inside it an empty struct is
      // written whose id, 1 to 3, names the unit. Nanos takes the last branch.
      empty(t.unit == TimeUnit::Millis ? 1 : t.unit == TimeUnit::Micros ? 2 : 3);
      w.endStruct();
      w.endStruct();
      break;
    default: break;
  }
  w.endStruct();
}

}  // namespace

// Builds the whole footer in one pass over the bytes. Only the Thrift shape is checked; row
// counts, offsets and the schema tree are left to the caller.
FileMetaData decodeFileMetaData(std::string_view bytes) {
  Reader r(bytes);
  FileMetaData m;
  readStruct(r, [&](const FieldHeader& f) {
    switch (f.id) {
      case 1: m.version = readEnum(r, f); return true;
      case 2:
        expect(f, CType::List);
        readList(r, [&](CType t) {
          if (t != CType::Struct) throw FormatError("bad schema list in parquet metadata");
          // Elements arrive as a flat list in depth-first order. The order must be kept, since
          // numChildren is the only link between a group and its children.
          m.schema.push_back(readSchemaElement(r));
        });
        return true;
      case 3: expect(f, CType::I64); m.numRows = r.i64(); return true;
      case 4:
        expect(f, CType::List);
        readList(r, [&](CType t) {
          if (t != CType::Struct) throw FormatError("bad row group list in parquet metadata");
          m.rowGroups.push_back(readRowGroup(r));
        });
        return true;
      case 5: expect(f, CType::List); m.keyValueMetadata = readKeyValues(r); return true;
      case 6: expect(f, CType::Binary); m.createdBy = r.binary(); return true;
    }
    return false;
  });
  return m;
}

// bytes may run on past the header into the page body, because the header's length is not known
// until its stop field is read.
PageHeader decodePageHeader(std::string_view bytes, size_t& used) {
  Reader r(bytes);
  PageHeader h;
  readStruct(r, [&](const FieldHeader& f) {
    switch (f.id) {
      case 1: h.type = PageType(readEnum(r, f)); return true;
      case 2: h.uncompressedSize = readEnum(r, f); return true;
      case 3: h.compressedSize = readEnum(r, f); return true;
      // Decoded into a local and then stored, so dataPage is set exactly when the field is
      // present, even if all its values equal the defaults. Statistics, field 5 of this struct,
      // are skipped.
      case 5: {
        expect(f, CType::Struct);
        DataPageHeader d;
        readStruct(r, [&](const FieldHeader& g) {
          switch (g.id) {
            case 1: d.numValues = readEnum(r, g); return true;
            case 2: d.encoding = Encoding(readEnum(r, g)); return true;
            case 3: d.defEncoding = Encoding(readEnum(r, g)); return true;
            case 4: d.repEncoding = Encoding(readEnum(r, g)); return true;
          }
          return false;
        });
        h.dataPage = d;
        return true;
      }
      case 7: {
        expect(f, CType::Struct);
        DictionaryPageHeader d;
        readStruct(r, [&](const FieldHeader& g) {
          if (g.id == 1) d.numValues = readEnum(r, g);
          else if (g.id == 2) d.encoding = Encoding(readEnum(r, g));
          else return false;
          return true;
        });
        h.dictionaryPage = d;
        return true;
      }
      // The three header structs have separate ids, so each is handled on its own, without
      // consulting the page type.
      case 8: {
        expect(f, CType::Struct);
        DataPageHeaderV2 d;
        readStruct(r, [&](const FieldHeader& g) {
          switch (g.id) {
            case 1: d.numValues = readEnum(r, g); return true;
            case 2: d.numNulls = readEnum(r, g); return true;
            case 3: d.numRows = readEnum(r, g); return true;
            case 4: d.encoding = Encoding(readEnum(r, g)); return true;
            case 5: d.defLevelsByteLength = readEnum(r, g); return true;
            case 6: d.repLevelsByteLength = readEnum(r, g); return true;
            case 7:
              // BoolTrue stands for either boolean here; the actual value comes from the field
              // header.
              expect(g, CType::BoolTrue);
              d.isCompressed = g.boolValue();
              return true;
          }
          return false;
        });
        h.dataPageV2 = d;
        return true;
      }
    }
    return false;
  });
  // Measured from the start of the caller's buffer, after the stop field has been read, so
  // bytes.data() + used is the first byte of the page body.
  used = r.consumed(bytes.data());
  return h;
}

// Both sizes must be final before this is called: they are written ahead of the page body, and the
// header's own length varies with them because integers are stored as varints.
std::string encodePageHeader(const PageHeader& h, const Statistics* stats) {
  Writer w;
  w.beginStruct();
  w.fieldI32(1, int32_t(h.type));
  w.fieldI32(2, h.uncompressedSize);
  w.fieldI32(3, h.compressedSize);
  if (h.dataPage) {
    w.field(5, CType::Struct);
    w.beginStruct();
    w.fieldI32(1, h.dataPage->numValues);
    w.fieldI32(2, int32_t(h.dataPage->encoding));
    w.fieldI32(3, int32_t(h.dataPage->defEncoding));
    w.fieldI32(4, int32_t(h.dataPage->repEncoding));
    // Nested inside the data page header, not beside it, so this has to come before that struct is
    // closed.
    if (stats) {
      w.field(5, CType::Struct);
      writeStatistics(w, *stats);
    }
    w.endStruct();
  }
  if (h.dictionaryPage) {
    w.field(7, CType::Struct);
    w.beginStruct();
    w.fieldI32(1, h.dictionaryPage->numValues);
    w.fieldI32(2, int32_t(h.dictionaryPage->encoding));
    w.endStruct();
  }
  w.endStruct();
  return w.take();
}

// Mirrors decodeFileMetaData and must use the same ids. Each list header states its element count
// up front, so the loop after it must write exactly that many elements.
std::string encodeFileMetaData(const FileMetaData& m) {
  Writer w;
  w.beginStruct();
  w.fieldI32(1, m.version);
  w.field(2, CType::List);
  w.list(CType::Struct, int64_t(m.schema.size()));
  for (const SchemaElement& e : m.schema) {
    w.beginStruct();
    if (e.type) w.fieldI32(1, int32_t(*e.type));
    if (e.type == PhysicalType::FixedLenByteArray) w.fieldI32(2, e.typeLength);
    if (e.repetition) w.fieldI32(3, int32_t(*e.repetition));
    w.fieldBinary(4, e.name);
    // Groups get a child count even when it is 0, since they have no type to identify them; a leaf
    // normally leaves it out.
    if (e.numChildren > 0 || !e.type) w.fieldI32(5, e.numChildren);
    if (e.convertedType) w.fieldI32(6, int32_t(*e.convertedType));
    // With no logical type the field is left out altogether rather than written as an empty union.
    if (e.logical.kind != LogicalType::Kind::None) {
      w.field(10, CType::Struct);
      writeLogicalType(w, e.logical);
    }
    w.endStruct();
  }
  w.fieldI64(3, m.numRows);
  w.field(4, CType::List);
  w.list(CType::Struct, int64_t(m.rowGroups.size()));
  for (const RowGroup& g : m.rowGroups) {
    w.beginStruct();
    w.field(1, CType::List);
    w.list(CType::Struct, int64_t(g.columns.size()));
    for (const ColumnChunk& c : g.columns) {
      w.beginStruct();
      w.fieldI64(2, c.fileOffset);
      // Nested structs are closed in reverse order: statistics, column metadata, then the chunk. A
      // missing endStruct would make the reader take the following fields as part of the inner
      // struct.
      if (c.meta) {
        const ColumnMetaData& cm = *c.meta;
        w.field(3, CType::Struct);
        w.beginStruct();
        w.fieldI32(1, int32_t(cm.type));
        w.field(2, CType::List);
        w.list(CType::I32, int64_t(cm.encodings.size()));
        // List elements have no field header, so the bare i32 call is used here and not fieldI32.
        for (Encoding e : cm.encodings) w.i32(int32_t(e));
        w.field(3, CType::List);
        w.list(CType::Binary, int64_t(cm.pathInSchema.size()));
        for (const std::string& p : cm.pathInSchema) w.binary(p);
        w.fieldI32(4, int32_t(cm.codec));
        w.fieldI64(5, cm.numValues);
        w.fieldI64(6, cm.totalUncompressedSize);
        w.fieldI64(7, cm.totalCompressedSize);
        w.fieldI64(9, cm.dataPageOffset);
        // Left out when there is no dictionary, so that reading it back gives an empty optional
        // and not offset 0.
        if (cm.dictionaryPageOffset) w.fieldI64(11, *cm.dictionaryPageOffset);
        if (cm.statistics) {
          w.field(12, CType::Struct);
          writeStatistics(w, *cm.statistics);
        }
        w.endStruct();
      }
      w.endStruct();
    }
    w.fieldI64(2, g.totalByteSize);
    w.fieldI64(3, g.numRows);
    if (g.totalCompressedSize) w.fieldI64(6, *g.totalCompressedSize);
    w.endStruct();
  }
  // The field is optional, so an empty list is omitted; it reads back as empty either way.
  if (!m.keyValueMetadata.empty()) {
    w.field(5, CType::List);
    w.list(CType::Struct, int64_t(m.keyValueMetadata.size()));
    for (const auto& [k, v] : m.keyValueMetadata) {
      w.beginStruct();
      w.fieldBinary(1, k);
      w.fieldBinary(2, v);
      w.endStruct();
    }
  }
  w.fieldBinary(6, m.createdBy);
  // Column orders: every column uses its type's defined order, so min_value/max_value apply.
  size_t leaves = 0;
  // Adds 1 for each element that has a physical type. The list needs one entry per leaf column, so
  // groups must not count: a root with three leaves gives 3.
  for (const SchemaElement& e : m.schema) leaves += e.type.has_value();
  w.field(7, CType::List);
  w.list(CType::Struct, int64_t(leaves));
  // Each entry is a union whose member 1 is an empty struct, hence the two nested begin and end
  // pairs.
  for (size_t i = 0; i < leaves; i++) {
    w.beginStruct();
    w.field(1, CType::Struct);
    w.beginStruct();
    w.endStruct();
    w.endStruct();
  }
  w.endStruct();
  return w.take();
}

std::string_view physicalTypeName(int32_t t) {
  static constexpr std::string_view names[] = {"BOOLEAN", "INT32",      "INT64",     "INT96",
                                               "FLOAT",   "DOUBLE",     "BYTE_ARRAY", "FIXED_LEN_BYTE_ARRAY"};
  // The number can come straight from a file, so it is checked before it indexes the table.
  if (t >= 0 && t < 8) return names[t];
  return "<UNSET>";
}

std::string_view codecName(Codec c) {
  static constexpr std::string_view names[] = {"UNCOMPRESSED", "SNAPPY", "GZIP", "LZO", "BROTLI", "LZ4", "ZSTD", "LZ4_RAW"};
  int i = int(c);
  // The codec is cast from the file unchecked, and a negative or newer number must not index past
  // the eight names.
  return i >= 0 && i < 8 ? names[i] : "UNKNOWN";
}

// Text for display, built from kind and only the parameters that belong to it. The older
// convertedType is not consulted, so an element that has just that one yields "None".
std::string logicalTypeText(const SchemaElement& e) {
  using K = LogicalType::Kind;
  const LogicalType& t = e.logical;
  auto unit = [](TimeUnit u) {
    return u == TimeUnit::Millis ? "milliseconds" : u == TimeUnit::Micros ? "microseconds" : "nanoseconds";
  };
  auto utc = [](bool b) { return b ? "true" : "false"; };
  switch (t.kind) {
    case K::String: return "String";
    case K::Map: return "Map";
    case K::List: return "List";
    case K::Enum: return "Enum";
    // Precision comes first here, although the file stores scale first: "Decimal(precision=9,
    // scale=2)".
    case K::Decimal: return "Decimal(precision=" + std::to_string(t.precision) + ", scale=" + std::to_string(t.scale) + ")";
    case K::Date: return "Date";
    case K::Time: return std::string("Time(isAdjustedToUTC=") + utc(t.adjustedToUtc) + ", timeUnit=" + unit(t.unit) + ")";
    case K::Timestamp:
      return std::string("Timestamp(isAdjustedToUTC=") + utc(t.adjustedToUtc) + ", timeUnit=" + unit(t.unit) + ")";
    case K::Integer:
      // to_string promotes the int8_t to int, so a width of 16 prints as digits and not as a
      // character.
      return "Int(bitWidth=" + std::to_string(t.bitWidth) + ", isSigned=" + (t.isSigned ? "true" : "false") + ")";
    // The kind called Unknown is shown as "Null"; it is not the result for an unrecognised type,
    // which stays None.
    case K::Unknown: return "Null";
    case K::Json: return "JSON";
    case K::Bson: return "BSON";
    case K::Uuid: return "UUID";
    case K::Float16: return "Float16";
    case K::None: break;
  }
  return "None";
}

}  // namespace platform::parquet
