// Helpers of the ports of Go's math/cmplx: reduction of an angle by Pi, complex product and sum.
#pragma once

#include <complex>

#include "gointerp/vm/complex_arith.h"

namespace gointerp::stdlib::gocmplx {

// x minus the nearest multiple of Pi; large arguments use Pi's bits, as Go's Payne-Hanek does.
double reducePi(double x);

// Go's complex128 product and sum: plain float64 operations, with none of C++'s special
// handling of infinities (callers turn off fused multiply-adds, as Go does on amd64).
inline std::complex<double> multiply(std::complex<double> a, std::complex<double> b) { return vm::complexMul(a, b); }
inline std::complex<double> add(std::complex<double> a, std::complex<double> b) {
  return {a.real() + b.real(), a.imag() + b.imag()};
}

}  // namespace gointerp::stdlib::gocmplx
