// Go-style JSON reading over nlohmann's parser, and Go-style writing of free-form values.
#include "gonote/json_io.h"

#include <charconv>
#include <limits>
#include <vector>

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

// Go's decoder refuses documents nested deeper than this.
constexpr int kMaxDepth = 10000;

bool IsHex4(std::string_view s, std::size_t i) {
  if (i + 4 > s.size()) return false;
  for (std::size_t k = i; k < i + 4; ++k) {
    const char c = s[k];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

unsigned Hex4(std::string_view s, std::size_t i) {
  unsigned v = 0;
  std::from_chars(s.data() + i, s.data() + i + 4, v, 16);
  return v;
}

// The text as nlohmann's parser should see it to read what Go's decoder reads: bytes that are
// not valid UTF-8 and unpaired UTF-16 surrogate escapes inside strings become U+FFFD (outside
// strings the bytes stay syntax errors); nesting beyond Go's limit is refused with Go's text.
Result<std::string> ForParser(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_string = false;
  int depth = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = ValidSequenceLength(s, i);
      out.append(n == 0 ? std::string_view("\xEF\xBF\xBD") : s.substr(i, n));
      i += n == 0 ? 1 : n;
      continue;
    }
    if (!in_string) {
      if (c == '"') in_string = true;
      if ((c == '[' || c == '{') && ++depth > kMaxDepth) {
        return Error(std::string("invalid character '") + static_cast<char>(c) + "' exceeded max depth");
      }
      if (c == ']' || c == '}') --depth;
    } else if (c == '"') {
      in_string = false;
    } else if (c == '\\' && i + 1 < s.size()) {
      if (s[i + 1] == 'u' && IsHex4(s, i + 2)) {
        const unsigned u = Hex4(s, i + 2);
        if (u >= 0xD800 && u < 0xE000) {
          const bool paired = u < 0xDC00 && i + 8 < s.size() && s[i + 6] == '\\' && s[i + 7] == 'u' &&
                              IsHex4(s, i + 8) && Hex4(s, i + 8) >= 0xDC00 && Hex4(s, i + 8) < 0xE000;
          out.append(paired ? s.substr(i, 12) : std::string_view("\\ufffd"));
          i += paired ? 12 : 6;
          continue;
        }
      }
      out.append(s.substr(i, 2));  // an escape never ends the string
      i += 2;
      continue;
    }
    out += static_cast<char>(c);
    ++i;
  }
  return out;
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
  Result<std::string> text = ForParser(bytes);
  if (!text) return text.error();
  try {
    return Doc::parse(text.value());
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

// Both walks below keep their own stack: documents may nest as deep as Go reads them (10000
// levels), too deep for recursion on a worker thread's stack.

nlohmann::json ToAny(const Doc& root) {
  struct Frame {
    const Doc* source;
    Doc::const_iterator next;
    nlohmann::json* target;
  };
  std::vector<Frame> stack;
  auto convert = [&stack](const Doc& v, nlohmann::json& target) {
    switch (v.type()) {
      case Doc::value_t::object:
        target = nlohmann::json::object();
        stack.push_back({&v, v.cbegin(), &target});
        return;
      case Doc::value_t::array:
        target = nlohmann::json::array();
        target.get_ref<nlohmann::json::array_t&>().reserve(v.size());
        stack.push_back({&v, v.cbegin(), &target});
        return;
      case Doc::value_t::number_integer: target = static_cast<double>(v.get<std::int64_t>()); return;
      case Doc::value_t::number_unsigned: target = static_cast<double>(v.get<std::uint64_t>()); return;
      case Doc::value_t::number_float: target = v.get<double>(); return;
      case Doc::value_t::string: target = v.get<std::string>(); return;
      case Doc::value_t::boolean: target = v.get<bool>(); return;
      default: target = nullptr; return;
    }
  };
  nlohmann::json result;
  convert(root, result);
  // Children are finished before their next sibling is added, so targets stay in place.
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.source->cend()) {
      stack.pop_back();
      continue;
    }
    const auto it = top.next++;
    nlohmann::json& parent = *top.target;
    if (top.source->is_object()) {
      convert(it.value(), parent[it.key()]);
    } else {
      parent.push_back(nullptr);
      convert(it.value(), parent.back());
    }
  }
  return result;
}

namespace {

void WriteScalar(govalue::json::Writer& w, const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::number_integer: w.Int(v.get<std::int64_t>()); return;
    case nlohmann::json::value_t::number_unsigned: w.Uint(v.get<std::uint64_t>()); return;
    case nlohmann::json::value_t::number_float: w.Float64(v.get<double>()); return;
    case nlohmann::json::value_t::string: w.String(v.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::boolean: w.Bool(v.get<bool>()); return;
    default: w.Null(); return;
  }
}

}  // namespace

void WriteAny(govalue::json::Writer& w, const nlohmann::json& root) {
  struct Frame {
    const nlohmann::json* node;
    nlohmann::json::const_iterator next;
  };
  std::vector<Frame> stack;
  auto open = [&](const nlohmann::json& v) {
    if (v.is_object()) {
      w.BeginObject();
    } else if (v.is_array()) {
      w.BeginArray();
    } else {
      WriteScalar(w, v);
      return;
    }
    stack.push_back({&v, v.cbegin()});
  };
  open(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    const bool object = top.node->is_object();
    if (top.next == top.node->cend()) {
      if (object) {
        w.EndObject();
      } else {
        w.EndArray();
      }
      stack.pop_back();
      continue;
    }
    const auto it = top.next++;
    if (object) w.Key(it.key());
    open(it.value());
  }
}

}  // namespace gonote::json_io
