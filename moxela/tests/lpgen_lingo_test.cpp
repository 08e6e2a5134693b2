// Tests of the LINGO-style model readers on well-formed and malformed listings.
#include "moxela/lpgen/lp_model.h"
#include "moxela/tests/lp_test_support.h"

namespace moxela::lpgen {
namespace {

using testing::LpTest;
using Strings = std::vector<std::string>;

// Runs LINGO-style listings through the string reader and the file reader and compares six fields
// of the returned model with the expected ones. Malformed statements do not make a read fail: they
// are dropped or land in another field, and a model still comes back. A missing file, a folder or
// an overlong line gives no model and a logged warning.
struct Want {
  std::string objectiveType, objective;
  Strings constraints, bounds, binary, integer;
};

void expectModel(const std::optional<LPModel>& got, const Want& want, const std::string& name) {
  // The assertion leaves this function alone, so an empty result is not dereferenced and the
  // caller's loop goes on with the next case.
  ASSERT_TRUE(got.has_value()) << name;
  EXPECT_EQ(got->ObjectiveType, want.objectiveType) << name;
  EXPECT_EQ(got->Objective, want.objective) << name;
  EXPECT_EQ(got->Constraints, want.constraints) << name;
  EXPECT_EQ(got->Bounds, want.bounds) << name;
  EXPECT_EQ(got->BinaryVars, want.binary) << name;
  EXPECT_EQ(got->IntegerVars, want.integer) << name;
}

TEST(LingoReader, Listings) {
  struct Case {
    std::string name, text;
    Want want;
  };
  // A relation with a plus or minus sign becomes a constraint, and one without becomes a bound: "X
  // >= -5" is a constraint, "2 X <= 8" a bound. Statements end at a semicolon, so a listing
  // without one yields nothing. Lower-case "model:" is not recognised and joins the next line as
  // "model: max= x", which has no sign and counts as a bound. "@BIN()" declares one empty name,
  // whereas "@BIN(X;" declares none.
  const Case cases[] = {
      {"full listing",
       "MODEL:\n[_1] MAX= 20 * X + 30 * Y;\n[_2] X + Y <= 50;\n[_3] X <= 40;\n@BIN(Y);\nEND\n",
       {"Maximize", "20 X + 30 Y", {"X + Y <= 50"}, {"X <= 40"}, {"Y"}, {}}},
      {"lower-case objective", "min=x;", {"Minimize", "x", {}, {}, {}, {}}},
      {"blank before equals is a constraint", "MAX = X + Y;", {"", "", {"MAX = X + Y"}, {}, {}, {}}},
      {"minus sign makes a constraint, a coefficient stays a bound", "X >= -5;\n2 X <= 8;",
       {"", "", {"X >= -5"}, {"2 X <= 8"}, {}, {}}},
      {"continued with a leading plus", "X\n+ Y <= 10;", {"", "", {"X + Y <= 10"}, {}, {}, {}}},
      {"continued after a trailing plus", "X +\nY <= 10;", {"", "", {"X + Y <= 10"}, {}, {}, {}}},
      {"two declarations on a line", "@BIN(X); @BIN(Y);", {"", "", {}, {}, {"X", "Y"}, {}}},
      {"a statement keeps its own keyword", "@BIN(X); @INT(Y);", {"", "", {}, {}, {"X"}, {}}},
      {"declaration shapes", "@BIN();\n@BIN(X;\n@BIN)Y(;\n@int( z );\n@INT(z);",
       {"", "", {}, {}, {""}, {"z", "z"}}},
      {"no semicolon at all", "MAX= X\nX <= 3", {"", "", {}, {}, {}, {}}},
      {"empty text", "", {"", "", {}, {}, {}, {}}},
      {"keywords only in exact case", "model:\nmax= x;", {"", "", {}, {"model: max= x"}, {}, {}}},
      {"rewrites: stars, signs, exponents, blanks",
       "MIN = 2*X+3 *  Y-1.5e+3*Z;\nMIN=1.5E-2 X+\tY;\nX+Y>=2e5;",
       {"Minimize", "1.5E-2 X + Y", {"MIN = 2 X +3 Y -1.5e+3 Z", "X +Y>=2e5"}, {}, {}, {}}},
      {"labels of other forms stay", "[ROW1] X <= 3;\n[_12]Y<=4;\n[_x] Z<=5;",
       {"", "", {}, {"[ROW1] X <= 3", "Y<=4", "[_x] Z<=5"}, {}, {}}},
      {"later objective replaces earlier, text without relation is dropped",
       "max= a;\nhello world;\nMIN= b ;", {"Minimize", "b", {}, {}, {}, {}}},
      {"carriage returns and a last line without break", "X <= 1;\r\nY <= 2;", {"", "", {}, {"X <= 1", "Y <= 2"}, {}, {}}},
      {"dotless i upper-cases to I", "@\xC4\xB1nt(k);", {"", "", {}, {}, {}, {"k"}}},
  };
  // The case name goes along as the message of every check, so a failure shows which listing it
  // came from.
  for (const auto& c : cases) expectModel(ParseLingoModel_str(c.text), c.want, c.name);
}

class LingoFileTest : public LpTest {};

TEST_F(LingoFileTest, FileAndFailures) {
  writeText(path("m.lng"), "MODEL:\n[_1] MIN= X + Y;\n[_2] X + Y >= 2;\n@INT(X);\nEND\n");
  expectModel(ParseLingoModel_txt(path("m.lng")), {"Minimize", "X + Y", {"X + Y >= 2"}, {}, {}, {"X"}}, "file");

  EXPECT_FALSE(ParseLingoModel_txt(path("absent.lng")).has_value());
  // A folder can be opened but not read, so its warning below says "read" where that of the
  // missing file says "open".
  EXPECT_FALSE(ParseLingoModel_txt(dir_.string()).has_value());
  // A line of 65,535 bytes and its line break fit; one byte more does not.
  std::string fits = "X <= 1;\n" + std::string(65535, ' ') + "\n";
  EXPECT_TRUE(ParseLingoModel_str(fits).has_value());
  std::string tooLong = "X <= 1;\n" + std::string(65536, ' ') + "\n";
  EXPECT_FALSE(ParseLingoModel_str(tooLong).has_value());
  // The same text goes through the file reader, whose warning must carry its own function name.
  writeText(path("long.lng"), tooLong);
  EXPECT_FALSE(ParseLingoModel_txt(path("long.lng")).has_value());
  // The four failed reads appear in the order of the calls. The two successful ones log nothing.
  EXPECT_EQ(warnings("lpgen"),
            (Strings{"ParseLingoModel_txt: open " + path("absent.lng") + ": no such file or directory",
                     "ParseLingoModel_txt: read " + dir_.string() + ": is a directory",
                     "ParseLingoModel_str: bufio.Scanner: token too long",
                     "ParseLingoModel_txt: bufio.Scanner: token too long"}));
}

}  // namespace
}  // namespace moxela::lpgen
