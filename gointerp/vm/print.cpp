// This file implements the print and println built-ins with Go's runtime number formats.
#include "gointerp/vm/print.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "gointerp/vm/runtime.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::vm {

using govalue::Kind;

namespace {

// +d.dddddde+ddd, as the runtime prints floats.
std::string floatText(double v) {
  // NaN is the one value unequal to itself. Doubling leaves only zeros and infinities unchanged,
  // and the sign tests below rule out the zeros.
  if (v != v) return "NaN";
  if (v + v == v && v > 0) return "+Inf";
  if (v + v == v && v < 0) return "-Inf";
  constexpr int n = 7;
  // Exactly 14 characters: sign, 7 digits, point, 'e', exponent sign and 3 exponent digits, with
  // no terminator.
  char buf[n + 7];
  buf[0] = '+';
  int e = 0;
  // Zero must skip the scaling, because multiplying it by 10 would never end the v < 1 loop.
  if (v == 0) {
    if (std::signbit(v)) buf[0] = '-';
  } else {
    if (v < 0) {
      v = -v;
      buf[0] = '-';
    }
    while (v >= 10) {
      ++e;
      v /= 10;
    }
    while (v < 1) {
      --e;
      v *= 10;
    }
    // h becomes 5e-7, half a unit of the last printed digit, so the truncation below rounds. The
    // sum can reach 10, as with 9.9999996, and is then scaled down once more.
    double h = 5.0;
    for (int i = 0; i < n; ++i) h /= 10;
    v += h;
    if (v >= 10) {
      ++e;
      v /= 10;
    }
  }
  // Digits go to buf[2] onwards; afterwards the first moves to buf[1] and the point takes its
  // place. 1234.5 is scaled to 1.2345 with e = 3 and prints as +1.234500e+003.
  for (int i = 0; i < n; ++i) {
    int s = int(v);
    buf[i + 2] = char(s + '0');
    v -= s;
    v *= 10;
  }
  buf[1] = buf[2];
  buf[2] = '.';
  buf[n + 2] = 'e';
  buf[n + 3] = '+';
  if (e < 0) {
    e = -e;
    buf[n + 3] = '-';
  }
  buf[n + 4] = char(e / 100 + '0');
  buf[n + 5] = char((e / 10) % 10 + '0');
  buf[n + 6] = char(e % 10 + '0');
  return std::string(buf, sizeof(buf));
}

std::string hexText(const void* p) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
  return b;
}

struct PrintSpec {
  std::vector<const Type*> types;
  bool newline;
};

// Builds the whole text before a single write. The native owns its arguments, so each one is
// destroyed once its text has been taken.
void printNative(Goroutine& g, Reg* window, const void* data) {
  const auto* spec = static_cast<const PrintSpec*>(data);
  std::string out;
  for (size_t i = 0; i < spec->types.size(); ++i) {
    if (spec->newline && i > 0) out += ' ';
    out += printText(spec->types[i], &window[i].w0);
    govalue::destroyWords(spec->types[i], &window[i].w0);
  }
  if (spec->newline) out += '\n';
  g.runtime().writeErr(out);
}

}  // namespace

std::string printText(const Type* t, const Word* w) {
  Kind k = t->kind();
  switch (k) {
    case Kind::Bool: return w->u ? "true" : "false";
    case Kind::Int: case Kind::Int8: case Kind::Int16: case Kind::Int32: case Kind::Int64:
      return std::to_string(w->i);
    case Kind::Uint: case Kind::Uint8: case Kind::Uint16: case Kind::Uint32: case Kind::Uint64: case Kind::Uintptr:
      return std::to_string(w->u);
    case Kind::Float32: case Kind::Float64: return floatText(w->f);
    case Kind::Complex64: {
      float re, im;
      // A complex64 is packed into one word, with the real part in the low 32 bits and the
      // imaginary part in the high 32.
      uint32_t lo = uint32_t(w->u), hi = uint32_t(w->u >> 32);
      std::memcpy(&re, &lo, 4);
      std::memcpy(&im, &hi, 4);
      // No separator is needed for finite parts, as floatText starts them with a sign.
      return "(" + floatText(re) + floatText(im) + "i)";
    }
    case Kind::Complex128: return "(" + floatText(w[0].f) + floatText(w[1].f) + "i)";
    case Kind::String: return std::string(govalue::strView(*w));
    case Kind::Interface: return "(" + hexText(w[0].type) + "," + hexText(w[1].p) + ")";
    case Kind::Slice: {
      // A nil slice has no object and prints as [0/0]0x0.
      auto* s = static_cast<govalue::SliceObj*>(w->obj);
      return "[" + std::to_string(s ? s->len() : 0) + "/" + std::to_string(s ? s->cap() : 0) + "]" +
             hexText(s ? s->ptr() : nullptr);
    }
    default: return hexText(w->p);
  }
}

Native makePrintNative(std::vector<const Type*> argTypes, bool newline) {
  auto spec = std::make_shared<PrintSpec>(PrintSpec{std::move(argTypes), newline});
  Native n;
  n.fn = printNative;
  n.data = spec.get();
  n.name = newline ? "println" : "print";
  // data is a bare pointer into spec, so owner must travel with it to keep the argument types
  // alive for as long as the native can be called.
  n.owner = spec;
  return n;
}

}  // namespace gointerp::vm
