// bytes.Buffer: its Go declarations and the natives over its C++ byte store.
#pragma once

#include <string_view>

#include "gointerp/bind/bind.h"
#include "govalue/type.h"

namespace gointerp::stdlib {

std::string_view bytesBufferSource();
// The type of the word that holds a Buffer's bytes (bytes' `byteStore`).
const govalue::Type* bytesStoreType();
void bytesBufferNatives(bind::Registry& r);

}  // namespace gointerp::stdlib
