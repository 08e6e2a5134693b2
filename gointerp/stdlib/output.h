// The running program's standard streams, as natives reach them.
#pragma once

#include <string_view>

namespace gointerp::stdlib {

// Writes to the standard output or error of the program whose goroutine calls
// (the process's streams when no goroutine is running on this thread).
void writeStdout(std::string_view s);
void writeStderr(std::string_view s);

}  // namespace gointerp::stdlib
