// This file implements the values crossing between Go and Python cells: the Go side's tests,
// the bindings document and the conversion of the driver's exported values.
#include "gonote/python_values.h"

#include <openssl/crypto.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <stdexcept>
#include <utility>

#include "gonote/go_strings.h"
#include "gonote/library_values.h"
#include "gointerp/bind/values.h"
#include "govalue/fmt.h"
#include "govalue/json.h"
#include "govalue/json_writer.h"
#include "govalue/map.h"
#include "govalue/memory.h"
#include "moxela/bindings/convert.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"
#include "moxela/read.h"

namespace gonote {
namespace {

using govalue::Kind;
using govalue::Type;
using govalue::Value;
namespace types = govalue::types;

// ---- Maps with text keys ----

bool hasTextKeys(const Value& v) {
  // The underlying types are tested, so a named map type, or one whose keys are a named string
  // type, counts too.
  return v.kind() == Kind::Map && v.type()->underlying()->key()->kind() == Kind::String;
}

// The entries of a map with text keys (nil map: none).
std::vector<std::pair<std::string, Value>> textMapEntries(const Value& m) {
  std::vector<std::pair<std::string, Value>> out;
  govalue::MapObj* obj = m.mapObj();
  if (obj == nullptr) return out;
  const Type* kt = m.type()->underlying()->key();
  const Type* vt = m.type()->underlying()->elem();
  // Walks the map's storage positions and skips those without an entry. The result is in storage
  // order, so a caller that needs a fixed order must sort it, as BindingsWriter does.
  for (std::size_t p = 0; p < obj->positions(); ++p) {
    const govalue::Word* kw = nullptr;
    govalue::Word* vw = nullptr;
    if (!obj->entry(p, &kw, &vw)) continue;
    out.emplace_back(std::string(govalue::strView(*kw)), Value::fromWords(vt, vw));
    (void)kt;
  }
  return out;
}

// m[key] for a map with text keys; nil Value when absent.
Value textMapGet(const Value& m, std::string_view key) {
  // The check lets callers ask this of any value, such as a column or an index that may not be a
  // map. The key is built with the map's own key type, so maps with named string keys can be
  // searched too.
  if (!hasTextKeys(m) || m.mapObj() == nullptr) return {};
  return m.mapGet(Value::ofString(m.type()->underlying()->key(), key));
}

// A missing field and one of another type both read as empty text, which callers treat as "not
// given".
std::string textOf(const Value& v) { return v.kind() == Kind::String ? v.toString() : ""; }

// Builds a map[string]any entry by entry. A string key takes one word and an any value two; these
// temporaries belong to this function and are destroyed once each entry is stored.
Value newAnyMap(const std::vector<std::pair<std::string, Value>>& entries) {
  const Type* t = govalue::json::anyMapType();
  auto* m = new govalue::MapObj(t, entries.size());
  Value out = Value::ofObject(t, m);
  for (const auto& [k, v] : entries) {
    govalue::Word kw[1];
    Value::String(k).toWords(types::String(), kw);
    govalue::Word vw[2];
    v.toWords(types::Any(), vw);
    m->store(kw, vw);
    govalue::destroyWords(types::String(), kw);
    govalue::destroyWords(types::Any(), vw);
  }
  return out;
}

// False for anything but a map with text keys, so it can be called on nil and on plain values.
bool isTagged(const Value& v, std::string_view tag) {
  return hasTextKeys(v) && textOf(textMapGet(v, kPythonTypeKey)) == tag;
}

// ---- Packed number columns ----

void appendBase64(std::string& out, const std::vector<unsigned char>& bytes) {
  std::size_t at = out.size();
  // The extra byte is for the NUL that EVP_EncodeBlock writes after the text. For 8 bytes the size
  // is 4 * ((8 + 2) / 3) + 1 = 13; the call returns 12, and the second resize drops the NUL.
  out.resize(at + 4 * ((bytes.size() + 2) / 3) + 1);
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(at + static_cast<std::size_t>(n));
}

// The numbers of a packed column ("<f8" or "<i8"), every one a float64 as the JSON reader gives
// numbers; none when malformed.
std::optional<std::vector<Value>> unpackColumn(std::string_view b64, std::string_view dtype) {
  if ((dtype != "<f8" && dtype != "<i8") || b64.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> bytes(b64.size() / 4 * 3);
  int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
  if (n < 0) return std::nullopt;
  std::size_t len = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts padding as decoded zero bytes, so each '=' takes one off the length.
  // Twelve characters ending in one '=' decode to 9 bytes, of which 8 are data: one number.
  if (b64.size() >= 1 && b64[b64.size() - 1] == '=') --len;
  if (b64.size() >= 2 && b64[b64.size() - 2] == '=') --len;
  // Every number takes 8 bytes; a remainder makes the whole column malformed.
  if (len % 8 != 0) return std::nullopt;
  std::vector<Value> out;
  out.reserve(len / 8);
  for (std::size_t at = 0; at < len; at += 8) {
    std::uint64_t bits = 0;
    // Puts the lowest byte first whatever the machine's byte order, matching the "<" in the type
    // name.
    for (int b = 0; b < 8; ++b) bits |= std::uint64_t(bytes[at + b]) << (8 * b);
    double f;
    if (dtype == "<f8") {
      std::memcpy(&f, &bits, 8);
    } else {
      // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
      f = double(static_cast<std::int64_t>(bits));
    }
    out.push_back(Value::Float64(f));
  }
  return out;
}

// ---- The bindings document ----

// Nesting deeper than this is taken for a cycle, as Go's encoder reports one.
constexpr int kMaxDepth = 1000;

// Writes one value as JSON by recursion, appending to out_. Every step returns false on failure
// and its callers stop at once, leaving a partial text, so take() is meant for use only after
// write() returned true.
class BindingsWriter {
 public:
  // Strict: a value without JSON form fails instead of being written as null.
  explicit BindingsWriter(bool strict) : strict_(strict) {}

  bool write(const Value& v, int depth = 0) {
    // Applies in both modes: a value nested more than 1000 levels deep fails even when strict is
    // off, since replacing only the innermost part with null would still write out a thousand
    // levels of a cycle.
    if (depth > kMaxDepth) return fail("json: unsupported value: encountered a cycle");
    if (v.isNil()) return put("null");
    if (moxela::DataList* list = moxela::bindings::listOf(v)) return writeList(*list, depth);
    if (moxela::DataTable* table = moxela::bindings::tableOf(v)) return writeTable(*table, depth);
    const Type* t = v.type();
    // Comes before the tests by kind, so a type with its own JSON or text form keeps it even when
    // it is based on a string or a number.
    if (t->findMethod("MarshalJSON") != nullptr || t->findMethod("MarshalText") != nullptr) return writeMarshalled(v);
    Kind k = v.kind();
    if (k == Kind::Pointer) {
      if (v.isNilLike()) return put("null");
      // Following a pointer counts as a level; otherwise a pointer that leads back to itself would
      // never reach the depth limit.
      return write(v.deref(), depth + 1);
    }
    if (k == Kind::Bool) return put(v.toBool() ? "true" : "false");
    if (govalue::isSignedInt(k)) return put(std::to_string(v.toInt()));
    if (govalue::isUnsignedInt(k) && k != Kind::Uintptr) return put(std::to_string(v.toUint()));
    if (govalue::isFloat(k)) return writeFloat(v.toFloat(), k == Kind::Float32 ? 32 : 64);
    if (k == Kind::String) {
      govalue::json::AppendQuoted(out_, v.str());
      return true;
    }
    // Byte slices are left to Go's encoder, which writes them as base64 text, while byte arrays
    // are written here as lists of numbers. A nil slice becomes null and an empty one [].
    if ((k == Kind::Slice && t->underlying()->elem()->kind() != Kind::Uint8) || k == Kind::Array) {
      if (k == Kind::Slice && v.isNilLike()) return put("null");
      out_ += '[';
      for (std::int64_t i = 0, n = v.len(); i < n; ++i) {
        if (i) out_ += ',';
        if (!write(v.index(i), depth + 1)) return false;
      }
      out_ += ']';
      return true;
    }
    if (hasTextKeys(v)) {
      if (v.isNilLike()) return put("null");
      auto entries = textMapEntries(v);
      // Storage order is not a fixed order; sorting by key makes equal maps give equal text.
      std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      out_ += '{';
      bool first = true;
      for (const auto& [key, value] : entries) {
        if (!first) out_ += ',';
        first = false;
        govalue::json::AppendQuoted(out_, key);
        out_ += ':';
        if (!write(value, depth + 1)) return false;
      }
      out_ += '}';
      return true;
    }
    return writeMarshalled(v);
  }

  // Moves the text out, so a writer serves for one value.
  std::string take() { return std::move(out_); }
  const std::string& error() const { return error_; }

 private:
  // Returns true so that a case in write() can end with a single return.
  bool put(std::string_view s) {
    out_ += s;
    return true;
  }
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Go's JSON form, except that NaN and the infinities use the spellings Python's JSON reader
  // accepts instead of failing the whole document.
  bool writeFloat(double f, int bits) {
    if (std::isnan(f)) return put("NaN");
    if (std::isinf(f)) return put(f > 0 ? "Infinity" : "-Infinity");
    govalue::json::AppendFloat(out_, f, bits);
    return true;
  }

  // Records, byte slices, other maps and types with their own JSON: Go's encoder.
  bool writeMarshalled(const Value& v) {
    govalue::json::MarshalResult m = govalue::json::Marshal(v);
    if (m.ok()) return put(m.text);
    // Strict mode lets canPassToPython turn the value down. Otherwise null takes its place and the
    // rest of the document survives, but a record with one unencodable field becomes null as a
    // whole.
    if (strict_) return fail(m.error);
    return put("null");
  }

  // Elements go back through write(), so a list or table inside a list gets its own tagged form.
  bool writeList(moxela::DataList& list, int depth) {
    out_ += R"({"__gonote_type__":"datalist","data":)";
    if (!writeElements(list.Data(), depth)) return false;
    out_ += R"(,"name":)";
    govalue::json::AppendQuoted(out_, list.GetName());
    out_ += '}';
    return true;
  }

  // Even tables go column by column, numbers packed; a ragged one goes as rows.
  bool writeTable(moxela::DataTable& table, int depth) {
    std::vector<std::string> columns = table.ColNames();
    std::vector<std::string> index = table.RowNames();
    std::vector<std::vector<Value>> rows = table.To2DSlice();
    out_ += R"({"__gonote_type__":"datatable",)";
    // Even means at least one row, a non-empty first row and the same width throughout. Rows of 2
    // and 2 go out under "cols"; rows of 2 and 1, or no rows at all, go out under "data".
    bool even = !rows.empty() && !rows.front().empty();
    for (const auto& row : rows) even = even && row.size() == rows.front().size();
    if (even) {
      out_ += R"("cols":[)";
      for (std::size_t c = 0; c < rows.front().size(); ++c) {
        if (c) out_ += ',';
        if (!writeColumn(rows, c, depth)) return false;
      }
      out_ += "],";
    }
    out_ += R"("columns":)";
    writeTexts(columns);
    if (!even) {
      out_ += R"(,"data":[)";
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r) out_ += ',';
        if (!writeElements(rows[r], depth)) return false;
      }
      out_ += ']';
    }
    out_ += R"(,"index":)";
    writeIndex(index);
    out_ += '}';
    return true;
  }

