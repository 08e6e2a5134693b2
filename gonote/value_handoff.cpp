// This file implements the handoff slots: a process-wide table that generated Go text takes from.
#include "gonote/value_handoff.h"

#include <mutex>
#include <unordered_map>

#include "gointerp/bind/bind.h"

namespace gonote {
namespace {

// Handoff and the bound Take function share this one table, so a single mutex guards both the
// counter and the map; numbers only rise, so a slot is not reused once emptied.
class Slots {
 public:
  static Slots& process() {
    static Slots s;
    return s;
  }
  std::int64_t put(govalue::Value v) {
    std::lock_guard lock(mu_);
    std::int64_t slot = ++last_;
    values_.emplace(slot, std::move(v));
    return slot;
  }
  govalue::Value take(std::int64_t slot) {
    std::lock_guard lock(mu_);
    auto it = values_.find(slot);
    // A slot already taken, or not filled, yields an empty Value, which lets the Handoff
    // destructor take all its slots again without knowing which ones the text used.
    if (it == values_.end()) return {};
    govalue::Value v = std::move(it->second);
    values_.erase(it);
    return v;
  }

 private:
  std::mutex mu_;
  std::int64_t last_ = 0;
  std::unordered_map<std::int64_t, govalue::Value> values_;
};

}  // namespace

const gointerp::Symbols& handoffSymbols() {
  static const gointerp::Symbols symbols = [] {
    const govalue::Type* sig = govalue::funcOf({govalue::types::Int64()}, {govalue::types::Any()}, false);
    gointerp::Symbols s;
    s[std::string(kHandoffPath) + "/Take"] = gointerp::bind::funcValue(sig, [](std::span<const govalue::Value> args) {
      return std::vector<govalue::Value>{args.empty() ? govalue::Value() : Slots::process().take(args[0].toInt())};
    });
    return s;
  }();
  return symbols;
}

Handoff::~Handoff() {
  for (std::int64_t slot : slots_) (void)Slots::process().take(slot);
}

std::string Handoff::put(govalue::Value v) {
  std::int64_t slot = Slots::process().put(std::move(v));
  slots_.push_back(slot);
  // The first value put in the process gets slot 1, so the expression reads
  // __gonote_handoff.Take(1); evaluating it a second time finds the slot empty.
  return std::string(kHandoffPackage) + ".Take(" + std::to_string(slot) + ")";
}

}  // namespace gonote
