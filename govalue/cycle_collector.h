// Reclaiming reference cycles of script data (doubly linked lists, trees with
// parent pointers, graphs), which reference counting alone never frees.
//
// Container objects that can be part of a cycle (records, arrays and backing
// arrays whose elements may refer onward, slices and pointers into them, maps,
// closures) are tracked in lists kept per thread shard. A collection is trial
// deletion over them: each object's count minus the references from other
// tracked objects is what the rest of the program (registers, globals, library
// objects, C++ code) holds on it; objects that have such outside references are
// alive, and so is everything reachable from them; the rest are cycles nobody
// can reach, which are broken by dropping their references and then freed.
//
// A collection reads and changes objects that script code uses, so it runs only
// where the interpreter knows the heap is consistent and nobody else is using
// it: at a safe point of the only goroutine (slots not shared), or at the end of
// a run. Allocation of tracked objects only counts, and marks a collection as due
// once the count since the last one passes twice the number that survived it (so
// the work stays in proportion to the allocation).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "govalue/object.h"
#include "govalue/type.h"

namespace govalue {

inline bool mayFormCycles(const Type* t) { return t->mayFormCycles(); }

namespace gc {

// Starts tracking o (its contents must be initialised) / stops tracking it.
void track(Object* o);
void untrack(Object* o) noexcept;

namespace detail {
extern std::atomic<bool> gDue;
}
// True once enough tracked objects were made since the last collection.
inline bool due() { return detail::gDue.load(std::memory_order_relaxed); }

// Whether tracked objects were made since the last collection.
bool anyNew();

// Collects now. The caller guarantees that no other thread runs script code and
// that every tracked object is in a consistent state. Returns the objects freed.
size_t collect();

struct Stats {
  size_t tracked;      // tracked objects now
  size_t peakTracked;  // the most tracked at once since resetPeak()
  size_t collections;
  size_t freed;        // objects freed by collections, all told
};
Stats stats();
void resetPeak();

}  // namespace gc
}  // namespace govalue