  // Packs the column when all its cells are float64 or all are built-in signed integers; otherwise
  // it writes each cell. Needs at least one row, which writeTable ensures by calling it only for
  // even tables.
  bool writeColumn(const std::vector<std::vector<Value>>& rows, std::size_t c, int depth) {
    bool floats = true, ints = true;
    for (const auto& row : rows) {
      const Type* t = row[c].type();
      floats = floats && t == types::Float64();
      // Widths may differ, so int8 and int64 cells pack together. A nil cell has no type and rules
      // out both forms, and a named integer type has a package path, so it goes through write()
      // and keeps any JSON form of its own.
      ints = ints && t != nullptr && govalue::isSignedInt(t->kind()) && t->pkgPath().empty();
      if (!floats && !ints) break;
    }
    if (floats || ints) {
      std::vector<unsigned char> packed(rows.size() * 8);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        std::uint64_t bits;
        if (floats) {
          double f = rows[r][c].toFloat();
          std::memcpy(&bits, &f, 8);
        } else {
          bits = static_cast<std::uint64_t>(rows[r][c].toInt());
        }
        // Each row fills 8 bytes, lowest byte first: row 2 takes bytes 16 to 23. unpackColumn
        // reads the same layout.
        for (int b = 0; b < 8; ++b) packed[r * 8 + b] = static_cast<unsigned char>(bits >> (8 * b));
      }
      out_ += floats ? R"({"b64":")" : R"({"b64":")";
      appendBase64(out_, packed);
      out_ += floats ? R"(","dtype":"<f8"})" : R"(","dtype":"<i8"})";
      return true;
    }
    out_ += R"({"values":[)";
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r) out_ += ',';
      if (!write(rows[r][c], depth + 1)) return false;
    }
    out_ += "]}";
    return true;
  }

  // Row names 0, 1, 2, ... go as a range, which Python keeps as its default index.
  void writeIndex(const std::vector<std::string>& names) {
    // Names "0", "1", "2" give {"range":[0,3,1]}, while "0", "2" stay a list of texts. No names
    // give an empty list, not an empty range.
    bool counting = !names.empty();
    for (std::size_t i = 0; counting && i < names.size(); ++i) counting = names[i] == std::to_string(i);
    if (!counting) return writeTexts(names);
    out_ += R"({"range":[0,)" + std::to_string(names.size()) + ",1]}";
  }

  bool writeElements(const std::vector<Value>& items, int depth) {
    out_ += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ',';
      if (!write(items[i], depth + 1)) return false;
    }
    out_ += ']';
    return true;
  }

  void writeTexts(const std::vector<std::string>& texts) {
    out_ += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i) out_ += ',';
      govalue::json::AppendQuoted(out_, texts[i]);
    }
    out_ += ']';
  }

  bool strict_;
  std::string out_;
  std::string error_;
};

