// Running the front end (parser, checker, compiler) on a thread with a large stack.
#pragma once

#include <functional>

namespace gointerp::interp {

// Runs fn on a thread whose stack holds the recursion of deeply nested source
// (Go compiles long operator chains and calls nested thousands deep), and waits
// for it. Exceptions thrown by fn arrive in the caller.
void runOnLargeStack(const std::function<void()>& fn);

}  // namespace gointerp::interp
