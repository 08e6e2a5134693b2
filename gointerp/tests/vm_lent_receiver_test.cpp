// Tests of record receivers lent to methods that only read them, when a later fragment replaces the method.
#include <gtest/gtest.h>

#include <string>

#include "govalue/context.h"
#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

EvalResult evalIn(Interpreter& interp, std::string_view text) {
  return interp.Eval(govalue::context::Background(), text);
}

// A caller compiled against a method that borrows its receiver keeps working when
// the method is redeclared as one that changes (and so owns) its receiver, and back.
TEST(LentReceiver, CallerSurvivesRedeclaredMethod) {
  Interpreter interp(InterpreterOptions{});
  ASSERT_TRUE(evalIn(interp, R"(
type R struct{ a, b int }
func (r R) Get() int { return r.a + r.b }
func use(r R) int { return r.Get() + r.Get() }
)").ok());
  EvalResult first = evalIn(interp, "use(R{1, 2})");
  ASSERT_TRUE(first.ok()) << first.errorText();
  EXPECT_EQ(first.value.toInt(), 6);

  ASSERT_TRUE(evalIn(interp, "func (r R) Get() int { r.a *= 10; return r.a + r.b }").ok());
  EvalResult owning = evalIn(interp, "x := R{1, 2}\nuse(x) + x.a");
  ASSERT_TRUE(owning.ok()) << owning.errorText();
  EXPECT_EQ(owning.value.toInt(), 25);  // the caller's record is not changed by the copy's method

  ASSERT_TRUE(evalIn(interp, "func (r R) Get() int { return r.b }").ok());
  EvalResult again = evalIn(interp, "use(R{1, 2})");
  ASSERT_TRUE(again.ok()) << again.errorText();
  EXPECT_EQ(again.value.toInt(), 4);
}

// The same for a pointer method: a later body that points its receiver elsewhere owns it.
TEST(LentReceiver, PointerCallerSurvivesRedeclaredMethod) {
  Interpreter interp(InterpreterOptions{});
  ASSERT_TRUE(evalIn(interp, R"(
type C struct{ n int }
func (c *C) Get() int { return c.n }
func use(c *C) int { return c.Get() + c.Get() }
)").ok());
  EvalResult first = evalIn(interp, "use(&C{2})");
  ASSERT_TRUE(first.ok()) << first.errorText();
  EXPECT_EQ(first.value.toInt(), 4);
  ASSERT_TRUE(evalIn(interp, "func (c *C) Get() int { c = &C{c.n * 10}; return c.n }").ok());
  EvalResult owning = evalIn(interp, "p := &C{2}\nuse(p) + p.n");
  ASSERT_TRUE(owning.ok()) << owning.errorText();
  EXPECT_EQ(owning.value.toInt(), 42);
}

// A method that borrows its receiver and panics: the receiver handed over by an
// interface call or a method value is released while the panic unwinds.
TEST(LentReceiver, PanicsInBorrowingMethodsUnwind) {
  Interpreter interp(InterpreterOptions{});
  EvalResult r = evalIn(interp, R"(
type R struct{ n int }
func (r R) Div(d int) int { return r.n / d }
type Divider interface{ Div(int) int }
func try(f func() int) (v int) {
	defer func() {
		if recover() != nil {
			v = -1
		}
	}()
	return f()
}
var d Divider = R{12}
m := R{30}.Div
try(func() int { return d.Div(0) }) + try(func() int { return m(0) }) + try(func() int { return d.Div(4) + m(5) })
)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.toInt(), -1 - 1 + 9);
}

}  // namespace
}  // namespace gointerp
