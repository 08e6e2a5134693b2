// The range-loop rewrite: a range over a decimal literal that opens a line becomes a counted loop.
#pragma once

#include <string>
#include <string_view>

namespace gonote {

// "for i := range 3 {" -> "for i := 0; i < 3; i++ {"; "for range 3 {" counts __gonote_i.
// Only loops that open their line are rewritten; variable bounds and two-variable loops are not.
std::string normalizeGoRangeLoops(std::string_view code);

}  // namespace gonote
