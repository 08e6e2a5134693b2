// This file implements the DataTable model: construction, serialisation,
// metadata, unique names, column adoption, row-name steps and the Go value.
#include "moxela/datatable.h"
#include "moxela/datatable_release.h"

#include <algorithm>
#include <unordered_map>

#include "gointerp/bind/values.h"
#include "govalue/methods.h"
#include "govalue/native.h"
#include "govalue/time.h"
#include "moxela/init.h"
#include "moxela/internal/object_identity.h"
#include "moxela/internal/object_view.h"
#include "moxela/internal/warning.h"
#include "moxela/module_path.h"

namespace moxela {

using internal::identityEqual;
using internal::identityHash;
using internal::nowUnix;

// Creates, names and describes a DataTable and keeps its columns and row names consistent. New
// columns enter through adoptColumns, which copies the given lists, makes their names unique and
// pads the columns to one length; row removals remap the row-name index. Column and row-name work
// belongs inside a job, serialised by a mutex that views made with makeSharing hold in common,
// while the modification time and the last error are atomic and can be read outside one. The
// closing functions wrap a table as a Go pointer value and unwrap it again.
std::string DataTableSortConfig::plusV() const {
  return govalue::fmt::sprintf("{ColumnIndex:%s ColumnNumber:%d ColumnName:%s Descending:%t}", ColumnIndex,
                               Value::Int(ColumnNumber), ColumnName, Descending);
}

DataTable::DataTable()
    : govalue::Object(govalue::ObjKind::Native), mu_(std::make_shared<std::recursive_mutex>()) {}

DataTable::~DataTable() {
  Close();
  internal::releaseColumnsInParts(columns_);
}

DataTableRef NewDataTable(std::span<const DataListRef> lists) {
  EnsureStarted();
  DataTableRef t(new DataTable());
  t->rowNames_ = std::make_shared<RowNameIndex>();
  int64_t now = nowUnix();
  t->creationTimestamp_ = now;
  t->lastModifiedTimestamp_.store(now);
  if (!lists.empty()) t->atomicDo([&](DataTable& self) { self.adoptColumns(lists); });
  return t;
}

// The new table has no columns, row names or time stamps yet; the caller sets them. The mutex is
// replaced here, before any other thread can see the table, so both tables lock the same one from
// the start.
DataTableRef DataTable::makeSharing(DataTable& source) {
  DataTableRef t(new DataTable());
  t->mu_ = source.mu_;
  return t;
}

// Stores the modified time as given, so unlike updateTimestamp it can also move it back.
void DataTable::setTimestamps(int64_t created, int64_t modified) {
  creationTimestamp_ = created;
  lastModifiedTimestamp_.store(modified);
}

void DataTable::AtomicDo(const DataTableJob& job) {
  runSerialized([&] { job(*this); });
}

// Pairs with the acquire load in runSerialized, where a closed table's jobs run without the mutex.
void DataTable::Close() { closed_.store(true, std::memory_order_release); }

ErrorInfoRef DataTable::Err() { return lastError_.load(); }

DataTableRef DataTable::ClearErr() {
  lastError_.store(nullptr);
  return self();
}

int64_t DataTable::GetCreationTimestamp() { return creationTimestamp_; }

int64_t DataTable::GetLastModifiedTimestamp() { return lastModifiedTimestamp_.load(std::memory_order_acquire); }

// The stored second only ever rises.
void DataTable::updateTimestamp() { internal::raiseToNow(lastModifiedTimestamp_); }

int64_t DataTable::maxColLength() const {
  size_t n = 0;
  for (const auto& c : columns_) n = std::max(n, c->store().size());
  return int64_t(n);
}

int64_t DataTable::getMaxColLength() { return maxColLength(); }

std::pair<std::string, bool> DataTable::getRowNameByIndex(int64_t row) {
  if (!rowNames_ || row < 0) return {"", false};
  return rowNames_->Get(row);
}

// Only row is checked, so c must be a valid column number.
Value DataTable::cellAt(size_t c, int64_t row) const {
  const internal::core::ValueStore& v = columns_[c]->store();
  return row >= 0 && size_t(row) < v.size() ? v.at(size_t(row)) : Value();
}

RowNameIndex& DataTable::ensureRowNames() {
  if (!rowNames_) rowNames_ = std::make_shared<RowNameIndex>();
  return *rowNames_;
}

// An empty name stays empty, so several columns can go unnamed. With "x" and "x_1" in use, "x"
// gives "x_2". The result is not reserved.
std::string DataTable::safeColName(std::string_view name) const {
  if (name.empty()) return std::string();
  auto taken = [&](std::string_view candidate) {
    for (const auto& c : columns_)
      if (c->name() == candidate) return true;
    return false;
  };
  if (!taken(name)) return std::string(name);
  for (int64_t n = 1;; ++n) {
    std::string candidate = std::string(name) + "_" + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

std::string DataTable::safeRowName(std::string_view name, RowNameHints* hints) {
  if (name.empty()) return std::string();
  RowNameIndex& idx = ensureRowNames();
  if (!idx.Has(name)) return std::string(name);
  int64_t start = 1;
  if (hints) {
    auto it = hints->find(std::string(name));
    if (it != hints->end()) start = it->second;
  }
  for (int64_t n = start;; ++n) {
    std::string candidate = std::string(name) + "_" + std::to_string(n);
    if (!idx.Has(candidate)) {
      // Keeps the suffix just returned, not the next one, because the caller may not bind the
      // name; if it does, the next search steps past it.
      if (hints) (*hints)[std::string(name)] = n;
      return candidate;
    }
  }
}

// The adopted column gets its own copy of the values, so a later change of
// the given list never shows in the table (and the reverse).
ColumnNamer::ColumnNamer(const DataTable& table) {
  // These are counts rather than a set, as columns can share a name: it stays taken until its last
  // holder is removed.
  for (const auto& c : table.columns()) ++counts_[c->name()];
}

// Only proposes a name; the caller must call add before asking for the next, or the same name can
// be given twice.
std::string ColumnNamer::unique(std::string_view name) {
  std::string base(name);
  if (base.empty() || !taken(base)) return base;
  auto hint = hints_.find(base);
  for (int64_t n = hint == hints_.end() ? 1 : hint->second;; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    if (!taken(candidate)) {
      hints_[base] = n;
      return candidate;
    }
  }
}

void ColumnNamer::add(const std::string& name) { ++counts_[name]; }

void ColumnNamer::remove(const std::string& name) {
  auto it = counts_.find(name);
  if (it == counts_.end()) return;
  if (--it->second == 0) {
    counts_.erase(it);
    // The freed name may be a suffixed one: after "x_1" goes, a hint of 3 for "x" would skip it.
    hints_.clear();
  }
}

void panicIfNullList(const IDataList* list) {
  if (!list) govalue::panicRuntime("invalid memory address or nil pointer dereference");
}

void DataTable::adoptColumns(std::span<const DataListRef> lists) {
  // Checks every list before anything changes, so the panic leaves the table untouched.
  for (const auto& l : lists) panicIfNullList(l.get());
  size_t target = size_t(maxColLength());
  for (const auto& l : lists) target = std::max(target, l->store().size());
  ColumnNamer namer(*this);
  for (const auto& l : lists) {
    DataListRef col = NewDataList();
    // The list's elements in the form they are held (a compact list stays compact).
    col->store() = l->store();
    std::string name = namer.unique(l->name());
    // Registered at once, so two incoming lists named "x" become "x" and "x_1".
    namer.add(name);
    col->setName(std::move(name));
    columns_.push_back(std::move(col));
  }
  // Short columns, old and new, are filled with nil up to the longest: adding a list of 5 to a
  // table of 3 rows gives a 3-cell column 2 more cells.
  for (auto& c : columns_)
    if (c->store().size() < target) c->values().resize(target);
  updateTimestamp();
}

void DataTable::reindexRowNamesAfterRemoval(int64_t row) {
  if (rowNames_ && rowNames_->Len() > 0) rowNames_->DeleteAndShift(row);
}

// The flags in keep stand for the old rows: true, false, true passes on the indices 0 and 2.
// Without row names the index list stays empty, as it would not be used.
void DataTable::remapRowNames(const std::vector<bool>& keep) {
  std::vector<int64_t> kept;
  if (rowNames_ && rowNames_->Len() > 0)
    for (size_t i = 0; i < keep.size(); ++i)
      if (keep[i]) kept.push_back(int64_t(i));
  remapRowNamesByIndices(kept);
}

void DataTable::remapRowNamesByIndices(std::span<const int64_t> kept) {
  if (!rowNames_ || rowNames_->Len() == 0) {
    rowNames_ = std::make_shared<RowNameIndex>();
    return;
  }
  // A new index is built and swapped in, so a table that shares the old one keeps its row names.
  rowNames_ = std::make_shared<RowNameIndex>(rowNames_->Select(kept));
}

void DataTable::warn(std::string_view fn, std::string_view format, std::span<const Value> args) {
  lastError_.store(internal::logWarning("DataTable", fn, format, args));
}

namespace {

// What %v prints after "&" for a *DataTable: its columns (as list addresses), name and time stamps.
Value tableView(const govalue::Object* o) {
  using internal::viewField;
  static const govalue::Type* t = govalue::structOf({
      viewField("columns", govalue::sliceOf(dataListType()), kModulePath),
      viewField("name", govalue::types::String(), kModulePath),
      viewField("creationTimestamp", govalue::types::Int64(), kModulePath),
      viewField("lastModifiedTimestamp", govalue::types::Int64(), kModulePath),
  });
  auto* tab = const_cast<DataTable*>(static_cast<const DataTable*>(o));
  std::vector<Value> columns;
  std::string name;
  tab->atomicDo([&](DataTable& d) {
    for (const DataListRef& c : d.columns()) columns.push_back(dataListValue(c));
    name = d.name();
  });
  Value cols = gointerp::bind::makeSlice(t->fields()[0].type, columns);
  // The order must match the fields declared in t.
  Value fields[] = {cols, Value::String(name), Value::Int64(tab->GetCreationTimestamp()),
                    Value::Int64(tab->GetLastModifiedTimestamp())};
  return internal::recordValue(t, fields);
}

}  // namespace

const govalue::Type* dataTableRecordType() {
  static const govalue::Type* t = [] {
    govalue::Type* n =
        govalue::newNativeType("DataTable", std::string(kModulePath), "moxela", identityEqual, identityHash);
    n->nativeView = tableView;
    return n;
  }();
  return t;
}

const govalue::Type* dataTableType() {
  // Built once, so dataTableOf can recognise a table by comparing type pointers.
  static const govalue::Type* t = govalue::pointerTo(dataTableRecordType());
  return t;
}

Value dataTableValue(const DataTableRef& table) {
  if (!table) return Value();
  return Value::ofObject(dataTableType(), table.get());
}

DataTable* dataTableOf(const Value& v) {
  // Type and object kind are both checked before the cast. The result is a plain pointer that
  // holds no reference of its own.
  if (v.type() != dataTableType() || !v.object() || v.object()->objKind() != govalue::ObjKind::Native) return nullptr;
  return static_cast<DataTable*>(v.object());
}

}  // namespace moxela
