// Tests of the native adapters: conversions chosen by the Go signature, several results, slices, errors and panics.
#include <gtest/gtest.h>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "gointerp/bind/bind.h"

namespace gointerp::bind {
namespace {

using govalue::Kind;
using govalue::Type;
using govalue::Value;
namespace ty = govalue::types;

// Calls native C++ lambdas through the Go function values made from them, and checks what arrives
// on each side. A lambda is wrapped into a Maker by fn; sig builds a Go signature, and call
// applies the Maker to it and runs the resulting function object on the given arguments. Since the
// signature is supplied apart from the lambda, one Maker can be tried with several Go types. The
// pointer test works on values directly, and the registry test finds its Makers by name first.
const Type* sig(std::vector<const Type*> params, std::vector<const Type*> results, bool variadic = false) {
  return govalue::funcOf(std::move(params), std::move(results), variadic);
}

std::vector<Value> call(const Maker& m, const Type* s, std::vector<Value> args) {
  Value fn = m(s);
  // Types are compared by pointer, so the Maker must hand back the very signature it was given,
  // not merely an equal one.
  EXPECT_EQ(fn.type(), s);
  return static_cast<govalue::FuncObj*>(fn.object())->call(args);
}

TEST(BindAdapters, ResultTakesTheDeclaredGoType) {
  // One C++ integer result serves int, int64, uint8 and a named integer type alike.
  const Type* named = govalue::newNamed("Celsius", "example", "example", ty::Int64());
  Maker twice = fn([](int64_t x) { return x * 2; });
  struct Case {
    const Type* t;
    Value arg;
    int64_t want;
  } cases[] = {
      {ty::Int(), Value::Int(21), 42},
      {ty::Int64(), Value::Int64(-4), -8},
      {ty::Int32(), Value::Int32(5), 10},
      {named, Value::ofInt(named, 7), 14},
  };
  for (const Case& c : cases) {
    // The same type serves as parameter and result, so each case converts in both directions
    // around the int64_t lambda.
    std::vector<Value> r = call(twice, sig({c.t}, {c.t}), {c.arg});
    ASSERT_EQ(r.size(), 1u);
    // The number alone would not show a result that kept a plain integer type: a Celsius 7 must
    // come back as a Celsius 14.
    EXPECT_EQ(r[0].type(), c.t) << c.t->string();
    EXPECT_EQ(r[0].toInt(), c.want) << c.t->string();
  }
  // Unsigned and float results from the same kind of C++ value.
  EXPECT_EQ(call(twice, sig({ty::Uint8()}, {ty::Uint8()}), {Value::Uint8(100)})[0].toUint(), 200u);
  // Only the signature asks for a float here; the lambda still returns the integer 6.
  std::vector<Value> f = call(twice, sig({ty::Int()}, {ty::Float64()}), {Value::Int(3)});
  EXPECT_EQ(f[0].kind(), Kind::Float64);
  EXPECT_EQ(f[0].toFloat(), 6.0);
}

TEST(BindAdapters, UnsignedArgumentsKeepTheirHighBit) {
  Maker ident = fn([](uint64_t x) { return x; });
  // All 64 bits set is 18446744073709551615, beyond the int64 range, so a conversion that clamps
  // to signed values would change it.
  std::vector<Value> r = call(ident, sig({ty::Uint64()}, {ty::Uint64()}), {Value::Uint64(~uint64_t(0))});
  EXPECT_EQ(r[0].toUint(), ~uint64_t(0));
}

TEST(BindAdapters, TuplesBecomeSeveralResultsWithErrors) {
  Maker divide = fn([](int64_t a, int64_t b) {
    // Both returns spell out the tuple type because the lambda's return type is deduced and the
    // two must agree.
    if (b == 0) return std::tuple<int64_t, Value>{0, govalue::errors::New("division by zero")};
    // An empty Value becomes the nil error, and 7 / 2 truncates to 3.
    return std::tuple<int64_t, Value>{a / b, Value()};
  });
  // Tuple elements match the declared results by position: the quotient becomes the int, the Value
  // the error.
  const Type* s = sig({ty::Int(), ty::Int()}, {ty::Int(), ty::Error()});
  std::vector<Value> ok = call(divide, s, {Value::Int(7), Value::Int(2)});
  ASSERT_EQ(ok.size(), 2u);
  EXPECT_EQ(ok[0].toInt(), 3);
  EXPECT_TRUE(ok[1].isNil());
  std::vector<Value> bad = call(divide, s, {Value::Int(7), Value::Int(0)});
  EXPECT_EQ(govalue::errorText(bad[1]), "division by zero");
}

TEST(BindAdapters, StringsBytesAndSlices) {
  const Type* bytesT = govalue::sliceOf(ty::Uint8());
  const Type* stringsT = govalue::sliceOf(ty::String());
  Maker upper = fn([](std::string_view s) {
    std::string out(s);
    // toupper is undefined for negative arguments other than EOF, and a plain char may be
    // negative, hence the cast to unsigned char.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
  });
  // The same string result as a string or as a []byte, by declaration.
  EXPECT_EQ(call(upper, sig({ty::String()}, {ty::String()}), {Value::String("go")})[0].str(), "GO");
  Value b = call(upper, sig({ty::String()}, {bytesT}), {Value::String("go")})[0];
  EXPECT_EQ(b.type(), bytesT);
  EXPECT_EQ(bytesOf(b), "GO");

  Maker split = fn([](std::string_view s) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Going one step past the last character treats the end as a final comma, so the tail "c" is
    // added; the two adjacent commas give the empty part.
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == ',') {
        parts.emplace_back(s.substr(start, i - start));
        start = i + 1;
      }
    }
    return parts;
  });
  Value parts = call(split, sig({ty::String()}, {stringsT}), {Value::String("a,b,,c")})[0];
  EXPECT_EQ(stringsOf(parts), (std::vector<std::string>{"a", "b", "", "c"}));

  // Parameters taken by const reference get converted values that live through the call.
  Maker concat = fn([](const std::string& a, const std::string& b) { return a + "|" + b; });
  // A hundred characters exceed the usual small-string buffer, so the text lives on the heap and a
  // converted argument released too early is more likely to show.
  std::string longA(100, 'a'), longB(100, 'b');
  EXPECT_EQ(call(concat, sig({ty::String(), ty::String()}, {ty::String()}), {Value::String(longA), Value::String(longB)})[0]
                .str(),
            longA + "|" + longB);

  Maker length = fn([](Bytes b) { return int64_t(b.data.size()); });
  EXPECT_EQ(call(length, sig({bytesT}, {ty::Int()}), {makeBytes("hello")})[0].toInt(), 5);
  // A nil slice is an empty one.
  EXPECT_EQ(call(length, sig({bytesT}, {ty::Int()}), {Value::nilOf(bytesT)})[0].toInt(), 0);
}

