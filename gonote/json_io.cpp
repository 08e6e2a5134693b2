// Go-style JSON reading over nlohmann's parser, and Go-style writing of free-form values.
#include "gonote/json_io.h"

#include <limits>

namespace gonote::json_io {
namespace {

// Length of the valid UTF-8 sequence at s[i] (s[i] >= 0x80), or 0 for a byte Go's decoder
// reads as U+FFFD.
std::size_t ValidSequenceLength(std::string_view s, std::size_t i) {
  auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return k < s.size() && static_cast<unsigned char>(s[k]) >= lo && static_cast<unsigned char>(s[k]) <= hi;
  };
  const unsigned b = static_cast<unsigned char>(s[i]);
  if (b >= 0xC2 && b <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    return cont(i + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) && cont(i + 2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    return cont(i + 1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD. Outside strings
// such bytes stay syntax errors, inside them this is what Go's decoder reads.
std::string ReplaceInvalidUTF8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out += s[i++];
      continue;
    }
    const std::size_t n = ValidSequenceLength(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool IsValidUTF8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = ValidSequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// nlohmann's message without its "[json.exception.x.y] " tag; Go's words for a truncated text.
std::string ReaderMessage(const std::string& what) {
  if (what.find("unexpected end of input") != std::string::npos) return "unexpected end of JSON input";
  const std::size_t tag_end = what.find("] ");
  return tag_end == std::string::npos ? what : what.substr(tag_end + 2);
}

// Go's name for the kind of a JSON value in type errors.
std::string_view KindName(const Doc& v) {
  switch (v.type()) {
    case Doc::value_t::string: return "string";
    case Doc::value_t::boolean: return "bool";
    case Doc::value_t::array: return "array";
    case Doc::value_t::object: return "object";
    default: return "number";
  }
}

// Decodes one rune of key at i; invalid bytes decode as U+FFFD with width 1.
char32_t NextRune(std::string_view key, std::size_t& i) {
  const unsigned b = static_cast<unsigned char>(key[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  const std::size_t n = ValidSequenceLength(key, i);
  if (n == 0) {
    ++i;
    return 0xFFFD;
  }
  char32_t r = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) r = (r << 6) | (static_cast<unsigned char>(key[i + k]) & 0x3F);
  i += n;
  return r;
}

}  // namespace

Result<Doc> ParseDocument(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return Error("invalid character '\xC3\xAF' looking for beginning of value");
  }
  try {
    if (IsValidUTF8(bytes)) return Doc::parse(bytes);
    return Doc::parse(ReplaceInvalidUTF8(bytes));
  } catch (const nlohmann::json::exception& e) {
    return Error(ReaderMessage(e.what()));
  }
}

bool KeyMatches(std::string_view key, std::string_view field) {
  if (key == field) return true;
  std::size_t i = 0;
  for (char f : field) {
    if (i >= key.size()) return false;
    const char32_t r = NextRune(key, i);
    if (r == static_cast<unsigned char>(f)) continue;
    if (f >= 'a' && f <= 'z' && r == static_cast<char32_t>(f - 'a' + 'A')) continue;
    // The two non-ASCII runes whose case folding reaches an ASCII letter.
    if ((f == 's' && r == 0x017F) || (f == 'k' && r == 0x212A)) continue;
    return false;
  }
  return i == key.size();
}

void Decoder::Mismatch(const Doc& v, const Site& site, std::string_view go_type, bool with_literal) {
  if (error_) return;
  std::string kind(KindName(v));
  if (with_literal) {
    kind += ' ';
    if (v.is_number_float()) {
      govalue::json::AppendFloat(kind, v.get<double>());
    } else {
      kind += v.dump();
    }
  }
  error_ = Error("json: cannot unmarshal " + kind + " into Go struct field " + std::string(site.struct_name) +
                 "." + site.path + " of type " + std::string(go_type));
}

void Decoder::TopLevelMismatch(const Doc& v, std::string_view go_type) {
  if (error_) return;
  error_ = Error("json: cannot unmarshal " + std::string(KindName(v)) + " into Go value of type " +
                 std::string(go_type));
}

void Decoder::String(const Doc& v, std::string& out, const Site& site) {
  if (v.is_string()) {
    out = v.get_ref<const std::string&>();
  } else if (!v.is_null()) {
    Mismatch(v, site, "string");
  }
}

void Decoder::Int(const Doc& v, std::int64_t& out, const Site& site, std::string_view go_type) {
  if (v.is_null()) return;
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    out = v.get<std::int64_t>();
  } else if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()) {
    out = static_cast<std::int64_t>(v.get<std::uint64_t>());
  } else {
    // Fractions, exponents and values out of range carry their literal, as Go's text does.
    Mismatch(v, site, go_type, v.is_number());
  }
}

bool Decoder::Object(const Doc& v, const Site& site, std::string_view go_type) {
  if (v.is_object()) return true;
  if (!v.is_null()) Mismatch(v, site, go_type);
  return false;
}

bool Decoder::Array(const Doc& v, const Site& site, std::string_view go_type) {
  if (v.is_array()) return true;
  if (!v.is_null()) Mismatch(v, site, go_type);
  return false;
}

nlohmann::json ToAny(const Doc& v) {
  switch (v.type()) {
    case Doc::value_t::object: {
      nlohmann::json out = nlohmann::json::object();
      for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = ToAny(it.value());
      return out;
    }
    case Doc::value_t::array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& e : v) out.push_back(ToAny(e));
      return out;
    }
    case Doc::value_t::number_integer: return static_cast<double>(v.get<std::int64_t>());
    case Doc::value_t::number_unsigned: return static_cast<double>(v.get<std::uint64_t>());
    case Doc::value_t::number_float: return v.get<double>();
    case Doc::value_t::string: return v.get<std::string>();
    case Doc::value_t::boolean: return v.get<bool>();
    default: return nullptr;
  }
}

void WriteAny(govalue::json::Writer& w, const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object:
      w.BeginObject();
      for (auto it = v.begin(); it != v.end(); ++it) {
        w.Key(it.key());
        WriteAny(w, it.value());
      }
      w.EndObject();
      return;
    case nlohmann::json::value_t::array:
      w.BeginArray();
      for (const auto& e : v) WriteAny(w, e);
      w.EndArray();
      return;
    case nlohmann::json::value_t::number_integer: w.Int(v.get<std::int64_t>()); return;
    case nlohmann::json::value_t::number_unsigned: w.Uint(v.get<std::uint64_t>()); return;
    case nlohmann::json::value_t::number_float: w.Float64(v.get<double>()); return;
    case nlohmann::json::value_t::string: w.String(v.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::boolean: w.Bool(v.get<bool>()); return;
    default: w.Null(); return;
  }
}

}  // namespace gonote::json_io
