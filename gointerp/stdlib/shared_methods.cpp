// This file implements the dispatch of methods of process-wide types to the calling interpreter's bodies.
#include "gointerp/stdlib/shared_methods.h"

#include <mutex>
#include <vector>

#include "govalue/methods.h"
#include "gointerp/vm/closure.h"

namespace gointerp::stdlib {

namespace {

class SharedMethod final : public govalue::FuncObj {
 public:
  SharedMethod(const govalue::Type* sig, std::shared_ptr<const vm::Proto> forwarder)
      : FuncObj(sig), forwarder_(std::move(forwarder)) {}

  // The body of a method promoted from an embedded field: it compiles once, with no
  // package of its own, and every interpreter runs it on its own runtime.
  const std::shared_ptr<const vm::Proto>& forwarder() const { return forwarder_; }

  void add(const std::shared_ptr<vm::Runtime>& rt, govalue::Ref<govalue::FuncObj> body) {
    std::lock_guard<std::mutex> lock(mu_);
    std::erase_if(entries_, [&](const Entry& e) { return e.rt.expired() || e.address == rt.get(); });
    entries_.push_back(Entry{rt, rt.get(), std::move(body)});
  }

  std::vector<govalue::Value> call(std::span<const govalue::Value> args) const override {
    vm::Goroutine* g = vm::Goroutine::current();
    govalue::Ref<govalue::FuncObj> body = pick(g ? &g->runtime() : nullptr);
    if (!body) throw govalue::GoPanic(vm::closedInterpreterError());
    return body->call(args);
  }

 private:
  struct Entry {
    std::weak_ptr<vm::Runtime> rt;
    const vm::Runtime* address;
    govalue::Ref<govalue::FuncObj> body;
  };

  // The body of the interpreter running on this thread, else any live one.
  govalue::Ref<govalue::FuncObj> pick(const vm::Runtime* current) const {
    std::lock_guard<std::mutex> lock(mu_);
    const Entry* any = nullptr;
    for (const Entry& e : entries_) {
      if (e.rt.expired()) continue;
      if (e.address == current) return e.body;
      if (!any) any = &e;
    }
    return any ? any->body : govalue::Ref<govalue::FuncObj>();
  }

  const std::shared_ptr<const vm::Proto> forwarder_;
  mutable std::mutex mu_;
  std::vector<Entry> entries_;
};

// Dispatchers replace a type's methods once, while the first importer sets them up.
std::mutex gShareMu;

}  // namespace

void shareNativeTypeMethods(compile::Program& prog, govalue::Type* t, std::string_view pkgPath) {
  std::lock_guard<std::mutex> lock(gShareMu);
  for (const auto& method : t->methods()) {
    govalue::Method& m = *method;
    if (!m.impl) continue;
    auto* shared = dynamic_cast<SharedMethod*>(m.impl.get());
    // A method the type implements natively (time.Time's String) keeps its native body:
    // formatting such a value must work when no interpreter is left.
    if (!shared && !vm::Closure::is(m.impl.get())) continue;
    std::string key = std::string(pkgPath) + "." + (m.pointerReceiver ? "(*" + t->name() + ")" : t->name()) + "." + m.name;
    vm::FuncSlot* slot = prog.funcSlot(key);
    std::shared_ptr<const vm::Proto> proto = slot ? slot->current() : nullptr;
    std::shared_ptr<const vm::Proto> forwarder;
    if (!proto) {
      // No body of the package's own: a forwarder to an embedded field's method, or none.
      forwarder = shared ? shared->forwarder() : static_cast<const vm::Closure&>(*m.impl).sharedProto();
      if (!forwarder) continue;
      proto = forwarder;
    }
    govalue::Ref<govalue::FuncObj> body(new vm::Closure(prog.runtimePtr(), proto));
    if (!shared) {
      shared = new SharedMethod(m.impl->signature(), std::move(forwarder));
      m.impl = govalue::Ref<govalue::FuncObj>(shared);
    }
    shared->add(prog.runtimePtr(), std::move(body));
  }
}

}  // namespace gointerp::stdlib
