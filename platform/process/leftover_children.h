// The child processes that a long-lived process's work left behind, and ending them.
#pragma once

#include <sys/types.h>

#include <vector>

namespace platform::process {

// Makes this process adopt the orphaned descendants of its children, so that a grandchild whose
// parent ended can still be found and ended here. Call once at start.
void adopt_orphaned_descendants();

// The direct children of this process, from every one of its threads.
std::vector<pid_t> child_processes();

// Ends every child process (and each one's process group when it leads one) with SIGKILL and
// reaps them, repeating while adopted orphans keep appearing. Returns how many were ended.
int end_child_processes();

}  // namespace platform::process
