// This file implements decoding of generic JSON values into typed Go values.
#include "govalue/stack_guard.h"
#include "gointerp/stdlib/json_decode.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "govalue/json.h"
#include "govalue/map.h"
#include "govalue/methods.h"
#include "govalue/memory.h"
#include "govalue/strconv.h"
#include "govalue/time_value.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/json_spans.h"

namespace gointerp::stdlib::jsondecode {

namespace {

using govalue::Box;
using govalue::Kind;
using govalue::Type;
using govalue::Value;
using govalue::Word;

// The JSON kind of a generic value, as Go's type errors name it.
std::string jsonKind(const Value& v) {
  if (v.isNil()) return "null";
  switch (v.kind()) {
    case Kind::Bool: return "bool";
    case Kind::Float64: return "number";
    case Kind::String: return "string";
    case Kind::Map: return "object";
    case Kind::Slice: return "array";
    default: return "value";
  }
}

// The text of a JSON number as encoding/json writes a float64.
std::string numberText(const Value& f) { return govalue::json::Marshal(f, false).text; }

bool isJSONNumber(const Type* t) { return t->name() == "Number" && t->pkgPath() == "encoding/json"; }

// The text of each member of an object by key (the last one of a repeated key, whose value
// the generic form holds); nothing when the object's text is not known.
class MemberTexts {
 public:
  explicit MemberTexts(std::string_view raw) {
    if (raw.empty()) return;
    members_.list.reserve(8);
    objectMembers(raw, members_);
    // Small objects are searched in place; large ones (maps) get an index.
    if (members_.list.size() > 16) {
      for (const auto& [key, text] : members_.list) index_.insert_or_assign(key, text);
    }
  }
  std::string_view operator[](std::string_view key) const {
    if (!index_.empty()) {
      auto it = index_.find(key);
      return it == index_.end() ? std::string_view() : it->second;
    }
    for (auto it = members_.list.rbegin(); it != members_.list.rend(); ++it) {
      if (it->first == key) return it->second;
    }
    return {};
  }

 private:
  ObjectMembers members_;
  std::unordered_map<std::string_view, std::string_view> index_;
};

// The text of each array item; nothing when the array's text is not known.
std::vector<std::string_view> itemTexts(std::string_view raw) {
  return raw.empty() ? std::vector<std::string_view>() : arrayItems(raw);
}

std::string_view itemText(const std::vector<std::string_view>& items, size_t i) {
  return i < items.size() ? items[i] : std::string_view();
}

// src (whose text is raw, when known) with every number of a generic value replaced by a
// value of numberType holding the number as written.
Value withNumbers(const Value& src, std::string_view raw, const Type* numberType) {
  if (src.isNil()) return src;
  switch (src.kind()) {
    case Kind::Float64:
      return Value::ofString(numberType, raw.empty() ? numberText(src) : std::string(raw));
    case Kind::Slice: {
      std::vector<Value> items = bind::elementsOf(src);
      std::vector<std::string_view> texts = itemTexts(raw);
      for (size_t i = 0; i < items.size(); ++i) items[i] = withNumbers(items[i], itemText(texts, i), numberType);
      return bind::makeSlice(src.type(), items);
    }
    case Kind::Map: {
      auto* m = static_cast<govalue::MapObj*>(src.object());
      const Type* elem = src.type()->elem();
      MemberTexts texts(raw);
      for (size_t pos = 0; pos < m->positions(); ++pos) {
        const Word* key;
        Word* val;
        if (!m->entry(pos, &key, &val)) continue;
        Value v = withNumbers(Value::fromWords(elem, val), texts[govalue::strView(*key)], numberType);
        Word tmp[2];
        v.toWords(elem, tmp);
        govalue::assignWords(elem, val, tmp);
        govalue::destroyWords(elem, tmp);
      }
      return src;
    }
    default:
      return src;
  }
}

struct Decoder {
  const Type* numberType = nullptr;  // set by the stream decoder's UseNumber
  bool disallowUnknown = false;      // set by its DisallowUnknownFields
  // The first error; decoding goes on past it, as Go's does.
  struct {
    bool set = false;
    std::string value;  // a value that does not fit its type
    const Type* type = nullptr;
    std::string structName;
    std::string field;
    Value error;       // the error an UnmarshalJSON method returned
    std::string text;  // other errors
  } firstError;
  void fail(std::string text) {
    if (firstError.set) return;
    firstError.set = true;
    firstError.text = std::move(text);
  }
  std::string structName;  // the struct and field path for errors ("T.a.b")
  std::string fieldPath;

