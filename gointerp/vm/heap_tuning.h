// Allocator settings for the interpreter's churn of short-lived boxes, and handing memory back after a run.
#pragma once

namespace gointerp::vm {

// Once per process: keeps freed memory in the allocator instead of giving it
// back to the kernel on every free, so that a loop which allocates and drops a
// few hundred kilobytes per iteration never reaches the kernel.
void tuneAllocatorOnce();

// Gives the memory that is free at the end of an evaluation back to the system,
// so that the process does not keep a large script's peak for ever.
void returnFreeMemory();

}  // namespace gointerp::vm
