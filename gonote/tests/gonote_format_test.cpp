// Tests of the gonote document: reading rules, validation messages, language names and the text
// written, against expected texts made by Go's encoding/json (data/golden-gen).
#include "gonote/gonote.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gonote/tests/test_files.h"

namespace gonote {
namespace {

using test_support::ReadFile;

// Holds Parse, Validate, NormalizeLanguage and Marshal to the behaviour of Go's encoding/json,
// down to exact bytes and error wording. Text goes through Parse, which fills in the version,
// normalises languages and validates, and the resulting Notebook goes on to Marshal. Some tests
// build a Notebook by hand instead, to reach states that Parse would change or could not deliver.
// Larger inputs and their expected texts are read from the data directory under the source root,
// so the working directory does not matter.
std::filesystem::path DataDir() { return std::filesystem::path(BRIMVALE_SOURCE_DIR) / "gonote/tests/data"; }

TEST(GonoteFormat, DefaultNotebookIsExactText) {
  Result<std::string> text = DefaultNotebookJSON();
  ASSERT_TRUE(text.ok());
  // The whole text is compared, so key order, two-space indentation and the lack of a final line
  // break all count. Empty optional fields and empty metadata leave no key behind.
  EXPECT_EQ(text.value(),
            "{\n"
            "  \"version\": 1,\n"
            "  \"cells\": [\n"
            "    {\n"
            "      \"language\": \"go\",\n"
            "      \"source\": \"\"\n"
            "    }\n"
            "  ]\n"
            "}");
}

// Each input is read and written again; Go wrote the expected text from the same input.
TEST(GonoteFormat, ReadThenWrittenMatchesGo) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataDir() / "format")) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".input.json")) continue;
    ++files;
    const std::string stem = name.substr(0, name.size() - std::string(".input.json").size());
    const std::string expected = ReadFile(DataDir() / "format" / (stem + ".golden.gonote"));
    Result<Notebook> nb = Parse(ReadFile(entry.path()));
    ASSERT_TRUE(nb.ok()) << name << ": " << nb.error().message();
    Result<std::string> text = Marshal(nb.value());
    ASSERT_TRUE(text.ok()) << name;
    EXPECT_EQ(text.value(), expected) << name;

    // What we write reads back to the same text.
    Result<Notebook> again = Parse(expected);
    ASSERT_TRUE(again.ok()) << name;
    EXPECT_EQ(Marshal(again.value()).value(), expected) << name;
  }
  // The exact count keeps the test from passing on a directory without matching inputs. Adding or
  // removing an input file means changing this number.
  EXPECT_EQ(files, 4);
}

TEST(GonoteFormat, ReadingKeepsValuesAndMatchesKeysWithoutCase) {
  Result<Notebook> nb = Parse(ReadFile(DataDir() / "format/loose.input.json"));
  ASSERT_TRUE(nb.ok());
  const Notebook& n = nb.value();
  EXPECT_EQ(n.version, 1);  // "VERSION": 0
  ASSERT_EQ(n.cells.size(), 4u);
  EXPECT_EQ(n.cells[0].language, "python");  // " PY "
  EXPECT_EQ(n.cells[0].source, "print(1)");  // "SOURCE"
  EXPECT_EQ(n.cells[1].language, "markdown");
  // U+017F, the long s, folds to s, so the key still matches source. Each EF BF BD is U+FFFD in
  // UTF-8, written in place of invalid input.
  EXPECT_EQ(n.cells[1].source, "# t\xEF\xBF\xBD\xEF\xBF\xBD");  // key with U+017F, invalid bytes
  EXPECT_EQ(n.cells[1].output, "");
  EXPECT_EQ(n.cells[1].error, "");
  EXPECT_EQ(n.cells[2].source, "");
  EXPECT_EQ(n.cells[2].error, "e");
  // Metadata is carried as Go reads it into `any`: numbers as float64.
  ASSERT_EQ(n.metadata.size(), 6u);
  const nlohmann::json& list = n.metadata.at("z").at("b");
  // The stored type is checked apart from the value, because get<double>() would convert an
  // integer too. The number below lies beyond the int64 range, and both sides round to the same
  // double.
  EXPECT_TRUE(list[0].is_number_float());
  EXPECT_EQ(list[6].get<double>(), 12345678901234567890.0);
  EXPECT_TRUE(n.metadata.at("z").at("a").is_object());
  EXPECT_TRUE(n.metadata.at("n").is_null());
}