  void mismatch(const Value& src, const Type* t, std::string_view detail = {}) {
    if (firstError.set) return;
    firstError.set = true;
    std::string what = jsonKind(src);
    if (!detail.empty()) what += " " + std::string(detail);
    firstError.value = std::move(what);
    firstError.type = t;
    if (!fieldPath.empty()) {
      firstError.structName = structName;
      firstError.field = fieldPath;
    }
  }

  // Whether decoding into t reads the input's own text somewhere: a type that decodes itself,
  // a Number, an integer, or an interface holding numbers as Numbers. Only then are the texts of the
  // members of objects and arrays looked up.
  std::unordered_map<const Type*, bool> rawTypes;
  std::unordered_set<const Type*> rawVisiting;  // types being looked at (recursive types)
  bool wantsRaw(const Type* t) {
    if (auto it = rawTypes.find(t); it != rawTypes.end()) return it->second;
    if (!rawVisiting.insert(t).second) return false;  // the other paths through t decide
    const Type* u = t->underlying();
    // Integers are read from their literal: a float64 holds neither every int64 nor the
    // difference between 1 and 1.0 (which an integer refuses).
    bool wants = govalue::pointerTo(t)->findMethod("UnmarshalJSON") || isJSONNumber(t) ||
                 govalue::isInteger(u->kind()) || (numberType && u->kind() == Kind::Interface);
    switch (u->kind()) {
      case Kind::Pointer:
      case Kind::Slice:
      case Kind::Array:
      case Kind::Map: wants = wants || wantsRaw(u->elem()); break;
      case Kind::Struct:
        for (const govalue::Field& f : u->fields()) wants = wants || wantsRaw(f.type);
        break;
      default: break;
    }
    rawVisiting.erase(t);
    // A false answer reached while a recursive type was open may change once it closes.
    if (wants || rawVisiting.empty()) rawTypes.emplace(t, wants);
    return wants;
  }

  // The value of type t decoded from src, starting from cur (the target's current value).
  // raw is src's text in the input, when known.
  Value decode(const Value& src, std::string_view raw, const Type* t, const Value& cur) {
    if (govalue::nativeStackLow()) [[unlikely]] {  // values nest as deep as the program makes them
      Value out;
      govalue::onDeepStack([&] { out = decode(src, raw, t, cur); });
      return out;
    }
    Kind k = t->underlying()->kind();
    if (src.isNil() && k == Kind::Pointer) return Value::zero(t);
    const ReadMethods& methods = readMethodsOf(t);
    if (const govalue::Method* m = methods.json) {
      // Types that decode themselves get the value's text as the input wrote it (null too).
      return decodeThroughMethod(raw.empty() ? govalue::json::Marshal(src, false).text : std::string(raw), t, cur,
                                 *m);
    }
    if (src.isNil()) {
      if (k == Kind::Map || k == Kind::Slice || k == Kind::Interface) return Value::zero(t);
      return cur;
    }
    if (t == govalue::timeType()) {
      if (src.kind() != Kind::String) {
        mismatch(src, t);
        return cur;
      }
      auto r = govalue::gotime::Parse("2006-01-02T15:04:05Z07:00", src.str());
      if (!r.ok()) {
        fail(r.error->Error());
        return cur;
      }
      return govalue::timeValue(r.value);
    }
    if (const govalue::Method* m = methods.text) {
      if (src.kind() == Kind::String) return decodeThroughMethod(src.str(), t, cur, *m);
      mismatch(src, t);
      return cur;
    }
    switch (k) {
      case Kind::Interface:
        if (!t->underlying()->isEmptyInterface()) {
          mismatch(src, t);
          return cur;
        }
        return numberType ? withNumbers(src, raw, numberType) : src;
      case Kind::Bool:
        if (src.kind() != Kind::Bool) break;
        return Value::ofInt(t, src.toBool());
      case Kind::String:
        if (isJSONNumber(t)) return decodeNumber(src, raw, t, cur);
        if (src.kind() != Kind::String) break;
        return Value::ofString(t, src.str());
      case Kind::Float32:
      case Kind::Float64:
        if (src.kind() != Kind::Float64) break;
        return Value::ofFloat(t, src.toFloat());
      case Kind::Pointer: {
        Value inner = cur.isNilLike() ? Value::zero(t->underlying()->elem()) : cur.deref();
        Value v = decode(src, raw, t->underlying()->elem(), inner);
        if (!cur.isNilLike()) {
          bind::store(cur, v);
          return cur;
        }
        Value p = bind::newPointer(v);
        return t == p.type() ? p : Value::ofObject(t, p.object());
      }
      case Kind::Slice: return decodeSlice(src, raw, t);
      case Kind::Array: return decodeArray(src, raw, t, cur);
      case Kind::Map: return decodeMap(src, raw, t, cur);
      case Kind::Struct: return decodeStruct(src, raw, t, cur);
      default:
        if (govalue::isInteger(k)) return decodeInteger(src, raw, t, cur);
        break;
    }
    mismatch(src, t);
    return cur;
  }

