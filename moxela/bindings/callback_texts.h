// Script strings for the texts that the library passes to a script function
// it calls again and again.
#pragma once

#include <array>
#include <atomic>
#include <string_view>
#include <thread>

#include "govalue/type.h"
#include "govalue/value.h"

namespace moxela::bindings {

// A loop of the library calls one script function with the same few texts
// (column letters and names) millions of times; each is made into a script
// string once. Go strings cannot be changed, so a script cannot tell a reused
// string from a new one; byte slices are always made afresh. The first thread
// that calls owns the cache; others make their strings each time.
class CallbackTexts {
 public:
  // The value of a text argument of parameter type t, as a fresh conversion gives it.
  govalue::Value get(const govalue::Type* t, std::string_view s);

 private:
  struct Slot {
    const govalue::Type* param = nullptr;
    govalue::Value value;
  };
  static constexpr size_t kSlots = 32;
  std::array<Slot, kSlots> slots_;
  std::atomic<std::thread::id> owner_{};
};

}  // namespace moxela::bindings
