// This file implements opening a Parquet file, checking its footer and schema, and decoding
// column chunks page by page.
#include "platform/parquet/reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/parquet/codecs.h"
#include "platform/parquet/encodings.h"
#include "platform/parquet/thrift_compact.h"

namespace platform::parquet {
namespace {

// Turns a Parquet file, given as a descriptor or as bytes in memory, into leaf columns and decoded
// column values. Both ways of opening run init, which checks the magic bytes and footer and fills
// the metadata, the leaves and the end of the data area. Column reads need those results and leave
// them unchanged, so concurrent reads share only an atomic byte counter as changing state. A
// column read fetches its whole chunk, then turns each page into values, with the dictionary kept
// between pages. Format problems travel as FormatError and become an error string in init and
// readColumn.
constexpr std::string_view kMagic = "PAR1";
// No page may claim more than this uncompressed, and no chunk may decode to more values than
// this many per byte of its data (plus a base allowance): declared sizes never drive allocation
// beyond a fixed multiple of the input.
constexpr int64_t kMaxPageBytes = int64_t(1) << 30;
constexpr int64_t kValuesPerByte = 4096;
constexpr int64_t kBaseValues = int64_t(1) << 20;
// Bytes of text values, which dictionaries and shared prefixes can repeat: the same kind of bound.
constexpr int64_t kBaseBytes = int64_t(1) << 28;
constexpr int64_t kBytesPerByte = 1024;

// Maps the older converted-type annotation to the logical type used elsewhere. init calls it only
// for leaves whose own logical type is absent; an annotation without a case here leaves the
// default kind.
LogicalType fromConverted(const SchemaElement& e) {
  LogicalType t;
  using K = LogicalType::Kind;
  if (!e.convertedType) return t;
  switch (*e.convertedType) {
    case ConvertedType::Utf8: t.kind = K::String; break;
    case ConvertedType::Enum: t.kind = K::Enum; break;
    case ConvertedType::Json: t.kind = K::Json; break;
    case ConvertedType::Bson: t.kind = K::Bson; break;
    case ConvertedType::Date: t.kind = K::Date; break;
    case ConvertedType::Decimal:
      t.kind = K::Decimal;
      t.scale = e.scale;
      t.precision = e.precision;
      break;
    case ConvertedType::TimeMillis:
    case ConvertedType::TimeMicros:
      t.kind = K::Time;
      // The old time annotations have no field for UTC adjustment, so they are taken as adjusted
      // to UTC, as the format prescribes.
      t.adjustedToUtc = true;
      t.unit = *e.convertedType == ConvertedType::TimeMillis ? TimeUnit::Millis : TimeUnit::Micros;
      break;
    case ConvertedType::TimestampMillis:
    case ConvertedType::TimestampMicros:
      t.kind = K::Timestamp;
      t.adjustedToUtc = true;
      t.unit = *e.convertedType == ConvertedType::TimestampMillis ? TimeUnit::Millis : TimeUnit::Micros;
      break;
    case ConvertedType::Int8: case ConvertedType::Int16: case ConvertedType::Int32: case ConvertedType::Int64:
    case ConvertedType::Uint8: case ConvertedType::Uint16: case ConvertedType::Uint32: case ConvertedType::Uint64: {
      static constexpr int8_t widths[] = {8, 16, 32, 64};
      // Relies on the enum numbering: the four unsigned types are consecutive, the four signed
      // ones too, and the signed ones come after. Int32 lies two past Int8, so it picks widths[2],
      // which is 32.
      int c = int(*e.convertedType);
      t.kind = K::Integer;
      t.isSigned = c >= int(ConvertedType::Int8);
      t.bitWidth = widths[(c - (t.isSigned ? int(ConvertedType::Int8) : int(ConvertedType::Uint8))) % 4];
      break;
    }
    case ConvertedType::Map: t.kind = K::Map; break;
    case ConvertedType::List: t.kind = K::List; break;
    default: break;
  }
  return t;
}

// Cuts n bytes off the front of d, which then starts after them. The result still points into the
// caller's buffer, so that buffer must outlive it. `what` only names the part in the error text.
std::string_view take(std::string_view& d, size_t n, const char* what) {
  if (n > d.size()) throw FormatError(std::string("page ") + what + " longer than the page");
  std::string_view r = d.substr(0, n);
  d.remove_prefix(n);
  return r;
}

// Definition levels of a flat optional column (max level 1): one flag per row.
void decodeDefinitionLevels(std::string_view data, size_t n, std::vector<uint8_t>& defined) {
  // Both vectors are sized by n, so callers must bound n against the rows still wanted before
  // calling.
  std::vector<uint32_t> levels(n);
  RleDecoder(data, 1).decode(levels.data(), n);
  defined.resize(n);
  // Flags are stored as exactly 0 or 1, because decodeChunk counts the present rows by comparing
  // with 1.
  for (size_t i = 0; i < n; i++) defined[i] = uint8_t(levels[i] != 0);
}

// Scatters `vals` (the page's non-null values) over the rows flagged in `defined`.
void scatter(const ColumnValues& vals, const std::vector<uint8_t>& defined, ColumnValues& out) {
  // j walks the packed values while i walks the rows. Flags 1,0,1,1 copy one value from position
  // 0, append a null, then copy two values from position 1. The number of set flags must equal the
  // number of rows in `vals`.
  size_t j = 0;
  size_t i = 0;
  while (i < defined.size()) {
    if (!defined[i]) {
      out.appendNull();
      i++;
      continue;
    }
    // A run of present rows is copied with one call rather than row by row.
    size_t k = i;
    while (k < defined.size() && defined[k]) k++;
    out.appendFrom(vals, j, k - i);
    j += k - i;
    i = k;
  }
}

}  // namespace

std::unique_ptr<FileReader> FileReader::open(int fd, std::string& error) {
  std::unique_ptr<FileReader> r(new FileReader());
  r->fd_ = fd;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // The size is taken once here, and later range checks use this value even if the file changes
  // afterwards.
  r->size_ = int64_t(st.st_size);
  if (!r->init(error)) return nullptr;
  return r;
}

std::unique_ptr<FileReader> FileReader::openBytes(std::string bytes, std::string& error) {
  std::unique_ptr<FileReader> r(new FileReader());
  r->memory_ = std::move(bytes);
  r->inMemory_ = true;
  // Measured on memory_, because `bytes` has already been moved from.
  r->size_ = int64_t(r->memory_.size());
  if (!r->init(error)) return nullptr;
  return r;
}

std::string FileReader::readRange(int64_t offset, int64_t length) const {
  // Compares length with size_ - offset instead of adding the two, since a sum of huge footer
  // values could overflow. The earlier tests make the subtraction non-negative.
  if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset)
    throw FormatError("parquet: offset or length beyond the end of the file");
  // Counted before reading, so a read that fails still adds its full length. Relaxed order is
  // enough because no other data depends on this counter.
  bytesRead_.fetch_add(length, std::memory_order_relaxed);
  if (inMemory_) return memory_.substr(size_t(offset), size_t(length));
  std::string out(size_t(length), '\0');
  size_t done = 0;
  while (done < out.size()) {
    // pread takes its own offset, so parallel column reads do not disturb each other through a
    // shared file position. It may return fewer bytes than asked, hence the loop.
    ssize_t n = pread(fd_, out.data() + done, out.size() - done, off_t(offset + int64_t(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FormatError(std::string("parquet: read failed: ") + std::strerror(errno));
    // Zero bytes means the file ended earlier than size_ says; without this check the loop would
    // never finish.
    if (n == 0) throw FormatError("parquet: unexpected end of file");
    done += size_t(n);
  }
  return out;
}

bool FileReader::init(std::string& error) {
  try {
    // The 12 bytes are the leading magic, the footer length and the trailing magic, four bytes
    // each. The two reads below depend on this minimum.
    if (size_ < 12) throw FormatError("parquet: file too small to be a parquet file");
    std::string tail = readRange(size_ - 8, 8);
    std::string head = readRange(0, 4);
    if (tail.substr(4) != kMagic || head != kMagic) throw FormatError("parquet: not a parquet file (bad magic bytes)");
    uint32_t footerLen;
    std::memcpy(&footerLen, tail.data(), 4);
    if (int64_t(footerLen) > size_ - 12) throw FormatError("parquet: footer length beyond the file");
    // The footer sits just before the last 8 bytes. With a 1000-byte file and a 200-byte footer,
    // the data ends at 792 and the footer fills 792 to 991.
    dataEnd_ = size_ - 8 - int64_t(footerLen);
    meta_ = decodeFileMetaData(readRange(dataEnd_, footerLen));

    // Schema: a depth-first tree whose first element is the root.
    const auto& schema = meta_.schema;
    if (schema.empty()) throw FormatError("parquet: empty schema");
    struct Frame {
      int64_t childrenLeft;
      std::string path;
      int def, rep;
    };
    // Each frame is a group whose children are still being read. The root has an empty path and
    // level 0, so its name never appears in a leaf's path.
    std::vector<Frame> stack{{schema[0].numChildren, "", 0, 0}};
    if (schema[0].numChildren < 0) throw FormatError("parquet: bad schema");
    for (size_t i = 1; i < schema.size(); i++) {
      while (!stack.empty() && stack.back().childrenLeft == 0) stack.pop_back();
      if (stack.empty()) throw FormatError("parquet: schema has elements outside its root");
      // This reference dies when push_back below reallocates the stack, so the count is lowered
      // and the path and levels are computed before the push.
      Frame& parent = stack.back();
      parent.childrenLeft--;
      const SchemaElement& e = schema[i];
      std::string path = parent.path.empty() ? e.name : parent.path + "." + e.name;
      // Optional and repeated elements each add a definition level, but only repeated ones add a
      // repetition level. A repeated leaf inside an optional group ends with definition level 2
      // and repetition level 1.
      int def = parent.def + (e.repetition == Repetition::Optional || e.repetition == Repetition::Repeated);
      int rep = parent.rep + (e.repetition == Repetition::Repeated);
      // Whatever has no positive child count is treated as a leaf and must therefore carry a
      // physical type.
      if (e.numChildren > 0) {
        if (stack.size() > 64) throw FormatError("parquet: schema nested too deeply");
        if (e.numChildren > int64_t(schema.size())) throw FormatError("parquet: bad schema");
        stack.push_back({e.numChildren, path, def, rep});
        continue;
      }
      if (!e.type) throw FormatError("parquet: schema leaf without a type");
      LeafColumn leaf;
      leaf.name = e.name;
      leaf.path = path;
      leaf.schemaIndex = i;
      leaf.element = e;
      if (leaf.element.logical.kind == LogicalType::Kind::None) leaf.element.logical = fromConverted(e);
      leaf.maxDefinitionLevel = def;
      leaf.maxRepetitionLevel = rep;
      leaves_.push_back(std::move(leaf));
    }
    for (const RowGroup& g : meta_.rowGroups) {
      // Chunks are matched to leaves by position alone; decodeChunk uses one index for both, so
      // the counts must agree.
      if (g.columns.size() != leaves_.size()) throw FormatError("parquet: row group column count does not match the schema");
      if (g.numRows < 0) throw FormatError("parquet: negative row count");
    }
    return true;
  } catch (const FormatError& e) {
    error = e.what();
    // Messages thrown deeper down may lack the prefix; testing for it at position 0 keeps it from
    // appearing twice.
    if (error.rfind("parquet: ", 0) != 0) error = "parquet: " + error;
    return false;
  }
}

// Compares the full dotted path, not the leaf's own name. If paths repeat, the first one wins.
int64_t FileReader::findLeaf(std::string_view path) const {
  for (size_t i = 0; i < leaves_.size(); i++)
    if (leaves_[i].path == path) return int64_t(i);
  return -1;
}

// A bad index leaves `out` untouched, but a failure during decoding can leave it with the rows
// decoded so far. Callers should use it only when the result is true.
bool FileReader::readColumn(size_t rowGroup, size_t leaf, ColumnValues& out, std::string& error) const {
  try {
    if (rowGroup >= meta_.rowGroups.size()) throw FormatError("row group " + std::to_string(rowGroup) + " out of range");
    if (leaf >= leaves_.size()) throw FormatError("column " + std::to_string(leaf) + " out of range");
    decodeChunk(rowGroup, leaf, out);
    return true;
  } catch (const FormatError& e) {
    error = e.what();
    if (error.rfind("parquet: ", 0) != 0) error = "parquet: " + error;
    return false;
  }
}

// Validates the footer entry, loads the chunk and appends pages to `out` until the row group's row
// count is reached. Both indexes must already be in range, which readColumn checks.
void FileReader::decodeChunk(size_t rowGroup, size_t leafIndex, ColumnValues& out) const {
  const LeafColumn& leaf = leaves_[leafIndex];
  // Refusing nested columns is what allows one value slot per row and one-bit definition levels
  // further down.
  if (leaf.nested()) throw FormatError("column " + leaf.path + " is nested; nested columns cannot be read");
  const RowGroup& g = meta_.rowGroups[rowGroup];
  const ColumnChunk& chunk = g.columns[leafIndex];
  if (!chunk.filePath.empty()) throw FormatError("column chunks in other files are not supported");
  if (!chunk.meta) throw FormatError("column chunk without metadata");
  const ColumnMetaData& cm = *chunk.meta;
  PhysicalType type = *leaf.element.type;
  if (cm.type != type) throw FormatError("column chunk type does not match the schema");
  int32_t width = type == PhysicalType::Int96 ? 12 : leaf.element.typeLength;
  if (type == PhysicalType::FixedLenByteArray && (width <= 0 || width > (1 << 20)))
    throw FormatError("bad FIXED_LEN_BYTE_ARRAY length");
  // Replaces whatever the caller left in `out`, so rows start at zero and the loop below can use
  // them as its progress.
  out = ColumnValues(type, width);

  // Reading starts at the dictionary page when it lies before the first data page. With a
  // dictionary at 4 and data at 120, it starts at 4; an offset of zero or one past the data is
  // ignored.
  int64_t start = cm.dataPageOffset;
  if (cm.dictionaryPageOffset && *cm.dictionaryPageOffset > 0 && *cm.dictionaryPageOffset < start)
    start = *cm.dictionaryPageOffset;
  // The first four bytes are the magic, and dataEnd_ is where the footer begins, so a chunk must
  // fit between them. Subtracting again avoids overflow.
  if (start < 4 || cm.totalCompressedSize < 0 || start > dataEnd_ || cm.totalCompressedSize > dataEnd_ - start)
    throw FormatError("column chunk lies outside the file's data");
  const std::string chunkBytes = readRange(start, cm.totalCompressedSize);
  // `rest` and every page body are views into chunkBytes, which therefore has to live until the
  // loop ends.
  std::string_view rest = chunkBytes;

  const int64_t rows = g.numRows;
  // A 1000-byte chunk may hold up to 1,048,576 + 4,096,000 = 5,144,576 values. The base leaves
  // room for small chunks that compress very well.
  const int64_t maxValues = kBaseValues + int64_t(chunkBytes.size()) * kValuesPerByte;
  if (rows > maxValues) throw FormatError("row count too large for the column chunk's data");
  const size_t maxBytes = size_t(kBaseBytes + int64_t(chunkBytes.size()) * kBytesPerByte);
  // Reserves for at most 1,048,576 rows up front; a larger declared count only costs memory as
  // rows are really decoded.
  out.reserve(size_t(std::min<int64_t>(rows, kBaseValues)));
  std::unique_ptr<ColumnValues> dict;
  const bool optional = leaf.maxDefinitionLevel > 0;
  std::vector<uint8_t> defined;

  // Progress is measured in rows, so pages after the last needed row are not looked at, and a row
  // group without rows decodes no page.
  while (int64_t(out.rows) < rows) {
    if (rest.empty()) throw FormatError("column chunk ends before its rows");
    size_t used = 0;
    PageHeader h = decodePageHeader(rest, used);
    rest.remove_prefix(used);
    // The sign is tested first, because a negative size cast to size_t would become huge.
    if (h.compressedSize < 0 || size_t(h.compressedSize) > rest.size()) throw FormatError("page longer than its column chunk");
    if (h.uncompressedSize < 0 || h.uncompressedSize > kMaxPageBytes) throw FormatError("page size out of range");
    std::string_view body = rest.substr(0, size_t(h.compressedSize));
    rest.remove_prefix(size_t(h.compressedSize));

    if (h.type == PageType::DictionaryPage) {
      if (!h.dictionaryPage) throw FormatError("dictionary page without its header");
      int32_t n = h.dictionaryPage->numValues;
      if (n < 0 || n > maxValues) throw FormatError("dictionary size out of range");
      std::string plain = decompress(cm.codec, body, size_t(h.uncompressedSize));
      // A later dictionary page replaces the earlier one, and data pages use the latest.
      dict = std::make_unique<ColumnValues>(type, width);
      Encoding enc = h.dictionaryPage->encoding;
      if (enc != Encoding::Plain && enc != Encoding::PlainDictionary) throw FormatError("unsupported dictionary encoding");
      // Under either accepted encoding name the entries themselves are stored plain.
      decodeValues(Encoding::Plain, plain, size_t(n), *dict, nullptr);
      continue;
    }
    if (h.type != PageType::DataPage && h.type != PageType::DataPageV2) continue;  // index pages

    size_t n = 0;
    Encoding enc;
    std::string decompressed;
    std::string_view values;
    defined.clear();
    if (h.type == PageType::DataPage) {
      if (!h.dataPage) throw FormatError("data page without its header");
      if (h.dataPage->numValues < 0) throw FormatError("negative value count");
      n = size_t(h.dataPage->numValues);
      enc = h.dataPage->encoding;
      // Must come before any decoding, since n sizes the level buffers and the output.
      if (int64_t(n) > rows - int64_t(out.rows)) throw FormatError("page holds more values than its row group's rows");
      decompressed = decompress(cm.codec, body, size_t(h.uncompressedSize));
      values = decompressed;
      // In this page version the levels are compressed together with the values: a four-byte
      // length, the levels, then the values. Each take leaves `values` starting at the next part.
      if (optional) {
        if (h.dataPage->defEncoding != Encoding::Rle) throw FormatError("unsupported definition level encoding");
        std::string_view lenBytes = take(values, 4, "levels");
        uint32_t len;
        std::memcpy(&len, lenBytes.data(), 4);
        decodeDefinitionLevels(take(values, len, "levels"), n, defined);
      }
    } else {
      if (!h.dataPageV2) throw FormatError("data page without its header");
      const DataPageHeaderV2& v2 = *h.dataPageV2;
      if (v2.numValues < 0 || v2.defLevelsByteLength < 0 || v2.repLevelsByteLength < 0)
        throw FormatError("bad data page header");
      n = size_t(v2.numValues);
      enc = v2.encoding;
      if (int64_t(n) > rows - int64_t(out.rows)) throw FormatError("page holds more values than its row group's rows");
      std::string_view b = body;
      // Repetition levels are stepped over, since a flat column has no use for them.
      take(b, size_t(v2.repLevelsByteLength), "levels");
      std::string_view def = take(b, size_t(v2.defLevelsByteLength), "levels");
      // Added as 64-bit numbers, because two large 32-bit lengths could overflow.
      int64_t levels = int64_t(v2.repLevelsByteLength) + v2.defLevelsByteLength;
      if (levels > h.uncompressedSize) throw FormatError("page levels longer than the page");
      // Here the levels stay outside the compressed part, yet the declared size includes them. A
      // page of 1000 bytes with 20 bytes of levels must decompress to 980.
      size_t rawSize = size_t(h.uncompressedSize - levels);
      decompressed = v2.isCompressed ? decompress(cm.codec, b, rawSize) : std::string(b);
      values = decompressed;
      if (optional) decodeDefinitionLevels(def, n, defined);
    }

    if (!optional) {
      decodeValues(enc, values, n, out, dict.get(), maxBytes);
      continue;
    }
    size_t present = size_t(std::count(defined.begin(), defined.end(), uint8_t(1)));
    // Without nulls the values go straight into `out`. If earlier pages already brought validity
    // flags, the new rows need theirs set to 1 to keep the lengths equal.
    if (present == n) {
      decodeValues(enc, values, n, out, dict.get(), maxBytes);
      if (!out.valid.empty()) out.valid.resize(out.rows, 1);
      continue;
    }
    // Null rows have no stored value, so only the present ones are decoded, into a temporary that
    // scatter then spreads over the rows.
    ColumnValues page(type, width);
    // The byte limit covers the whole chunk, but `page` starts empty, so it gets only what `out`
    // has left. The inner min stops the unsigned subtraction from wrapping: with a limit of 300
    // and 320 bytes used, the result is 0.
    decodeValues(enc, values, present, page, dict.get(), maxBytes - std::min(maxBytes, out.bytes.size()));
    scatter(page, defined, out);
  }
}

}  // namespace platform::parquet
