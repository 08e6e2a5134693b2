// Constant values: exact arithmetic, conversions with rounding, and their printed forms, against go/types.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "gointerp/tests/types_support.h"

namespace gointerp::types {
namespace {

const std::string kDir = std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/types/";

// Each expression, declared as a constant, has Go's type, printed value and exact value.
TEST(TypesConstants, ValuesMatchGo) {
  std::istringstream golden(testing::ReadFile(kDir + "constexprs.go119.golden"));
  std::string line;
  int n = 0;
  while (std::getline(golden, line)) {
    std::vector<std::string> cols;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, '\t');) cols.push_back(f);
    ASSERT_EQ(cols.size(), 4u) << line;
    const std::string& expr = cols[0];
    auto c = testing::CheckSource("c.go", "package p\nconst c = " + expr + "\n");
    ASSERT_TRUE(c.result.ok()) << expr << ": " << c.result.ErrorText();
    auto* k = As<Const>(c.result.package->scope()->Lookup("c"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(TypeString(k->type()), cols[1]) << expr;
    EXPECT_EQ(k->val.String(), cols[2]) << expr;
    EXPECT_EQ(k->val.ExactString(), cols[3]) << expr;
    n++;
  }
  EXPECT_GT(n, 60);
}

// Rounding to float32/float64 is to nearest, ties to even, including subnormals and the edges.
TEST(TypesConstants, BinaryRounding) {
  struct {
    const char* lit;
    double f64;
    float f32;
  } cases[] = {
      {"0.1", 0.1, 0.1f},
      {"1e-320", 1e-320, 0.0f},
      {"1.401298464324817e-45", 1.401298464324817e-45, 1.401298464324817e-45f},
      {"3.4028234663852886e38", 3.4028234663852886e38, 3.4028234663852886e38f},
      {"16777217", 16777217.0, 16777216.0f},
      {"16777219", 16777219.0, 16777220.0f},
      {"9007199254740993", 9007199254740992.0, 9007199254740992.0f},
      {"2.2250738585072011e-308", 2.2250738585072011e-308, 0.0f},
  };
  for (auto& tc : cases) {
    Constant v = Constant::FromLiteral(syntax::Token::Float, tc.lit);
    ASSERT_TRUE(v.IsKnown()) << tc.lit;
    EXPECT_EQ(RoundFloat64(v.Real()), tc.f64) << tc.lit;
    EXPECT_EQ(static_cast<float>(RoundFloat32(v.Real())), tc.f32) << tc.lit;
  }
  // Beyond the largest float32 the value overflows rather than rounds down.
  EXPECT_TRUE(std::isinf(RoundFloat32(Constant::FromLiteral(syntax::Token::Float, "3.5e38").Real())));
}

// Huge exponents neither hang nor exhaust memory: far-out floats keep 512 bits, and beyond Go's
// exponent range a literal is malformed.
TEST(TypesConstants, HugeExponents) {
  Constant big = Constant::FromLiteral(syntax::Token::Float, "1e646456992");
  ASSERT_TRUE(big.IsKnown());
  EXPECT_TRUE(big.IsBig());
  EXPECT_EQ(big.String(), "1e+646456992");
  Constant ratio = Constant::BinaryOp(big, syntax::Token::Quo, Constant::FromLiteral(syntax::Token::Float, "1e646456991"), false);
  EXPECT_DOUBLE_EQ(ratio.Float64Val(), 10.0);
  EXPECT_FALSE(Constant::FromLiteral(syntax::Token::Float, "6e5518446744").IsKnown());
  auto c = testing::CheckSource("c.go", "package p\nconst x = 1e1000000 * 1e-999999\nvar f float64 = x\n");
  EXPECT_TRUE(c.result.ok()) << c.result.ErrorText();
}

}  // namespace
}  // namespace gointerp::types
