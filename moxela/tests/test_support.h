// Shared helpers of the library core tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "moxela/datalist.h"
#include "moxela/init.h"

namespace moxela::testing {

inline const bool kStarted = (EnsureStarted(), true);

inline std::string lastWarning(DataList& l) {
  auto e = l.Err();
  return e ? e->Message : "";
}

inline const Value kNaN = Value::Float64(std::nan(""));

// A number computed from a new list of data: the expected result (NaN when
// there is none) and the last warning the list is left with.
struct ListNumberCase {
  std::vector<Value> data;
  std::function<double(DataList&)> compute;
  double want;
  std::string warning;
};

inline void ExpectListNumbers(std::span<const ListNumberCase> cases) {
  int i = 0;
  for (const auto& c : cases) {
    auto l = NewDataList(c.data);
    double got = c.compute(*l);
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(got)) << "case " << i;
    } else {
      EXPECT_NEAR(got, c.want, 1e-12) << "case " << i;
    }
    EXPECT_EQ(lastWarning(*l), c.warning) << "case " << i;
    ++i;
  }
}

}  // namespace moxela::testing
