// Tests of the Go literal text of values, with and without a target type, and of values a
// notebook reads back through the interpreter.
#include "gonote/go_literal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gonote/runner.h"
#include "govalue/type.h"
#include "moxela/bindings/symbols.h"

namespace gonote {
namespace {

using govalue::Value;
namespace t = govalue::types;

// A value made by the interpreter from Go text (slices, maps, named types, library lists).
Value Eval(std::string_view text) {
  // One interpreter serves every test in this file, made on the first call. Declarations evaluated
  // in one call therefore stay visible to later ones.
  static Executor& ex = [] -> Executor& {
    ExecutorOptions options;
    options.setup = [](gointerp::Interpreter& in) -> std::optional<Error> {
      moxela::bindings::Load(in);
      return std::nullopt;
    };
    static std::unique_ptr<Executor> made = std::move(Executor::Create(std::move(options)).value());
    EXPECT_FALSE(made->PreloadGoImports({"encoding/json", std::string(moxela::bindings::importPathOf(""))}));
    return *made;
  }();
  // A failed evaluation is reported with its text but does not stop the test; the value returned
  // then is whatever the result holds.
  gointerp::EvalResult r = ex.evalQuiet(text);
  EXPECT_TRUE(r.ok()) << text << ": " << r.errorText();
  return r.value;
}

TEST(GoLiteral, WithoutTargetType) {
  struct Case {
    Value v;
    // std::nullopt expects that the value has no literal at all.
    Literal want;
  };
  // The cases fix these rules. A float keeps a decimal point, so 3 gives "3.0" and reads back as a
  // float, not an int; a float32 is printed as the float64 it widens to. Map keys come out sorted.
  // Typed containers such as map[string]int and []float64 widen to `any` elements. An array, a
  // struct, a function or a map with int keys gives none, and one function inside a slice spoils
  // the whole slice.
  const Case cases[] = {
      {Value(), "nil"},
      {Value::Float64(3), "3.0"},
      {Value::Float64(0.5), "0.5"},
      {Value::Float64(1e6), "1000000.0"},
      {Value::Float64(1e-7), "0.0000001"},
      {Value::Float64(-0.0), "-0.0"},
      {Value::Float64(std::nan("")), "math.NaN()"},
      {Value::Float64(INFINITY), "math.Inf(1)"},
      {Value::Float64(-INFINITY), "math.Inf(-1)"},
      {Value::Float32(0.1f), "0.10000000149011612"},
      {Value::Int8(-7), "-7"},
      {Value::Uint64(18446744073709551615u), "18446744073709551615"},
      {Value::String("say \"hi\"\n\x01é"), "\"say \\\"hi\\\"\\n\\x01é\""},
      {Value::Bool(true), "true"},
      {Eval("json.Number(\"12\")"), "12"},
      {Eval("json.Number(\"1.5e3\")"), "1500.0"},
      {Eval("json.Number(\"x\")"), std::nullopt},
      {Eval("[]any{1, \"a\", nil, true}"), "[]any{1, \"a\", nil, true}"},
      {Eval("[]string{\"a\", \"b\"}"), "[]string{\"a\", \"b\"}"},
      {Eval("[][]any{{1, \"x\"}, {2, \"y\"}}"), "[][]any{[]any{1, \"x\"}, []any{2, \"y\"}}"},
      {Eval("map[string]any{\"b\": 1, \"a\": 2.5}"), "map[string]any{\"a\": 2.5, \"b\": 1}"},
      {Eval("map[string]int{\"k\": 1}"), "map[string]any{\"k\": 1}"},
      {Eval("[]float64{1, 2}"), "[]any{1.0, 2.0}"},
      {Eval("map[int]any{1: 1}"), std::nullopt},
      {Eval("[2]int{1, 2}"), std::nullopt},
      {Eval("struct{ A int }{1}"), std::nullopt},
      {Eval("(func() {})"), std::nullopt},
      {Eval("[]any{func() {}}"), std::nullopt},
  };
  // The type names the failing case; a nil value has no type, hence the check.
  for (const Case& c : cases) EXPECT_EQ(formatGoLiteral(c.v), c.want) << (c.v.type() ? c.v.type()->string() : "nil");
}

TEST(GoLiteral, NamedPlainTypesHaveNoLiteralOfTheirOwn) {
  // The type stays declared in the shared interpreter, so the next Eval can use it. A plain
  // float64 of 3 would give "3.0", but the named type gives none.
  Eval("type Celsius float64");
  EXPECT_EQ(formatGoLiteral(Eval("Celsius(3)")), std::nullopt);
}

// With a target type the value has to fit it exactly, or there is no literal.
TEST(GoLiteral, ForTheTypeOfAnExistingVariable) {
  const govalue::Type* f64s = govalue::sliceOf(t::Float64());
  struct Case {
    Value v;
    const govalue::Type* target;
    Literal want;
  };
  // Numbers convert only without loss: 2.0 becomes "2" for int, while 2.5 gives none, as does -1
  // for uint. 0x1p63 is 9223372036854775808, one more than int64 holds. Nil suits the pointer, map
  // and slice targets but not int. Containers take the target's element type, so []any{1, 2}
  // becomes []float64{1.0, 2.0}; a single element that does not fit, or three elements for a
  // [2]int, refuses the whole value. For `any` the form without a target is used.
  const Case cases[] = {
      {Value::Float64(2), t::Int(), "2"},
      {Value::Float64(2.5), t::Int(), std::nullopt},
      {Value::Float64(0x1p63), t::Int64(), std::nullopt},
      {Value::Int(2), t::Float64(), "2.0"},
      {Value::Int(-1), t::Uint(), std::nullopt},
      {Value::Float64(3), t::Uint8(), "3"},
      {Value::Int(1), t::Bool(), std::nullopt},
      {Value::Int(1), t::String(), std::nullopt},
      {Value::String("x"), t::String(), "\"x\""},
      {Value(), govalue::pointerTo(t::Int()), "nil"},
      {Value(), govalue::mapOf(t::String(), t::Any()), "nil"},
      {Value(), f64s, "nil"},
      {Value(), t::Int(), std::nullopt},
      {Eval("[]any{1, 2}"), f64s, "[]float64{1.0, 2.0}"},
      {Eval("[]any{1, \"x\"}"), f64s, std::nullopt},
      {Eval("[]any{1, 2, 3}"), govalue::arrayOf(2, t::Int()), std::nullopt},
      {Eval("[]any{1, 2}"), govalue::arrayOf(2, t::Int()), "[2]int{1, 2}"},
      {Eval("map[string]any{\"b\": 2, \"a\": 1}"), govalue::mapOf(t::String(), t::Int()), "map[string]int{\"a\": 1, \"b\": 2}"},
      {Eval("map[string]any{\"a\": 1}"), govalue::mapOf(t::Int(), t::Int()), std::nullopt},
      {Value::Float64(2), t::Any(), "2.0"},
  };
  // The label gives the target type alone, so cases that share a target are told apart by the
  // printed literals.
  for (const Case& c : cases)
    EXPECT_EQ(formatGoLiteralForType(c.v, c.target), c.want) << c.target->string();
}

TEST(GoLiteral, LibraryListsAndTables) {
  // The elements are spread from one []any, keeping 1 an int beside 2.5, and the list's name is
  // written back as a SetName call.
  EXPECT_EQ(formatGoLiteral(Eval("moxela.NewDataList(1, 2.5, \"x\").SetName(\"prices\")")),
            "moxela.NewDataList([]any{1, 2.5, \"x\"}...).SetName(\"prices\")");
  // A nil value is accepted here and gives the call for an empty list.
  EXPECT_EQ(formatDataListLiteralMoxela(Value()), "moxela.NewDataList()");
  // The same empty table has two spellings, one for each package whose constructor the literal
  // calls; the moxs form passes an explicit nil.
  EXPECT_EQ(formatDataTableLiteralMoxs(Eval("moxela.NewDataTable()")), "moxs.DT.Of(nil)");
  EXPECT_EQ(formatDataTableLiteralMoxela(Eval("moxela.NewDataTable()")), "moxela.NewDataTable()");
}

}  // namespace
}  // namespace gonote
