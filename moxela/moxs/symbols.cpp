// This file implements the shorthand package's table for scripts: its types, ready values and natives.
#include <mutex>

#include "gointerp/bind/bind.h"
#include "moxela/bindings/symbols.h"
#include "moxela/moxs/moxs.h"

namespace moxela::moxs {

namespace {

using govalue::Type;

// DL and DT: one zero-valued cell for the whole process, which no operation of the package
// reads. A record variable's cell is the record's own box.
template <const Type* (*shorthandType)()>
gointerp::bind::CellMaker processCell() {
  return [](const Type* t) {
    static const govalue::Ref<govalue::Box> cell(govalue::Box::makeValue(shorthandType()));
    return t == shorthandType() ? cell : govalue::Ref<govalue::Box>();
  };
}

void natives(gointerp::bind::Registry& r) {
  r.fn("listFrom", [](std::vector<Value> values) { return dl::From(values); });
  r.fn("listAt", [](const Value& self, int64_t index) { return dl::At(self, index); });
  r.fn("listPush", [](const Value& self, std::vector<Value> values) { return dl::Push(self, values); });
  r.fn("tableFrom", [](const Value& source) { return dt::From(source); });
  r.fn("tableCol", [](const Value& self, const Value& address) { return dt::Col(self, address); });
  r.fn("tableRow", [](const Value& self, const Value& address) { return dt::Row(self, address); });
  r.fn("tableAt", [](const Value& self, const Value& row, const Value& col) { return dt::At(self, row, col); });
  r.fn("tablePush", [](const Value& self, const Value& value) { return dt::Push(self, value); });
  r.fn("tableCCL", [](const Value& self, std::string_view statements) { return dt::CCL(self, statements); });
  r.variable("DL", processCell<dlType>());
  r.variable("DT", processCell<dtType>());
}

const gointerp::stdlib::NativeType kNativeTypes[] = {
    {"dl", dlType},
    {"dt", dtType},
    {"name", nameType},
    {"Row", RowType},
    {"Col", ColType},
    {"JSON", JSONType},
    {"CSV", CSVType},
    {"CSV_inOpts", CSV_inOptsType},
    {"CSV_outOpts", CSV_outOptsType},
    {"Excel", ExcelType},
    {"Excel_inOpts", Excel_inOptsType},
};

}  // namespace

bindings::PackageNatives symbols() { return {"moxs", natives, kNativeTypes}; }

}  // namespace moxela::moxs
