// A guard for code that recurses on user-sized data (nested values, deep syntax):
// it stops with StackExhausted before the thread's native stack runs out.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace govalue {

// Thrown when a recursion would run out of native stack. The interpreter turns it
// into Go's "stack overflow" fatal error or a nesting error of the compiler.
class StackExhausted : public std::runtime_error {
 public:
  StackExhausted() : std::runtime_error("stack exhausted") {}
};

namespace detail {
extern thread_local uintptr_t tStackFloor;  // lowest address recursion may reach (0: not known yet)
uintptr_t computeStackFloor();
}  // namespace detail

// Whether this thread's native stack is close to its end at the caller's depth.
inline bool nativeStackLow() {
  uintptr_t floor = detail::tStackFloor;
  if (floor == 0) [[unlikely]] floor = detail::computeStackFloor();
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor;
}

// Throws StackExhausted when this thread's native stack is close to its end.
inline void checkStack() {
  if (nativeStackLow()) [[unlikely]] throw StackExhausted();
}

namespace detail {
void runOnDeepStack(void (*fn)(void*), void* ctx);
}  // namespace detail

// Runs fn on a stack of a gigabyte (Go's limit), for recursion on user data that
// reached the end of this thread's stack: the calling thread waits meanwhile, and
// fn's exception comes back to it. On that stack already, throws StackExhausted.
template <class F>
void onDeepStack(F&& fn) {
  detail::runOnDeepStack([](void* c) { (*static_cast<std::remove_reference_t<F>*>(c))(); }, &fn);
}

// What a thread running script code carries (the interpreter's current goroutine),
// handed to the deep stack's thread so that code there runs as the waiting thread.
struct ThreadContextHooks {
  void* (*capture)();
  void (*enter)(void*);
};
void setThreadContextHooks(ThreadContextHooks hooks);

}  // namespace govalue
