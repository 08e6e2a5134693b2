// Built-in texts of the program: version, the default script, the default Go imports, the library import prefix.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "moxela/module_path.h"

namespace brimvale {

// Scripts import the library as <prefix>moxela and <prefix>moxela/<package>.
inline constexpr std::string_view kLibraryImportPrefix = moxela::kImportPrefix;

inline constexpr std::string_view kLibraryVersion = "0.2.13";
// As embedded at build time, line ending included.
inline constexpr std::string_view kEmbeddedVersionText = "0.2.1\r\n";

// The program version shown to the user: the embedded text trimmed, or "0.0.0" when blank.
std::string program_version(std::string_view embedded = kEmbeddedVersionText);

// The script a new .go file and the temporary workspace's main.go start with (no package clause).
const std::string& default_go_code();

// The 16 imports every notebook executor starts with.
const std::array<std::string, 16>& default_go_imports();

}  // namespace brimvale
