// Tests of type descriptors, dynamic values, Go equality and maps.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "govalue/map.h"
#include "govalue/value.h"

using namespace govalue;

namespace {

// Checks type descriptors, dynamic values and maps against Go's rules for identity, equality and
// sharing. Descriptors come from factories such as sliceOf and newNamed, a Value pairs a
// descriptor with data, and Word is the raw storage beneath, which some tests fill and release by
// hand. pointType builds main.Point once and returns the same descriptor on later calls, because a
// second newNamed would make a different type and values of the two would not be equal. Its struct
// is attached after the name exists.
const Type* pointType() {
  static Type* t = [] {
    Type* p = newNamed("Point", "main", "main");
    p->setUnderlying(structOf({Field{"X", types::Int()}, Field{"Y", types::Int()}}));
    return p;
  }();
  return t;
}

}  // namespace

// The parentheses in "chan (<-chan int)" matter: without them the text would read as a send-only
// channel of channels. The variadic flag turns the last parameter from []string into ...string,
// and a struct tag is printed as a quoted string, so its own quotes are escaped.
TEST(TypeTest, TextFormsMatchGo) {
  struct Case {
    const Type* type;
    const char* text;
  } cases[] = {
      {types::Int(), "int"},
      {types::Any(), "interface {}"},
      {types::Error(), "error"},
      {sliceOf(types::String()), "[]string"},
      {arrayOf(3, types::Float64()), "[3]float64"},
      {mapOf(types::String(), sliceOf(types::Int())), "map[string][]int"},
      {pointerTo(pointType()), "*main.Point"},
      {chanOf(ChanDir::Recv, types::Int()), "<-chan int"},
      {chanOf(ChanDir::Send, types::Int()), "chan<- int"},
      {chanOf(ChanDir::Both, chanOf(ChanDir::Recv, types::Int())), "chan (<-chan int)"},
      {funcOf({types::Int(), sliceOf(types::String())}, {types::Bool(), types::Error()}, true),
       "func(int, ...string) (bool, error)"},
      {funcOf({}, {types::Int()}, false), "func() int"},
      {structOf({}), "struct {}"},
      {structOf({Field{"A", types::Int(), "", false, "json:\"a\""}, Field{"b", types::String(), "main"}}),
       "struct { A int \"json:\\\"a\\\"\"; b string }"},
      {types::basic(Kind::UnsafePointer), "unsafe.Pointer"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type->string(), c.text);
}

// Pointer equality stands for type identity here, which works only if a factory returns the same
// descriptor for the same parts.
TEST(TypeTest, CompositeTypesAreInterned) {
  EXPECT_EQ(sliceOf(types::Int()), sliceOf(types::Int()));
  EXPECT_NE(sliceOf(types::Int()), sliceOf(types::Int64()));
  EXPECT_EQ(mapOf(types::String(), types::Any()), mapOf(types::String(), types::Any()));
  auto f1 = structOf({Field{"a", types::Int(), "p1"}});
  // Differs from f1 only in the package of the unexported field.
  auto f2 = structOf({Field{"a", types::Int(), "p2"}});
  EXPECT_NE(f1, f2) << "unexported fields of different packages are different types";
  Type* n1 = newNamed("T", "main", "main", types::Int());
  Type* n2 = newNamed("T", "main", "main", types::Int());
  EXPECT_NE(n1, n2) << "named types are unique per declaration";
  EXPECT_EQ(n1->kind(), Kind::Int);
  // The underlying type is the shared int descriptor itself, not a copy.
  EXPECT_EQ(n1->underlying(), types::Int());
}

TEST(TypeTest, LayoutAndComparability) {
  EXPECT_EQ(types::Complex128()->valueWords(), 2u);
  EXPECT_EQ(types::Any()->valueWords(), 2u);
  auto s = structOf({Field{"a", types::Int()}, Field{"b", types::Any()}, Field{"c", types::String()}});
  // One word for the int, two for the interface and one for the string make 4, so field c starts
  // at word 3.
  EXPECT_EQ(s->contentWords(), 4u);
  EXPECT_EQ(s->fields()[2].offset, 3u);
  EXPECT_TRUE(s->comparable());
  // One uncomparable part, here a slice field and below a map element, makes the whole type
  // uncomparable.
  EXPECT_FALSE(structOf({Field{"a", sliceOf(types::Int())}})->comparable());
  EXPECT_FALSE(arrayOf(2, mapOf(types::Int(), types::Int()))->comparable());
}

TEST(TypeTest, ErrorInterfaceSatisfaction) {
  Type* e = newNamed("myErr", "main", "main", structOf({}));
  EXPECT_FALSE(e->implements(types::Error()));
  Method m;
  m.name = "Error";
  m.sig = funcOf({}, {types::String()}, false);
  // With a pointer receiver the method belongs to *myErr alone, so the value type still fails the
  // check while the pointer type passes.
  m.pointerReceiver = true;
  e->addMethod(m);
  EXPECT_FALSE(e->implements(types::Error())) << "pointer-receiver methods are not in T's method set";
  EXPECT_TRUE(pointerTo(e)->implements(types::Error()));
  // The empty interface asks for no methods, so an interface type satisfies it too.
  EXPECT_TRUE(types::Error()->implements(types::Any()));
}

// The dynamic types must match before the values count, so Int(1) differs from Int64(1). A nil
// *int still carries its type and therefore differs from the empty Value. Floats follow IEEE
// rules: NaN is unequal to itself, and 0 equals -0.
TEST(ValueTest, EqualityNeedsSameKindAndValue) {
  struct Case {
    Value a, b;
    bool equal;
  } cases[] = {
      {Value::Int(1), Value::Int(1), true},
      {Value::Int(1), Value::Float64(1.0), false},
      {Value::Int(1), Value::Int8(1), false},
      {Value::Int(1), Value::Int64(1), false},
      {Value::Float64(NAN), Value::Float64(NAN), false},
      {Value::Float64(0.0), Value::Float64(-0.0), true},
      {Value::String("ab"), Value::String("ab"), true},
      {Value::String(""), Value::String(""), true},
      {Value::String("a"), Value(), false},
      {Value(), Value(), true},
      {Value::nilOf(pointerTo(types::Int())), Value(), false},
      {Value::Complex128({1, 2}), Value::Complex128({1, 2}), true},
      {Value::Complex64({1, 2}), Value::Complex128({1, 2}), false},
      {Value::Uint8(255), Value::Uint8(255), true},
  };
  for (const auto& c : cases) EXPECT_EQ(equal(c.a, c.b), c.equal) << kindName(c.a.kind()) << " vs " << kindName(c.b.kind());
}

TEST(ValueTest, SizedIntegersAreNormalised) {
  // Keeps the low 8 bits and reads them as signed: 200 - 256 = -56.
  EXPECT_EQ(Value::ofInt(types::Int8(), 200).toInt(), -56);
  EXPECT_EQ(Value::ofUint(types::Uint16(), 70000).toUint(), 70000u - 65536u);
  EXPECT_FLOAT_EQ(float(Value::ofFloat(types::Float32(), 3.3).toFloat()), 3.3f);
  // The value is rounded to float when it is made, so reading it back gives double(3.3f), not the
  // double 3.3.
  EXPECT_EQ(Value::ofFloat(types::Float32(), 3.3).toFloat(), double(3.3f));
}

TEST(ValueTest, RecordsCompareFieldwiseAndUncomparableThrows) {
  Word w;
  // Gives w a zeroed Point whose fields live in a Box. w holds that storage until destroyWords
  // below, independently of the Values made from it.
  zeroWords(pointType(), &w);
  static_cast<Box*>(w.obj)->data()[0].i = 3;
  Value a = Value::fromWords(pointType(), &w);
  Value b = Value::fromWords(pointType(), &w);
  EXPECT_TRUE(equal(a, b));
  EXPECT_NE(a.box(), b.box()) << "boxing copies the record";
  static_cast<Box*>(w.obj)->data()[1].i = 4;
  EXPECT_FALSE(equal(a, Value::fromWords(pointType(), &w)));
  EXPECT_EQ(a.field(0).toInt(), 3);
  // Y was set to 4 in w after a was made, so 0 here shows that a has its own copy.
  EXPECT_EQ(a.fieldByName("Y").toInt(), 0);
  destroyWords(pointType(), &w);

  Value s = Value::ofObject(sliceOf(types::Int()), SliceObj::make(types::Int(), 2, 2));
  // Even a slice compared with itself throws, because the type is checked and not the address.
  // equalNoThrow reports the same case as false.
  EXPECT_THROW(equal(s, s), UncomparableError);
  EXPECT_FALSE(equalNoThrow(s, s));
  EXPECT_FALSE(equal(s, Value::Int(1))) << "different types compare false before the panic check";
}

TEST(ValueTest, PointersCompareByTarget) {
  Ref<Box> backing(Box::makeItems(types::Int(), 4));
  // p1 and p2 are separate InteriorPtr objects with the same box and index, so comparing object
  // addresses would wrongly call them different.
  Value p1 = Value::ofObject(pointerTo(types::Int()), new InteriorPtr(backing.get(), 2));
  Value p2 = Value::ofObject(pointerTo(types::Int()), new InteriorPtr(backing.get(), 2));
  Value p3 = Value::ofObject(pointerTo(types::Int()), new InteriorPtr(backing.get(), 1));
  EXPECT_TRUE(equal(p1, p2));
  EXPECT_FALSE(equal(p1, p3));
  pointerTarget(p1.object())->i = 42;
  EXPECT_EQ(p2.deref().toInt(), 42);
  // Equal pointers must hash alike, or a map lookup with one would miss an entry stored under the
  // other.
  EXPECT_EQ(hash(p1), hash(p2));
}

TEST(ValueTest, SlicesShareBackingArrays) {
  Ref<SliceObj> s(SliceObj::make(types::Int(), 3, 5));
  s->at(1)->i = 7;
  // Starts at element 1 with length 2 and capacity 4, like s[1:3] on a slice with capacity 5.
  // Index 0 of the new slice is therefore s[1], and index 1 is s[2].
  SliceObj* sub = new SliceObj(s->backing(), 1, 2, 4);
  Value v = Value::ofObject(sliceOf(types::Int()), sub);
  EXPECT_EQ(v.len(), 2);
  EXPECT_EQ(v.index(0).toInt(), 7);
  s->at(2)->i = 9;
  EXPECT_EQ(v.index(1).toInt(), 9);
}

TEST(MapTest, GoKeySemantics) {
  const Type* mt = mapOf(types::Any(), types::Int());
  Ref<MapObj> m(new MapObj(mt));
  auto put = [&](const Value& k, int64_t v) {
    // The key type is an interface, which takes two words.
    Word kw[2];
    k.toWords(types::Any(), kw);
    // Releases the key words on both ways out, since insert throws for an uncomparable key. After
    // a normal insert they are released as well, so the map must hold the key by itself.
    struct Release {
      Word* w;
      ~Release() { destroyWords(types::Any(), w); }
    } release{kw};
    m->insert(kw)->i = v;
  };
  put(Value::Float64(0.0), 1);
  put(Value::Float64(-0.0), 2);
  EXPECT_EQ(m->size(), 1u) << "0 and -0 are one key";
  put(Value::Float64(NAN), 3);
  put(Value::Float64(NAN), 4);
  EXPECT_EQ(m->size(), 3u) << "each NaN is a new key";
  put(Value::Int(1), 5);
  // Int(1) and Float64(1) differ in type and stay separate keys; with the string that makes 3 + 3
  // = 6 entries.
  put(Value::Float64(1), 6);
  put(Value::String("k"), 7);
  EXPECT_EQ(m->size(), 6u);
  Value mv = Value::ofObject(mt, m.get());
  bool found = false;
  EXPECT_EQ(mv.mapGet(Value::Int(1), &found).toInt(), 5);
  EXPECT_TRUE(found);
  // Two NaN entries are stored, yet a lookup finds neither, because NaN does not equal itself.
  mv.mapGet(Value::Float64(NAN), &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(mv.mapGet(Value::String("k")).toInt(), 7);

  Value sliceKey = Value::ofObject(sliceOf(types::Int()), SliceObj::make(types::Int(), 0, 0));
  // A map with interface keys accepts a slice by its static type, so the error can come only at
  // run time.
  EXPECT_THROW(put(sliceKey, 1), UncomparableError);
}

TEST(MapTest, EraseDuringIterationAndReuse) {
  const Type* mt = mapOf(types::Int(), types::String());
  Ref<MapObj> m(new MapObj(mt));
  for (int64_t i = 0; i < 1000; ++i) {
    Word k{.i = i};
    Word* v = m->insert(&k);
    v->obj = StrObj::make(std::to_string(i));
    // The slot is written as a raw word, so the reference it holds has to be taken by hand.
    v->obj->retain();
  }
  size_t seen = 0;
  // Walks positions rather than counting up to size(), which shrinks as entries are erased; entry
  // returns false where no live entry is left.
  for (size_t p = 0; p < m->positions(); ++p) {
    const Word* k;
    Word* v;
    if (!m->entry(p, &k, &v)) continue;
    ++seen;
    EXPECT_EQ(strView(*v), std::to_string(k->i));
    // At key 0 this removes 1, at 2 it removes 3, and so on. The 500 even keys are therefore both
    // the ones seen and the ones left.
    Word next{.i = k->i + 1};
    if (k->i % 2 == 0) m->erase(&next);  // odd keys not reached yet must not be produced
  }
  EXPECT_EQ(seen, 500u);
  EXPECT_EQ(m->size(), 500u);
  Word k{.i = 1};
  EXPECT_EQ(m->find(&k), nullptr);
  k.i = 998;
  ASSERT_NE(m->find(&k), nullptr);
  EXPECT_EQ(strView(*m->find(&k)), "998");
}

TEST(TypeTest, MethodEntriesKeepTheirAddressWhenMethodsAreAdded) {
  Type* t = newNamed("Grows", "main", "main", types::Int());
  const Type* sig = funcOf({}, {types::Int()}, false);
  Method first;
  first.name = "M";
  first.sig = sig;
  t->addMethod(first);
  // Kept across 100 insertions in front of M, so the entries may not be moved when the method list
  // grows.
  const Method* cached = t->findDeclaredMethod("M");
  for (int i = 0; i < 100; ++i) {
    Method m;
    m.name = "A" + std::to_string(i);  // sorts before "M": entries are inserted in front of it
    m.sig = sig;
    t->addMethod(m);
  }
  EXPECT_EQ(t->findDeclaredMethod("M"), cached);
  Method redeclared;
  redeclared.name = "M";
  redeclared.sig = funcOf({}, {types::String()}, false);
  t->addMethod(redeclared);
  EXPECT_EQ(t->findDeclaredMethod("M"), cached) << "a re-declaration replaces the body in place";
  // Read through the old pointer, which must show the new signature.
  EXPECT_EQ(cached->sig->results()[0], types::String());
  // The 100 added methods plus M; the re-declaration adds no entry.
  EXPECT_EQ(t->methods().size(), 101u);
}