  // The methods by which values of a type read themselves, looked up once per decoding.
  struct ReadMethods {
    const govalue::Method* json = nullptr;  // UnmarshalJSON of the type's pointer
    const govalue::Method* text = nullptr;  // UnmarshalText (encoding.TextUnmarshaler)
  };
  std::unordered_map<const Type*, ReadMethods> readMethods;
  const ReadMethods& readMethodsOf(const Type* t) {
    auto [it, added] = readMethods.try_emplace(t);
    if (added) it->second = {govalue::pointerTo(t)->findMethod("UnmarshalJSON"), textUnmarshaler(t)};
    return it->second;
  }

  // The UnmarshalText method of t's pointer (encoding.TextUnmarshaler), if it has one.
  static const govalue::Method* textUnmarshaler(const Type* t) {
    const govalue::Method* m = govalue::pointerTo(t)->findMethod("UnmarshalText");
    if (!m || !m->sig || m->sig->params().size() != 1 || m->sig->results().size() != 1) return nullptr;
    return m;
  }

  // A value of type t read by its own method (UnmarshalJSON or UnmarshalText) from input; the
  // method's error is the first error unless one came before.
  Value decodeThroughMethod(std::string_view input, const Type* t, const Value& cur, const govalue::Method& m) {
    Value target = bind::newPointer(cur.isNil() || cur.type() != t ? Value::zero(t) : cur);
    Value args[] = {bind::makeBytes(input)};
    std::vector<Value> r = govalue::callMethod(target, m, args);
    if (!r.empty() && !r[0].isNil() && !firstError.set) {
      firstError.set = true;
      firstError.error = r[0];
    }
    return bind::load(target);
  }

  // A Number takes a number's text, or a string holding a valid number.
  Value decodeNumber(const Value& src, std::string_view raw, const Type* t, const Value& cur) {
    if (src.kind() == Kind::Float64) return Value::ofString(t, raw.empty() ? numberText(src) : std::string(raw));
    if (src.kind() == Kind::String) {
      Value n = Value::ofString(t, src.str());
      if (govalue::json::Valid(src.str()) && govalue::json::Unmarshal(src.str()).value.kind() == Kind::Float64) return n;
      fail("json: invalid number literal, trying to unmarshal " +
           govalue::strconv::Quote(govalue::json::Marshal(src, false).text) + " into Number");
      return cur;
    }
    mismatch(src, t);
    return cur;
  }

