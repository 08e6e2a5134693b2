// Allocator settings for the interpreter's churn of short-lived boxes, and handing memory back after a run.
#pragma once

#include <cstddef>

namespace gointerp::vm {

// Once per process: keeps freed memory in the allocator instead of giving it
// back to the kernel on every free, so that a loop which allocates and drops a
// few hundred kilobytes per iteration never reaches the kernel.
void tuneAllocatorOnce();

// The process's resident memory in bytes (0 when it cannot be read).
size_t residentBytes();

// Gives the memory that is free at the end of an evaluation back to the system,
// so that the process does not keep a large script's peak for ever. Only when the
// process grew notably since `residentBefore`: trimming walks every free block of
// the heaps, which in a process holding large tables costs tens of milliseconds,
// too much to pay after every small evaluation (a notebook runs many).
void returnFreeMemory(size_t residentBefore);

}  // namespace gointerp::vm
