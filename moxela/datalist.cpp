// This file implements the DataList model: construction, flattening, metadata,
// the warning convention and the list as a Go value.
#include "moxela/datalist.h"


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

namespace {

// Walks depth-first, so order is kept: 1, {2, {3}}, nil becomes 1, 2, 3, nil, and an empty slice
// adds nothing. The nil test has to come first, because the kind is read through the value's type.
// Going by the underlying kind spreads named slice types as well.
void flattenInto(const Value& v, std::vector<Value>& out) {
  if (!v.isNil() && v.type()->underlying()->kind() == govalue::Kind::Slice) {
    int64_t n = v.len();
    for (int64_t i = 0; i < n; ++i) flattenInto(v.index(i), out);
    return;
  }
  out.push_back(v);
}

}  // namespace

DataList::DataList() : govalue::Object(govalue::ObjKind::Native) {}

// Closes the serializer while the members are still alive, ahead of their own destruction.
DataList::~DataList() { Close(); }

std::vector<Value> flattenWithNilSupport(std::span<const Value> values) {
  std::vector<Value> out;
  // Only a first estimate: nested slices can make the result longer, empty ones shorter.
  out.reserve(values.size());
  for (const Value& v : values) flattenInto(v, out);
  return out;
}

DataListRef NewDataList(std::span<const Value> values) {
  std::vector<Value> flat = flattenWithNilSupport(values);
  // Asks for the spare capacity back before the buffer goes to the store.
  flat.shrink_to_fit();
  return NewDataList(internal::core::ValueStore(std::move(flat)));
}

DataListRef NewDataList(internal::core::ValueStore store) {
  EnsureStarted();
  DataListRef l(new DataList());
  l->store_ = std::move(store);
  // One clock reading serves both stamps, so a new list starts with them equal.
  int64_t now = nowUnix();
  l->creationTimestamp_ = now;
  l->lastModifiedTimestamp_.store(now);
  return l;
}

void DataList::AtomicDo(const DataListJob& job) {
  serializer_.run([&] { job(*this); });
}

void DataList::Close() { serializer_.close(); }

std::vector<Value> DataList::Data() {
  std::vector<Value> out;
  // The job writes to a local captured by reference, so it must have finished by the time run()
  // returns; the other getters built on atomicDo depend on this too.
  atomicDo([&](DataList& l) { out = l.store_.toValues(); });
  return out;
}

int64_t DataList::Len() {
  int64_t n = 0;
  atomicDo([&](DataList& l) { n = int64_t(l.store_.size()); });
  return n;
}

// Elements and name are taken in one job, so they belong to the same state. The copy gets fresh
// time stamps and starts without a last error.
DataListRef DataList::Clone() {
  DataListRef c;
  atomicDo([&](DataList& l) {
    c = NewDataList();
    c->store_ = l.store_;
    c->name_ = l.name_;
  });
  return c;
}

int64_t DataList::GetCreationTimestamp() {
  int64_t t = 0;
  atomicDo([&](DataList& l) { t = l.creationTimestamp_; });
  return t;
}

// Reads the atomic directly, without a job; the acquire pairs with the release store in
// setTimestamps.
int64_t DataList::GetLastModifiedTimestamp() { return lastModifiedTimestamp_.load(std::memory_order_acquire); }

std::string DataList::GetName() {
  std::string n;
  atomicDo([&](DataList& l) { n = l.name_; });
  return n;
}

DataListRef DataList::SetName(std::string_view name) {
  atomicDo([&](DataList& l) { l.name_ = std::string(name); });
  // The stamp is atomic, so it can be raised outside the job.
  updateTimestamp();
  return self();
}

ErrorInfoRef DataList::Err() { return lastError_.load(); }

DataListRef DataList::ClearErr() {
  lastError_.store(nullptr);
  return self();
}

// The stored second only ever rises.
void DataList::updateTimestamp() { internal::raiseToNow(lastModifiedTimestamp_); }

// creationTimestamp_ is a plain field written here without a job, so no other thread may be using
// the list. Unlike updateTimestamp, this can also move the modified time backwards.
void DataList::setTimestamps(int64_t created, int64_t modified) {
  creationTimestamp_ = created;
  lastModifiedTimestamp_.store(modified, std::memory_order_release);
}

// Only the latest warning is kept; each one replaces the error before it.
void DataList::warn(std::string_view fn, std::string_view format, std::span<const Value> args) {
  lastError_.store(internal::logWarning("DataList", fn, format, args));
}

namespace {

// What %v prints after "&" for a *DataList: its contents, name and time stamps.
Value listView(const govalue::Object* o) {
  using internal::viewField;
  // The field order here must match the fields array below.
  static const govalue::Type* t = govalue::structOf({
      viewField("data", govalue::sliceOf(govalue::types::Any()), kModulePath),
      viewField("name", govalue::types::String(), kModulePath),
      viewField("creationTimestamp", govalue::types::Int64(), kModulePath),
      viewField("lastModifiedTimestamp", govalue::types::Int64(), kModulePath),
  });
  // The getters are non-const because they run jobs, hence the cast.
  auto* l = const_cast<DataList*>(static_cast<const DataList*>(o));
  std::vector<Value> data = l->Data();
  Value fields[] = {gointerp::bind::makeSlice(t->fields()[0].type, data), Value::String(l->GetName()), Value::Int64(l->GetCreationTimestamp()),
                    Value::Int64(l->GetLastModifiedTimestamp())};
  return internal::recordValue(t, fields);
}

}  // namespace

const govalue::Type* dataListRecordType() {
  static const govalue::Type* t = [] {
    govalue::Type* n =
        govalue::newNativeType("DataList", std::string(kModulePath), "moxela", identityEqual, identityHash);
    n->nativeView = listView;
    return n;
  }();
  return t;
}

// Built once, so that dataListOf can recognise the type by comparing pointers.
const govalue::Type* dataListType() {
  static const govalue::Type* t = govalue::pointerTo(dataListRecordType());
  return t;
}

Value dataListValue(const DataListRef& list) {
  // A null reference becomes a plain nil, not a typed null pointer.
  if (!list) return Value();
  return Value::ofObject(dataListType(), list.get());
}

// The type, object and kind tests together justify the static_cast. The result is a raw pointer
// that holds no reference of its own.
DataList* dataListOf(const Value& v) {
  if (v.type() != dataListType() || !v.object() || v.object()->objKind() != govalue::ObjKind::Native) return nullptr;
  return static_cast<DataList*>(v.object());
}

// The cast is unchecked, so fn must hold a FuncObj. The lambda keeps its own reference, letting
// the predicate outlive fn; a call that returns nothing counts as false.
ValuePredicate predicateFromFunc(const Value& fn) {
  govalue::Ref<govalue::FuncObj> f(static_cast<govalue::FuncObj*>(fn.object()));
  return [f](const Value& v) {
    auto r = f->call(std::span<const Value>(&v, 1));
    return !r.empty() && r[0].toBool();
  };
}

// Has the same precondition and ownership as predicateFromFunc. The closure receives the index
// first, then the element; if it returns nothing, the element maps to nil.
IndexValueMapper mapperFromFunc(const Value& fn) {
  govalue::Ref<govalue::FuncObj> f(static_cast<govalue::FuncObj*>(fn.object()));
  return [f](int64_t i, const Value& v) {
    Value args[2] = {Value::Int(i), v};
    auto r = f->call(args);
    return r.empty() ? Value() : r[0];
  };
}

}  // namespace moxela
