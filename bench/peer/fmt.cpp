// Go-exact fmt printing of numbers, strings and small composites beside compiled Go (fmt_go.go):
// a million calls per task.
#include <memory>

#include "bench/peer/peer_task.h"
#include "govalue/fmt.h"
#include "govalue/memory.h"

using namespace govalue;

namespace {

// Calls per run, so a wall time of 0.2 seconds means 200 nanoseconds a call.
constexpr int kCalls = 1'000'000;

// The slice holds 0, 11, 22 and 33.
Value smallSlice() {
  Ref<SliceObj> s(SliceObj::make(types::Int(), 4, 4));
  for (int i = 0; i < 4; ++i) s->at(i)->i = i * 11;
  return Value::ofObject(sliceOf(types::Int()), s.get());
}

// Makes a Point record. Its named type is built on the first call and kept, so later calls share
// one type.
Value smallRecord() {
  static const Type* t = [] {
    Type* p = newNamed("Point", "main", "main");
    p->setUnderlying(structOf({Field{"X", types::Int()}, Field{"Y", types::Float64()}, Field{"Name", types::String()}}));
    return p;
  }();
  Word w;
  // The zero value supplies the box, whose words are then filled in the order of the fields: X, Y,
  // Name.
  zeroWords(t, &w);
  Word* d = static_cast<Box*>(w.obj)->data();
  d[0].i = 3;
  d[1].f = 4.5;
  d[2].obj = StrObj::make("pt");
  // The slot is a raw word that counts nothing, so the record's reference to the string is taken
  // by hand.
  d[2].obj->retain();
  return Value::adopt(t, w);
}

// Calls args once while the task is made, so building the values is not timed. The result is the
// text of the last call.
bench::peer::TaskMaker sprintf_task(std::string format, std::function<std::vector<Value>()> args) {
  return [format, args](const std::string&) {
    auto values = std::make_shared<std::vector<Value>>(args());
    auto last = std::make_shared<std::string>();
    return bench::peer::Work{[=] {
                               for (int i = 0; i < kCalls; ++i) *last = fmt::Sprintf(format, *values);
                             },
                             [=] { return *last; }};
  };
}

}  // namespace

// By Go's rules sprintf_mixed gives "n=42 (2.50)" and sprintf_record gives "{X:3 Y:4.5 Name:pt}".
int main(int argc, char** argv) {
  return bench::peer::run_tasks(
      argc, argv,
      {{"sprintf_int", sprintf_task("%v", [] { return std::vector{Value::Int(123456789)}; })},
       {"sprintf_float", sprintf_task("%v", [] { return std::vector{Value::Float64(3.14159265358979)}; })},
       {"sprintf_string", sprintf_task("%v", [] { return std::vector{Value::String("hello, world")}; })},
       {"sprintf_mixed", sprintf_task("%s=%d (%.2f)",
                                      [] { return std::vector{Value::String("n"), Value::Int(42), Value::Float64(2.5)}; })},
       {"sprintf_slice", sprintf_task("%v", [] { return std::vector{smallSlice()}; })},
       {"sprintf_record", sprintf_task("%+v", [] { return std::vector{smallRecord()}; })}});
}
