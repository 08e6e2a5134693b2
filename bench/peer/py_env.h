// The Python environment of the bridge comparisons: built once by the tests' stand-in uv (Debian's
// Python with its system packages) under the data folder.
#pragma once

#include <string>

namespace bench::peer {

void prepare_python_env(const std::string& data_dir);

}  // namespace bench::peer
