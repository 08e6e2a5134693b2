// This file implements opening files, choosing columns and row groups, decoding row groups in
// parallel, and the batch reader that feeds streams and the calculation filter and rewrite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/parquet/internal.h"
#include "platform/parquet/parallel.h"

namespace moxela::parquet::internal {

// Opens Parquet files, settles which columns and row groups to read, and decodes a row group with
// one thread per column. BatchReader sits on top: open checks the whole request, then next copies
// slices of the current row group into batches and loads the next group when that one is used up.
// The output side is TempSibling, which creates a file beside the target and renames it over the
// target on commit. The file handle goes back through a parameter because the reader works on it
// and the caller has to keep it.
std::pair<std::unique_ptr<pq::FileReader>, Value> openReader(std::string_view path,
                                                             moxela::internal::csv::FileHandle& file) {
  auto [handle, err] = moxela::internal::csv::openFile(path);
  if (!err.isNil()) return {nullptr, err};
  file = std::move(handle);
  std::string why;
  auto reader = pq::FileReader::open(file.get(), why);
  if (!reader) return {nullptr, govalue::errors::New(why)};
  return {std::move(reader), Value()};
}

// Maps column names to leaf indexes in the order asked for. An empty list means every leaf, and
// the first unknown name ends the call with an error.
std::pair<std::vector<size_t>, Value> chooseColumns(const pq::FileReader& r, const std::vector<std::string>& names) {
  std::vector<size_t> leaves;
  if (names.empty()) {
    for (size_t i = 0; i < r.leaves().size(); i++) leaves.push_back(i);
    return {leaves, Value()};
  }
  for (const std::string& name : names) {
    int64_t i = r.findLeaf(name);
    if (i < 0) return {{}, govalue::fmt::errorf("column %s not found", name)};
    // A repeated name is taken once, at its first place: asking for b, a, b gives the leaves of b
    // and a.
    if (std::find(leaves.begin(), leaves.end(), size_t(i)) == leaves.end()) leaves.push_back(size_t(i));
  }
  return {leaves, Value()};
}

// An empty list means every row group in file order. Given groups keep their order and any
// repeats, so {1, 1} reads group 1 twice.
std::pair<std::vector<int64_t>, Value> chooseRowGroups(const pq::FileReader& r, const std::vector<int64_t>& groups) {
  if (groups.empty()) {
    std::vector<int64_t> all;
    for (int64_t g = 0; g < r.numRowGroups(); g++) all.push_back(g);
    return {all, Value()};
  }
  // One bad index refuses the whole request: with 3 row groups, 0 to 2 pass while -1 and 3 fail.
  for (int64_t g : groups)
    if (g < 0 || g >= r.numRowGroups())
      return {{}, govalue::fmt::errorf("parquet: row group %d out of range (the file has %d row groups)", g,
                                       r.numRowGroups())};
  return {groups, Value()};
}

// Decodes the chosen leaves of one row group, so that out[i] holds leaves[i]. The group index is
// not checked here; chooseRowGroups does that for BatchReader.
Value readRowGroup(const pq::FileReader& r, int64_t group, const std::vector<size_t>& leaves,
                   std::vector<pq::ColumnValues>& out) {
  out.assign(leaves.size(), pq::ColumnValues());
  std::vector<std::string> errors(leaves.size());
  // One char per column rather than vector<bool>, whose packed bits would make threads write to
  // the same byte.
  std::vector<char> ok(leaves.size(), 0);
  pq::forEachOnItsOwnThread(leaves.size(), [&](size_t i) { ok[i] = r.readColumn(size_t(group), leaves[i], out[i], errors[i]); });
  // Errors are looked at in column order once the threads are done, so the reported one does not
  // depend on which thread failed first.
  for (size_t i = 0; i < leaves.size(); i++)
    if (!ok[i]) return govalue::errors::New(errors[i]);
  return Value();
}

std::pair<std::unique_ptr<BatchReader>, Value> BatchReader::open(std::string_view path, const ReadOptions& options,
                                                                 int64_t batchSize) {
  std::unique_ptr<BatchReader> b(new BatchReader());
  auto [reader, err] = openReader(path, b->file_);
  if (!err.isNil()) return {nullptr, err};
  b->reader_ = std::move(reader);
  auto [leaves, colErr] = chooseColumns(*b->reader_, options.Columns);
  if (!colErr.isNil()) return {nullptr, colErr};
  auto [groups, groupErr] = chooseRowGroups(*b->reader_, options.RowGroups);
  if (!groupErr.isNil()) return {nullptr, groupErr};
  // Zero is accepted here, and next then yields no batches.
  if (batchSize < 0) return {nullptr, govalue::fmt::errorf("parquet: batch size %d is negative", batchSize)};
  b->leaves_ = std::move(leaves);
  b->groups_ = std::move(groups);
  b->batchSize_ = batchSize;
  // Fields follow the order of leaves_, so index i means the same column in fields_,
  // current_.columns and an output batch.
  for (size_t leaf : b->leaves_) b->fields_.push_back(Field::of(b->reader_->leaves()[leaf]));
  b->current_.fields = b->fields_;
  return {std::move(b), Value()};
}

// Drops the row groups for which skip returns true and returns the sum of their rows. Call it
// before the first next: nextGroup_ is a position in groups_, and shortening the list later would
// shift what it points to.
int64_t BatchReader::skipRowGroups(const std::function<bool(const pq::FileReader&, int64_t)>& skip) {
  std::vector<int64_t> kept;
  int64_t skippedRows = 0;
  for (int64_t g : groups_) {
    if (!skip(*reader_, g)) kept.push_back(g);
    else skippedRows += reader_->metadata().rowGroups[size_t(g)].numRows;
  }
  groups_ = std::move(kept);
  return skippedRows;
}

// Decodes the next row group into current_ and puts the read position at its start. The caller
// must have checked that nextGroup_ is inside groups_.
bool BatchReader::loadRowGroup(Value& err) {
  int64_t group = groups_[nextGroup_++];
  err = readRowGroup(*reader_, group, leaves_, current_.columns);
  if (!err.isNil()) return false;
  current_.rows = reader_->metadata().rowGroups[size_t(group)].numRows;
  at_ = 0;
  return true;
}

// Fills out with up to batchSize_ rows, crossing row groups where needed. With groups of 60 and 70
// rows and a batch size of 100, the calls give 100 rows (60 + 40), then 30, then false. False with
// a nil err means the end; false with an err means a group failed to decode.
bool BatchReader::next(RecordBatch& out, Value& err) {
  err = Value();
  if (batchSize_ == 0) return false;
  out = RecordBatch();
  out.fields = fields_;
  out.columns.clear();
  for (const Field& f : fields_) out.columns.emplace_back(f.physical, f.width);
  while (out.rows < batchSize_) {
    // Empty columns also force a load, which covers the first call. The continue re-checks the new
    // group, so one with zero rows is passed over.
    if (at_ >= size_t(current_.rows) || current_.columns.empty()) {
      if (nextGroup_ >= groups_.size()) break;
      if (!loadRowGroup(err)) return false;
      continue;
    }
    // Takes the smaller of the room left in the batch and the rows left in the group, so neither
    // is overrun.
    size_t take = std::min(size_t(batchSize_ - out.rows), size_t(current_.rows) - at_);
    for (size_t i = 0; i < fields_.size(); i++) out.columns[i].appendFrom(current_.columns[i], at_, take);
    at_ += take;
    out.rows += int64_t(take);
  }
  return out.rows > 0;
}

std::pair<std::unique_ptr<TempSibling>, Value> TempSibling::create(std::string_view target) {
  std::unique_ptr<TempSibling> t(new TempSibling());
  t->target_ = std::string(target);
  std::string first = t->target_ + ".tmp";
  // O_EXCL makes the open fail if the name exists, so another file is never overwritten. Staying
  // in the target's directory lets the later rename replace the target in one step.
  t->fd_ = ::open(first.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  t->path_ = first;
  // The usual name is taken by a file of someone else's: use a fresh name beside it.
  for (int attempt = 0; t->fd_ < 0 && errno == EEXIST && attempt < 100; attempt++) {
    static thread_local std::mt19937_64 rng(std::random_device{}());
    // Eight hex digits go between the target name and ".tmp", as in out.parquet.0012ab9f.tmp.
    t->path_ = govalue::fmt::sprintf("%s.%08x.tmp", t->target_, uint32_t(rng()));
    t->fd_ = ::open(t->path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (t->fd_ < 0) return {nullptr, moxela::internal::csv::pathError("open", t->path_, errno)};
  return {std::move(t), Value()};
}

// Without a successful commit the temporary file is removed. A destructor cannot return an error,
// so failures are logged, and a file that is already gone is not reported.
TempSibling::~TempSibling() {
  if (fd_ >= 0 && ::close(fd_) != 0)
    logLine(govalue::fmt::sprintf("parquet: failed to close temporary file %s: %v", path_, std::strerror(errno)));
  if (!done_ && ::unlink(path_.c_str()) != 0 && errno != ENOENT)
    logLine(govalue::fmt::sprintf("parquet: failed to remove temporary file %s: %v", path_, std::strerror(errno)));
}

// Closes first, so that a late write error surfaces before the target is replaced. Call it once: a
// second call has no descriptor left to close and returns an error.
Value TempSibling::commit() {
  int fd = fd_;
  // Cleared before the close, so the destructor does not close the same number again after it may
  // have been reused.
  fd_ = -1;
  if (::close(fd) != 0) return moxela::internal::csv::pathError("close", path_, errno);
  if (::rename(path_.c_str(), target_.c_str()) != 0) {
    // Go's text for a failed rename: "rename OLD NEW: reason".
    return moxela::internal::csv::pathError("rename " + path_, target_, errno);
  }
  // Set only after the rename; on the earlier returns the destructor still removes the temporary
  // file.
  done_ = true;
  return Value();
}

void logLine(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  // The line is put together first and written with one fputs, so its parts are not separate
  // writes.
  std::string line = std::string(stamp) + " " + std::string(message);
  if (line.empty() || line.back() != '\n') line += '\n';
  fputs(line.c_str(), stderr);
  fflush(stderr);
}

Value cancelledError() { return govalue::errors::New("context canceled"); }

}  // namespace moxela::parquet::internal