  Value decodeInteger(const Value& src, std::string_view raw, const Type* t, const Value& cur) {
    if (src.kind() != Kind::Float64) {
      mismatch(src, t);
      return cur;
    }
    double f = src.toFloat();
    Kind k = t->underlying()->kind();
    int bits = 64;
    switch (k) {
      case Kind::Int8: case Kind::Uint8: bits = 8; break;
      case Kind::Int16: case Kind::Uint16: bits = 16; break;
      case Kind::Int32: case Kind::Uint32: bits = 32; break;
      default: break;
    }
    if (!raw.empty()) {
      // The number as written: an integer literal in range, or an error that quotes it.
      if (govalue::isUnsignedInt(k)) {
        auto r = govalue::strconv::ParseUint(raw, 10, bits);
        if (r.ok()) return Value::ofUint(t, r.value);
      } else {
        auto r = govalue::strconv::ParseInt(raw, 10, bits);
        if (r.ok()) return Value::ofInt(t, r.value);
      }
      mismatch(src, t, raw);
      return cur;
    }
    bool integral = std::trunc(f) == f;
    if (govalue::isUnsignedInt(k)) {
      double max = std::ldexp(1.0, bits);
      if (!integral || f < 0 || f >= max) {
        mismatch(src, t, govalue::strconv::FormatFloat(f, 'g', -1, 64));
        return cur;
      }
      return Value::ofUint(t, uint64_t(f));
    }
    double lim = std::ldexp(1.0, bits - 1);
    if (!integral || f < -lim || f >= lim) {
      mismatch(src, t, govalue::strconv::FormatFloat(f, 'g', -1, 64));
      return cur;
    }
    return Value::ofInt(t, int64_t(f));
  }

  Value decodeSlice(const Value& src, std::string_view raw, const Type* t) {
    if (src.kind() != Kind::Slice) {
      mismatch(src, t);
      return Value::zero(t);
    }
    const Type* et = t->underlying()->elem();
    std::vector<Value> items;
    std::vector<std::string_view> texts = itemTexts(wantsRaw(et) ? raw : std::string_view());
    for (const Value& e : bind::elementsOf(src)) {
      items.push_back(decode(e, itemText(texts, items.size()), et, Value::zero(et)));
    }
    if (items.empty()) {
      // An empty JSON array gives an empty, non-nil slice.
      return Value::ofObject(t, govalue::SliceObj::make(et, 0, 0));
    }
    return bind::makeSlice(t, items);
  }

  Value decodeArray(const Value& src, std::string_view raw, const Type* t, const Value& cur) {
    if (src.kind() != Kind::Slice) {
      mismatch(src, t);
      return cur;
    }
    const Type* u = t->underlying();
    Box* box = Box::makeValue(t);
    Value out = Value::ofObject(t, box);
    std::vector<Value> items = bind::elementsOf(src);
    size_t w = u->elem()->valueWords();
    std::vector<std::string_view> texts = itemTexts(wantsRaw(u->elem()) ? raw : std::string_view());
    for (int64_t i = 0; i < u->len() && size_t(i) < items.size(); ++i) {
      Value v = decode(items[size_t(i)], itemText(texts, size_t(i)), u->elem(), Value::zero(u->elem()));
      Word* dst = box->data() + size_t(i) * w;
      govalue::destroyWords(u->elem(), dst);
      v.toWords(u->elem(), dst);
    }
    return out;
  }

