// The installer's steps after the download (moxela/internal/download.h): unpacking and the
// search of the unpacked tree.
#pragma once

#include <string>
#include <string_view>

#include "moxela/lp/solver_setup.h"

namespace moxela::lp::install {

// The solver program's file name, on PATH and inside the archive.
inline constexpr std::string_view kProgram = "glpsol";

// Unpacks the ZIP archive into the folder: entries that would land outside it or that are
// symbolic links stop the unpacking; file modes keep at most rwxr-xr-x. Error text or "".
std::string unzip(const std::string& archive, const std::string& target);

// The last "w64" or "w32" folder in a depth-first lexical walk of root that directly holds the
// program.
PathOrError findGLPKExecutable(const std::string& root);

}  // namespace moxela::lp::install