TEST(GonoteFormat, VersionsAndCellLists) {
  const struct {
    const char* input;
    // Zero can mark a failure because a successful read does not yield it: a missing, null or zero
    // version becomes 1.
    std::int64_t version;  // 0: the read fails with message
    const char* message;
  } cases[] = {
      {R"({"cells":[{"language":"go","source":""}]})", 1, ""},
      {R"({"version":0,"cells":[{"language":"go","source":""}]})", 1, ""},
      {R"({"version":null,"cells":[{"language":"go","source":""}]})", 1, ""},
      {R"({"version":7,"cells":[{"language":"go","source":""}]})", 7, ""},
      {R"({"version":-3,"cells":[{"language":"go","source":""}]})", 0, "invalid gonote version: -3"},
      // The version is checked before the cells.
      {R"({"version":-1,"cells":[{"language":"golang","source":""}]})", 0, "invalid gonote version: -1"},
      {R"({"version":1,"cells":[]})", 0, "gonote must contain at least one cell"},
      {R"({"version":1,"cells":null})", 0, "gonote must contain at least one cell"},
      {R"({"version":1})", 0, "gonote must contain at least one cell"},
      {"null", 0, "gonote must contain at least one cell"},
  };
  for (const auto& c : cases) {
    Result<Notebook> nb = Parse(c.input);
    if (c.version == 0) {
      ASSERT_FALSE(nb.ok()) << c.input;
      EXPECT_EQ(nb.error().message(), c.message) << c.input;
      // A validation error wraps nothing, whereas a JSON error carries the reader's error as its
      // cause.
      EXPECT_EQ(nb.error().cause(), nullptr);
    } else {
      ASSERT_TRUE(nb.ok()) << c.input << ": " << nb.error().message();
      EXPECT_EQ(nb.value().version, c.version) << c.input;
    }
  }
}

TEST(GonoteFormat, LanguageErrorsNameTheCellAndTheLanguageAsHeld) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {R"({"cells":[{"language":"go"},{"language":"golang"}]})", "cell 2 has unsupported language: golang"},
      // Parse normalises before validating, so the message shows the lower-cased name.
      {R"({"cells":[{"language":" GoLang "}]})", "cell 1 has unsupported language: golang"},
      {R"({"cells":[{"language":"markdown"},{"language":"md"},{"language":"r"}]})",
       "cell 3 has unsupported language: r"},
      {R"({"cells":[{"language":""}]})", "cell 1 has empty language"},
      {R"({"cells":[{"language":"   "}]})", "cell 1 has empty language"},
      {R"({"cells":[{"source":"x"}]})", "cell 1 has empty language"},
      {R"({"cells":[{"language":"go"},null]})", "cell 2 has empty language"},
  };
  // Messages count cells from 1. In the third case md passes as an alias of markdown, so cell 3 is
  // the one named. A null cell reads as an empty cell and fails for its language, not as bad JSON.
  for (const auto& c : cases) {
    Result<Notebook> nb = Parse(c.input);
    ASSERT_FALSE(nb.ok()) << c.input;
    EXPECT_EQ(nb.error().message(), c.message) << c.input;
  }
}

TEST(GonoteFormat, ValidateReportsLanguageAsTheCellHoldsIt) {
  Notebook nb;
  nb.version = 1;
  nb.cells.push_back(Cell{.language = "Text"});
  std::optional<Error> err = nb.Validate();
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->message(), "cell 1 has unsupported language: Text");

  nb.cells[0].language = " PY ";  // aliases are accepted without changing the cell
  EXPECT_FALSE(nb.Validate().has_value());
  EXPECT_EQ(nb.cells[0].language, " PY ");

  // Parse turns 0 into 1, but Validate takes the notebook as it stands, so one built in memory
  // must hold a version of at least 1.
  nb.version = 0;
  ASSERT_TRUE(nb.Validate().has_value());
  EXPECT_EQ(nb.Validate()->message(), "invalid gonote version: 0");
}

TEST(GonoteFormat, UnreadableTextWrapsTheReadersError) {
  Result<Notebook> empty = Parse("");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message(), "empty gonote content");

  // In order: blanks alone, an unclosed object, a trailing comma, a byte order mark, a second
  // value after the first, and a raw control character in a string. Only the link between message
  // and cause is compared here, not the reader's wording.
  for (std::string_view input : {"   ", "{", "{\"version\":1,}", "\xEF\xBB\xBF{}", "{} {}", "{\"a\":\"\x01\"}"}) {
    Result<Notebook> nb = Parse(input);
    ASSERT_FALSE(nb.ok()) << input;
    const Error* cause = nb.error().cause();
    ASSERT_NE(cause, nullptr) << input;
    EXPECT_FALSE(cause->message().empty());
    EXPECT_EQ(nb.error().message(), "invalid gonote json: " + cause->message());
  }
  EXPECT_EQ(Parse("   ").error().message(), "invalid gonote json: unexpected end of JSON input");
}