// The top-level form of a pickle that may not be unpickled: its printed form only.
Value unsealedAsRepr(const Value& tagged) {
  // Builds a new map from the type name and printed form alone, so the pickle and every other
  // field are left out. A missing field becomes empty text.
  return newAnyMap({{std::string(kPythonTypeKey), Value::String("pyrepr")},
                    {"pytype", Value::String(textOf(textMapGet(tagged, "pytype")))},
                    {"repr", Value::String(textOf(textMapGet(tagged, "repr")))}});
}

// A binding that would reach Python tagged "pyobject" without a valid seal is downgraded;
// records are checked in the form Go's encoder gives them.
Value checkedBinding(const Value& v, const PickleSeal& seal, std::uint64_t owner) {
  Value tagged = v;
  // The JSON copy of a record serves only for the check; a record that passes is returned in its
  // original form. One that cannot be encoded is returned as it is, and the writer then deals with
  // the failure.
  if (!v.isNil() && v.kind() == Kind::Struct) {
    govalue::json::MarshalResult m = govalue::json::Marshal(v);
    if (!m.ok()) return v;
    govalue::json::UnmarshalResult u = govalue::json::Unmarshal(m.text);
    if (!u.ok()) return v;
    tagged = u.value;
  }
  if (!isTagged(tagged, "pyobject")) return v;
  Value pickle = textMapGet(tagged, "pickle");
  Value mac = textMapGet(tagged, kPythonSealKey);
  // Both fields must be strings and the seal must match this owner, so a pickle sealed for a
  // different owner is reduced to its printed form.
  if (pickle.kind() == Kind::String && mac.kind() == Kind::String && seal.verify(owner, pickle.str(), mac.str()))
    return v;
  return unsealedAsRepr(tagged);
}

