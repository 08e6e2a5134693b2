// The Parquet file structures this layer reads and writes: the footer (FileMetaData and what it
// holds) and page headers, with their Thrift field numbers kept in metadata.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::parquet {

// Enumerators carry the numbers stored in the file. The metadata decoder casts them without a
// range check, so code that switches on or indexes by these enums must cope with values outside
// the list.
enum class PhysicalType : int32_t {
  Boolean = 0, Int32 = 1, Int64 = 2, Int96 = 3, Float = 4, Double = 5, ByteArray = 6, FixedLenByteArray = 7,
};
enum class Repetition : int32_t { Required = 0, Optional = 1, Repeated = 2 };
enum class Codec : int32_t { Uncompressed = 0, Snappy = 1, Gzip = 2, Lzo = 3, Brotli = 4, Lz4 = 5, Zstd = 6, Lz4Raw = 7 };
// PlainDictionary and RleDictionary are decoded alike by decodeValues. BitPacked is named here but
// refused there for values.
enum class Encoding : int32_t {
  Plain = 0, PlainDictionary = 2, Rle = 3, BitPacked = 4, DeltaBinaryPacked = 5, DeltaLengthByteArray = 6,
  DeltaByteArray = 7, RleDictionary = 8, ByteStreamSplit = 9,
};
enum class PageType : int32_t { DataPage = 0, IndexPage = 1, DictionaryPage = 2, DataPageV2 = 3 };
// In memory these count from 0, while the file uses field ids 1 to 3, so they must be mapped and
// not cast.
enum class TimeUnit : uint8_t { Millis, Micros, Nanos };

// The old annotation that files written before logical types carry (and writers still add).
enum class ConvertedType : int32_t {
  Utf8 = 0, Map = 1, MapKeyValue = 2, List = 3, Enum = 4, Decimal = 5, Date = 6, TimeMillis = 7, TimeMicros = 8,
  TimestampMillis = 9, TimestampMicros = 10, Uint8 = 11, Uint16 = 12, Uint32 = 13, Uint64 = 14, Int8 = 15,
  Int16 = 16, Int32 = 17, Int64 = 18, Json = 19, Bson = 20, Interval = 21,
};

// A Thrift union flattened into one struct: kind says which member was set, and the other fields
// only mean something for the kinds noted beside them.
struct LogicalType {
  enum class Kind : uint8_t {
    // The order differs from the file's field ids, where 9 is unused: Json is 11 here but field 12
    // there. The table in readLogicalType does the mapping.
    None, String, Map, List, Enum, Decimal, Date, Time, Timestamp, Integer, Unknown, Json, Bson, Uuid, Float16,
  };
  Kind kind = Kind::None;
  int32_t scale = 0, precision = 0;  // Decimal
  bool adjustedToUtc = false;       // Time, Timestamp
  TimeUnit unit = TimeUnit::Millis;  // Time, Timestamp
  int8_t bitWidth = 0;               // Integer
  bool isSigned = true;              // Integer

  static LogicalType timestamp(TimeUnit u, bool utc) {
    LogicalType t;
    t.kind = Kind::Timestamp;
    t.unit = u;
    t.adjustedToUtc = utc;
    return t;
  }
  static LogicalType string() {
    LogicalType t;
    t.kind = Kind::String;
    return t;
  }
};

// One node of the schema tree. A leaf has a type; a group has none and is followed by its
// numChildren subtrees in the flat list.
struct SchemaElement {
  std::optional<PhysicalType> type;
  // Byte width, written only for FixedLenByteArray.
  int32_t typeLength = 0;
  std::optional<Repetition> repetition;
  std::string name;
  int32_t numChildren = 0;
  std::optional<ConvertedType> convertedType;
  int32_t scale = 0, precision = 0;
  LogicalType logical;
};

// Every field is optional because an absent bound or count means unknown, not zero or empty. The
// bounds are raw bytes whose meaning depends on the column type.
struct Statistics {
  std::optional<std::string> max, min;  // old, signed-order fields
  std::optional<int64_t> nullCount, distinctCount;
  std::optional<std::string> maxValue, minValue;
};

using KeyValueList = std::vector<std::pair<std::string, std::string>>;

struct ColumnMetaData {
  PhysicalType type = PhysicalType::Boolean;
  std::vector<Encoding> encodings;
  std::vector<std::string> pathInSchema;
  Codec codec = Codec::Uncompressed;
  int64_t numValues = 0;
  int64_t totalUncompressedSize = 0;
  int64_t totalCompressedSize = 0;
  int64_t dataPageOffset = 0;
  // Present only when the chunk has a dictionary page; an offset of 0 is not used as a marker.
  std::optional<int64_t> dictionaryPageOffset;
  std::optional<Statistics> statistics;
};

struct ColumnChunk {
  std::string filePath;
  int64_t fileOffset = 0;
  std::optional<ColumnMetaData> meta;
};

struct RowGroup {
  std::vector<ColumnChunk> columns;
  int64_t totalByteSize = 0;
  int64_t numRows = 0;
  std::optional<int64_t> totalCompressedSize;
};

struct FileMetaData {
  int32_t version = 0;
  std::vector<SchemaElement> schema;  // depth-first, the root first
  int64_t numRows = 0;
  std::vector<RowGroup> rowGroups;
  KeyValueList keyValueMetadata;
  std::string createdBy;
};

// The two level encodings default to Rle, yet decoding overwrites them with whatever the page
// states.
struct DataPageHeader {
  int32_t numValues = 0;
  Encoding encoding = Encoding::Plain;
  Encoding defEncoding = Encoding::Rle;
  Encoding repEncoding = Encoding::Rle;
};
struct DictionaryPageHeader {
  int32_t numValues = 0;
  Encoding encoding = Encoding::Plain;
};
// Unlike the first version, this header gives the byte lengths of the levels, which the format
// stores uncompressed ahead of the values.
struct DataPageHeaderV2 {
  int32_t numValues = 0, numNulls = 0, numRows = 0;
  Encoding encoding = Encoding::Plain;
  int32_t defLevelsByteLength = 0, repLevelsByteLength = 0;
  // Must default to true: the field is optional in the format, and its absence means compressed.
  bool isCompressed = true;
};

// The optional members show which header was actually present. Decoding does not check them
// against type, so test the member before using it.
struct PageHeader {
  PageType type = PageType::DataPage;
  int32_t uncompressedSize = 0;
  int32_t compressedSize = 0;
  std::optional<DataPageHeader> dataPage;
  std::optional<DictionaryPageHeader> dictionaryPage;
  std::optional<DataPageHeaderV2> dataPageV2;
};

// Decoding throws FormatError; the header parser reports how many bytes it used.
FileMetaData decodeFileMetaData(std::string_view bytes);
// Sets used to the header's length, which is where the page body starts; it is left alone if
// decoding throws.
PageHeader decodePageHeader(std::string_view bytes, size_t& used);
std::string encodeFileMetaData(const FileMetaData& m);
// A null stats leaves statistics out; they are written only along with a dataPage header.
std::string encodePageHeader(const PageHeader& h, const Statistics* stats);

// Takes a raw number so that a value without a name can be passed; it yields "<UNSET>".
std::string_view physicalTypeName(int32_t t);
// The logical type as text, in the form "Timestamp(isAdjustedToUTC=true, timeUnit=nanoseconds, ...)".
std::string logicalTypeText(const SchemaElement& e);
std::string_view codecName(Codec c);

}  // namespace platform::parquet
