// Tests of fmt printing against the output of Go's fmt on the same case table.
#include <map>

#include <gtest/gtest.h>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/map.h"
#include "govalue/methods.h"
#include "govalue/strconv.h"
#include "test_values.h"

using namespace govalue;
using govalue::testing::readLines;
using govalue::testing::record;

namespace {

// The loop runs one step past the last character so that the end of the text closes the final
// piece. Empty pieces are kept: "a,,b" gives three parts, and an empty text gives one empty part.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

const Type* stringFn() { return funcOf({}, {types::String()}, false); }

// The named types of the case table, as the Go generator declares them.
struct Fixture {
  const Type* point;
  const Type* inner;
  const Type* str;
  const Type* panicker;
  const Type* ps;
  const Type* holder;
  const Type* goStr;

  // Each type is built through a non-const pointer, since setUnderlying and addMethod change it,
  // and is then stored in its const field.
  Fixture() {
    Type* p = newNamed("Point", "main", "main");
    p->setUnderlying(structOf({Field{"X", types::Int()}, Field{"Y", types::Int()}}));
    point = p;
    Type* in = newNamed("inner", "main", "main");
    // In Go a lower-case field is unexported and belongs to its package, so a carries "main" while
    // the exported B needs no package.
    in->setUnderlying(structOf({Field{"a", types::Int(), "main"}, Field{"B", types::String()}}));
    inner = in;
    Type* s = newNamed("Str", "main", "main", types::String());
    // The angle brackets show in the output whether String was called: the text x prints as <x>
    // through the method and as x without it.
    s->addMethod(nativeMethod("String", stringFn(), false, [](std::span<const Value> a) {
      return std::vector<Value>{Value::String("<" + a[0].toString() + ">")};
    }));
    str = s;
    Type* pk = newNamed("Panicker", "main", "main", types::Int());
    // The body throws and has no return statement, so the lambda must spell out its result type;
    // it would otherwise be deduced as void.
    pk->addMethod(nativeMethod("String", stringFn(), false, [](std::span<const Value>) -> std::vector<Value> {
      throw GoPanic(Value::String("bad"));
    }));
    panicker = pk;
    Type* pst = newNamed("PS", "main", "main");
    pst->setUnderlying(structOf({Field{"s", types::String(), "main"}}));
    // The method belongs to the pointer type, hence true where the value-receiver methods pass
    // false. The receiver a[0] is a pointer and has to be dereferenced to reach field s.
    pst->addMethod(nativeMethod("String", stringFn(), true, [](std::span<const Value> a) {
      // A nil *PS must raise Go's runtime panic here, before deref() is reached. The operand kind
      // nilps supplies such a receiver.
      if (a[0].isNilLike()) panicRuntime("invalid memory address or nil pointer dereference");
      return std::vector<Value>{a[0].deref().field(0)};
    }));
    // The fixture keeps *PS rather than PS, so that nilOf(fx.ps) in operand() makes a nil pointer
    // whose type has a String method.
    ps = pointerTo(pst);
    Type* h = newNamed("Holder", "main", "main");
    h->setUnderlying(structOf({Field{"V", types::Any()}}));
    holder = h;
    Type* g = newNamed("GoStr", "main", "main", types::Int());
    g->addMethod(nativeMethod("GoString", stringFn(), false,
                              [](std::span<const Value>) { return std::vector<Value>{Value::String("GoStr!")}; }));
    goStr = g;
  }
};

// The fixture is built on the first call and then shared, so every operand of a given kind uses
// the same Type pointer instead of a new named type for each case.
const Fixture& fixture() {
  static Fixture f;
  return f;
}

// These three helpers keep the parsed value and drop the error, so the numbers in the case table
// must be well formed.
double parseF(const std::string& s) { return strconv::ParseFloat(s, 64).value; }
int64_t parseI(const std::string& s) { return strconv::ParseInt(s, 10, 64).value; }
uint64_t parseU(const std::string& s) { return strconv::ParseUint(s, 10, 64).value; }

Value slice(const Type* elem, const std::vector<Value>& items) {
  Ref<SliceObj> s(SliceObj::make(elem, int64_t(items.size()), int64_t(items.size())));
  for (size_t i = 0; i < items.size(); ++i) {
    // The slot's present words are destroyed first because toWords then writes the new element
    // over the same place.
    destroyWords(elem, s->at(int64_t(i)));
    items[i].toWords(elem, s->at(int64_t(i)));
  }
  return Value::ofObject(sliceOf(elem), s.get());
}

// A field reads "kind:text" and is cut at its first colon, so "s:a:b" is the string a:b. Without a
// colon the whole field is the kind and the text is empty, as for "nil".
Value operand(const std::string& field) {
  const Fixture& fx = fixture();
  auto colon = field.find(':');
  std::string kind = field.substr(0, colon);
  std::string text = colon == std::string::npos ? "" : field.substr(colon + 1);
  // Even an empty text yields one part, so parts[0] exists. Kinds that read parts[1] or parts[2]
  // need a table entry with enough commas.
  auto parts = split(text, ',');
  if (kind == "nil") return Value();
  if (kind == "b") return Value::Bool(text == "true");
  if (kind == "i") return Value::Int(parseI(text));
  if (kind == "i8") return Value::ofInt(types::Int8(), parseI(text));
  if (kind == "i16") return Value::ofInt(types::Int16(), parseI(text));
  if (kind == "i32") return Value::ofInt(types::Int32(), parseI(text));
  if (kind == "i64") return Value::Int64(parseI(text));
  if (kind == "u") return Value::Uint(parseU(text));
  if (kind == "u8") return Value::ofUint(types::Uint8(), parseU(text));
  if (kind == "u16") return Value::ofUint(types::Uint16(), parseU(text));
  if (kind == "u32") return Value::ofUint(types::Uint32(), parseU(text));
  if (kind == "u64") return Value::Uint64(parseU(text));
  if (kind == "uptr") return Value::Uintptr(parseU(text));
  if (kind == "f32") return Value::Float32(float(parseF(text)));
  if (kind == "f64") return Value::Float64(parseF(text));
  if (kind == "c64") return Value::Complex64({float(parseF(parts[0])), float(parseF(parts[1]))});
  if (kind == "c128") return Value::Complex128({parseF(parts[0]), parseF(parts[1])});
  if (kind == "s") return Value::String(text);
  if (kind == "bytes" || kind == "nilbytes") {
    // This is a nil slice, a different value from "bytes:" with no text, which builds a slice
    // object of length 0.
    if (kind == "nilbytes") return Value::nilOf(sliceOf(types::Uint8()));
    std::vector<Value> b;
    // Plain char may be signed, so the cast keeps a byte such as 0xC3 at 195 instead of a negative
    // number.
    for (char c : text) b.push_back(Value::Uint8(uint8_t(c)));
    return slice(types::Uint8(), b);
  }
  if (kind == "ints") {
    std::vector<Value> v;
    // An empty text still has one empty part. Without this check "ints:" would give a slice of one
    // element instead of an empty one.
    if (!text.empty())
      for (auto& p : parts) v.push_back(Value::Int(parseI(p)));
    return slice(types::Int(), v);
  }
  if (kind == "nilints") return Value::nilOf(sliceOf(types::Int()));
  if (kind == "strs" || kind == "strs_stringer") {
    // Both kinds hold the same texts; the element type decides whether printing can find a String
    // method on each element.
    const Type* e = kind == "strs" ? types::String() : fx.str;
    std::vector<Value> v;
    for (auto& p : parts) v.push_back(Value::ofString(e, p));
    return slice(e, v);
  }
  if (kind == "arr") {
    const Type* t = arrayOf(3, types::Int());
    // An array value is one word that points to a Box. zeroWords creates that box, the loop writes
    // its three slots directly, and adopt takes the word over, so no destroyWords follows as it
    // does for the map key below.
    Word w;
    zeroWords(t, &w);
    for (int i = 0; i < 3; ++i) static_cast<Box*>(w.obj)->data()[i].i = parseI(parts[size_t(i)]);
    return Value::adopt(t, w);
  }
  if (kind == "mapsi" || kind == "mapfi" || kind == "nilmap") {
    const Type* kt = kind == "mapfi" ? types::Float64() : types::String();
    const Type* mt = mapOf(kt, types::Int());
    if (kind == "nilmap") return Value::nilOf(mt);
    auto* m = new MapObj(mt);
    Value mv = Value::ofObject(mt, m);
    for (auto& p : parts) {
      // Each part is "key=value", cut at the first equals sign: "mapsi:a=1,b=2" inserts a with 1
      // and b with 2.
      auto eq = p.find('=');
      Value k = kind == "mapfi" ? Value::Float64(parseF(p.substr(0, eq))) : Value::String(p.substr(0, eq));
      Word kw[2];
      k.toWords(kt, kw);
      // insert takes the key in word form and returns the slot of its value, which is filled in
      // place.
      m->insert(kw)->i = parseI(p.substr(eq + 1));
      // toWords gave kw its own words for this key, so they are destroyed on each turn before the
      // array goes out of scope.
      destroyWords(kt, kw);
    }
    return mv;
  }
  if (kind == "pt") return record(fx.point, {Value::Int(parseI(parts[0])), Value::Int(parseI(parts[1]))});
  if (kind == "ptp") {
    Value pt = record(fx.point, {Value::Int(parseI(parts[0])), Value::Int(parseI(parts[1]))});
    // The pointer gets its own copy of the record's box, because pt ends with this branch.
    return Value::ofObject(pointerTo(fx.point), Box::clone(*pt.box()));
  }
  if (kind == "nilptp") return Value::nilOf(pointerTo(fx.point));
  if (kind == "inner") return record(fx.inner, {Value::Int(parseI(parts[0])), Value::String(parts[1])});
  if (kind == "err") return errors::New(text);
  if (kind == "wrapped") {
    Value in = errors::New(text);
    return fmt::Errorf("ctx: %w", std::span(&in, 1));
  }
  if (kind == "stringer") return Value::ofString(fx.str, text);
  if (kind == "panicker") return Value::ofInt(fx.panicker, 0);
  if (kind == "nilps") return Value::nilOf(fx.ps);
  // The text is itself an operand, so kinds nest: "holder:pt:1,2" recurses with "pt:1,2" and
  // yields a Holder whose V is the Point {1, 2}. With no text V is a nil interface.
  if (kind == "holder") return record(fx.holder, {text.empty() ? Value() : operand(text)});
  if (kind == "gostr") return Value::ofInt(fx.goStr, 1);
  // An unknown kind marks the test as failed but still returns nil, so the remaining cases run.
  ADD_FAILURE() << "unknown operand kind " << kind;
  return Value();
}

}  // namespace