// Compares type identity: a named type based on []string is not []string.
bool isExactly(const Value& v, const Type* t) { return v.type() == t; }

}  // namespace

// ---- PickleSeal ----

PickleSeal::PickleSeal() {
  // The key is drawn anew for each PickleSeal, so a seal verifies only with an object holding the
  // same key. Without random bytes the constructor throws rather than leave a key that was never
  // filled.
  if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1)
    throw std::runtime_error("no random bytes for the notebook's pickle seal");
}

// Computes an HMAC-SHA256 over the owner and then the pickle, and returns it as 64 lowercase hex
// digits, or empty text when any step fails. The owner always takes 8 bytes, so where it ends and
// the pickle begins is never ambiguous.
std::string PickleSeal::sign(std::uint64_t owner, std::string_view pickle) const {
  unsigned char ownerBytes[8];
  for (int i = 0; i < 8; ++i) ownerBytes[i] = static_cast<unsigned char>(owner >> (8 * i));
  unsigned char mac[EVP_MAX_MD_SIZE];
  std::size_t macLen = 0;
  EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX* ctx = hmac != nullptr ? EVP_MAC_CTX_new(hmac) : nullptr;
  char digest[] = "SHA256";
  // The parameter points at the digest array instead of copying it, so the array must stay alive
  // until EVP_MAC_init has run. Length 0 tells OpenSSL to measure the text itself.
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0), OSSL_PARAM_construct_end()};
  // The chain stops at the first failure, so a null context is never used and the final step runs
  // only after both updates have succeeded.
  bool ok = ctx != nullptr && EVP_MAC_init(ctx, key_.data(), key_.size(), params) == 1 &&
            EVP_MAC_update(ctx, ownerBytes, sizeof ownerBytes) == 1 &&
            EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(pickle.data()), pickle.size()) == 1 &&
            EVP_MAC_final(ctx, mac, &macLen, sizeof mac) == 1;
  // Both calls accept null, so this one path releases everything whether or not the steps above
  // succeeded.
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(hmac);
  if (!ok) return "";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < macLen; ++i) {
    // High half first: the byte 0xAF becomes "af".
    hex += kHex[mac[i] >> 4];
    hex += kHex[mac[i] & 15];
  }
  return hex;
}

