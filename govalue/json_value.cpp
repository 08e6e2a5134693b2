// This file implements Marshal and Unmarshal of dynamic values with encoding/json's rules.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "govalue/stack_guard.h"
#include "govalue/errors.h"
#include "govalue/json.h"
#include "govalue/json_scan.h"
#include "govalue/json_writer.h"
#include "govalue/map.h"
#include "govalue/methods.h"
#include "govalue/strconv.h"
#include "govalue/time_value.h"
#include "govalue/utf8.h"

namespace govalue::json {

// Types are interned for good: look them up once.
const Type* anyMapType() {
  // A function-local static is initialized once even if several threads arrive together, and later
  // calls return the same pointer. Decoder::value builds each object with this type.
  static const Type* const t = mapOf(types::String(), types::Any());
  return t;
}
const Type* anySliceType() {
  static const Type* const t = sliceOf(types::Any());
  return t;
}

namespace {

// The value of key in a Go struct tag (reflect.StructTag.Get).
std::string tagGet(std::string_view tag, std::string_view key) {
  // Each turn consumes one key:"value" pair. For the tag `json:"a" xml:"b"` and key xml, the first
  // turn cuts off json and "a" and finds no match, and the second returns b. A missing key, a
  // malformed tag and an empty value all give the empty string, so callers can't tell them apart.
  while (!tag.empty()) {
    size_t i = 0;
    while (i < tag.size() && tag[i] == ' ') ++i;
    tag.remove_prefix(i);
    if (tag.empty()) break;
    i = 0;
    while (i < tag.size() && tag[i] > ' ' && tag[i] != ':' && tag[i] != '"' && tag[i] != 0x7f) ++i;
    // The key must be non-empty and followed directly by a colon and a quote. Anything else ends
    // the search, so pairs after a malformed one are not seen.
    if (i == 0 || i + 1 >= tag.size() || tag[i] != ':' || tag[i + 1] != '"') break;
    std::string_view name = tag.substr(0, i);
    // Drops the key and the colon but keeps the opening quote, which is why the scan for the
    // closing one starts at 1.
    tag.remove_prefix(i + 1);
    i = 1;
    while (i < tag.size() && tag[i] != '"') {
      // Steps over the character after a backslash, so an escaped quote does not end the value.
      // This can push i past the end, which the >= test below catches.
      if (tag[i] == '\\') ++i;
      ++i;
    }
    if (i >= tag.size()) break;
    // Both quotes stay in the slice because Unquote expects a complete Go string literal.
    std::string_view qvalue = tag.substr(0, i + 1);
    tag.remove_prefix(i + 1);
    if (name == key) {
      auto v = strconv::Unquote(qvalue);
      return v ? *v : std::string();
    }
  }
  return {};
}

// One candidate or final JSON field of a record. collectFields fills it from the struct tag,
// fieldsOf filters the candidates, and encodeStruct walks index to reach the value.
struct FieldInfo {
  std::string name;
  std::vector<size_t> index;  // path through embedded records
  const Type* type = nullptr;
  bool tagged = false, omitEmpty = false, quoted = false;
};

// Walks the record depth first and appends every candidate with its embedding depth, name clashes
// included; fieldsOf settles those. path is taken by value, so each branch extends its own copy.
void collectFields(const Type* t, std::vector<size_t> path, int depth, std::vector<std::pair<int, FieldInfo>>& out,
                   std::vector<const Type*>& visited) {
  // visited holds just the types on the current branch, since it is popped on the way out. That
  // stops a record that embeds itself through a pointer, yet lets the same type be collected again
  // through a sibling branch.
  if (std::find(visited.begin(), visited.end(), t) != visited.end()) return;
  visited.push_back(t);
  auto fields = t->underlying()->fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    std::string tag = tagGet(f.tag, "json");
    // Only the exact tag "-" hides a field. The tag "-," passes this test and yields a field whose
    // name is "-".
    if (tag == "-") continue;
    std::string name = tag.substr(0, tag.find(','));
    std::string opts = tag.find(',') == std::string::npos ? "" : tag.substr(tag.find(',') + 1);
    const Type* ft = f.type;
    if (f.embedded) {
      const Type* et = ft->kind() == Kind::Pointer ? ft->elem() : ft;
      // An embedded field with a package path is dropped unless it is a struct or a pointer to
      // one, because a struct may still have exported fields to promote.
      if (!f.pkgPath.empty() && et->kind() != Kind::Struct) continue;
      // Promotion needs an embedded struct without a JSON name. With a name in its tag, or with a
      // native type that has no fields to walk here, it goes on as an ordinary field.
      if (name.empty() && et->kind() == Kind::Struct && !et->isNative()) {
        auto p = path;
        p.push_back(i);
        collectFields(et, p, depth + 1, out, visited);
        continue;
      }
    } else if (!f.pkgPath.empty()) {
      continue;
    }
    FieldInfo fi;
    // Recorded before the Go name is filled in, because fieldsOf prefers a name that came from a
    // tag when several fields clash at one depth.
    fi.tagged = !name.empty();
    fi.name = name.empty() ? f.name : name;
    fi.index = path;
    fi.index.push_back(i);
    fi.type = ft;
    // Compares whole comma-separated items, so "omitempty" is not found inside a longer word. With
    // opts "omitempty,string" the items tested are [0,9) and [10,16).
    auto hasOpt = [&](std::string_view o) {
      size_t s = 0;
      while (s <= opts.size()) {
        size_t e = opts.find(',', s);
        if (e == std::string::npos) e = opts.size();
        if (std::string_view(opts).substr(s, e - s) == o) return true;
        s = e + 1;
      }
      return false;
    };
    fi.omitEmpty = hasOpt("omitempty");
    Kind k = ft->kind();
    // The string option counts for bool, numeric and string kinds; on a slice or a struct, for
    // instance, it is ignored.
    fi.quoted = hasOpt("string") && (k == Kind::Bool || isNumeric(k) || k == Kind::String);
    out.emplace_back(depth, std::move(fi));
  }
  visited.pop_back();
}

// The encoded fields of a record type, in Go's order, after its dominance rules.
const std::vector<FieldInfo>& fieldsOf(const Type* t) {
  static std::mutex mu;
  static std::map<const Type*, std::vector<FieldInfo>> cache;
  // The lock covers lookup, computation and insertion, so a type is worked out once. The returned
  // reference stays valid after unlocking because std::map never moves its nodes and entries are
  // not erased.
  std::lock_guard lock(mu);
  auto it = cache.find(t);
  if (it != cache.end()) return it->second;
  std::vector<std::pair<int, FieldInfo>> all;
  std::vector<const Type*> visited;
  collectFields(t, {}, 0, all, visited);
  std::vector<FieldInfo> kept;
  for (size_t i = 0; i < all.size(); ++i) {
    const auto& [depth, fi] = all[i];
    // First finds the smallest depth at which this name occurs, then counts the fields there and
    // how many of them are tagged.
    int best = depth;
    int atBest = 0, taggedAtBest = 0;
    for (const auto& [d2, f2] : all) {
      if (f2.name != fi.name) continue;
      best = std::min(best, d2);
    }
    for (const auto& [d2, f2] : all)
      if (f2.name == fi.name && d2 == best) {
        ++atBest;
        taggedAtBest += f2.tagged;
      }
    if (depth != best) continue;
    // On a tie at the smallest depth a field survives only if it is the one tagged candidate. Two
    // untagged fields X at depth 1 are both dropped, and an X at depth 2 does not take their
    // place, since the test above has already rejected it.
    if (atBest > 1 && !(taggedAtBest == 1 && fi.tagged)) continue;
    kept.push_back(fi);
  }
  return cache.emplace(t, std::move(kept)).first->second;
}

// encoding/json's Number: a string type whose text is written as a number.
bool isJSONNumber(const Type* t) { return t->name() == "Number" && t->pkgPath() == "encoding/json"; }

// Whether s is a JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isNumberLiteral(std::string_view s) {
  // i moves forward over one grammar part at a time, and the text is valid only if the last part
  // ends exactly at its end. An empty string fails at the first digits() call.
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  // A leading zero must stand alone as the integer part. For "01", i stops at 1, no later part
  // matches the 1, and the final comparison with size 2 fails.
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// Decides what omitempty leaves out. A nil and an empty slice or map both count as empty, while a
// struct never does, even with all its fields zero.
bool isEmptyValue(const Type* t, const Word* w) {
  switch (t->kind()) {
    case Kind::Array:
      return t->len() == 0;
    case Kind::Map:
      return !w->obj || reinterpret_cast<MapObj*>(w->obj)->size() == 0;
    case Kind::Slice:
      return !w->obj || static_cast<SliceObj*>(w->obj)->len() == 0;
    case Kind::String:
      return strView(*w).empty();
    case Kind::Bool:
      return w->u == 0;
    case Kind::Float32:
    case Kind::Float64:
      // Negative zero compares equal to 0, so it is omitted as well.
      return w->f == 0;
    case Kind::Interface:
      // Looks at the type word alone: an interface holding a nil pointer has a type and is
      // therefore not empty.
      return w[0].type == nullptr;
    case Kind::Pointer:
      return w->obj == nullptr;
    default:
      if (isInteger(t->kind())) return w->u == 0;
      return false;
  }
}

// Turns each 3 bytes into 4 characters of 6 bits and pads the tail with '='. The single byte 'M'
// (0x4D) gives n = 0x4D0000, so the indices are 19 and 16 and the output is "TQ==". The uint8_t
// casts keep bytes above 0x7F from being sign-extended into the other bits.
void appendBase64(std::string& out, std::string_view in) {
  static const char tbl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += tbl[n >> 18];
    out += tbl[(n >> 12) & 63];
    out += tbl[(n >> 6) & 63];
    out += tbl[n & 63];
  }
  if (i + 1 == in.size()) {
    uint32_t n = uint8_t(in[i]) << 16;
    out += tbl[n >> 18];
    out += tbl[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += tbl[n >> 18];
    out += tbl[(n >> 12) & 63];
    out += tbl[(n >> 6) & 63];
    out += '=';
  }
}

// Walks a value and appends its JSON to out. Errors don't unwind: once error is set, value()
// returns at once and the callers run to their end, so out may hold partial text that must not be
// used.
class Encoder {
 public:
  explicit Encoder(bool escapeHTML) : escapeHTML_(escapeHTML) {}
  std::string out;
  std::string error;
  MarshalResult failure;  // the first error's parts (text in error)

