// Package math/cmplx's functions computed exactly as Go computes them on amd64, bit for bit.
#pragma once

#include <complex>
#include <utility>

namespace gointerp::stdlib::gocmplx {

using Complex = std::complex<double>;

double abs(Complex x);
double phase(Complex x);
std::pair<double, double> polar(Complex x);
Complex rect(double r, double theta);
Complex conj(Complex x);
Complex inf();
Complex nan();
bool isInf(Complex x);
bool isNaN(Complex x);

Complex sqrt(Complex x);
Complex exp(Complex x);
Complex log(Complex x);
Complex log10(Complex x);
// Go panics with "not reached" when x is zero and y's real part is NaN while its imaginary
// part is infinite; powReachesPanic tells that case apart, and pow then gives NaN.
bool powReachesPanic(Complex x, Complex y);
Complex pow(Complex x, Complex y);

Complex sin(Complex x);
Complex cos(Complex x);
Complex tan(Complex x);
Complex cot(Complex x);
Complex sinh(Complex x);
Complex cosh(Complex x);
Complex tanh(Complex x);

Complex asin(Complex x);
Complex acos(Complex x);
Complex atan(Complex x);
Complex asinh(Complex x);
Complex acosh(Complex x);
Complex atanh(Complex x);


}  // namespace gointerp::stdlib::gocmplx