bool PickleSeal::verify(std::uint64_t owner, std::string_view pickle, std::string_view seal) const {
  std::string want = sign(owner, pickle);
  // The empty test matters because sign() returns empty text on failure, which would otherwise
  // equal an empty seal. Sizes are compared first because CRYPTO_memcmp reads the same count from
  // both sides; its running time does not depend on where they differ.
  return !want.empty() && want.size() == seal.size() && CRYPTO_memcmp(want.data(), seal.data(), want.size()) == 0;
}

// ---- Go values to Python ----

bool canPassToPython(const govalue::Value& v) {
  if (v.isNil()) return true;
  // These types are accepted without looking at their contents. A []any holding something without
  // a JSON form therefore passes, and the serializer writes that element as null.
  static const Type* const exact[] = {
      types::Bool(),   types::Int8(),    types::Int16(),   types::Int32(),   types::Int64(),
      types::Int(),    types::Uint8(),   types::Uint16(),  types::Uint32(),  types::Uint64(),
      types::Uint(),   types::Float32(), types::Float64(), types::String(),
      govalue::sliceOf(types::Int()),    govalue::sliceOf(types::Bool()),
      govalue::sliceOf(types::Float64()), govalue::sliceOf(types::String()),
      govalue::sliceOf(types::Any()),     govalue::mapOf(types::String(), types::Any()),
  };
  for (const Type* t : exact)
    if (isExactly(v, t)) return true;
  if (moxela::bindings::listOf(v) != nullptr || moxela::bindings::tableOf(v) != nullptr) return true;
  // Refused by its type alone, whatever it holds.
  if (isExactly(v, govalue::mapOf(types::Any(), types::Any()))) return false;
  // Anything else is tried by writing it in full and discarding the text, so the cost grows with
  // the value's size.
  BindingsWriter w(/*strict=*/true);
  return w.write(v);
}

// A []any is accepted with each element in its printed form, so the labels 1 and "a" become "1"
// and "a". Any other type, nil included, gives no result.
std::optional<std::vector<std::string>> coerceStringSlice(const govalue::Value& v) {
  if (isExactly(v, govalue::sliceOf(types::String()))) return gointerp::bind::stringsOf(v);
  if (!isExactly(v, govalue::sliceOf(types::Any()))) return std::nullopt;
  std::vector<std::string> out;
  for (std::int64_t i = 0, n = v.len(); i < n; ++i) out.push_back(govalue::fmt::sprint(v.index(i)));
  return out;
}