  // Keeps the first error only.
  void fail(std::string text, MarshalErrorKind kind, const Type* t, Value v = {}, std::string detail = {},
            std::string method = {}, int64_t offset = 0) {
    // A non-empty error doubles as the "already failed" flag, so the text passed here must not be
    // empty.
    if (!error.empty()) return;
    error = std::move(text);
    failure.kind = kind;
    failure.type = t;
    failure.value = std::move(v);
    failure.detail = std::move(detail);
    failure.method = std::move(method);
    failure.offset = offset;
  }

  // w points to storage laid out for the static type t; an interface takes two words there, its
  // dynamic type and then its payload. quoted wraps a scalar in an extra pair of quotes, for
  // fields with the string option.
  void value(const Type* t, const Word* w, bool quoted = false);

 private:
  // The bulky cases live apart so the recursive path keeps a small stack frame.
  [[gnu::noinline]] bool marshalerMethod(const Type* t, const Word* w);
  [[gnu::noinline]] void encodeFloat(Kind k, const Word* w, bool quoted);
  [[gnu::noinline]] void encodeString(const Word* w, bool quoted);
  [[gnu::noinline]] void encodeNumber(const Word* w, bool quoted);
  [[gnu::noinline]] void encodeStruct(const Type* t, const Word* w);
  [[gnu::noinline]] void encodeMap(const Type* t, const Word* w);
  [[gnu::noinline]] void encodeList(const Type* t, const Word* w);
  void unsupported(const Type* t) {
    fail("json: unsupported type: " + t->string(), MarshalErrorKind::UnsupportedType, t);
  }

