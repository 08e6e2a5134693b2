// This file implements the Go types of the shorthand package and the helpers over their values.
#include "moxela/moxs/types.h"

#include <string>
#include <vector>

#include "govalue/memory.h"
#include "govalue/methods.h"
#include "moxela/module_path.h"

namespace moxela::moxs {

namespace {

using govalue::Field;
using govalue::Type;

// Builds the Go type descriptors of the shorthand package and the helpers that create and read
// values of those types. A named type is built on its first request and kept in a function-local
// static, so later calls return the same pointer, which pointer comparisons such as
// isListShorthandRef need. makeRecord copies field values into a new box of a struct type, and
// newShorthand hands that box out as a pointer value. On the way back, embeddedField takes a
// pointer or a plain record, finds its storage through recordWords and reads the reference out.
const Type* named(std::string_view name, const Type* underlying) {
  return govalue::newNamed(std::string(name), std::string(packagePath()), std::string(kPackageName), underlying);
}

// Leaves pkgPath unset whatever the case of the name, so a lower-case field needs its package path
// filled in by the caller, as nameType does.
Field exported(std::string name, const Type* t, bool embedded = false) {
  Field f;
  f.name = std::move(name);
  f.type = t;
  f.embedded = embedded;
  return f;
}

const Type* bytesType() { return govalue::sliceOf(govalue::types::Uint8()); }

// The storage words of the record a *T points at, or of a T value.
const govalue::Word* recordWords(const Value& v) {
  // Null here means there is no record to read, so a caller must test for it before adding a field
  // offset.
  if (v.isNilLike()) return nullptr;
  if (v.kind() == govalue::Kind::Pointer) return govalue::pointerTarget(v.object());
  return v.box()->data();
}

// The one reference field of a shorthand record as a Go value.
Value embeddedField(const Type* shorthand, const Value& v) {
  const govalue::Word* w = recordWords(v);
  if (!w) return Value();
  // Field 0 is read without checking the type of v, so the caller must pass a record of the
  // shorthand type or a pointer to one.
  const Field& f = shorthand->fields()[0];
  return Value::fromWords(f.type, w + f.offset);
}

// A nil ref is passed on as an empty span, so makeRecord leaves the field as the new box has it.
// The returned pointer value refers to the record's own box, not to a copy of it.
Value newShorthand(const Type* shorthand, const Value& ref) {
  Value rec = makeRecord(shorthand, std::span<const Value>(&ref, ref.isNil() ? 0 : 1));
  return Value::ofObject(govalue::pointerTo(shorthand), rec.object());
}

}  // namespace

std::string_view packagePath() {
  // The string is static because the returned view points into it; a local string would be gone by
  // the time the caller reads the view.
  static const std::string path = std::string(kModulePath) + "/" + std::string(kPackageName);
  return path;
}

const Type* dlType() {
  // C++ runs this initializer once even when several threads make the first call together, so
  // there is a single descriptor to compare against.
  static const Type* t = named("dl", govalue::structOf({exported("DataList", dataListType(), true)}));
  return t;
}

const Type* dtType() {
  static const Type* t = named("dt", govalue::structOf({exported("DataTable", dataTableType(), true)}));
  return t;
}

const Type* nameType() {
  static const Type* t = [] {
    Field f = exported("value", govalue::types::String());
    // In Go a lower-case field belongs to its package, and fields of the same name from two
    // packages differ, so the path is part of this type's identity.
    f.pkgPath = std::string(packagePath());
    return named("name", govalue::structOf({f}));
  }();
  return t;
}

const Type* RowType() {
  static const Type* t = named("Row", govalue::mapOf(govalue::types::Any(), govalue::types::Any()));
  return t;
}

const Type* ColType() {
  // The underlying map is the same as Row's, but this is a separate named type, so comparing types
  // still tells a row from a column.
  static const Type* t = named("Col", govalue::mapOf(govalue::types::Any(), govalue::types::Any()));
  return t;
}

const Type* RowsType() { return govalue::sliceOf(RowType()); }
const Type* ColsType() { return govalue::sliceOf(ColType()); }

const Type* JSONType() {
  // The order of the fields matters here and in the records below, because makeRecord fills them
  // by position.
  static const Type* t =
      named("JSON", govalue::structOf({exported("FilePath", govalue::types::String()), exported("Bytes", bytesType())}));
  return t;
}

const Type* CSV_inOptsType() {
  static const Type* t = named("CSV_inOpts", govalue::structOf({exported("FirstCol2RowNames", govalue::types::Bool()),
                                                                 exported("FirstRow2ColNames", govalue::types::Bool()),
                                                                 exported("Encoding", govalue::types::String())}));
  return t;
}

const Type* CSV_outOptsType() {
  static const Type* t = named("CSV_outOpts", govalue::structOf({exported("RowNames2FirstCol", govalue::types::Bool()),
                                                                  exported("ColNames2FirstRow", govalue::types::Bool())}));
  return t;
}

const Type* CSVType() {
  static const Type* t = named("CSV", govalue::structOf({exported("FilePath", govalue::types::String()),
                                                          exported("String", govalue::types::String()),
                                                          exported("InputOpts", CSV_inOptsType()),
                                                          exported("OutputOpts", CSV_outOptsType())}));
  return t;
}

const Type* Excel_inOptsType() {
  static const Type* t = named("Excel_inOpts", govalue::structOf({exported("FirstCol2RowNames", govalue::types::Bool()),
                                                                   exported("FirstRow2ColNames", govalue::types::Bool())}));
  return t;
}

const Type* ExcelType() {
  static const Type* t = named("Excel", govalue::structOf({exported("FilePath", govalue::types::String()),
                                                            exported("SheetName", govalue::types::String()),
                                                            exported("InputOpts", Excel_inOptsType())}));
  return t;
}

bool isDLsType(const Type* t) {
  // A named slice type is refused even if its elements are right; a null type gives false.
  if (!t || t->isNamed() || t->kind() != govalue::Kind::Slice) return false;
  const Type* e = t->elem();
  return e->kind() == govalue::Kind::Interface && e->name() == "IDataList" && e->pkgName() == "moxela";
}

Value Name(std::string_view text) {
  Value v = Value::String(text);
  return makeRecord(nameType(), std::span<const Value>(&v, 1));
}

// Reads field 0 unchecked, so the argument must be a record made with nameType.
std::string nameValue(const Value& name) { return name.field(0).toString(); }

Value makeRecord(const Type* t, std::span<const Value> fields) {
  govalue::Ref<govalue::Box> box(govalue::Box::makeValue(t));
  auto fs = t->fields();
  // The loop ends at the shorter of the two lists: surplus values are ignored and fields without a
  // value stay as makeValue left them.
  for (size_t i = 0; i < fields.size() && i < fs.size(); ++i) {
    govalue::Word tmp[2];
    // The value is first converted to the field's own type in scratch words, then assigned into
    // the box; the scratch words are destroyed last, after nothing reads them.
    fields[i].toWords(fs[i].type, tmp);
    govalue::assignWords(fs[i].type, box->data() + fs[i].offset, tmp);
    govalue::destroyWords(fs[i].type, tmp);
  }
  return Value::ofObject(t, box.get());
}

Value newListShorthand(const DataListRef& list) { return newShorthand(dlType(), dataListValue(list)); }

DataListRef listOf(const Value& shorthand) {
  return DataListRef(dataListOf(embeddedField(dlType(), shorthand)));
}

Value newTableShorthand(const DataTableRef& table) { return newShorthand(dtType(), dataTableValue(table)); }

DataTableRef tableOf(const Value& shorthand) {
  return DataTableRef(dataTableOf(embeddedField(dtType(), shorthand)));
}

void panicNilShorthand() { govalue::panicRuntime("invalid memory address or nil pointer dereference"); }

}  // namespace moxela::moxs
