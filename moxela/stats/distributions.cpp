// Boost.Math distributions behind the package's no-throw policy and guards.
#include "moxela/stats/distributions.h"

#include <cmath>
#include <limits>

#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/gamma.hpp>

namespace moxela::stats::dist {
namespace {

namespace bp = boost::math::policies;
// Every error category returns NaN (or the limit value) instead of throwing.
using NoThrow = bp::policy<bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
                           bp::overflow_error<bp::ignore_error>, bp::underflow_error<bp::ignore_error>,
                           bp::denorm_error<bp::ignore_error>, bp::evaluation_error<bp::ignore_error>,
                           bp::rounding_error<bp::ignore_error>, bp::indeterminate_result_error<bp::ignore_error>>;

using StudentT = boost::math::students_t_distribution<double, NoThrow>;
using FisherF = boost::math::fisher_f_distribution<double, NoThrow>;
using Normal = boost::math::normal_distribution<double, NoThrow>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN needs its own test, because the comparison df <= 0 is false for it.
bool badDegrees(double df) { return std::isnan(df) || df <= 0; }
bool badProbability(double p) { return std::isnan(p) || p < 0 || p > 1; }

}  // namespace

double studentTCdf(double df, double x) {
  if (badDegrees(df) || std::isnan(x)) return kNaN;
  // Infinite arguments are answered with the limit before Boost is called. They do occur: a
  // correlation of exactly ±1 leads to an infinite t.
  if (std::isinf(x)) return x > 0 ? 1 : 0;
  return boost::math::cdf(StudentT(df), x);
}

double studentTSf(double df, double x) {
  if (badDegrees(df) || std::isnan(x)) return kNaN;
  if (std::isinf(x)) return x > 0 ? 0 : 1;
  return boost::math::cdf(boost::math::complement(StudentT(df), x));
}

double studentTQuantile(double df, double p) {
  if (badDegrees(df) || badProbability(p)) return kNaN;
  // The ends of the probability range map to the infinite ends of the distribution and are settled
  // without a root search.
  if (p == 0) return -std::numeric_limits<double>::infinity();
  if (p == 1) return std::numeric_limits<double>::infinity();
  return boost::math::quantile(StudentT(df), p);
}

double fisherFCdf(double d1, double d2, double x) {
  if (badDegrees(d1) || badDegrees(d2) || std::isnan(x)) return kNaN;
  // F has no mass below zero, so negative ratios are valid input with a lower tail of 0 and, in
  // the survival function, an upper tail of 1.
  if (x <= 0) return 0;
  if (std::isinf(x)) return 1;
  return boost::math::cdf(FisherF(d1, d2), x);
}

double fisherFSf(double d1, double d2, double x) {
  if (badDegrees(d1) || badDegrees(d2) || std::isnan(x)) return kNaN;
  if (x <= 0) return 1;
  if (std::isinf(x)) return 0;
  return boost::math::cdf(boost::math::complement(FisherF(d1, d2), x));
}

// Flipping the sign of z lets erfc compute the small tail directly. At z = -10 this keeps a value
// near 7.6e-24 that a subtraction from 1 would lose.
double normalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
double normalSf(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

double normalQuantile(double p) {
  if (badProbability(p)) return kNaN;
  if (p == 0) return -std::numeric_limits<double>::infinity();
  if (p == 1) return std::numeric_limits<double>::infinity();
  return boost::math::quantile(Normal(0, 1), p);
}

double gammaP(double a, double x) {
  // This test must stay ahead of the shape check: it makes x = 0 valid even for a shape of 0 or
  // NaN, which the next line would turn into NaN.
  if (x == 0) return 0;
  if (std::isnan(a) || a <= 0 || std::isnan(x) || x < 0) return kNaN;
  if (std::isinf(x)) return 1;
  return boost::math::gamma_p(a, x, NoThrow());
}

double gammaQ(double a, double x) {
  // Mirrors the order of checks in gammaP, so that the two still add up to 1 at x = 0 and at
  // infinity.
  if (x == 0) return 1;
  if (std::isnan(a) || a <= 0 || std::isnan(x) || x < 0) return kNaN;
  if (std::isinf(x)) return 0;
  return boost::math::gamma_q(a, x, NoThrow());
}

}  // namespace moxela::stats::dist