// A case line is split at tabs into a format or function word and its operands. Golden lines pair
// with the cases by position, through the counter g.
TEST(FmtTest, MatchesGoOnCaseTable) {
  std::string dir = std::string(BRIMVALE_SOURCE_DIR) + "/govalue/tests/data/fmt/";
  auto cases = readLines(dir + "cases.txt");
  auto golden = readLines(dir + "cases.golden");
  size_t g = 0;
  int checked = 0;
  for (const std::string& line : cases) {
    // Blank lines and comments have no golden line, so they are skipped before g moves.
    if (line.empty() || line[0] == '#') continue;
    ASSERT_LT(g, golden.size());
    auto want = strconv::Unquote(golden[g++]);
    ASSERT_TRUE(want.has_value());
    auto fields = split(line, '\t');
    std::vector<Value> args;
    for (size_t i = 1; i < fields.size(); ++i) {
      // An empty field adds no argument, so a trailing tab does no harm; an empty string operand
      // is written "s:".
      if (fields[i].empty()) continue;
      // A "=want:" field replaces the golden text for this case. The golden line has already been
      // consumed by then, which keeps g in step for the cases that follow.
      if (fields[i].rfind("=want:", 0) == 0) {
        want = strconv::Unquote(fields[i].substr(6));
        continue;
      }
      args.push_back(operand(fields[i]));
    }
    std::string got;
    // Three words select a function. For errorf the first operand is the format, so it must be a
    // string, and the rest are its arguments. Anything else is a quoted format for Sprintf.
    if (fields[0] == "print") got = fmt::Sprint(args);
    else if (fields[0] == "println") got = fmt::Sprintln(args);
    else if (fields[0] == "errorf") got = errorText(fmt::Errorf(args[0].str(), std::span(args).subspan(1)));
    else got = fmt::Sprintf(*strconv::Unquote(fields[0]), args);
    EXPECT_EQ(got, *want) << "case: " << line;
    ++checked;
  }
  // Golden lines left over mean that the two files have drifted apart. The next check keeps a
  // nearly empty table from passing.
  EXPECT_EQ(g, golden.size());
  EXPECT_GT(checked, 50);
}

