// This file implements the reuse of script strings for a callback's text arguments.
#include "moxela/bindings/callback_texts.h"

#include <cstdint>

#include "gointerp/bind/bind.h"

namespace moxela::bindings {

govalue::Value CallbackTexts::get(const govalue::Type* t, std::string_view s) {
  std::thread::id self = std::this_thread::get_id();
  if (std::thread::id owner = owner_.load(std::memory_order_relaxed); owner != self) {
    std::thread::id none;
    if (owner != none || !owner_.compare_exchange_strong(none, self)) return gointerp::bind::detail::toValue(t, s);
  }
  // The same text usually arrives from the same place: its address picks the slot.
  auto at = reinterpret_cast<uintptr_t>(s.data());
  Slot& slot = slots_[((at >> 3) ^ (at >> 9) ^ s.size()) % kSlots];
  if (slot.param == t && slot.value.str() == s) return slot.value;
  govalue::Value made = gointerp::bind::detail::toValue(t, s);
  if (made.kind() != govalue::Kind::String) return made;
  slot.param = t;
  slot.value = made;
  return made;
}

}  // namespace moxela::bindings