  // Applies to keys and strings as well as to the output of MarshalJSON and MarshalText.
  bool escapeHTML_;
  // Counts nested value() calls, so stepping through an interface or a pointer adds to it just as
  // a container does.
  int depth_ = 0;
  std::unordered_set<const void*> path_;  // references on the way down, once past depth 1000
};

void Encoder::encodeNumber(const Word* w, bool quoted) {
  std::string_view text = strView(*w);
  // An empty Number is written as 0, in line with its zero value being a usable number.
  if (text.empty()) text = "0";
  if (!isNumberLiteral(text)) {
    if (error.empty()) error = "json: invalid number literal " + strconv::Quote(text);
    return;
  }
  if (quoted) out += '"';
  out += text;
  if (quoted) out += '"';
}

// Returns true when the value has been dealt with, which includes failure and a nil pointer, and
// false when the caller should encode it by kind. MarshalJSON is tried before MarshalText.
bool Encoder::marshalerMethod(const Type* t, const Word* w) {
  if (t == timeType()) {
    const auto& tm = timeOf(Value::fromWords(t, w));
    int64_t y = tm.Year();
    // RFC 3339 has room for exactly four year digits, so other years are an error and nothing is
    // written.
    if (y < 0 || y >= 10000) {
      fail("json: error calling MarshalJSON for type time.Time: Time.MarshalJSON: year outside of range [0,9999]",
           MarshalErrorKind::Marshaler, t, errors::New("Time.MarshalJSON: year outside of range [0,9999]"), {},
           "MarshalJSON");
      return true;
    }
    out += '"';
    // The run of 9s in the layout prints the fraction without trailing zeros and leaves it out
    // when it is zero.
    out += tm.Format("2006-01-02T15:04:05.999999999Z07:00");
    out += '"';
    return true;
  }
  if (!t->isNamed() && t->kind() != Kind::Pointer) return false;
  Value v = Value::fromWords(t, w);
  if (const Method* m = v.type()->findMethod("MarshalJSON")) {
    // A nil pointer becomes null without a call, so the method is not run on a nil receiver.
    if (t->kind() == Kind::Pointer && !w->obj) {
      out += "null";
      return true;
    }
    auto r = callMethod(v, *m);
    if (r.size() == 2 && !r[1].isNil()) {
      fail("json: error calling MarshalJSON for type " + t->string() + ": " + errorText(r[1]), MarshalErrorKind::Marshaler,
           t, r[1], {}, "MarshalJSON");
      return true;
    }
    std::string bytes;
    for (int64_t i = 0; i < r[0].len(); ++i) bytes += char(r[0].index(i).toUint());
    // The method may return arbitrary bytes, while compactInto requires valid JSON; the check has
    // to come first.
    auto syn = checkSyntax(bytes);
    if (!syn.message.empty()) {
      fail("json: error calling MarshalJSON for type " + t->string() + ": " + syn.message, MarshalErrorKind::Marshaler, t,
           Value(), syn.message, "MarshalJSON", syn.offset);
      return true;
    }
    compactInto(out, bytes, escapeHTML_);
    return true;
  }
  if (const Method* m = v.type()->findMethod("MarshalText")) {
    if (t->kind() == Kind::Pointer && !w->obj) {
      out += "null";
      return true;
    }
    auto r = callMethod(v, *m);
    if (r.size() == 2 && !r[1].isNil()) {
      fail("json: error calling MarshalText for type " + t->string() + ": " + errorText(r[1]), MarshalErrorKind::Marshaler,
           t, r[1], {}, "MarshalText");
      return true;
    }
    std::string bytes;
    for (int64_t i = 0; i < r[0].len(); ++i) bytes += char(r[0].index(i).toUint());
    // MarshalText yields plain text, not JSON, so it is written as a quoted string and needs no
    // syntax check.
    AppendQuoted(out, bytes, escapeHTML_);
    return true;
  }
  return false;
}

void Encoder::value(const Type* t, const Word* w, bool quoted) {
  // Values nest as deep as the program makes them.
  if (nativeStackLow()) [[unlikely]] return onDeepStack([&] { value(t, w, quoted); });
  if (!error.empty()) return;
  // Past a depth only cycles can reach, look for a reference seen on the way down.
  ++depth_;
  bool tracked = false;
  const void* ref = nullptr;
  // Below the limit no set operations are paid for. A cycle is still found, because it keeps
  // descending until it passes 1000 and then meets one of its own references again.
  if (depth_ > 1000 && (t->kind() == Kind::Pointer || t->kind() == Kind::Map || t->kind() == Kind::Slice) && w->obj) {
    // A slice is identified by the address of its elements rather than by its SliceObj, so
    // separate slice objects over the same start count as one reference.
    ref = t->kind() == Kind::Slice ? static_cast<const void*>(static_cast<const SliceObj*>(w->obj)->ptr()) : w->obj;
    if (!path_.insert(ref).second) {
      fail("json: unsupported value: encountered a cycle via " + t->string(), MarshalErrorKind::UnsupportedValue, t,
           Value::fromWords(t, w), "encountered a cycle via " + t->string());
      // The Leave guard does not exist yet at this point, so the depth is restored by hand.
      --depth_;
      return;
    }
    tracked = true;
  }
  // Undoes the bookkeeping on every return below. Erasing the reference matters: two siblings may
  // share one pointer without forming a cycle, so only references still open above may remain in
  // path_.
  struct Leave {
    Encoder& e;
    const void* tracked;
    ~Leave() {
      --e.depth_;
      if (tracked) e.path_.erase(tracked);
    }
  } leave{*this, tracked ? ref : nullptr};
  // Methods go before the kind switch, so a named integer type with MarshalText, for example, is
  // written as its text and not as a number.
  if ((t->isNamed() || t->kind() == Kind::Pointer) && marshalerMethod(t, w)) return;
  Kind k = t->kind();
  auto quoteIf = [&](auto body) {
    if (quoted) out += '"';
    body();
    if (quoted) out += '"';
  };
  if (isSignedInt(k)) return quoteIf([&] { strconv::AppendInt(out, w->i, 10); });
  if (isUnsignedInt(k)) return quoteIf([&] { strconv::AppendUint(out, w->u, 10); });
  switch (k) {
    case Kind::Bool:
      return quoteIf([&] { out += w->u ? "true" : "false"; });
    case Kind::Float32:
    case Kind::Float64:
      return encodeFloat(k, w, quoted);
    case Kind::String:
      if (isJSONNumber(t)) return encodeNumber(w, quoted);
      return encodeString(w, quoted);
    case Kind::Interface:
      if (!w[0].type) {
        out += "null";
        return;
      }
      // A payload that needs two words does not fit in w[1], so it lives in a Box and its words
      // are read from there. The string option is not carried into an interface.
      if (w[0].type->valueWords() == 2) return value(w[0].type, static_cast<const Box*>(w[1].obj)->data());
      return value(w[0].type, &w[1]);
    case Kind::Pointer:
      if (!w->obj) {
        out += "null";
        return;
      }
      // For a boxed element type the pointer's word has the same form as the value's own word, so
      // w is passed on unchanged. Other types need the address of the target words.
      if (t->elem()->isBoxedValue()) return value(t->elem(), w, quoted);
      return value(t->elem(), pointerTarget(w->obj), quoted);
    case Kind::Struct:
      return encodeStruct(t, w);
    case Kind::Map:
      return encodeMap(t, w);
    case Kind::Slice:
    case Kind::Array:
      return encodeList(t, w);
    default:
      return unsupported(t);
  }
}

void Encoder::encodeFloat(Kind k, const Word* w, bool quoted) {
  // Both widths are stored as a double in w->f. The width still matters for the digits: a float32
  // holding 0.1 should print as 0.1, not with the extra digits of its double form.
  int bits = k == Kind::Float32 ? 32 : 64;
  std::string num;
  // JSON has no notation for NaN or the infinities. num is a separate buffer, so out is untouched
  // when the conversion is refused.
  if (!AppendFloat(num, w->f, bits)) {
    std::string text = strconv::FormatFloat(w->f, 'g', -1, bits);
    fail("json: unsupported value: " + text, MarshalErrorKind::UnsupportedValue, nullptr,
         bits == 32 ? Value::Float32(float(w->f)) : Value::Float64(w->f), text);
    return;
  }
  if (quoted) out += '"';
  out += num;
  if (quoted) out += '"';
}

void Encoder::encodeString(const Word* w, bool quoted) {
  // With the string option the text is encoded twice: go first becomes "go" with its quotes, then
  // "\"go\"", a JSON string that itself contains JSON.
  if (quoted) {
    std::string inner;
    AppendQuoted(inner, strView(*w), escapeHTML_);
    AppendQuoted(out, inner, escapeHTML_);
  } else {
    AppendQuoted(out, strView(*w), escapeHTML_);
  }
}

// Emits the fields chosen by fieldsOf. Each index path starts again from the record itself, so
// promoted fields appear side by side in a single object.
void Encoder::encodeStruct(const Type* t, const Word* w) {
  if (t->isNative()) return unsupported(t);
  out += '{';
  bool first = true;
  for (const FieldInfo& fi : fieldsOf(t)) {
    // Follow the index path through embedded records (nil embedded pointers are skipped).
    const Type* ft = t;
    const Word* fw = w;
    bool skip = false;
    for (size_t step = 0; step < fi.index.size(); ++step) {
      if (ft->kind() == Kind::Pointer) {
        if (!fw->obj) {
          skip = true;
          break;
        }
        // Only the type changes here. A pointer to a record and the record itself both hold the
        // Box in their word, so fw already fits the next step.
        ft = ft->elem();
      }
      const Field& f = ft->underlying()->fields()[fi.index[step]];
      fw = static_cast<const Box*>(fw->obj)->data() + f.offset;
      ft = f.type;
    }
    // skip must be tested first: after a nil embedded pointer, ft and fw still describe that
    // pointer and not the field.
    if (skip || (fi.omitEmpty && isEmptyValue(ft, fw))) continue;
    // The comma depends on what has been written, not on the field's position, because leading
    // fields may be skipped.
    if (!first) out += ',';
    first = false;
    AppendQuoted(out, fi.name, escapeHTML_);
    out += ':';
    value(ft, fw, fi.quoted);
  }
  out += '}';
}

// Converts the keys to text first, then sorts and writes, so the output does not depend on the
// map's internal order. A nil map gives null, an empty one {}.
void Encoder::encodeMap(const Type* t, const Word* w) {
  auto* m = reinterpret_cast<MapObj*>(w->obj);
  if (!m) {
    out += "null";
    return;
  }
  const Type* kt = t->underlying()->key();
  const Type* vt = t->underlying()->elem();
  Kind kk = kt->kind();
  bool textKey = kt->findMethod("MarshalText") != nullptr;
  if (kk != Kind::String && !isInteger(kk) && !textKey) return unsupported(t);
  std::vector<std::pair<std::string, Word*>> entries;
  for (size_t p = 0; p < m->positions(); ++p) {
    const Word* kw;
    Word* vw;
    // Not every position holds an entry; entry() returns false for those to pass over.
    if (!m->entry(p, &kw, &vw)) continue;
    std::string key;
    if (kk == Kind::String && !textKey)
      key = std::string(strView(*kw));
    else if (isSignedInt(kk))
      key = strconv::FormatInt(kw->i, 10);
    else if (isUnsignedInt(kk))
      key = strconv::FormatUint(kw->u, 10);
    else {
      auto r = callMethod(Value::fromWords(kt, kw), *kt->findMethod("MarshalText"));
      for (int64_t i = 0; i < r[0].len(); ++i) key += char(r[0].index(i).toUint());
    }
    entries.emplace_back(std::move(key), vw);
  }
  // Sorts by the key's text, so the integer keys 9 and 10 come out as "10", "9".
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out += '{';
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ',';
    AppendQuoted(out, entries[i].first, escapeHTML_);
    out += ':';
    value(vt, entries[i].second);
  }
  out += '}';
}

