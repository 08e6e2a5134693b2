// This file implements the file writer: pages, column chunks with statistics, row groups and the
// footer.
#include "platform/parquet/writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/parquet/codecs.h"
#include "platform/parquet/encodings.h"
#include "platform/parquet/parallel.h"
#include "platform/parquet/thrift_compact.h"

namespace platform::parquet {
namespace {

// Turns in-memory columns into a Parquet file: magic, column chunks, then a footer describing
// them. The constructor puts the schema into meta_; each writeRowGroup call encodes its chunks in
// parallel through writeChunk, appends them with put and records the group; close writes meta_ as
// the footer. Chunk positions come from offset_, which put advances, so file bytes must go through
// put in order. Write and validation errors come back as text, and an empty string means success.
template <class T>
std::string rawBytes(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof(T));
}

// Minimum and maximum of the non-null rows, PLAIN-encoded; binary values compare as unsigned bytes.
void addMinMax(const ColumnValues& c, size_t from, size_t count, Statistics& s) {
  // Works on columns with one array slot per row, null rows included. If every row is null or NaN,
  // no bounds are set, so readers see them as unknown.
  auto fixed = [&](const auto& v) {
    bool any = false;
    typename std::decay_t<decltype(v)>::value_type lo{}, hi{};
    for (size_t r = from; r < from + count; r++) {
      if (c.isNull(r)) continue;
      auto x = v[r];
      if constexpr (std::is_floating_point_v<decltype(x)>) {
        if (x != x) continue;  // NaN takes no part in the order
      }
      // The first value seeds both bounds; otherwise the initial zero would become the minimum of
      // 5 and 7.
      if (!any) lo = hi = x, any = true;
      else lo = std::min(lo, x), hi = std::max(hi, x);
    }
    if (!any) return;
    s.minValue = s.min = rawBytes(lo);
    s.maxValue = s.max = rawBytes(hi);
  };
  switch (c.type) {
    case PhysicalType::Boolean: fixed(c.bools); break;
    case PhysicalType::Int32: fixed(c.i32); break;
    case PhysicalType::Int64: fixed(c.i64); break;
    case PhysicalType::Float: fixed(c.f32); break;
    case PhysicalType::Double: fixed(c.f64); break;
    case PhysicalType::Int96: break;
    default: {
      std::optional<std::string_view> lo, hi;
      for (size_t r = from; r < from + count; r++) {
        if (c.isNull(r)) continue;
        std::string_view x = c.binary(r);
        if (!lo || x < *lo) lo = x;  // string_view compares bytes as unsigned char
        if (!hi || x > *hi) hi = x;
      }
      // Long values are left out rather than truncated.
      if (lo && lo->size() <= 64 && hi->size() <= 64) {
        // Both bounds must fit: a 65-byte maximum also drops a short minimum.
        s.minValue = std::string(*lo);
        s.maxValue = std::string(*hi);
      }
      break;
    }
  }
}

// A size estimate used only to cut pages. A boolean counts as one byte although PLAIN packs eight
// into one, and the text "abc" counts as 7 with its four-byte length.
size_t valueBytes(const ColumnValues& c, size_t r) {
  switch (c.type) {
    case PhysicalType::Boolean: return 1;
    case PhysicalType::Int32:
    case PhysicalType::Float: return 4;
    case PhysicalType::Int64:
    case PhysicalType::Double: return 8;
    default: return size_t(c.offsets[r + 1] - c.offsets[r]) + 4;
  }
}

}  // namespace