TEST(BindAdapters, VariadicArgumentsArriveAsOneSlice) {
  const Type* anys = govalue::sliceOf(ty::Any());
  Maker count = fn([](std::string_view sep, std::vector<Value> rest) {
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (i) out += sep;
      // Elements of a []any keep their own kinds, so the lambda has to look at each one before
      // reading it.
      out += rest[i].kind() == Kind::String ? rest[i].toString() : std::to_string(rest[i].toInt());
    }
    return out;
  });
  // The test packs the trailing arguments into one []any itself, as the variadic signature
  // expects; the lambda then sees three elements and joins them as 1-x-3.
  Value args = makeSlice(anys, std::vector<Value>{Value::Int(1), Value::String("x"), Value::Int(3)});
  std::vector<Value> r = call(count, sig({ty::String(), anys}, {ty::String()}, true), {Value::String("-"), args});
  EXPECT_EQ(r[0].str(), "1-x-3");
}

TEST(BindAdapters, PanicsTravelAsGoPanics) {
  Maker boom = fn([](int64_t n) {
    // The panic leaves the lambda as a C++ exception and must cross the adapter with its text
    // intact; returning normally reaches FAIL below.
    if (n < 0) panicText("negative count");
    return n;
  });
  Value f = boom(sig({ty::Int()}, {ty::Int()}));
  Value args[] = {Value::Int(-1)};
  try {
    static_cast<govalue::FuncObj*>(f.object())->call(args);
    FAIL() << "no panic";
  } catch (const govalue::GoPanic& p) {
    EXPECT_EQ(p.value().str(), "negative count");
  }
}

TEST(BindAdapters, PointersLoadStoreAndNewPointer) {
  Value p = newPointer(Value::Int(5));
  // The pointer type follows from the value's own type, so an Int yields a pointer to int.
  EXPECT_EQ(p.type(), govalue::pointerTo(ty::Int()));
  store(p, Value::Int(9));
  EXPECT_EQ(load(p).toInt(), 9);
  // A pointer to a record points at the record's own box: a store replaces its contents.
  const Type* rec = govalue::structOf({govalue::Field{"A", ty::Int(), "", false, "", 0}});
  Value rp = newPointer(Value::zero(rec));
  govalue::Box* box = govalue::Box::makeValue(rec);
  // Slot 0 is field A. Filling the box before storing gives the record a 3 that differs from the
  // zero already behind rp, so the final load proves the store took effect.
  box->data()[0].i = 3;
  Value three = Value::ofObject(rec, box);
  store(rp, three);
  EXPECT_EQ(load(rp).field(0).toInt(), 3);
}

TEST(BindAdapters, RegistryFindsByName) {
  Registry r;
  r.fn("Add", [](int64_t a, int64_t b) { return a + b; });
  // A raw function gets its arguments as unconverted Values and returns the result list itself,
  // whereas the plain lambda above has its parameters converted.
  r.add("Raw", raw([](std::span<const Value> a) { return std::vector<Value>{a[0]}; }));
  // ASSERT ends the test here on a null result, before the lookup is dereferenced below.
  ASSERT_NE(r.find("Add"), nullptr);
  ASSERT_NE(r.find("Raw"), nullptr);
  EXPECT_EQ(r.find("Missing"), nullptr);
  EXPECT_EQ(call(*r.find("Add"), sig({ty::Int(), ty::Int()}, {ty::Int()}), {Value::Int(2), Value::Int(3)})[0].toInt(), 5);
}

}  // namespace
}  // namespace gointerp::bind