// Handles slices and arrays, which differ in where the elements are: a SliceObj has its own
// pointer and length, an array sits in a Box and takes its length from the type. A nil slice gives
// null, an empty one [].
void Encoder::encodeList(const Type* t, const Word* w) {
  Kind k = t->kind();
  const Type* e = t->underlying()->elem();
  const SliceObj* s = k == Kind::Slice ? static_cast<const SliceObj*>(w->obj) : nullptr;
  if (k == Kind::Slice && !s) {
    out += "null";
    return;
  }
  int64_t n = s ? s->len() : t->len();
  const Word* base = s ? s->ptr() : static_cast<const Box*>(w->obj)->data();
  // Byte slices become base64 strings. Byte arrays, and slices whose element type has its own
  // marshal method, take the element loop below.
  if (k == Kind::Slice && e->kind() == Kind::Uint8 && !e->findMethod("MarshalJSON") && !e->findMethod("MarshalText")) {
    std::string bytes;
    for (int64_t i = 0; i < n; ++i) bytes += char(base[i].u);
    out += '"';
    appendBase64(out, bytes);
    out += '"';
    return;
  }
  // base counts in words, so the step is the element's word count: for a two-word interface
  // element, element 3 starts at base + 6.
  size_t ew = e->valueWords();
  out += '[';
  for (int64_t i = 0; i < n; ++i) {
    if (i) out += ',';
    value(e, base + i * ew);
  }
  out += ']';
}

