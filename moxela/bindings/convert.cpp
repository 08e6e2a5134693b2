// This file implements the conversions of the library's C++ types to and from script values.
#include "moxela/bindings/convert.h"

#include "govalue/map.h"
#include "govalue/methods.h"
#include "govalue/time_value.h"
#include "gointerp/bind/values.h"

namespace moxela::bindings {

using govalue::Kind;
using govalue::Type;

// Turns script values into the library's C++ types and back, so that natives can be plain lambdas
// on those types. Incoming lists and tables go through listOf and tableOf, which take the value
// itself or search its embedded fields; the reference conversions panic on a null result, the
// pointer ones pass it on. Outgoing values are built for the Go type t that the caller gives, with
// element, key and record types read from its underlying type.
void panicNilDereference() { govalue::panicRuntime("invalid memory address or nil pointer dereference"); }

namespace {

// Follows embedded fields (and pointers to records) to a value of type target: the moxs
// shorthands hold their list or table as an embedded field.
Value embeddedOf(const Value& v, const Type* target, int depth = 0) {
  // The starting value has depth 0, so values up to eight embeddings below it are examined. The
  // bound also ends the search through records that embed pointers back to themselves.
  if (v.isNilLike() || depth > 8) return Value();
  if (v.type() == target) return v;
  Value rec = v;
  if (rec.kind() == Kind::Pointer) {
    const Type* e = rec.type()->underlying()->elem();
    // Checked before the dereference, so a pointer to anything but a script-visible record is
    // never followed.
    if (e->underlying()->kind() != Kind::Struct || e->isNative()) return Value();
    rec = rec.deref();
  }
  if (rec.kind() != Kind::Struct || rec.type()->isNative()) return Value();
  auto fields = rec.type()->underlying()->fields();
  // Depth first in field order: a match deep inside an earlier field wins over a direct match in a
  // later one.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].embedded) continue;
    Value f = rec.field(i);
    if (fields[i].type == target) return f;
    if (Value inner = embeddedOf(f, target, depth + 1); !inner.isNil()) return inner;
  }
  return Value();
}

}  // namespace

DataList* listOf(const Value& v) {
  // The direct form is tried first, which spares the common case the field search. The result is a
  // bare pointer without a reference of its own; whoever keeps the list wraps it in a DataListRef.
  if (DataList* l = dataListOf(v)) return l;
  return dataListOf(embeddedOf(v, dataListType()));
}

DataTable* tableOf(const Value& v) {
  if (DataTable* t = dataTableOf(v)) return t;
  return dataTableOf(embeddedOf(v, dataTableType()));
}

Value libraryValue(const Value& v) {
  // Values already of a library type return unchanged, a typed nil pointer included, so it keeps
  // its type.
  if (v.isNil() || v.type() == dataListType() || v.type() == dataTableType()) return v;
  // Lists are tried before tables, so a record that embeds both counts as its list.
  if (DataList* l = listOf(v)) return dataListValue(DataListRef(l));
  if (DataTable* t = tableOf(v)) return dataTableValue(DataTableRef(t));
  return v;
}

Value errorInfoRecord(const Type* t, const ErrorInfo& e) {
  std::vector<Value> fields;
  auto fs = t->underlying()->fields();
  // Starts from the zero record and fills fields by name; a field of t with a name not handled
  // below keeps its zero value.
  Value rec = Value::zero(t);
  auto* box = const_cast<govalue::Box*>(rec.box());
  for (const govalue::Field& f : fs) {
    Value fv;
    if (f.name == "Level") fv = Value::ofInt(f.type, e.Level);
    else if (f.name == "PackageName") fv = Value::ofString(f.type, e.PackageName);
    else if (f.name == "FuncName") fv = Value::ofString(f.type, e.FuncName);
    else if (f.name == "Message") fv = Value::ofString(f.type, e.Message);
    else if (f.name == "Timestamp") fv = govalue::timeValue(e.Timestamp);
    else continue;
    // Each value passes through a two-word temporary into the field's storage at its offset. The
    // temporary is destroyed on every round, or whatever its words hold would never be released.
    govalue::Word tmp[2];
    fv.toWords(f.type, tmp);
    govalue::assignWords(f.type, box->data() + f.offset, tmp);
    govalue::destroyWords(f.type, tmp);
  }
  return rec;
}

govalue::Ref<govalue::FuncObj> funcOf(const Value& v) {
  // The kind test has to come first, because the cast below is valid only for a function object. A
  // nil func has no object and gives a null reference.
  if (v.kind() != Kind::Func || !v.object()) return {};
  return govalue::Ref<govalue::FuncObj>(static_cast<govalue::FuncObj*>(v.object()));
}

