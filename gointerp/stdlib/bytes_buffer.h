// bytes.Buffer (bytes/buffer.go): the natives over its C++ byte store.
#pragma once

#include "gointerp/bind/bind.h"
#include "govalue/type.h"

namespace gointerp::stdlib {

// The type of the word that holds a Buffer's bytes (bytes' `byteStore`).
const govalue::Type* bytesStoreType();
void bytesBufferNatives(bind::Registry& r);

}  // namespace gointerp::stdlib
