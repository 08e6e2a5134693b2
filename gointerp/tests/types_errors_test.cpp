// Type checker errors: annotated programs checked against their ERROR comments and Go's own output.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "gointerp/tests/types_support.h"

namespace gointerp::types {
namespace {

using testing::Case;
using testing::CheckSource;
using testing::ErrorAnnotations;
using testing::Expected;

// Runs small Go programs from errors.txtar through CheckSource and compares the reported errors
// with two references. ErrorCases makes each program its own test and pairs errors with the
// annotations in its source. AgreesWithGo reads errors.go119.golden, brings its messages to newer
// wording through Modernize and kChangedSince119, and then compares complete error lists. Both
// tests look only at the first line of a message, so the detail lines below it are not compared.
const std::string kDir = std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/types/";

// Without a newline, find gives npos and substr returns the whole string, so one-line messages
// pass through unchanged.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

class ErrorCases : public ::testing::TestWithParam<Case> {};

// Each reported error matches an annotation on its line (at or before the annotated token), and
// each annotation is matched by an error.
TEST_P(ErrorCases, MatchAnnotations) {
  const Case& c = GetParam();
  auto checked = CheckSource(c.name, c.src);
  ASSERT_TRUE(checked.tree->ok()) << c.name << ": " << checked.tree->errors().Error();
  std::vector<Expected> want = ErrorAnnotations(c.src);
  // An annotation is used up by the first error that fits it, so two identical errors on one line
  // need two annotations.
  std::vector<bool> matched(want.size(), false);
  std::ostringstream unexpected;
  for (const Error& e : checked.result.errors) {
    bool found = false;
    for (size_t i = 0; i < want.size(); i++) {
      if (matched[i] || want[i].line != e.pos.line || want[i].msg != FirstLine(e.msg)) continue;
      // With an annotation at column 10, an error at column 8 is accepted and one at column 12 is
      // not. The loop then goes on, as a later annotation on the line may still fit.
      if (e.pos.column > want[i].column) continue;
      matched[i] = found = true;
      break;
    }
    if (!found) unexpected << "\n  unexpected " << e.pos.line << ":" << e.pos.column << ": " << e.msg;
  }
  std::ostringstream missing;
  for (size_t i = 0; i < want.size(); i++)
    if (!matched[i]) missing << "\n  missing " << want[i].line << ":" << want[i].column << ": " << want[i].msg;
  // Both lists are joined into one string so that a single failure shows the unexpected and the
  // missing errors together.
  EXPECT_EQ(unexpected.str() + missing.str(), "") << "in " << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names, so "assign.go" becomes
// "assign_go". Names must also stay unique after this, so two cases may not differ in punctuation
// alone.
INSTANTIATE_TEST_SUITE_P(Types, ErrorCases, ::testing::ValuesIn(testing::ReadCases(kDir + "errors.txtar")),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Go 1.19's wording of messages that later releases reworded; applied to the golden output.
std::string Modernize(const std::string& msg) {
  // The rules run in this order, each on the result of the one before. Most are anchored to the
  // whole message; the "literal" rule is not, so it rewrites each occurrence, turning "(T
  // literal)" into "T{…}", and can add to another rule's change. The "cannot convert" rule needs a
  // target without spaces, which leaves a message already ending in "to type int" alone. The list
  // is static, so the expressions are compiled just once.
  static const std::vector<std::pair<std::regex, std::string>> kRules = {
      {std::regex("^undeclared name: (.*)$"), "undefined: $1"},
      {std::regex("^(\\S+) declared but not used$"), "declared and not used: $1"},
      {std::regex("^(\".*\") imported but not used as (\\S+)$"), "$1 imported as $2 and not used"},
      {std::regex("^(\".*\") imported but not used$"), "$1 imported and not used"},
      {std::regex("^label (\\S+) declared but not used$"), "label $1 declared and not used"},
      {std::regex("^invalid operation: cannot compare (.*)$"), "invalid operation: $1"},
      {std::regex("^cannot initialize (\\d+) variables? with (\\d+) values?$"), "assignment mismatch: $1 variables but $2 value"},
      {std::regex("^cannot convert (.*) to ([^ ]+)$"), "cannot convert $1 to type $2"},
      {std::regex("^(\\S+) does not implement (.*)$"), "$1 does not satisfy $2"},
      {std::regex("^break not in for, switch, or select statement$"), "break is not in a loop, switch, or select"},
      {std::regex("^continue not in for statement$"), "continue is not in a loop"},
      {std::regex("^(\\S+) not declared by package (\\S+)$"), "undefined: $2.$1"},
      {std::regex("^incomparable map key type (.*)$"), "invalid map key type $1"},
      {std::regex("\\((\\w+) literal\\)"), "$1{…}"},
      {std::regex("^(.*) for (len|cap)$"), "$1 for built-in $2"},
      {std::regex("^cannot use _ as value or type$"), "cannot use _ as value"},
  };
  std::string out = msg;
  for (auto& [re, repl] : kRules) out = std::regex_replace(out, re, repl);
  return out;
}

// Where Go 1.22 reports differently from Go 1.19 beyond rewording (a case's line:col → message, or
// "-" when Go 1.22 reports nothing there).
const std::map<std::string, std::string> kChangedSince119 = {
    {"constants.go 23:11", "constant -1 overflows uint"},
    {"constants.go 24:11", "constant 1000 overflows int8"},
    {"assign.go 6:17", "assignment mismatch: 2 variables but 1 value"},
    {"assign.go 7:7", "assignment mismatch: 1 variable but two returns 2 values"},
    {"assign.go 8:13", "assignment mismatch: 3 variables but two returns 2 values"},
    {"assign.go 9:17", "multiple-value two() (value of type (int, string)) in single-value context"},
    {"assign.go 13:2", "cannot assign to 1 (neither addressable nor a map index expression)"},
    {"interfaces.go 26:6", "cannot use Circle{} (value of type Circle) as Shape value in assignment: Circle does not implement Shape (wrong type for method Area)"},
    {"interfaces.go 27:6", "cannot use Empty{} (value of type Empty) as Shape value in assignment: Empty does not implement Shape (missing method Area)"},
    {"switches.go 16:9", "w declared and not used"},
    // Mismatched comparisons are reported at the second operand now.
    {"operators.go 18:6", "-"},
    {"operators.go +18:11", "invalid operation: i == s (mismatched types int and string)"},
    {"literals.go 6:9", "too few values in struct literal of type P"},
    {"literals.go 7:14", "too many values in struct literal of type P"},
    {"literals.go 8:14", "unknown field Z in struct literal of type P"},
    {"generics.go 42:6", "in call to Zero, cannot infer T (declared at generics.go:23:11)"},
    {"methods.go 6:12", "method T.Get already declared at methods.go:5:12"},
    {"cycles.go 3:6", "invalid recursive type: T refers to itself"},
    {"cycles.go 14:7", "initialization cycle: c refers to itself"},
    {"inherited.go 7:2", "constant 256 overflows byte"},
    {"recursive.go 7:6", "invalid recursive type b"},
    {"recursive.go 10:6", "invalid recursive type: f refers to itself"},
    {"channels.go 31:12", "cannot range over send (variable of type chan<- int): receive from send-only channel"},
    {"builtins.go 14:7", "invalid argument: arguments to copy s (variable of type []int) and \"a\" (untyped string constant) have different element types int and byte"},
};

// The annotations agree with what Go's own checker reports, position for position.
TEST(TypesGolden, AgreesWithGo) {
  auto cases = testing::ReadCases(kDir + "errors.txtar");
  std::istringstream golden(testing::ReadFile(kDir + "errors.go119.golden"));
  std::map<std::string, std::vector<std::string>> goErrors;
  std::string line, current;
  while (std::getline(golden, line)) {
    if (line.rfind("== ", 0) == 0) {
      current = line.substr(3);
      // Creates an empty list even when no errors follow, so that a case without errors still
      // counts as present in the golden file below.
      goErrors[current];
      continue;
    }
    // The first ": " ends the position, because "18:11" has no space after its colon. Later ": "
    // sequences stay in the message.
    auto colon = line.find(": ");
    if (colon == std::string::npos || line.compare(colon + 2, 1, "\t") == 0) continue;  // continuation lines
    std::string pos = line.substr(0, colon);
    std::string msg = line.substr(colon + 2);
    auto changed = kChangedSince119.find(current + " " + pos);
    if (changed == kChangedSince119.end()) {
      // Additions are listed under the case name with a "+" before the position.
      for (auto it = kChangedSince119.lower_bound(current + " +"); it != kChangedSince119.end(); ++it) {
        // The map is sorted, so keys with this prefix lie next to each other and the scan can stop
        // at the first other key.
        if (it->first.rfind(current + " +", 0) != 0) break;
        // Skips the name, the space and the "+": "operators.go +18:11" yields "18:11: invalid
        // operation: i == s (mismatched types int and string)".
        std::string add = it->first.substr(current.size() + 2) + ": " + it->second;
        auto& list = goErrors[current];
        // This scan repeats for each golden line that has no entry of its own, so the search keeps
        // an addition from being listed twice.
        if (std::find(list.begin(), list.end(), add) == list.end()) list.push_back(add);
      }
    }
    // A listed change replaces the message as it stands, without going through Modernize, so its
    // text must already be in the final wording.
    if (changed != kChangedSince119.end()) msg = changed->second;
    else msg = Modernize(msg);
    if (msg != "-") goErrors[current].push_back(pos + ": " + msg);
  }
  for (const Case& c : cases) {
    // Cases with "go121" in their name are not held to the Go 1.19 output and need no section
    // there.
    if (c.name.find("go121") != std::string::npos) continue;
    ASSERT_TRUE(goErrors.count(c.name)) << c.name << " missing from the golden file";
    auto checked = CheckSource(c.name, c.src);
    std::vector<std::string> ours;
    // Builds the same "line:column: message" form as the golden entries, whose continuation lines
    // were dropped above.
    for (const Error& e : checked.result.errors)
      ours.push_back(std::to_string(e.pos.line) + ":" + std::to_string(e.pos.column) + ": " + FirstLine(e.msg));
    std::vector<std::string> theirs = goErrors[c.name];
    // Sorting both sides makes the order of reporting irrelevant. The order is textual, with
    // "10:2" before "9:1", which does no harm as both lists use it. Unlike in ErrorCases, columns
    // must be equal here, and duplicates count.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs) << "in " << c.name;
  }
}

}  // namespace
}  // namespace gointerp::types
