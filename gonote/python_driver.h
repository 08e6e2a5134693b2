// The notebook Python driver script (python_driver.py, compiled in): the template that runs one
// Python cell through the bridge, with $v1..$v4 for the code, state, definitions and bindings.
#pragma once

#include <string_view>

namespace gonote {

std::string_view pythonDriverScript();

}  // namespace gonote
