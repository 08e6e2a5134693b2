// Frame layouts of function bodies compiled before in this process, so that a later program
// compiling the same body can do it in one pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gointerp::compile {

// What the first pass over a body finds and the final pass builds on.
struct FrameLayout {
  uint32_t locals = 0;   // registers below the call windows
  bool anyDefer = true;  // the body defers calls
  // A function literal's captured variables that its entry loads: their places in the list of
  // the enclosing functions' variables it names, in the order it first names them.
  std::vector<uint32_t> upvalues;
};

// The layout recorded for body `name` of the files identified by `files` (source that stays
// the same for the life of the process, such as a standard package's), if any.
std::optional<FrameLayout> knownFrameLayout(const void* files, std::string_view name);
void recordFrameLayout(const void* files, std::string_view name, FrameLayout layout);

}  // namespace gointerp::compile
