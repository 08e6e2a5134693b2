// The command-line arguments a program sees as os.Args, per runtime.
#pragma once

#include <string>
#include <vector>

namespace gointerp::vm {
class Runtime;
}

namespace gointerp::stdlib {

// Sets the arguments of programs running on rt (the program name first).
void setProgramArgs(const vm::Runtime* rt, std::vector<std::string> args);
// The arguments of the program whose goroutine calls (["main"] when none were set).
std::vector<std::string> programArgs();

}  // namespace gointerp::stdlib