Result<std::string> serializeBindingsToJSON(const std::vector<PythonBinding>& bindings, const PickleSeal& seal,
                                            std::uint64_t owner) {
  if (bindings.empty()) return std::string("{}");
  std::vector<const PythonBinding*> sorted;
  for (const PythonBinding& b : bindings) sorted.push_back(&b);
  // A stable sort keeps repeated names in the order given, so the last of a run is the latest.
  // From a=1, b=2, a=3 come a=1, a=3, b=2; the first a is skipped and the text is {"a":3,"b":2}.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
  std::string out = "{";
  bool first = true;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // A repeated name keeps its last value, as a map would.
    if (i + 1 < sorted.size() && sorted[i + 1]->name == sorted[i]->name) continue;
    BindingsWriter w(/*strict=*/false);
    // A value without a JSON form becomes null, but one nested too deeply fails the whole
    // document.
    if (!w.write(checkedBinding(sorted[i]->value, seal, owner))) return Error(w.error());
    // A flag rather than the index decides on the comma, because the first entry may have been
    // skipped as a repeat.
    if (!first) out += ',';
    first = false;
    govalue::json::AppendQuoted(out, sorted[i]->name);
    out += ':';
    out += w.take();
  }
  out += '}';
  return out;
}

// ---- Python values to Go ----

