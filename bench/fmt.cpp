// Benchmarks of Go-exact fmt printing on numbers, strings and small composites (compare with bench/fmt_go.go).
#include <benchmark/benchmark.h>

#include "govalue/fmt.h"
#include "govalue/memory.h"

using namespace govalue;

namespace {

// Times Sprintf on values built before each loop, so the figures cover formatting and the handling
// of its result, not the making of the input. Numbers and texts come from Value's factories, while
// the slice and the struct are filled word by word, so their element and field types must match
// the union members written.
Value smallSlice() {
  Ref<SliceObj> s(SliceObj::make(types::Int(), 4, 4));
  for (int i = 0; i < 4; ++i) s->at(i)->i = i * 11;
  return Value::ofObject(sliceOf(types::Int()), s.get());
}

Value smallRecord() {
  // Static, so the named type is created once and every call yields a value of the same type.
  static const Type* t = [] {
    Type* p = newNamed("Point", "main", "main");
    p->setUnderlying(structOf({Field{"X", types::Int()}, Field{"Y", types::Float64()}, Field{"Name", types::String()}}));
    return p;
  }();
  Word w;
  zeroWords(t, &w);
  // The unchecked cast relies on zeroWords having put a Box in w for this struct type; its words
  // follow the field order X, Y, Name.
  Word* d = static_cast<Box*>(w.obj)->data();
  d[0].i = 3;
  d[1].f = 4.5;
  d[2].obj = StrObj::make("pt");
  // The field's word is a raw pointer, so the reference it holds must be counted by hand.
  d[2].obj->retain();
  return Value::adopt(t, w);
}

void BM_SprintfInt(benchmark::State& st) {
  Value v = Value::Int(123456789);
  for (auto _ : st) benchmark::DoNotOptimize(fmt::Sprintf("%v", std::span(&v, 1)));
}
BENCHMARK(BM_SprintfInt);

void BM_SprintfFloat(benchmark::State& st) {
  Value v = Value::Float64(3.14159265358979);
  for (auto _ : st) benchmark::DoNotOptimize(fmt::Sprintf("%v", std::span(&v, 1)));
}
BENCHMARK(BM_SprintfFloat);

void BM_SprintfString(benchmark::State& st) {
  Value v = Value::String("hello, world");
  for (auto _ : st) benchmark::DoNotOptimize(fmt::Sprintf("%v", std::span(&v, 1)));
}
BENCHMARK(BM_SprintfString);

void BM_SprintfMixed(benchmark::State& st) {
  Value v[] = {Value::String("n"), Value::Int(42), Value::Float64(2.5)};
  // The three arguments give "n=42 (2.50)".
  for (auto _ : st) benchmark::DoNotOptimize(fmt::Sprintf("%s=%d (%.2f)", v));
}
BENCHMARK(BM_SprintfMixed);

void BM_SprintfSlice(benchmark::State& st) {
  Value v = smallSlice();
  for (auto _ : st) benchmark::DoNotOptimize(fmt::Sprintf("%v", std::span(&v, 1)));
}
BENCHMARK(BM_SprintfSlice);

void BM_SprintfRecord(benchmark::State& st) {
  Value v = smallRecord();
  for (auto _ : st) benchmark::DoNotOptimize(fmt::Sprintf("%+v", std::span(&v, 1)));
}
BENCHMARK(BM_SprintfRecord);

}  // namespace
