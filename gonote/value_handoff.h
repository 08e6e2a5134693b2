// Values handed from the engine to a notebook's interpreter inside generated Go text: the text
// names a numbered slot instead of spelling the value, so no value is ever spliced into source
// and large lists and tables cross without a literal to parse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gointerp/interp/interpreter.h"
#include "govalue/value.h"

namespace gonote {

// The package of the slots as generated text imports it, and its name there.
inline constexpr std::string_view kHandoffPath = "gonote/__gonote_handoff";
inline constexpr std::string_view kHandoffPackage = "__gonote_handoff";

// The native package: Take(slot int64) any, which empties the slot.
const gointerp::Symbols& handoffSymbols();

// Slots filled for one generated text; those it did not take are emptied when this goes.
class Handoff {
 public:
  Handoff() = default;
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;
  ~Handoff();

  // Keeps the value and returns the Go expression (of type any) that takes it.
  std::string put(govalue::Value v);

 private:
  std::vector<std::int64_t> slots_;
};

}  // namespace gonote