std::vector<Value> callFunc(const govalue::FuncObj& f, std::span<const Value> args) { return f.call(args); }

}  // namespace moxela::bindings

namespace gointerp::bind {

using govalue::Kind;
using govalue::Type;
using govalue::Value;
using moxela::bindings::panicNilDereference;

moxela::DataList& Convert<moxela::DataList>::from(const Value& v) {
  moxela::DataList* l = moxela::bindings::listOf(v);
  // Null stands both for nil and for a value that holds no list, so both end in the same panic.
  if (!l) panicNilDereference();
  return *l;
}

moxela::DataTable& Convert<moxela::DataTable>::from(const Value& v) {
  moxela::DataTable* t = moxela::bindings::tableOf(v);
  if (!t) panicNilDereference();
  return *t;
}

moxela::bindings::ListArg Convert<moxela::bindings::ListArg>::from(const Value& v) {
  return {&Convert<moxela::DataList>::from(v)};
}

moxela::bindings::TableArg Convert<moxela::bindings::TableArg>::from(const Value& v) {
  return {&Convert<moxela::DataTable>::from(v)};
}

Value Convert<moxela::DataListRef>::to(const Type* t, const moxela::DataListRef& r) {
  // An interface result needs the untyped nil: in Go, an interface holding a nil pointer does not
  // compare equal to nil. Other result types get the nil of t.
  if (!r) return t->kind() == Kind::Interface ? Value() : Value::nilOf(t);
  return moxela::dataListValue(r);
}

Value Convert<moxela::DataTableRef>::to(const Type* t, const moxela::DataTableRef& r) {
  if (!r) return t->kind() == Kind::Interface ? Value() : Value::nilOf(t);
  return moxela::dataTableValue(r);
}

std::vector<moxela::DataListRef> Convert<std::vector<moxela::DataListRef>>::from(const Value& v) {
  std::vector<moxela::DataListRef> out;
  // An element that is no list becomes a null reference instead of being dropped, so positions
  // match the script's slice.
  for (const Value& e : elementsOf(v)) out.emplace_back(moxela::bindings::listOf(e));
  return out;
}

Value Convert<moxela::ErrorInfoRef>::to(const Type* t, const moxela::ErrorInfoRef& e) {
  if (!e) return Value::nilOf(t);
  // t is the pointer type here, so its element is the record type; in the slice conversion below,
  // the record is the slice's element.
  const Type* rec = t->underlying()->elem();
  return newPointer(moxela::bindings::errorInfoRecord(rec, *e));
}

Value Convert<std::vector<moxela::ErrorInfo>>::to(const Type* t, const std::vector<moxela::ErrorInfo>& es) {
  const Type* rec = t->underlying()->elem();
  std::vector<Value> items;
  items.reserve(es.size());
  for (const moxela::ErrorInfo& e : es) items.push_back(moxela::bindings::errorInfoRecord(rec, e));
  return makeSlice(t, items);
}

std::vector<int64_t> Convert<std::vector<int64_t>>::from(const Value& v) {
  std::vector<int64_t> out;
  for (const Value& e : elementsOf(v)) out.push_back(e.toInt());
  return out;
}

Value Convert<std::vector<int64_t>>::to(const Type* t, const std::vector<int64_t>& xs) {
  // The element type comes from t, so the items fit the slice type that the native's Go
  // declaration names.
  const Type* elem = t->underlying()->elem();
  std::vector<Value> items;
  items.reserve(xs.size());
  for (int64_t x : xs) items.push_back(Value::ofInt(elem, x));
  return makeSlice(t, items);
}

std::vector<double> Convert<std::vector<double>>::from(const Value& v) {
  std::vector<double> out;
  for (const Value& e : elementsOf(v)) out.push_back(e.toFloat());
  return out;
}

Value Convert<std::vector<double>>::to(const Type* t, const std::vector<double>& xs) {
  const Type* elem = t->underlying()->elem();
  std::vector<Value> items;
  items.reserve(xs.size());
  for (double x : xs) items.push_back(Value::ofFloat(elem, x));
  return makeSlice(t, items);
}

Value Convert<std::optional<std::vector<double>>>::to(const Type* t, const std::optional<std::vector<double>>& xs) {
  // Three results are kept apart: no vector gives a nil slice, an empty vector an empty slice, and
  // the rest convert as usual.
  if (!xs) return Value::nilOf(t);
  if (xs->empty()) {
    // Empty, not nil: a slice of length zero.
    return Value::ofObject(t, govalue::SliceObj::make(t->underlying()->elem(), 0, 0));
  }
  return Convert<std::vector<double>>::to(t, *xs);
}

moxela::bindings::Flags Convert<moxela::bindings::Flags>::from(const Value& v) {
  std::vector<Value> items = elementsOf(v);
  moxela::bindings::Flags f;
  f.count = items.size();
  // A bool array, because std::vector<bool> packs its bits and cannot back a span of bool. The
  // extra element keeps a real one behind the pointer when there are no flags: three flags
  // allocate four, and count stays 3.
  f.items = std::make_unique<bool[]>(items.size() + 1);
  for (size_t i = 0; i < items.size(); ++i) f.items[i] = items[i].toBool();
  return f;
}

Value Convert<std::vector<std::pair<Value, int64_t>>>::to(const Type* t,
                                                          const std::vector<std::pair<Value, int64_t>>& counts) {
  auto* m = new govalue::MapObj(t, counts.size());
  // From here on out holds the map, while m stays as the typed pointer for inserting.
  Value out = Value::ofObject(t, m);
  const Type* kt = t->underlying()->key();
  const Type* vt = t->underlying()->elem();
  for (const auto& [k, n] : counts) {
    govalue::Word kw[2];
    k.toWords(kt, kw);
    // The slot is filled before the next insert, so the code never relies on a slot staying in
    // place while the map grows.
    govalue::Word* slot = m->insert(kw);
    govalue::destroyWords(kt, kw);
    Value nv = Value::ofInt(vt, n);
    govalue::Word vw[2];
    nv.toWords(vt, vw);
    govalue::assignWords(vt, slot, vw);
    govalue::destroyWords(vt, vw);
  }
  return out;
}

Value Convert<std::vector<std::vector<Value>>>::to(const Type* t, const std::vector<std::vector<Value>>& rows) {
  const Type* rowType = t->underlying()->elem();
  std::vector<Value> items;
  items.reserve(rows.size());
  // Each row becomes a slice of its own length, so rows need not be equally long.
  for (const auto& row : rows) items.push_back(makeSlice(rowType, row));
  return makeSlice(t, items);
}

Value Convert<moxela::ColumnMap>::to(const Type* t, const moxela::ColumnMap& columns) {
  auto* m = new govalue::MapObj(t, columns.size());
  Value out = Value::ofObject(t, m);
  const Type* kt = t->underlying()->key();
  const Type* vt = t->underlying()->elem();
  for (const auto& [name, list] : columns) {
    Value k = Value::ofString(kt, name);
    govalue::Word kw[2];
    k.toWords(kt, kw);
    govalue::Word* slot = m->insert(kw);
    govalue::destroyWords(kt, kw);
    // A null list still gets its key, with a column made from no values.
    Value col = makeSlice(vt, list ? list->Data() : std::vector<Value>{});
    govalue::Word vw[2];
    col.toWords(vt, vw);
    govalue::assignWords(vt, slot, vw);
    govalue::destroyWords(vt, vw);
  }
  return out;
}

std::vector<moxela::RowValueMap> Convert<std::vector<moxela::RowValueMap>>::from(const Value& v) {
  std::vector<moxela::RowValueMap> rows;
  for (const Value& m : elementsOf(v)) {
    moxela::RowValueMap row;
    const govalue::MapObj* obj = m.mapObj();
    // A nil map adds an empty row, so row numbers stay in step with the script's slice.
    if (obj) {
      const Type* kt = m.type()->underlying()->key();
      const Type* vt = m.type()->underlying()->elem();
      for (size_t pos = 0; pos < obj->positions(); ++pos) {
        const govalue::Word* kw = nullptr;
        govalue::Word* vw = nullptr;
        // Positions can be without an entry, so the loop counts positions and skips those. The
        // cast is needed because entry() is not const; the words are only read here.
        if (!const_cast<govalue::MapObj*>(obj)->entry(pos, &kw, &vw)) continue;
        // The key's text is copied into a std::string, so the row does not depend on the map
        // afterwards.
        row.emplace_back(std::string(Value::fromWords(kt, kw).str()), Value::fromWords(vt, vw));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<moxela::DataTableSortConfig> Convert<std::vector<moxela::DataTableSortConfig>>::from(const Value& v) {
  std::vector<moxela::DataTableSortConfig> out;
  for (const Value& c : elementsOf(v)) {
    // Fields are looked up by their Go names, not by offset, and the configs keep the order in
    // which the script listed them.
    moxela::DataTableSortConfig s;
    s.ColumnIndex = c.fieldByName("ColumnIndex").toString();
    s.ColumnNumber = c.fieldByName("ColumnNumber").toInt();
    s.ColumnName = c.fieldByName("ColumnName").toString();
    s.Descending = c.fieldByName("Descending").toBool();
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace gointerp::bind
