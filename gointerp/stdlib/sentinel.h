// Shared error values: the same io.EOF reaches every package that reports it.
#pragma once

#include <string_view>

#include "gointerp/bind/bind.h"
#include "govalue/value.h"

namespace gointerp::stdlib {

// The one error value with that text (made on first use, the same for every package and program).
govalue::Value sentinelError(std::string_view text);
// Registers `func sentinel(text string) error` for a package's declarations.
void addSentinel(bind::Registry& r);

}  // namespace gointerp::stdlib