  Value decodeMap(const Value& src, std::string_view raw, const Type* t, const Value& cur) {
    if (src.kind() != Kind::Map) {
      mismatch(src, t);
      return cur;
    }
    const Type* u = t->underlying();
    const Type* kt = u->key();
    const Type* vt = u->elem();
    Value out = cur;
    if (out.isNilLike()) out = Value::ofObject(t, new govalue::MapObj(t));
    govalue::MapObj* m = out.mapObj();
    govalue::MapObj* from = src.mapObj();
    MemberTexts texts(wantsRaw(vt) ? raw : std::string_view());
    for (size_t pos = 0; pos < from->positions(); ++pos) {
      const Word* kw;
      Word* vw;
      if (!from->entry(pos, &kw, &vw)) continue;
      Value key = Value::fromWords(govalue::types::String(), kw);
      Value val = Value::fromWords(govalue::types::Any(), vw);
      Value k;
      Kind kk = kt->underlying()->kind();
      if (const govalue::Method* km = readMethodsOf(kt).text) {
        k = decodeThroughMethod(key.str(), kt, Value::zero(kt), *km);
      } else if (kk == Kind::String) {
        k = Value::ofString(kt, key.str());
      } else if (govalue::isSignedInt(kk)) {
        auto r = govalue::strconv::ParseInt(key.str(), 10, 64);
        if (!r.ok()) {
          mismatch(Value::String(key.str()), kt);
          continue;
        }
        k = Value::ofInt(kt, r.value);
      } else if (govalue::isUnsignedInt(kk)) {
        auto r = govalue::strconv::ParseUint(key.str(), 10, 64);
        if (!r.ok()) {
          mismatch(Value::String(key.str()), kt);
          continue;
        }
        k = Value::ofUint(kt, r.value);
      } else {
        mismatch(src, t);
        return cur;
      }
      Word kwords[2];
      k.toWords(kt, kwords);
      Word* slot = m->insert(kwords);
      govalue::destroyWords(kt, kwords);
      Value existing = Value::fromWords(vt, slot);
      Value v = decode(val, texts[key.str()], vt,
                       vt->underlying()->kind() == Kind::Struct ? existing : Value::zero(vt));
      Word tmp[2];
      v.toWords(vt, tmp);
      govalue::assignWords(vt, slot, tmp);
      govalue::destroyWords(vt, tmp);
    }
    return out;
  }

  // The field of a struct type a JSON key names: its tag name or field name, exact match first.
  struct FieldRef {
    const govalue::Field* field = nullptr;
    std::vector<const govalue::Field*> path;  // embedded structs on the way
    std::string name;
  };

  static std::string_view tagName(const govalue::Field& f, bool* skip) {
    *skip = false;
    std::string_view tag = f.tag;
    size_t p = tag.find("json:\"");
    if (p == std::string_view::npos) return {};
    std::string_view v = tag.substr(p + 6);
    v = v.substr(0, v.find('"'));
    std::string_view name = v.substr(0, v.find(','));
    if (name == "-" && v.size() == 1) *skip = true;
    return name;
  }

  static void collect(const Type* st, std::vector<const govalue::Field*>& path, std::vector<FieldRef>& out) {
    for (const govalue::Field& f : st->underlying()->fields()) {
      bool skip = false;
      std::string_view tn = tagName(f, &skip);
      if (skip) continue;
      const Type* ft = f.type;
      if (f.embedded && tn.empty()) {
        const Type* inner = ft->underlying()->kind() == Kind::Pointer ? ft->underlying()->elem() : ft;
        if (inner->underlying()->kind() == Kind::Struct && ft->underlying()->kind() != Kind::Pointer) {
          path.push_back(&f);
          collect(inner, path, out);
          path.pop_back();
          continue;
        }
      }
      if (!f.pkgPath.empty()) continue;  // unexported
      FieldRef r;
      r.field = &f;
      r.path = path;
      r.name = tn.empty() ? f.name : std::string(tn);
      out.push_back(std::move(r));
    }
  }

  static bool equalFoldASCII(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
  }

  // The fields keys can name in a struct type, worked out once per decoding.
  std::unordered_map<const Type*, std::vector<FieldRef>> structFields;
  const std::vector<FieldRef>& fieldsOf(const Type* t) {
    auto [it, added] = structFields.try_emplace(t);
    if (added) {
      std::vector<const govalue::Field*> path;
      collect(t, path, it->second);
    }
    return it->second;
  }