// --- Decoding into the generic forms ---

class Decoder {
 public:
  explicit Decoder(std::string_view s) : s_(s) {}

  // Decodes the (already checked) text with an explicit stack, so deep nesting stays off the C++ stack.
  Value value() {
    // The frames are the containers still open, innermost last. For {"a":[1]} the object and the
    // array are pushed, 1 goes into the array, ']' finishes it and puts it under a, and '}'
    // finishes the object, which is returned because the stack is then empty.
    std::vector<Frame> stack;
    for (;;) {
      skip();
      Value v;
      bool haveValue = true;
      // Reads without a bounds check, as do the other readers here. That holds only because
      // checkSyntax accepted the text beforehand.
      char c = s_[i_];
      if (c == '{' || c == '[') {
        ++i_;
        Frame f;
        f.object = c == '{';
        if (f.object) f.container = Value::ofObject(anyMapType(), new MapObj(anyMapType()));
        stack.push_back(std::move(f));
        skip();
        // An empty container is complete at once; otherwise the loop below would wait for a first
        // element or key that never comes.
        if (s_[i_] == (c == '{' ? '}' : ']')) {
          ++i_;
          v = finish(stack.back());
          stack.pop_back();
        } else {
          haveValue = false;
          if (stack.back().object) readKey(stack.back());
        }
      } else {
        v = scalar();
      }
      // Hand completed values to their containers, closing those that end here.
      while (haveValue) {
        if (stack.empty()) return v;
        Frame& f = stack.back();
        if (f.object)
          put(f.container, f.key, v);
        else
          f.items.push_back(std::move(v));
        skip();
        // In checked text this is either a comma or the closing bracket of the container on top,
        // so anything but a comma closes it.
        char sep = s_[i_++];
        if (sep == ',') {
          if (f.object) readKey(f);
          haveValue = false;
        } else {
          // finish() must run before pop_back(), which destroys the frame f refers to. The
          // finished container is then handed to its parent in the next turn.
          v = finish(f);
          stack.pop_back();
        }
      }
    }
  }
  std::string error;

