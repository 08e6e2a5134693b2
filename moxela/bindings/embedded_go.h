// The packages' Go declaration files, compiled into the program (see embed_go.cmake).
#pragma once

#include <span>
#include <string_view>

namespace moxela::bindings {

struct EmbeddedGoFile {
  std::string_view dir;   // the package folder under moxela/ ("" for the root package)
  std::string_view name;  // "moxela/stats/symbols.go", for messages
  std::string_view text;
};

std::span<const EmbeddedGoFile> embeddedGoFiles();

}  // namespace moxela::bindings