  Value decodeStruct(const Value& src, std::string_view raw, const Type* t, const Value& cur) {
    if (src.kind() != Kind::Map) {
      mismatch(src, t);
      return cur;
    }
    Box* box = cur.isNil() || cur.type() != t ? Box::makeValue(t) : Box::clone(*cur.box());
    Value out = Value::ofObject(t, box);
    const std::vector<FieldRef>& fields = fieldsOf(t);
    govalue::MapObj* from = src.mapObj();
    MemberTexts texts(wantsRaw(t) ? raw : std::string_view());
    std::string savedStruct = structName, savedPath = fieldPath;
    structName = t->name();  // errors name the innermost struct, with the whole field path
    for (size_t pos = 0; pos < from->positions(); ++pos) {
      const Word* kw;
      Word* vw;
      if (!from->entry(pos, &kw, &vw)) continue;
      std::string_view key = govalue::strView(*kw);
      const FieldRef* match = nullptr;
      for (const FieldRef& f : fields) {
        if (f.name == key) {
          match = &f;
          break;
        }
      }
      if (!match) {
        for (const FieldRef& f : fields) {
          if (equalFoldASCII(f.name, key)) {
            match = &f;
            break;
          }
        }
      }
      if (!match) {
        if (disallowUnknown) fail("json: unknown field " + govalue::strconv::Quote(key));
        continue;
      }
      // Walk embedded records to the field's storage.
      Word* base = box->data();
      for (const govalue::Field* e : match->path) base = static_cast<Box*>(base[e->offset].obj)->data();
      Word* dst = base + match->field->offset;
      const Type* ft = match->field->type;
      fieldPath = savedPath.empty() ? match->name : savedPath + "." + match->name;
      Value v = decode(Value::fromWords(govalue::types::Any(), vw), texts[key], ft, Value::fromWords(ft, dst));
      fieldPath = savedPath;
      Word tmp[2];
      v.toWords(ft, tmp);
      govalue::assignWords(ft, dst, tmp);
      govalue::destroyWords(ft, tmp);
    }
    structName = savedStruct;
    return out;
  }
};

}  // namespace

Outcome decodeInto(std::string_view text, const Value& ptr, const Type* numberType, bool disallowUnknown) {
  Outcome o;
  govalue::json::UnmarshalResult r = govalue::json::Unmarshal(text);
  if (!r.ok()) {
    o.syntaxError = r.error;
    o.offset = r.offset;
    return o;
  }
  Decoder d;
  d.numberType = numberType;
  d.disallowUnknown = disallowUnknown;
  const Type* t = ptr.type()->underlying()->elem();
  Value v = d.decode(r.value, trimSpace(text), t, ptr.deref());
  bind::store(ptr, v);
  o.errorValue = d.firstError.error;
  o.errorText = d.firstError.text;
  o.typeValue = d.firstError.value;
  o.type = d.firstError.type;
  o.structName = d.firstError.structName;
  o.field = d.firstError.field;
  return o;
}

namespace {

// White space as isspace sees it in the C locale.
bool isSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The index just past the string whose opening quote is at s[i]; npos when it does not end.
size_t stringEnd(std::string_view s, size_t i) {
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] == '\\') {
      ++j;
    } else if (s[j] == '"') {
      return j + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

int64_t valueExtent(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpaceByte(s[i])) ++i;
  if (i == s.size()) return 0;
  const char first = s[i];
  if (first == '"') {
    size_t end = stringEnd(s, i);
    return end == std::string_view::npos ? -1 : int64_t(end);
  }
  if (first != '{' && first != '[') {
    // A scalar ends at white space, a separator or a closing bracket (the stream's token
    // reader takes the bracket); one running to the end may go on in the stream's next bytes.
    for (size_t j = i; j < s.size(); ++j) {
      char c = s[j];
      if (isSpaceByte(c) || c == ',' || c == ':' || c == '}' || c == ']') return int64_t(j);
    }
    return -1;
  }
  int depth = 0;
  for (size_t j = i; j < s.size(); ++j) {
    char c = s[j];
    if (c == '"') {
      size_t end = stringEnd(s, j);
      if (end == std::string_view::npos) return -1;
      j = end - 1;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return int64_t(j + 1);
    }
  }
  return -1;
}

}  // namespace gointerp::stdlib::jsondecode