TEST(FmtTest, ErrorfWrapsForIsAndUnwrap) {
  Value base = errors::New("base");
  Value one = fmt::Errorf("one: %w", std::span(&base, 1));
  EXPECT_EQ(errorText(one), "one: base");
  EXPECT_TRUE(errors::Is(one, base));
  EXPECT_FALSE(errors::Is(one, errors::New("base"))) << "distinct errors.New values are different";
  EXPECT_TRUE(equal(errors::Unwrap(one), base));
  Value other = errors::New("other");
  Value both[] = {base, other};
  Value two = fmt::Errorf("%w + %w", both);
  EXPECT_EQ(errorText(two), "base + other");
  EXPECT_TRUE(errors::Is(two, other));
  EXPECT_TRUE(errors::Unwrap(two).isNil()) << "Unwrap() []error is not followed by errors.Unwrap";
  Value joined = errors::Join(both);
  EXPECT_EQ(errorText(joined), "base\nother");
  EXPECT_TRUE(errors::Is(joined, other));
  // Join drops nil errors, and when none are left the result is nil itself rather than an error
  // with an empty text.
  Value nils[] = {Value(), Value()};
  EXPECT_TRUE(errors::Join(nils).isNil());
  // Both operands come from errors::New, so the search has two candidates and must return the
  // first one in operand order.
  auto as = errors::As(two, base.type());
  ASSERT_TRUE(as.has_value());
  EXPECT_TRUE(equal(*as, base));
  EXPECT_FALSE(errors::As(base, pointerTo(types::Int())).has_value());
}

TEST(FmtTest, CppArgumentsKeepTheirGoKinds) {
  EXPECT_EQ(fmt::sprintf("%v %T %v %T %q", 3, 3, 2.5, 2.5f, "x"), "3 int 2.5 float32 \"x\"");
  // Sprint puts a blank between two operands when neither is a string, so the single blank falls
  // between 1 and 2. Sprintln, checked next, separates all operands and ends the line.
  EXPECT_EQ(fmt::sprint("a", 1, 2, "b"), "a1 2b");
  EXPECT_EQ(fmt::sprintln(int64_t(1), true), "1 true\n");
  EXPECT_EQ(fmt::toString(runtimeError("index out of range [5] with length 3")),
            "runtime error: index out of range [5] with length 3");
}