// Texts Go's decoder reads although they are not strictly valid, read the same way here.
TEST(GonoteFormat, UnpairedSurrogatesReadAsReplacementCharacter) {
  // The sources are raw JSON escapes. In the first row two high surrogates give two U+FFFD, the
  // low one after x gives a third, and d83d with de00 joins into U+1F600. In the last row the
  // escaped quote must not end the string.
  const std::pair<const char*, const char*> cases[] = {
      {R"(\ud800\ud800x\udc00\ud83d\ude00)", "\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"(\\ud800)", "\\ud800"},  // an escaped backslash, not an escape
      {R"(a\"\ud83d)", "a\"\xEF\xBF\xBD"},
  };
  for (const auto& [source, want] : cases) {
    Result<Notebook> nb = Parse(std::string(R"({"cells":[{"language":"go","source":")") + source + "\"}]}");
    ASSERT_TRUE(nb.ok()) << source << ": " << nb.error().message();
    EXPECT_EQ(nb.value().cells[0].source, want) << source;
  }
}

TEST(GonoteFormat, NestingDeeperThanGosLimitIsRefused) {
  // nested(2) puts [[]] under the metadata key "a", so n lists make n + 2 levels in all.
  auto nested = [](int arrays) {
    return R"({"cells":[{"language":"go"}],"metadata":{"a":)" + std::string(arrays, '[') + std::string(arrays, ']') +
           "}}";
  };
  // The document, the metadata and 9998 lists make 10000 levels: the most Go reads.
  Result<Notebook> deepest = Parse(nested(9998));
  ASSERT_TRUE(deepest.ok()) << deepest.error().message();
  EXPECT_TRUE(Marshal(deepest.value()).ok());
  Result<Notebook> too_deep = Parse(nested(9999));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().message(), "invalid gonote json: invalid character '[' exceeded max depth");
}

// Values of the wrong kind fail the read with Go's own decoding message.
TEST(GonoteFormat, WrongKindsFailWithGosMessage) {
  std::ifstream in(DataDir() / "format/type-errors.txt");
  int cases = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    const std::string input = line.substr(0, tab);
    std::string expected = line.substr(tab + 1);
    // The expected texts name Go types in package main, while Parse reports them in package
    // gonote. The loop ends because the replacement does not itself contain the searched text.
    for (std::size_t p; (p = expected.find("main.")) != std::string::npos;) expected.replace(p, 5, "gonote.");
    Result<Notebook> nb = Parse(input);
    ASSERT_FALSE(nb.ok()) << input;
    EXPECT_EQ(nb.error().message(), "invalid gonote json: " + expected) << input;
    ++cases;
  }
  EXPECT_GT(cases, 10);
}

TEST(GonoteFormat, NormalizeLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"go", "go"},
      {" PY ", "python"},
      {"Python", "python"},
      {"MD", "markdown"},
      {"\tmarkdown\n", "markdown"},
      {"golang", "golang"},
      {"py3", "py3"},
      {"m d", "m d"},
      {"", ""},
      {"\xC2\xA0GO\xE3\x80\x80", "go"},          // no-break space and ideographic space trimmed
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // "ÉTÉ" lower-cased by Unicode rules
      {"\xEF\xBC\xAD\xEF\xBC\xA4", "\xEF\xBD\x8D\xEF\xBD\x84"},  // full-width "MD" is no alias
      {"G\xFFO", "g\xEF\xBF\xBDo"},               // an invalid byte becomes U+FFFD
  };
  // Trimming and lower-casing come before the alias lookup: " PY " becomes py and then python. An
  // unknown name comes back in its cleaned form, and refusing it is left to validation.
  for (const auto& [in, want] : cases) EXPECT_EQ(NormalizeLanguage(in), want) << in;
}

TEST(GonoteFormat, WritingLeavesOutEmptyFieldsAndFailsOnNaN) {
  Notebook nb;
  nb.version = 2;
  nb.cells.push_back(Cell{.id = "c1", .language = "go", .source = "a<b", .output = "o", .error = ""});
  // The empty error leaves no key, and the less-than sign is escaped as Go's encoder does by
  // default.
  EXPECT_EQ(Marshal(nb).value(),
            "{\n  \"version\": 2,\n  \"cells\": [\n    {\n      \"id\": \"c1\",\n      \"language\": \"go\",\n"
            "      \"source\": \"a\\u003cb\",\n      \"output\": \"o\"\n    }\n  ]\n}");

  // JSON has no notation for NaN, so Parse cannot deliver one and it has to be placed in the
  // metadata directly. Marshal then returns an error instead of text.
  nb.metadata["bad"] = std::nan("");
  Result<std::string> text = Marshal(nb);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message(), "json: unsupported value: NaN");
}

}  // namespace
}  // namespace gonote
