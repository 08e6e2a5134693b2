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
    return std::tuple<bind::Bytes, std::string>{bind::Bytes{m.text}, m.error};
  });
  // number, when not nil, is a json.Number: numbers decoded into interfaces take its type.
  r.fn("unmarshal", [](std::string_view data, const Value& v, const Value& number) {
    using R = std::tuple<std::string, int64_t, std::string, std::string>;
    if (v.isNil()) return R{"", 0, "", "json: Unmarshal(nil)"};
    if (v.kind() != govalue::Kind::Pointer) return R{"", 0, "", "json: Unmarshal(non-pointer " + v.type()->string() + ")"};
    if (!v.object()) return R{"", 0, "", "json: Unmarshal(nil " + v.type()->string() + ")"};
    jsondecode::Outcome o = jsondecode::decodeInto(data, v, number.isNil() ? nullptr : number.type());
    return R{o.syntaxError, o.offset, o.typeError, ""};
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
