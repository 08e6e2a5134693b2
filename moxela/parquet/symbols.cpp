// This file implements the parquet package's natives for scripts: the calls over files, and the
// batch reader and record batches that streams pass between their goroutines.
#include <mutex>

#include "gointerp/bind/values.h"
#include "govalue/errors.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/internal/object_identity.h"
#include "moxela/parquet/internal.h"
#include "moxela/parquet/parquet.h"

namespace moxela::parquet {
namespace {

using Strings = std::vector<std::string>;
using Ints = std::vector<int64_t>;

// Gives scripts the parquet calls, either as plain functions over a path or through handles to
// native objects. For streaming, openBatches wraps a reader in a handle, nextBatch hands out one
// record batch per call, recordToDataTable and releaseBatch work on that batch, and closeBatches
// drops the reader. The reader's mutex is held while it is read or closed, so a close waits for a
// running nextBatch. At the end, symbols returns the registration function together with the two
// native types.
class BatchReaderObject final : public govalue::Object {
 public:
  explicit BatchReaderObject(std::unique_ptr<internal::BatchReader> r)
      : govalue::Object(govalue::ObjKind::Native), reader(std::move(r)) {}
  std::mutex mu;  // one goroutine reads; the lock keeps a misuse from racing
  // Null after closeBatches, which is why nextBatch tests it before use.
  std::unique_ptr<internal::BatchReader> reader;
};

// Owns one batch on behalf of a script handle. It has no lock, unlike the reader object, so a
// batch must not be converted and released at the same time.
class RecordBatchObject final : public govalue::Object {
 public:
  explicit RecordBatchObject(internal::RecordBatch b) : govalue::Object(govalue::ObjKind::Native), batch(std::move(b)) {}
  internal::RecordBatch batch;
};

// The static is set up once, on first use and thread-safely, so every later call returns the same
// type pointer.
const govalue::Type* batchReaderType() {
  static const govalue::Type* t = govalue::newNativeType("batchReader", bindings::importPathOf("parquet"), "parquet",
                                                         moxela::internal::identityEqual, moxela::internal::identityHash);
  return t;
}
const govalue::Type* recordBatchType() {
  static const govalue::Type* t = govalue::newNativeType("recordBatch", bindings::importPathOf("parquet"), "parquet",
                                                         moxela::internal::identityEqual, moxela::internal::identityHash);
  return t;
}

// Turns a handle back into its object and panics as a nil dereference when there is no native
// object in it. Both classes here share the Native kind, so T is not checked: the caller must name
// the class the handle was made with.
template <class T>
T& objectOf(const Value& v) {
  govalue::Object* o = v.object();
  if (!o || o->objKind() != govalue::ObjKind::Native) bindings::panicNilDereference();
  return *static_cast<T*>(o);
}

Strings stringsOf(const Value& v) {
  Strings out;
  for (const Value& e : gointerp::bind::elementsOf(v)) out.emplace_back(e.str());
  return out;
}
Ints intsOf(const Value& v) {
  Ints out;
  for (const Value& e : gointerp::bind::elementsOf(v)) out.push_back(e.toInt());
  return out;
}

void natives(gointerp::bind::Registry& r) {
  r.fn("inspect", [](std::string_view path) {
    auto [info, err] = Inspect(path);
    // Results go out as flat lists which the receiver cuts up by fixed strides: metadata in pairs
    // of key and value, columns in fours.
    Strings head{info.Version, info.CreatedBy}, meta, cols;
    for (const auto& [k, v] : info.Metadata) {
      meta.push_back(k);
      meta.push_back(v);
    }
    for (const ColumnInfo& c : info.Columns) cols.insert(cols.end(), {c.Name, c.PhysicalType, c.LogicalType, c.Repetition});
    // Two file totals come first, then three numbers per row group, so a file with 2 row groups
    // gives 2 + 2 * 3 = 8 numbers. A change of order or stride must be made on the receiving side
    // too.
    Ints nums{info.NumRows, info.NumRowGroups};
    for (const RowGroupInfo& g : info.RowGroups) nums.insert(nums.end(), {g.NumRows, g.TotalByteSize, g.TotalCompressedSize});
    return std::tuple<Strings, Strings, Strings, Ints, Value>{head, meta, cols, nums, err};
  });
  r.fn("read", [](std::string_view path, Strings columns, Ints rowGroups, std::function<bool()> stopped) {
    return Read(path, ReadOptions{std::move(columns), std::move(rowGroups)}, stopped);
  });
  r.fn("Write", [](bindings::TableArg t, std::string_view path) { return Write(*t.table, path); });
  r.fn("filterWithCCL", [](std::string_view path, std::string_view expr, std::function<bool()> stopped) {
    return FilterWithCCL(path, expr, stopped);
  });
  r.fn("applyCCL", [](std::string_view path, std::string_view script, std::function<bool()> stopped) {
    return ApplyCCL(path, script, stopped);
  });
  // Uses the raw form because the handle's type is taken from the call's signature,
  // sig->results()[0].
  r.add("openBatches", gointerp::bind::rawTyped([](const govalue::Type* sig, std::span<const Value> args) {
          ReadOptions o{stringsOf(args[1]), intsOf(args[2])};
          auto [reader, err] = internal::BatchReader::open(args[0].str(), o, args[3].toInt());
          // Starts as a nil of the handle type, so a failed open returns a typed nil beside the
          // error.
          Value handle = Value::nilOf(sig->results()[0]);
          if (reader) handle = Value::ofObject(sig->results()[0], new BatchReaderObject(std::move(reader)));
          return std::vector<Value>{handle, err};
        }));
  // Returns the next batch as a new handle that owns its data. A nil handle with a nil error means
  // the end of the data.
  r.add("nextBatch", gointerp::bind::rawTyped([](const govalue::Type* sig, std::span<const Value> args) {
          auto& obj = objectOf<BatchReaderObject>(args[0]);
          std::lock_guard<std::mutex> lock(obj.mu);
          internal::RecordBatch batch;
          Value err;
          Value handle = Value::nilOf(sig->results()[0]);
          // After closeBatches the reader is null and the result looks like the end of the data,
          // not like an error.
          if (obj.reader && obj.reader->next(batch, err))
            handle = Value::ofObject(sig->results()[0], new RecordBatchObject(std::move(batch)));
          return std::vector<Value>{handle, err};
        }));
  r.fn("closeBatches", [](const Value& v) {
    // A nil handle panics here, while closing the same reader twice does no harm, since the second
    // reset finds nothing.
    auto& obj = objectOf<BatchReaderObject>(v);
    std::lock_guard<std::mutex> lock(obj.mu);
    obj.reader.reset();  // closes the file
  });
  r.fn("recordToDataTable", [](const Value& v) {
    // A nil batch handle gives a new table from NewDataTable instead of a panic.
    return v.object() ? internal::recordToDataTable(objectOf<RecordBatchObject>(v).batch) : NewDataTable();
  });
  r.fn("releaseBatch", [](const Value& v) {
    // Drops the columns now rather than when the handle goes away. The handle stays usable but
    // holds an empty batch, so convert before releasing.
    if (v.object()) objectOf<RecordBatchObject>(v).batch = internal::RecordBatch();
  });
}

// The names here must match those given to newNativeType in the two functions above.
const gointerp::stdlib::NativeType kNativeTypes[] = {{"batchReader", batchReaderType}, {"recordBatch", recordBatchType}};

}  // namespace

bindings::PackageNatives symbols() { return {"parquet", natives, kNativeTypes}; }

}  // namespace moxela::parquet
