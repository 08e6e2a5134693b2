// Go's strings.TrimSpace and strings.ToLower for the notebook engine's name comparisons.
#pragma once

#include <string>
#include <string_view>

namespace gonote {

// Drops leading and trailing white space as unicode.IsSpace defines it.
std::string_view TrimSpace(std::string_view s);

// Lower-cases every rune by Unicode's simple mapping; invalid UTF-8 bytes become U+FFFD, as
// strings.ToLower leaves them.
std::string ToLower(std::string_view s);

}  // namespace gonote
