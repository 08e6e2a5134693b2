// Tests of the text side of Go cells: segments, chunks, trailing expressions, assigned names and
// the declaration and assignment tests.
#include <gtest/gtest.h>

#include "gonote/go_chunks.h"
#include "gonote/go_segments.h"
#include "gonote/range_loops.h"

namespace gonote {

// Checks how the text of a Go cell is cut up and classified, without running it. Cells are cut
// into import and code segments, chunks are split into a prefix and a trailing expression, and
// further tests cover import specs, range loops, assigned names and the two chunk predicates. Most
// tests are tables of a text and its wanted result, compared as whole values. The PrintTo
// functions stand in the namespace of the types they print, outside the unnamed one, because
// GoogleTest finds them by argument-dependent lookup.
void PrintTo(const GoSegment& s, std::ostream* os) {
  *os << (s.kind == GoSegment::Kind::Import ? "import" : "code") << ":" << ::testing::PrintToString(s.text);
}
// Both halves are printed quoted, so an empty prefix or expression shows as "" and not as a gap.
void PrintTo(const TrailingSplit& s, std::ostream* os) {
  *os << ::testing::PrintToString(s.prefix) << " | " << ::testing::PrintToString(s.expression);
}

namespace {

using Kind = GoSegment::Kind;

// Runs both steps, so the cases describe the final segments and not what the first step hands to
// the second.
std::vector<GoSegment> Segments(std::string_view text) { return expandGoSegments(splitGoSegments(text)); }

TEST(GoSegments, CellsCutIntoImportDeclarationAndStatementSegments) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<GoSegment> want;
  };
  // Neighbouring statements share a segment, while a declaration gets its own and ends the run
  // before it. So the first case gives four: the import, two statements together, the function,
  // the call. A line ") // c" does not close an import block, so the text up to the bare ")" stays
  // in the import. "func() {" opens a literal and counts as a statement; "func (t T) M() {}" is a
  // method and is cut off.
  const Case cases[] = {
      {"imports, statements, a function, a call",
       "import \"strings\"\nx := 1\ny := strings.Repeat(\"a\", x)\nfunc twice(s string) string {\n    return s + s\n}\ntwice(y)",
       {{Kind::Import, "import \"strings\""},
        {Kind::Code, "x := 1\ny := strings.Repeat(\"a\", x)"},
        {Kind::Code, "func twice(s string) string {\n    return s + s\n}"},
        {Kind::Code, "twice(y)"}}},
      {"code, import, code", "a := 1\nimport \"os\"\nb := 2",
       {{Kind::Code, "a := 1"}, {Kind::Import, "import \"os\""}, {Kind::Code, "b := 2"}}},
      {"import block on one line", "import (\"os\"; \"fmt\")\nx := 1",
       {{Kind::Import, "import (\"os\"; \"fmt\")"}, {Kind::Code, "x := 1"}}},
      {"block closed only by a line that is exactly )", "import (\n\"os\"\n) // c\nx := 1\n)\ny := 2",
       {{Kind::Import, "import (\n\"os\"\n) // c\nx := 1\n)"}, {Kind::Code, "y := 2"}}},
      {"import inside a block comment stays code", "/*\nimport \"os\"\n*/\nx := 1",
       {{Kind::Code, "/*\nimport \"os\"\n*/\nx := 1"}}},
      {"import inside a raw string stays code", "s := `\nimport \"os\"\n`",
       {{Kind::Code, "s := `\nimport \"os\"\n`"}}},
      {"importer is a name", "importer := 1\nimporter",
       {{Kind::Code, "importer := 1\nimporter"}}},
      {"var block is one declaration chunk", "var (\n  a = 1\n  b = 2\n)\nfmt.Println(a)",
       {{Kind::Code, "var (\n  a = 1\n  b = 2\n)"}, {Kind::Code, "fmt.Println(a)"}}},
      {"brace inside a string", "s := \"{\"\nfunc f() {}",
       {{Kind::Code, "s := \"{\""}, {Kind::Code, "func f() {}"}}},
      {"a function literal is a statement", "x := 1\nfunc() {\n}()\nfunc (t T) M() {}",
       {{Kind::Code, "x := 1\nfunc() {\n}()"}, {Kind::Code, "func (t T) M() {}"}}},
      {"blank lines only", "\n  \n\t\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Segments(c.text), c.want) << c.name;
}

TEST(GoSegments, ImportSpecsAndStatements) {
  auto specs = parseGoImportSpecs("import (\n m \"math\"\n \"os\"\n)");
  ASSERT_TRUE(specs.ok());
  // The alias comes first and is empty when the import has none; the path is held without its
  // quotes.
  EXPECT_EQ(specs.value(), (std::vector<GoImportSpec>{{"m", "math"}, {"", "os"}}));
  EXPECT_EQ(buildGoImportSegment(specs.value()), "import (\n\tm \"math\"\n\t\"os\"\n)");
  EXPECT_EQ(buildGoImportSegment({{"", "fmt"}}), "import \"fmt\"");
  EXPECT_EQ(buildGoImportSegment({}), "");
  auto bad = parseGoImportSpecs("import (");
  ASSERT_FALSE(bad.ok());
  // Searching backwards from position 0 can match just at the start, so this tests for a prefix.
  EXPECT_EQ(bad.error().message().rfind("imports.go:", 0), 0u) << bad.error().message();
}

TEST(GoSegments, RangeLoopsOverLiteralsBecomeCountedLoops) {
  EXPECT_EQ(normalizeGoRangeLoops("for i := range 3 {"), "for i := 0; i < 3; i++ {");
  // A loop without a variable still needs a counter, so it gets a reserved name. The indentation
  // is kept.
  EXPECT_EQ(normalizeGoRangeLoops("  for range 10 {"), "  for __gonote_i := 0; __gonote_i < 10; __gonote_i++ {");
  // A name is left alone, since the text does not tell whether n is a number or something like a
  // slice.
  EXPECT_EQ(normalizeGoRangeLoops("for i := range n {"), "for i := range n {");
  EXPECT_EQ(normalizeGoRangeLoops("x := 1; for i := range 3 {"), "x := 1; for i := range 3 {");
}

TEST(GoChunks, TrailingExpressions) {
  struct Case {
    const char* chunk;
    TrailingSplit want;
  };
  // The separator before a trailing expression is dropped, but a semicolon with nothing after it
  // stays in the prefix. Semicolons inside strings do not split, and a closing comment is not part
  // of the expression.
  const Case cases[] = {
      {"x := 1\nx", {"x := 1", "x"}},
      {"f(1)", {"", "f(1)"}},
      {"x = 2", {"x = 2", ""}},
      {"var y = 3", {"var y = 3", ""}},
      {"for i := 0; i < 2; i++ {}", {"for i := 0; i < 2; i++ {}", ""}},
      {"func f() int { return 1 }; f()", {"func f() int { return 1 }", "f()"}},
      {"x := 1;", {"x := 1;", ""}},
      {"fmt.Println(\"a;b\") // done", {"", "fmt.Println(\"a;b\")"}},
      {"a == b", {"", "a == b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitGoTrailingExpression(c.chunk), c.want) << c.chunk;
}

TEST(GoChunks, AssignedNames) {
  // The loop variable and the target of ++ count as assigned, not just the plain assignment.
  EXPECT_EQ(collectGoAssignedNames("x = 1\nfor y := 0; y < 2; y++ {}\nz++"),
            (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(collectGoAssignedNames("var a = 1\nconst b = 2\nfunc f() {}"), (std::vector<std::string>{"a", "b"}));
  // This mix is valid Go neither at file level, because of :=, nor inside a function, because of
  // the named func, and it gives no names, not even x.
  EXPECT_EQ(collectGoAssignedNames("x := 1\nfunc f() {}"), std::vector<std::string>{});
  // Targets that are an element, a field or the blank identifier do not name a variable.
  EXPECT_EQ(collectGoAssignedNames("m[k] = 1\na.b = 2\n_ = 3"), std::vector<std::string>{});
  EXPECT_EQ(collectGoAssignedNames("   "), std::vector<std::string>{});
}

TEST(GoChunks, DeclarationAndAssignmentTests) {
  struct Case {
    const char* text;
    bool declaration;
    bool assignment;
  };
  // The two answers are independent: "var x = 1" is both. Comments before a declaration are
  // skipped, and an equals sign inside a string, a comment or a comparison is no assignment, while
  // the one in <<= is.
  const Case cases[] = {
      {"var x = 1", true, true},
      {"// c\n/* a\nb */\nfunc f() {}", true, false},
      {"x := 1", false, true},
      {"x += 2", false, true},
      {"x <<= 1", false, true},
      {"m[\"k\"] = 1", false, true},
      {"a == b", false, false},
      {"a != b", false, false},
      {"a <= b", false, false},
      {"f(\"x = 1\") // y = 2", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isGoDeclarationChunk(c.text), c.declaration) << c.text;
    EXPECT_EQ(isGoAssignmentChunk(c.text), c.assignment) << c.text;
  }
}

}  // namespace
}  // namespace gonote