FileWriter::FileWriter(int fd, std::vector<WriteField> fields, WriterOptions options)
    : fd_(fd), fields_(std::move(fields)), options_(std::move(options)) {
  meta_.version = options_.formatVersion;
  meta_.createdBy = options_.createdBy;
  meta_.keyValueMetadata = options_.metadata;
  SchemaElement root;
  root.name = "schema";
  // The schema is flat: the root states how many children follow, and the leaves come after it in
  // field order.
  root.numChildren = int32_t(fields_.size());
  meta_.schema.push_back(root);
  for (const WriteField& f : fields_) {
    SchemaElement e;
    e.type = f.type;
    e.typeLength = f.typeLength;
    // The same nullable flag decides in writeChunk whether pages carry definition levels; the two
    // must agree or readers misread the page.
    e.repetition = f.nullable ? Repetition::Optional : Repetition::Required;
    e.name = f.name;
    e.convertedType = f.converted;
    e.logical = f.logical;
    meta_.schema.push_back(e);
  }
}

// write may accept fewer bytes than asked, so the loop continues from done, and an interrupted
// call is repeated. offset_ moves only once all the bytes are out.
std::string FileWriter::put(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string("parquet: write failed: ") + std::strerror(errno);
    done += size_t(n);
  }
  offset_ += int64_t(bytes.size());
  return "";
}

// Runs on several threads at once, so it only reads the writer's members and puts its results in
// out, uncompressed and the returned chunk. It can't know the file position; writeRowGroup adds
// that later.
ColumnChunk FileWriter::writeChunk(const WriteField& f, const ColumnValues& c, size_t from, size_t count,
                                   std::string& out, int64_t& uncompressed) {
  ColumnChunk chunk;
  ColumnMetaData cm;
  cm.type = f.type;
  cm.encodings = {Encoding::Plain, Encoding::Rle};
  cm.pathInSchema = {f.name};
  cm.codec = options_.codec;
  cm.numValues = int64_t(count);
  cm.dataPageOffset = int64_t(out.size());  // relative to the chunk's bytes until placed in the file
  size_t chunkStart = out.size();
  int64_t rawTotal = 0;

  size_t r = from;
  const size_t end = from + count;
  // The body runs at least once, so a chunk of zero rows still gets one empty page.
  do {
    size_t pageEnd = r, bytes = 0;
    // Rows are added until the limit is reached, so the last one may overshoot it: at 4096 bytes
    // an int64 page takes 512 non-null rows. Nulls add nothing, and the second test guarantees
    // progress when pageBytes is zero.
    while (pageEnd < end && (bytes < options_.pageBytes || pageEnd == r)) {
      if (!c.isNull(pageEnd)) bytes += valueBytes(c, pageEnd);
      pageEnd++;
    }
    std::string page;
    if (f.nullable) {
      std::vector<uint32_t> levels(pageEnd - r);
      // Level 1 marks a present value and 0 a null, which is why a bit width of 1 is enough.
      for (size_t i = r; i < pageEnd; i++) levels[i - r] = c.isNull(i) ? 0 : 1;
      std::string rle = encodeRle(levels.data(), levels.size(), 1);
      uint32_t len = uint32_t(rle.size());
      // Version 1 data pages put the byte length of the levels in front of them, so readers know
      // where the values begin.
      page.append(reinterpret_cast<const char*>(&len), 4);
      page += rle;
    }
    page += encodePlain(c, r, pageEnd - r);
    std::string body = compress(options_.codec, page);
    PageHeader h;
    h.type = PageType::DataPage;
    h.uncompressedSize = int32_t(page.size());
    h.compressedSize = int32_t(body.size());
    // The count covers all rows of the page, nulls included.
    h.dataPage = DataPageHeader{int32_t(pageEnd - r), Encoding::Plain, Encoding::Rle, Encoding::Rle};
    std::string header = encodePageHeader(h, nullptr);
    // Headers count towards the uncompressed total too, just as they do in the compressed size
    // taken from out.
    rawTotal += int64_t(header.size() + page.size());
    out += header;
    out += body;
    r = pageEnd;
  } while (r < end);

  Statistics s;
  int64_t nulls = 0;
  // An empty valid vector means that the column has no nulls.
  if (!c.valid.empty())
    for (size_t i = from; i < end; i++) nulls += c.valid[i] ? 0 : 1;
  s.nullCount = nulls;
  addMinMax(c, from, count, s);
  // The older min and max fields have no dependable ordering for binary values, so only minValue
  // and maxValue are used for them.
  if (f.type == PhysicalType::ByteArray || f.type == PhysicalType::FixedLenByteArray) s.min = s.max = std::nullopt;
  cm.statistics = s;
  cm.totalCompressedSize = int64_t(out.size() - chunkStart);
  cm.totalUncompressedSize = rawTotal;
  uncompressed += rawTotal;
  chunk.fileOffset = cm.dataPageOffset;
  chunk.meta = std::move(cm);
  return chunk;
}