 private:
  // State of one open container: key and container serve objects, items serves arrays.
  struct Frame {
    bool object = false;
    Value container;           // the map being filled, for objects
    std::vector<Value> items;  // the elements, for arrays
    Value key;
  };

  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
  }

  // Leaves i_ just after the colon, so the main loop can read the member's value next.
  void readKey(Frame& f) {
    skip();
    f.key = Value::String(string());
    skip();
    ++i_;  // ':'
  }

  // The first character settles the type. Literals are skipped by length without being compared,
  // since their spelling has been checked.
  Value scalar() {
    switch (s_[i_]) {
      case '"':
        return Value::String(string());
      case 't':
        i_ += 4;
        return Value::Bool(true);
      case 'f':
        i_ += 5;
        return Value::Bool(false);
      case 'n':
        i_ += 4;
        return Value();
      default:
        return number();
    }
  }

  // Converts key and value into temporary words for the map and destroys those by hand afterwards,
  // as a plain Word array does not release what it refers to. The key takes one word, the value
  // two because it is stored as an interface.
  static void put(const Value& mapValue, const Value& key, const Value& v) {
    MapObj* m = mapValue.mapObj();
    Word kw[1];
    key.toWords(types::String(), kw);
    Word* slot = m->insert(kw);
    destroyWords(types::String(), kw);
    Word tmp[2];
    v.toWords(types::Any(), tmp);
    assignWords(types::Any(), slot, tmp);
    destroyWords(types::Any(), tmp);
  }

  // An object was filled in place and is just returned. An array is built only now, when its
  // element count is known.
  static Value finish(Frame& f) {
    if (f.object) return f.container;
    Ref<SliceObj> sl(SliceObj::make(types::Any(), int64_t(f.items.size()), int64_t(f.items.size())));
    for (size_t k = 0; k < f.items.size(); ++k) {
      // The slot is destroyed before toWords writes over it, so its former content is not simply
      // overwritten.
      destroyWords(types::Any(), sl->at(int64_t(k)));
      f.items[k].toWords(types::Any(), sl->at(int64_t(k)));
    }
    return Value::ofObject(anySliceType(), sl.get());
  }

  // Expects a hex digit; whatever is not 0-9 or a-f is treated as A-F.
  static int hexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
  }

  // Reads four digits, most significant first: 00e9 gives 14 * 16 + 9 = 233.
  int readHex4() {
    int r = 0;
    for (int k = 0; k < 4; ++k) r = r * 16 + hexVal(s_[i_++]);
    return r;
  }

  // Starts on the opening quote and ends just past the closing one. The result is a fresh copy
  // with escapes resolved and invalid UTF-8 replaced.
  std::string string() {
    ++i_;
    std::string out;
    for (;;) {
      char c = s_[i_];
      if (c == '"') {
        ++i_;
        return out;
      }
      if (c == '\\') {
        char e = s_[i_ + 1];
        i_ += 2;
        switch (e) {
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            int r = readHex4();
            if (r >= 0xD800 && r < 0xDC00) {
              // A surrogate pair, when the next escape completes it.
              if (i_ + 6 <= s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
                // The position is saved because the second escape may not be a low surrogate. It
                // is then restored, and that escape is decoded on its own after the replacement
                // character.
                size_t save = i_;
                i_ += 2;
                int r2 = readHex4();
                if (r2 >= 0xDC00 && r2 < 0xE000) {
                  utf8::AppendRune(out, 0x10000 + ((r - 0xD800) << 10) + (r2 - 0xDC00));
                  break;
                }
                i_ = save;
              }
              utf8::AppendRune(out, utf8::RuneError);
            } else if (r >= 0xDC00 && r < 0xE000) {
              utf8::AppendRune(out, utf8::RuneError);
            } else {
              utf8::AppendRune(out, r);
            }
            break;
          }
          default:
            // Covers the quote, the backslash and the slash, which stand for themselves.
            out += e;
        }
        continue;
      }
      if (static_cast<unsigned char>(c) < 0x80) {
        out += c;
        ++i_;
        continue;
      }
      auto d = utf8::DecodeRune(s_.substr(i_));
      // Size 1 marks an invalid byte. A genuine U+FFFD in the text decodes to the same rune but
      // with size 3, and is copied like other characters.
      if (d.rune == utf8::RuneError && d.size == 1)
        utf8::AppendRune(out, utf8::RuneError);
      else
        out.append(s_.substr(i_, size_t(d.size)));
      i_ += size_t(d.size);
    }
  }

  // Takes the longest run of number characters without checking their order, which the syntax
  // check has done. Every number becomes a float64, so 9007199254740993 turns into
  // 9007199254740992.
  Value number() {
    size_t start = i_;
    while (i_ < s_.size() && (isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' || s_[i_] == '+' ||
                              s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
      ++i_;
    std::string_view text = s_.substr(start, i_ - start);
    auto r = strconv::ParseFloat(text, 64);
    // Valid syntax can still exceed the range, as 1e999 does. Decoding goes on with a nil value in
    // that place.
    if (!r.ok()) {
      // Go leaves the target unset and reports the first such failure at the end.
      if (error.empty())
        error = "json: cannot unmarshal number " + std::string(text) + " into Go value of type float64";
      return Value();
    }
    return Value::Float64(r.value);
  }

  // A view, not a copy: the text must outlive the decoder.
  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

// Lays v out as an interface, type word then payload, and encodes it as Any. A nil value thus
// takes the ordinary interface path and gives null.
MarshalResult Marshal(const Value& v, bool escapeHTML) {
  Encoder e(escapeHTML);
  Word w[2];
  w[0].type = v.type();
  w[1] = v.word();
  e.value(types::Any(), w);
  MarshalResult r;
  if (!e.error.empty()) {
    // On failure the partial output in e.out is dropped and only the error and its parts are
    // returned.
    r = std::move(e.failure);
    r.error = std::move(e.error);
  } else {
    r.text = std::move(e.out);
  }
  return r;
}

// Reformats the finished compact text, so the encoder needs to know nothing of indentation. Errors
// from Marshal are passed on unchanged.
MarshalResult MarshalIndent(const Value& v, std::string_view prefix, std::string_view indent) {
  MarshalResult r = Marshal(v);
  if (!r.ok()) return r;
  std::string out;
  Indent(out, r.text, prefix, indent);
  r.text = std::move(out);
  return r;
}

UnmarshalResult Unmarshal(std::string_view text) {
  UnmarshalResult r;
  // The whole text is checked before decoding starts, because Decoder relies on it and does not
  // detect syntax errors itself. A syntax error therefore returns no partial value.
  auto syn = checkSyntax(text);
  if (!syn.message.empty()) {
    r.error = syn.message;
    r.offset = syn.offset;
    return r;
  }
  Decoder d(text);
  r.value = d.value();
  // Set when a number was out of range. The decoded value is returned along with it, unlike after
  // a syntax error.
  r.error = d.error;
  return r;
}

}  // namespace govalue::json
