// The Scanner part of package bufio's Go declarations.
#pragma once

#include <string_view>

namespace gointerp::stdlib {

std::string_view bufioScannerSource();

}  // namespace gointerp::stdlib