// from and count select a window, so the same columns can be passed again for the next group. A
// failed check returns before any chunk is encoded or recorded.
std::string FileWriter::writeRowGroup(std::span<const ColumnValues> columns, size_t from, size_t count) {
  if (closed_) return "parquet: writer already closed";
  if (columns.size() != fields_.size()) return "parquet: column count does not match the schema";
  try {
    if (!started_) {
      if (std::string e = put("PAR1"); !e.empty()) return e;
      started_ = true;
    }
    for (size_t i = 0; i < columns.size(); i++) {
      const ColumnValues& c = columns[i];
      if (c.type != fields_[i].type) return "parquet: column type does not match the schema";
      if (c.rows < from + count) return "parquet: column shorter than the row group";
      // hasNulls looks at the column as a whole, not just at the window.
      if (!fields_[i].nullable && c.hasNulls()) return "parquet: null in required column " + fields_[i].name;
    }
    RowGroup g;
    g.numRows = int64_t(count);
    // Every column chunk is encoded and compressed on a thread of its own, then written in order.
    const size_t n = columns.size();
    // Sized before the threads start, so each one works on its own element without locking.
    std::vector<std::string> bytes(n);
    std::vector<int64_t> raw(n, 0);
    std::vector<ColumnChunk> chunks(n);
    forEachOnItsOwnThread(n, [&](size_t i) { chunks[i] = writeChunk(fields_[i], columns[i], from, count, bytes[i], raw[i]); });
    int64_t uncompressed = 0;
    int64_t groupStart = offset_;
    for (size_t i = 0; i < n; i++) {
      // Must come before put, which advances offset_. With offset_ at 4 after the magic, a first
      // chunk of 100 bytes starts at 4 and the second at 104.
      chunks[i].meta->dataPageOffset += offset_;
      chunks[i].fileOffset = chunks[i].meta->dataPageOffset;
      uncompressed += raw[i];
      if (std::string e = put(bytes[i]); !e.empty()) return e;
      // Frees the chunk's memory as soon as it is written, instead of holding the whole group to
      // the end.
      bytes[i] = std::string();
      g.columns.push_back(std::move(chunks[i]));
    }
    g.totalByteSize = uncompressed;
    g.totalCompressedSize = offset_ - groupStart;
    // The group enters the metadata only after every chunk is written, so a failed put never
    // leaves a partial group listed.
    meta_.numRows += g.numRows;
    meta_.rowGroups.push_back(std::move(g));
    return "";
  } catch (const FormatError& e) {
    return e.what();
  }
}

std::string FileWriter::close() {
  if (closed_) return "";
  // Set before any writing, so a second call writes no second footer and later row groups are
  // refused.
  closed_ = true;
  if (!started_) {
    if (std::string e = put("PAR1"); !e.empty()) return e;
  }
  std::string footer = encodeFileMetaData(meta_);
  // Taken before the length and magic are appended, as it counts the metadata alone. Readers start
  // from the file's last eight bytes, this length and PAR1, to find where the footer begins.
  uint32_t len = uint32_t(footer.size());
  footer.append(reinterpret_cast<const char*>(&len), 4);
  footer += "PAR1";
  return put(footer);
}

}  // namespace platform::parquet
