// Distribution functions for the statistics package: Boost.Math under one
// no-throw policy, with the guards every caller relies on. Out-of-domain
// arguments (degrees of freedom at most 0 or NaN, probabilities outside
// [0, 1]) give NaN, never an exception. Upper tails come from the survival
// functions, so a small p-value keeps its digits instead of rounding to 0.
#pragma once

namespace moxela::stats::dist {

// Student's t with df degrees of freedom (location 0, scale 1).
double studentTCdf(double df, double x);
double studentTSf(double df, double x);  // 1 - cdf
double studentTQuantile(double df, double p);
// Fisher's F with d1 and d2 degrees of freedom.
double fisherFCdf(double d1, double d2, double x);
double fisherFSf(double d1, double d2, double x);
// Standard normal.
double normalCdf(double z);
double normalSf(double z);
double normalQuantile(double p);
// Regularised lower incomplete gamma P(a, x) and its complement Q = 1 - P;
// x = 0 gives P = 0 for any shape, so an empty chi-square test has p-value 1.
double gammaP(double a, double x);
double gammaQ(double a, double x);
// Upper tail of the chi-square distribution with df degrees of freedom.
inline double chiSquareSf(double df, double x) { return gammaQ(df / 2, x / 2); }

}  // namespace moxela::stats::dist
