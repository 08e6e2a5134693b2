// This file implements the natives of math/big: the word-vector kernels that every
// multiplication, division and shift of natural numbers spends its time in.
#include <algorithm>
#include <cstdint>

#include "gointerp/bind/values.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;
using u128 = unsigned __int128;

// A []Word argument: its words and length (empty for nil).
struct Words {
  uint64_t* w = nullptr;
  int64_t n = 0;
  explicit Words(const Value& v) {
    if (v.isNilLike()) return;
    govalue::SliceObj* s = v.sliceObj();
    // Later code indexes onward from the first word's u, which works only while a slice word is
    // exactly 8 bytes wide.
    w = &s->ptr()->u;
    n = s->len();
  }
};

// The loops below run in the order of Go's generic versions, so in-place calls
// (z sharing x's words) behave alike.

uint64_t addVV(const Value& zv, const Value& xv, const Value& yv) {
  Words z(zv), x(xv), y(yv);
  int64_t n = std::min({z.n, x.n, y.n});
  uint64_t c = 0;
  for (int64_t i = 0; i < n; ++i) {
    // The 128-bit sum cannot overflow; its high half is the carry. All ones plus 1 stores 0 and
    // carries 1.
    u128 s = u128(x.w[i]) + y.w[i] + c;
    z.w[i] = uint64_t(s);
    c = uint64_t(s >> 64);
  }
  return c;
}

uint64_t subVV(const Value& zv, const Value& xv, const Value& yv) {
  Words z(zv), x(xv), y(yv);
  int64_t n = std::min({z.n, x.n, y.n});
  uint64_t c = 0;
  for (int64_t i = 0; i < n; ++i) {
    uint64_t xi = x.w[i], yi = y.w[i];
    uint64_t d = xi - yi - c;
    // The top bit tells whether the subtraction borrowed, with the incoming borrow included: 0 - 1
    // gives all ones and borrows 1. Comparing xi with yi alone would miss equal words with a
    // borrow coming in.
    c = ((~xi & yi) | (~(xi ^ yi) & d)) >> 63;
    z.w[i] = d;
  }
  return c;
}

// c starts as the whole word to add and is then a carry of 0 or 1. The loop goes on after the
// carry dies out because the remaining words must still be copied to z.
uint64_t addVW(const Value& zv, const Value& xv, uint64_t c) {
  Words z(zv), x(xv);
  int64_t n = std::min(z.n, x.n);
  for (int64_t i = 0; i < n; ++i) {
    uint64_t s = x.w[i] + c;
    c = s < c ? 1 : 0;
    z.w[i] = s;
  }
  return c;
}

uint64_t subVW(const Value& zv, const Value& xv, uint64_t c) {
  Words z(zv), x(xv);
  int64_t n = std::min(z.n, x.n);
  for (int64_t i = 0; i < n; ++i) {
    // Read before the store, since z may share x's words and the borrow test needs the old value.
    uint64_t xi = x.w[i];
    z.w[i] = xi - c;
    c = xi < c ? 1 : 0;
  }
  return c;
}

void needLength(const Words& x, int64_t n) {
  if (x.n < n) bind::panicText("math/big: word vector shorter than its destination");
}

uint64_t shlVU(const Value& zv, const Value& xv, uint64_t s) {
  Words z(zv), x(xv);
  if (s == 0) {
    std::copy_n(x.w, std::min(z.n, x.n), z.w);  // copy: z and x may be the same words
    return 0;
  }
  if (z.n == 0) return 0;
  needLength(x, z.n);
  s &= 63;
  uint64_t t = (64 - s) & 63;
  uint64_t c = x.w[z.n - 1] >> t;
  // Runs from the top down so that, in place, x.w[i - 1] is still unshifted when its high bits are
  // taken. With s = 4, t is 60, and the top word's upper 4 bits are returned as the low bits of c.
  for (int64_t i = z.n - 1; i > 0; --i) z.w[i] = x.w[i] << s | x.w[i - 1] >> t;
  z.w[0] = x.w[0] << s;
  return c;
}

uint64_t shrVU(const Value& zv, const Value& xv, uint64_t s) {
  Words z(zv), x(xv);
  if (s == 0) {
    std::copy_n(x.w, std::min(z.n, x.n), z.w);
    return 0;
  }
  if (z.n == 0) return 0;
  if (x.n != z.n) bind::panicText("len(x) != len(z)");
  s &= 63;
  uint64_t t = (64 - s) & 63;
  // The bits shifted out are returned at the top of the word: 3 shifted by 1 gives c with only its
  // highest bit set.
  uint64_t c = x.w[0] << t;
  // Runs upward, the reverse of shlVU, so that x.w[i] is still unshifted when its low bits are
  // needed.
  for (int64_t i = 1; i < z.n; ++i) z.w[i - 1] = x.w[i - 1] >> s | x.w[i] << t;
  z.w[z.n - 1] = x.w[z.n - 1] >> s;
  return c;
}

uint64_t mulAddVWW(const Value& zv, const Value& xv, uint64_t y, uint64_t c) {
  Words z(zv), x(xv);
  int64_t n = std::min(z.n, x.n);
  for (int64_t i = 0; i < n; ++i) {
    u128 p = u128(x.w[i]) * y + c;
    z.w[i] = uint64_t(p);
    c = uint64_t(p >> 64);
  }
  return c;
}

uint64_t addMulVVW(const Value& zv, const Value& xv, uint64_t y) {
  Words z(zv), x(xv);
  int64_t n = std::min(z.n, x.n);
  uint64_t c = 0;
  for (int64_t i = 0; i < n; ++i) {
    // Even with every operand at its maximum the total is exactly 2^128 - 1, so product, old word
    // and carry fit together.
    u128 p = u128(x.w[i]) * y + z.w[i] + c;
    z.w[i] = uint64_t(p);
    c = uint64_t(p >> 64);
  }
  return c;
}

void natives(bind::Registry& r) {
  r.fn("addVV", addVV);
  r.fn("subVV", subVV);
  r.fn("addVW", addVW);
  r.fn("subVW", subVW);
  r.fn("shlVU", shlVU);
  r.fn("shrVU", shrVU);
  r.fn("mulAddVWW", mulAddVWW);
  r.fn("addMulVVW", addMulVVW);
}

}  // namespace

PackageSource bigPackage() { return embeddedPackage("math/big", natives); }

}  // namespace gointerp::stdlib
