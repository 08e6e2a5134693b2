// Advice that a large block about to be filled be backed by huge pages.
#pragma once

#include <cstddef>

namespace moxela::internal {

// Asks the kernel to back the whole 2 MB pages inside [p, p + bytes) with huge
// pages: fresh memory is then faulted in 2 MB at a time instead of 4 KB, which
// for a large result costs more than filling it. Advice only; small blocks are
// left alone.
void adviseHugePages(const void* p, size_t bytes);

}  // namespace moxela::internal
