// Program counters of script frames, as runtime.Callers, FuncForPC and tracebacks report them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gointerp::vm {

class Goroutine;

// Return program counters of g's frames, innermost first: index 0 is the frame that called
// the native asking (runtime.Callers itself). Every function body owns one range of
// counters; a frame's counter points just past the call it is making, as a return address
// does. The main goroutine ends in runtime.main and every goroutine in runtime.goexit, as
// in Go.
std::vector<uint64_t> callerPCs(const Goroutine& g, size_t skip, size_t max);

// What a counter inside some function's range tells.
struct PCInfo {
  std::string function;  // Go's name: "main.main", "main.(*T).M", "main.main.func1"
  std::string file;
  int line = 0;
  uint64_t entry = 0;  // the function's first counter
  bool hasParams = false;
};
std::optional<PCInfo> lookupPC(uint64_t pc);

// Go's "goroutine N [running]:" block for g's script frames, from frame skip on.
std::string traceback(const Goroutine& g, size_t skip);

}  // namespace gointerp::vm
