// Checks the JSON writer against text written by Go's encoding/json (golden-gen/json).
#include "govalue/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>

namespace {

using govalue::json::Writer;

std::string GoldenPath(const std::string& name) {
  return std::string(BRIMVALE_SOURCE_DIR) + "/govalue/tests/golden-gen/json/" + name;
}

// A missing file records a failure and yields no lines, so the size assertions in the tests then
// stop them. Blank lines and those starting with # are dropped, which means that line positions
// count data lines alone.
std::vector<std::string> GoldenLines(const std::string& name) {
  std::ifstream in(GoldenPath(name), std::ios::binary);
  EXPECT_TRUE(in) << "missing golden file " << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

std::string FromHex(std::string_view hex) {
  std::string out;
  // A dash stands for the empty string, because an empty column could not be told apart in a line
  // separated by blanks.
  if (hex == "-") return out;
  // Each pair of digits makes one byte, so "6162" gives ab. The bound i + 1 leaves out an odd
  // digit at the end.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// Undoes Go's %q for the escapes the layout file uses.
std::string GoUnquote(std::string_view q) {
  std::string out;
  // The bounds leave out the opening and closing quotes.
  for (std::size_t i = 1; i + 1 < q.size(); ++i) {
    if (q[i] != '\\') {
      out += q[i];
      continue;
    }
    const char c = q[++i];
    // Only \n and \t get a special meaning. Any other escaped character stands for itself, which
    // covers the quote and the backslash; an escape such as \x41 would lose its backslash and come
    // out as x41.
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

// Go 1.19 produced the golden files; Go 1.22 writes these two control characters short.
std::string WithShortEscapes(std::string s) {
  for (auto [from, to] : {std::pair{"\\u0008", "\\b"}, std::pair{"\\u000c", "\\f"}}) {
    for (std::size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, 6, to);
  }
  return s;
}

// A failure is returned as text with the prefix ERROR, so the golden column can hold either a
// number or the expected error. For 32 bits the double holds a widened float, and the cast back is
// exact.
std::string WriteFloat(double v, int bits) {
  Writer w;
  if (bits == 32) {
    w.Float32(static_cast<float>(v));
  } else {
    w.Float64(v);
  }
  return w.ok() ? w.text() : "ERROR " + w.error();
}

TEST(JSONWriterGolden, FloatsMatchGo) {
  const auto lines = GoldenLines("floats.txt");
  ASSERT_GT(lines.size(), 2000u);
  int checked = 0;
  for (const auto& line : lines) {
    std::istringstream fields(line);
    std::string kind, bits_hex, expected;
    fields >> kind >> bits_hex;
    // The rest of the line is read as a whole after the blanks, because an expected error text
    // contains blanks itself.
    std::getline(fields >> std::ws, expected);
    const std::uint64_t bits = std::stoull(bits_hex, nullptr, 16);
    // bit_cast needs types of equal size, so the pattern is narrowed to 32 bits for a float:
    // 3f800000 becomes 1. The result is then widened to double without loss.
    const double v = kind == "f32" ? std::bit_cast<float>(static_cast<std::uint32_t>(bits))
                                   : std::bit_cast<double>(bits);
    EXPECT_EQ(WriteFloat(v, kind == "f32" ? 32 : 64), expected) << line;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(lines.size()));
}

// Splits "<hex> <json> <json>" where the JSON strings may hold blanks.
std::tuple<std::string, std::string, std::string> SplitStringLine(const std::string& line) {
  const std::size_t sp = line.find(' ');
  std::size_t end = sp + 2;
  while (line[end] != '"') end += line[end] == '\\' ? 2 : 1;
  return {line.substr(0, sp), line.substr(sp + 1, end - sp), line.substr(end + 2)};
}

TEST(JSONWriterGolden, StringsMatchGoWithAndWithoutHTMLEscaping) {
  const auto lines = GoldenLines("strings.txt");
  ASSERT_GT(lines.size(), 300u);
  for (const auto& line : lines) {
    auto [hex, html, plain] = SplitStringLine(line);
    const std::string input = FromHex(hex);
    Writer escaped;
    escaped.String(input);
    EXPECT_EQ(escaped.text(), WithShortEscapes(html)) << line;
    Writer raw;
    // The setting has to be made before String, since the text is escaped as it is written.
    raw.SetEscapeHTML(false);
    raw.String(input);
    EXPECT_EQ(raw.text(), WithShortEscapes(plain)) << line;
  }
}

// The values of layout.txt, written through the streaming interface in Go's (sorted) key order.
void WriteNested(Writer& w) {
  // The calls spell
  // {"a":[1,2.5,{}],"b":{"c":[],"d":null,"e":true},"f":"x<y","g":[[],[[]],[min]],"h":max}. Commas,
  // colons and line breaks are left to the writer; the caller supplies a Key before each member's
  // value.
  w.BeginObject();
  w.Key("a");
  w.BeginArray();
  w.Int(1);
  w.Float64(2.5);
  w.BeginObject();
  w.EndObject();
  w.EndArray();
  w.Key("b");
  w.BeginObject();
  w.Key("c");
  w.BeginArray();
  w.EndArray();
  w.Key("d");
  w.Null();
  w.Key("e");
  w.Bool(true);
  w.EndObject();
  w.Key("f");
  w.String("x<y");
  w.Key("g");
  w.BeginArray();
  w.BeginArray();
  w.EndArray();
  w.BeginArray();
  w.BeginArray();
  w.EndArray();
  w.EndArray();
  w.BeginArray();
  // The lowest int64 has no positive counterpart in its type, which a writer that simply negates
  // would get wrong. The highest uint64, written under "h", does not fit Int and needs Uint.
  w.Int(std::numeric_limits<std::int64_t>::min());
  w.EndArray();
  w.EndArray();
  w.Key("h");
  w.Uint(std::numeric_limits<std::uint64_t>::max());
  w.EndObject();
}

// prefix and indent apply to the indented run alone. write is called twice, once for each writer,
// so it must not keep state between calls.
struct LayoutCase {
  std::string prefix, indent;
  std::function<void(Writer&)> write;
};

TEST(JSONWriterGolden, LayoutMatchesMarshalAndMarshalIndent) {
  const std::map<std::string, LayoutCase> cases = {
      {"empty-object", {"", "  ", [](Writer& w) { w.BeginObject(); w.EndObject(); }}},
      {"empty-array", {"", "  ", [](Writer& w) { w.BeginArray(); w.EndArray(); }}},
      {"scalar", {"", "  ", [](Writer& w) { w.String("s"); }}},
      {"null", {"", "  ", [](Writer& w) { w.Null(); }}},
      {"nested-two", {"", "  ", WriteNested}},
      {"nested-one", {"", " ", WriteNested}},
      {"nested-prefix-tab", {">", "\t", WriteNested}},
      {"array-of-objects", {"", "  ", [](Writer& w) {
         w.BeginArray();
         w.BeginObject();
         w.Key("k");
         w.Bool(false);
         w.EndObject();
         w.BeginObject();
         w.EndObject();
         // A scalar after two objects checks that the separator does not depend on the kind of the
         // previous element.
         w.Int(0);
         w.EndArray();
       }}},
  };
  const auto lines = GoldenLines("layout.txt");
  // Each case takes three lines: its name, the compact text and the indented text. The file and
  // the table must therefore grow together.
  ASSERT_EQ(lines.size(), cases.size() * 3);
  for (std::size_t i = 0; i < lines.size(); i += 3) {
    // The name follows a lead of three characters on its line.
    const std::string name = lines[i].substr(3);
    ASSERT_TRUE(cases.count(name)) << name;
    const LayoutCase& c = cases.at(name);
    Writer compact;
    c.write(compact);
    // The golden texts are quoted so that the line breaks of the indented form fit on one line of
    // the file.
    EXPECT_EQ(compact.text(), GoUnquote(lines[i + 1])) << name;
    Writer indented(c.prefix, c.indent);
    c.write(indented);
    EXPECT_EQ(indented.text(), GoUnquote(lines[i + 2])) << name;
  }
}

TEST(JSONWriter, NonFiniteFloatFailsWithGoTextAndLeavesNoText) {
  const struct {
    double value;
    bool as_float32;
    const char* message;
  } cases[] = {
      {std::nan(""), false, "json: unsupported value: NaN"},
      {std::numeric_limits<double>::infinity(), false, "json: unsupported value: +Inf"},
      {-std::numeric_limits<double>::infinity(), true, "json: unsupported value: -Inf"},
  };
  for (const auto& c : cases) {
    // The member "ok" is written before the failure. The empty text checked at the end therefore
    // shows that earlier output is withheld too, not just the bad value.
    Writer w("", "  ");
    w.BeginObject();
    w.Key("ok");
    w.Int(1);
    w.Key("bad");
    if (c.as_float32) {
      w.Float32(static_cast<float>(c.value));
    } else {
      w.Float64(c.value);
    }
    // Calls after the failure change nothing.
    w.Key("later");
    w.String("x");
    w.EndObject();
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.error(), c.message);
    EXPECT_EQ(w.text(), "");
  }
}

TEST(JSONWriter, KeysAreEscapedLikeStrings) {
  Writer w;
  w.BeginObject();
  // The key needs three kinds of escape: HTML for the angle bracket, a short one for the line
  // break, and the replacement character U+FFFD for the byte 0xff, which is not valid UTF-8.
  w.Key("a<b\n\xff");
  w.Int(1);
  w.EndObject();
  EXPECT_EQ(w.text(), R"({"a\u003cb\n\ufffd":1})");
  Writer raw;
  // Turning HTML escaping off must affect keys as well as string values.
  raw.SetEscapeHTML(false);
  raw.BeginObject();
  raw.Key("a<b");
  raw.Int(1);
  raw.EndObject();
  EXPECT_EQ(raw.text(), R"({"a<b":1})");
}

}  // namespace
