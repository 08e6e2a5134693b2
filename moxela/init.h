// Library start-up: error buffer and consumer, default configuration, standard
// calculation functions, welcome line; runs once per process.
#pragma once

#include <string_view>

namespace moxela {

namespace internal {
// The library's own web site, named in the welcome line and in generated files.
inline constexpr std::string_view kSiteAddress = "https://moxela.dev";
}  // namespace internal

// Runs start-up once; later calls return at once. Every entry point that
// needs the library started calls it, and the program calls it at start.
void EnsureStarted();

}  // namespace moxela
