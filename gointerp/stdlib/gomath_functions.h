// Package math's functions computed exactly as Go computes them on amd64, bit for bit.
#pragma once

#include <cstdint>
#include <utility>

namespace gointerp::stdlib::gomath {

double log(double x);
double log10(double x);
double log2(double x);
double log1p(double x);
double exp(double x);
double exp2(double x);
double expm1(double x);
double pow(double x, double y);
double pow10(int64_t n);
double sqrt(double x);
double cbrt(double x);
double hypot(double p, double q);

double sin(double x);
double cos(double x);
double tan(double x);
std::pair<double, double> sincos(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);

double sinh(double x);
double cosh(double x);
double tanh(double x);
double asinh(double x);
double acosh(double x);
double atanh(double x);

double gamma(double x);
std::pair<double, int64_t> lgamma(double x);
double erf(double x);
double erfc(double x);
double erfinv(double x);
double erfcinv(double x);

double j0(double x);
double j1(double x);
double jn(int64_t n, double x);
double y0(double x);
double y1(double x);
double yn(int64_t n, double x);

std::pair<double, int64_t> frexp(double f);
double ldexp(double frac, int64_t exp);
std::pair<double, double> modf(double f);
double mod(double x, double y);
double remainder(double x, double y);
double nextafter(double x, double y);
int64_t ilogb(double x);
double logb(double x);
double max(double x, double y);
double min(double x, double y);
double dim(double x, double y);

// The two ways Go's amd64 exponential runs, chosen once by the processor's features;
// exposed so both can be checked. expWithFma needs a processor with AVX and FMA.
double expWithFma(double x);
double expWithoutFma(double x);

}  // namespace gointerp::stdlib::gomath
