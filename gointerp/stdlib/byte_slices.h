// Byte slices seen from natives: script []byte values hold one word per byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "govalue/memory.h"
#include "govalue/value.h"

namespace gointerp::stdlib {

// The number of bytes in a []byte value (0 for nil).
inline int64_t byteLen(const govalue::Value& p) {
  return p.isNilLike() ? 0 : p.sliceObj()->len();
}

// Narrows n byte words to bytes and widens bytes back to words. The words are read as
// plain integers through restrict pointers so that the loops vectorise (at -O2 GCC's
// cheap vectoriser leaves them alone, hence the attribute).
#define GOINTERP_VECTORISE __attribute__((optimize("tree-loop-vectorize"), optimize("vect-cost-model=dynamic")))
GOINTERP_VECTORISE inline void packBytes(const govalue::Word* words, int64_t n, unsigned char* out) {
  const uint64_t* __restrict in = reinterpret_cast<const uint64_t*>(words);
  unsigned char* __restrict o = out;
  for (int64_t i = 0; i < n; ++i) o[i] = static_cast<unsigned char>(in[i]);
}
GOINTERP_VECTORISE inline void unpackBytes(const unsigned char* bytes, int64_t n, govalue::Word* words) {
  const unsigned char* __restrict in = bytes;
  uint64_t* __restrict o = reinterpret_cast<uint64_t*>(words);
  for (int64_t i = 0; i < n; ++i) o[i] = in[i];
}
#undef GOINTERP_VECTORISE

// Copies the first n bytes of p into out (p holds at least n bytes).
inline void readBytes(const govalue::Value& p, int64_t n, unsigned char* out) {
  if (n > 0) packBytes(p.sliceObj()->ptr(), n, out);
}

// Writes n bytes of s to the start of dst (dst holds at least n bytes).
inline void writeBytes(const govalue::Value& dst, const unsigned char* s, int64_t n) {
  if (n > 0) unpackBytes(s, n, dst.sliceObj()->ptr());
}

// Whether the bytes of x and y share memory anywhere (the elements past len ignored).
inline bool bytesOverlap(const govalue::Value& x, const govalue::Value& y) {
  int64_t nx = byteLen(x), ny = byteLen(y);
  if (nx == 0 || ny == 0) return false;
  const govalue::Word* px = x.sliceObj()->ptr();
  const govalue::Word* py = y.sliceObj()->ptr();
  return px <= py + (ny - 1) && py <= px + (nx - 1);
}

}  // namespace gointerp::stdlib
