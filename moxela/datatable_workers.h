// Shared helper threads that split large table operations into parts.
#pragma once

#include <cstddef>
#include <functional>

namespace moxela::internal {

// How many parts a large operation is worth splitting into on this machine.
size_t helperParts();

// Runs fn(part) for every part in [0, parts) and returns when all have ended.
// The caller runs parts too; the helper threads are started once and kept, so
// a split costs a wake-up rather than thread creation. When the helpers are
// busy with another operation, the caller runs every part itself. The first
// failure is rethrown after all parts have ended. fn must not wait for
// another part (parts may run one after another).
void runInParts(size_t parts, const std::function<void(size_t)>& fn);

// Runs `own` on the caller while helpers run the parts, then runs on the
// caller the parts no helper has taken. Parts may wait for progress that
// `own` makes (it always runs first on the caller, never after a part), but
// must stop waiting once `own` has ended, however it ends. A failure of
// `own` is rethrown first.
void runBeside(const std::function<void()>& own, size_t parts, const std::function<void(size_t)>& fn);

}  // namespace moxela::internal
