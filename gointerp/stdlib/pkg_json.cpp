// This file implements package encoding/json over the value model's encoder and the typed decoder.
#include "govalue/json.h"
#include "gointerp/stdlib/json_decode.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

void natives(bind::Registry& r) {
  r.fn("marshal", [](const Value& v, std::string_view prefix, std::string_view indent, bool indented, bool escapeHTML) {
    govalue::json::MarshalResult m =
        indented ? govalue::json::MarshalIndent(v, prefix, indent) : govalue::json::Marshal(v, escapeHTML);
    // The type at fault travels as a nil pointer to it: the script takes its reflect.Type.
    Value typ = m.type ? Value::nilOf(govalue::pointerTo(m.type)) : Value();
    return std::tuple<bind::Bytes, std::string, int64_t, Value, Value, std::string, std::string, int64_t>{
        bind::Bytes{m.text}, m.error, int64_t(m.kind), typ, m.value, m.detail, m.method, m.offset};
  });
  // number, when not nil, is a json.Number: numbers decoded into interfaces take its type.
  r.fn("unmarshal", [](std::string_view data, const Value& v, const Value& number, bool disallowUnknown) {
    using R = std::tuple<std::string, int64_t, std::string, Value, std::string, std::string, Value, std::string>;
    if (v.kind() != govalue::Kind::Pointer || !v.object()) {
      // Only the syntax is checked: the script reports the invalid target after that.
      govalue::json::UnmarshalResult u = govalue::json::Unmarshal(data);
      return R{u.error, u.offset, "", Value(), "", "", Value(), ""};
    }
    jsondecode::Outcome o = jsondecode::decodeInto(data, v, number.isNil() ? nullptr : number.type(), disallowUnknown);
    Value typ = o.type ? Value::nilOf(govalue::pointerTo(o.type)) : Value();
    return R{o.syntaxError, o.offset, o.typeValue, typ, o.structName, o.field, o.errorValue, o.errorText};
  });
  r.fn("valid", [](std::string_view s) { return govalue::json::Valid(s); });
  r.fn("indentText", [](std::string_view src, std::string_view prefix, std::string_view indent) {
    std::string out;
    std::string err = govalue::json::Indent(out, src, prefix, indent);
    return std::pair<std::string, std::string>{out, err};
  });
  r.fn("compactText", [](std::string_view src) {
    std::string out;
    std::string err = govalue::json::Compact(out, src);
    return std::pair<std::string, std::string>{out, err};
  });
  r.fn("valueExtent", [](std::string_view s) { return jsondecode::valueExtent(s); });
}

}  // namespace

PackageSource jsonPackage() { return embeddedPackage("encoding/json", natives); }

}  // namespace gointerp::stdlib
