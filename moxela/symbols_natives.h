// The natives of the root package's table, by group (moxela/symbols_*.cpp).
#pragma once

#include "gointerp/bind/bind.h"

namespace moxela {

void dataListNatives(gointerp::bind::Registry& r);
void dataTableNatives(gointerp::bind::Registry& r);
void packageFunctionNatives(gointerp::bind::Registry& r);
void variableNatives(gointerp::bind::Registry& r);
void sqlNatives(gointerp::bind::Registry& r);

// configStruct, the type of Config.
const govalue::Type* configNativeType();

}  // namespace moxela