namespace {

// Missing or null data gives an empty list, while data of any other kind than a slice makes the
// value malformed. The name is set only when it is not empty.
std::optional<Value> listFromTagged(const Value& tagged) {
  Value data = textMapGet(tagged, "data");
  moxela::DataListRef list;
  if (data.isNil()) {
    list = moxela::NewDataList();
  } else if (data.kind() == Kind::Slice) {
    std::vector<Value> items = gointerp::bind::elementsOf(data);
    list = moxela::NewDataList(std::span<const Value>(items));
  } else {
    return std::nullopt;
  }
  if (std::string name = textOf(textMapGet(tagged, "name")); !name.empty()) list->SetName(name);
  return moxela::dataListValue(list);
}

// Calls the setter with the full list once one non-blank name is found. Labels that are missing,
// of another type or all blank leave the table's own names untouched.
void applyNames(const Value& labels, const std::function<void(std::span<const std::string>)>& set) {
  std::optional<std::vector<std::string>> names = coerceStringSlice(labels);
  if (!names) return;
  for (const std::string& n : *names) {
    if (!TrimSpace(n).empty()) {
      set(*names);
      return;
    }
  }
}

// Columns of a "cols" list: packed numbers or lists of values; none when malformed.
std::optional<std::vector<moxela::DataListRef>> columnsFromWire(const Value& cols) {
  std::vector<moxela::DataListRef> lists;
  for (std::int64_t i = 0, n = cols.len(); i < n; ++i) {
    Value c = cols.index(i);
    Value b64 = textMapGet(c, "b64");
    Value values = textMapGet(c, "values");
    if (b64.kind() == Kind::String) {
      std::optional<std::vector<Value>> numbers = unpackColumn(b64.str(), textOf(textMapGet(c, "dtype")));
      // One malformed column rejects the whole table instead of leaving a gap that would shift the
      // later columns.
      if (!numbers) return std::nullopt;
      lists.push_back(moxela::NewDataList(std::span<const Value>(*numbers)));
    } else if (values.kind() == Kind::Slice) {
      std::vector<Value> items = gointerp::bind::elementsOf(values);
      moxela::DataListRef list = moxela::NewDataList();
      list->Append(items);
      lists.push_back(list);
    } else {
      return std::nullopt;
    }
  }
  return lists;
}

// Row names of a Python range index: its labels in their text form.
std::optional<Value> rangeLabels(const Value& index) {
  // [0, 3, 1] gives "0", "1", "2" and [5, 0, -2] gives "5", "3", "1"; as in Python, the stop value
  // is left out. An index that is not a range gives no result, and the caller then uses it as a
  // plain list.
  Value range = textMapGet(index, "range");
  if (range.kind() != Kind::Slice || range.len() != 3) return std::nullopt;
  std::int64_t v[3];
  for (int k = 0; k < 3; ++k) {
    Value x = range.index(k);
    // The JSON reader gives every number as a float64, so another kind here means a malformed
    // range.
    if (x.kind() != Kind::Float64) return std::nullopt;
    v[k] = static_cast<std::int64_t>(x.toFloat());
  }
  // With a step of zero the loop below would never move on.
  if (v[2] == 0) return std::nullopt;
  std::vector<std::string> names;
  for (std::int64_t x = v[0]; v[2] > 0 ? x < v[1] : x > v[1]; x += v[2]) names.push_back(std::to_string(x));
  return gointerp::bind::makeStrings(govalue::sliceOf(types::String()), names);
}

// Reads the column form when "cols" is a list and otherwise the row form under "data". No result
// means malformed input; missing or null data is valid and gives an empty table.
std::optional<Value> tableFromTagged(const Value& tagged) {
  Value cols = textMapGet(tagged, "cols");
  if (cols.kind() == Kind::Slice) {
    std::optional<std::vector<moxela::DataListRef>> lists = columnsFromWire(cols);
    if (!lists) return std::nullopt;
    moxela::DataTableRef table = moxela::NewDataTable(std::span<const moxela::DataListRef>(*lists));
    applyNames(textMapGet(tagged, "columns"), [&](std::span<const std::string> names) { table->SetColNames(names); });
    Value index = textMapGet(tagged, "index");
    applyNames(rangeLabels(index).value_or(index), [&](std::span<const std::string> names) { table->SetRowNames(names); });
    return moxela::dataTableValue(table);
  }
  Value data = textMapGet(tagged, "data");
  if (!data.isNil() && data.kind() != Kind::Slice) return std::nullopt;
  std::vector<Value> rows;
  const Type* rowType = govalue::sliceOf(types::Any());
  for (std::int64_t i = 0, n = data.isNil() ? 0 : data.len(); i < n; ++i) {
    Value row = data.index(i);
    if (row.isNil()) {
      // A null row is kept as an empty one, so the rows after it hold their positions.
      rows.push_back(gointerp::bind::makeSlice(rowType, {}));
    } else if (row.kind() == Kind::Slice) {
      rows.push_back(row);
    } else {
      return std::nullopt;
    }
  }
  moxela::DataTableRef table;
  if (rows.empty()) {
    table = moxela::NewDataTable();
  } else {
    moxela::ReadResult r = moxela::Slice2DToDataTable(gointerp::bind::makeSlice(govalue::sliceOf(rowType), rows));
    // Both an error and a missing table count as failure, so table is never null below.
    if (!r.second.isNil() || !r.first) return std::nullopt;
    table = r.first;
  }
  applyNames(textMapGet(tagged, "columns"), [&](std::span<const std::string> names) { table->SetColNames(names); });
  applyNames(textMapGet(tagged, "index"), [&](std::span<const std::string> names) { table->SetRowNames(names); });
  return moxela::dataTableValue(table);
}

}  // namespace

// Looks only at the outermost tag. Values that are not lists or tables, tagged Python objects
// among them, come back unchanged, and no result means a tagged list or table was malformed.
std::optional<govalue::Value> convertPythonValue(const govalue::Value& v) {
  if (isTagged(v, "datalist")) return listFromTagged(v);
  if (isTagged(v, "datatable")) return tableFromTagged(v);
  return v;
}

// Copies a tagged Python object without any seal it arrived with, then signs its pickle afresh.
// checkedBinding accepts the pickle later only with the same key and owner. An object whose pickle
// is not a string ends up with no seal.
govalue::Value sealPythonObject(const govalue::Value& v, const PickleSeal& seal, std::uint64_t owner) {
  if (!isTagged(v, "pyobject")) return v;
  Value pickle = textMapGet(v, "pickle");
  std::vector<std::pair<std::string, Value>> entries;
  for (auto& [k, value] : textMapEntries(v))
    if (k != kPythonSealKey) entries.emplace_back(k, value);
  if (pickle.kind() == Kind::String) entries.emplace_back(std::string(kPythonSealKey), Value::String(seal.sign(owner, pickle.str())));
  return newAnyMap(entries);
}

}  // namespace gonote
