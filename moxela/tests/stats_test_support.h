// Shared helpers of the statistics and customer-analytics tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "moxela/datalist.h"
#include "moxela/error_buffer.h"
#include "moxela/tests/test_support.h"

namespace moxela::testing {

// Starts every test with an empty error buffer and reads back the warnings
// that one package logged, as "Func: message".
class PackageWarnings : public ::testing::Test {
 protected:
  void SetUp() override {
    internal::waitErrorQueueDrained();
    ClearErrors();
  }
  std::vector<std::string> warnings(std::string_view package) {
    internal::waitErrorQueueDrained();
    std::vector<std::string> out;
    for (const auto& e : GetErrorsByPackage(package))
      if (e.Level == LogLevelWarning) out.push_back(e.FuncName + ": " + e.Message);
    ClearErrors();
    return out;
  }
};

// A list of the given values: L(1, 2.5, "a").
template <class... A>
DataListRef L(const A&... a) {
  return NewDataList(vals(a...));
}

inline DataListRef floats(const std::vector<double>& xs) {
  std::vector<Value> vs;
  for (double x : xs) vs.push_back(Value::Float64(x));
  return NewDataList(vs);
}

inline bool near5(double got, double want) { return std::fabs(got - want) < 5e-6; }

}  // namespace moxela::testing
