// Methods of process-wide types (time.Time...) whose Go bodies each interpreter compiles for itself.
#pragma once

#include <memory>

#include "govalue/type.h"
#include "gointerp/compile/program.h"

namespace gointerp::stdlib {

// The methods of native type t that the package source declares are compiled into
// every interpreter that imports the package, but t is shared by all of them. Each
// method's implementation becomes a dispatcher that calls the calling interpreter's
// body (or, from a thread of none, any live one's), so no interpreter runs code
// of one already gone. Methods t implements natively keep their native bodies, so
// formatting its values never needs an interpreter. Registers prog's bodies for t's methods.
void shareNativeTypeMethods(compile::Program& prog, govalue::Type* t, std::string_view pkgPath);

}  // namespace gointerp::stdlib
