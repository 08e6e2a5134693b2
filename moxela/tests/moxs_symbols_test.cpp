// The shorthand package's table: the names scripts (and the completion list) see.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "moxela/bindings/symbols.h"

namespace moxela::testing {
namespace {

TEST(ShorthandTable, HoldsFourteenEntriesAndNotUseDT) {
  const bindings::PackageInfo* moxs = nullptr;
  for (const auto& p : bindings::SymbolNames()) {
    if (p.name == "moxs") moxs = &p;
  }
  ASSERT_NE(moxs, nullptr);
  std::vector<std::string> names = moxs->names;
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = {"CSV",   "CSV_inOpts", "CSV_outOpts", "Col", "Cols", "DL",  "DLs",
                                   "DT",    "Excel",      "Excel_inOpts", "JSON", "Name", "Row", "Rows"};
  EXPECT_EQ(names, want);
}

}  // namespace
}  // namespace moxela::testing
