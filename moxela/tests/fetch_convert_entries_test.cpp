// The entries of the csvxl and datafetch tables: exactly the exported names, natives and the unexported
// library objects left out.
#include <gtest/gtest.h>

#include <algorithm>

#include "moxela/bindings/symbols.h"

namespace moxela {
namespace {

// Looks up a package in the binding table and returns its exported names in sorted order, so the
// test does not depend on the order of registration. An unknown package gives an empty list, which
// then fails the comparison.
std::vector<std::string> sortedNames(std::string_view package) {
  for (const bindings::PackageInfo& p : bindings::SymbolNames()) {
    if (p.name != package) continue;
    // The table is read through a const reference, so a copy is sorted.
    std::vector<std::string> names = p.names;
    std::sort(names.begin(), names.end());
    return names;
  }
  return {};
}

// Whole lists are compared, so a missing, extra or doubled name fails. New names must be added in
// byte order, where capitals come before small letters: "YFPeriodYearly" stands before "YFinance"
// because P sorts before i.
TEST(PackageEntries, CsvxlAndDatafetch) {
  EXPECT_EQ(sortedNames("csvxl"),
            (std::vector<std::string>{"AppendCsvToExcel", "Auto", "Big5", "CsvToExcel", "EachCsvToOneExcel",
                                      "EachExcelToCsv", "ExcelToCsv", "ReadCsvToString", "UTF8"}));
  EXPECT_EQ(sortedNames("datafetch"),
            (std::vector<std::string>{"ErrInvalidSymbol",
                                      "ErrRateLimited",
                                      "ErrTimeout",
                                      "GoogleMapsStoreData",
                                      "GoogleMapsStoreReview",
                                      "GoogleMapsStoreReviewSortBy",
                                      "GoogleMapsStoreReviews",
                                      "GoogleMapsStoreReviewsFetchingOptions",
                                      "GoogleMapsStores",
                                      "SortByHighestRating",
                                      "SortByLowestRating",
                                      "SortByNewest",
                                      "SortByRelevance",
                                      "YFFinancialStatementTables",
                                      "YFHistoryParams",
                                      "YFOptionChainTables",
                                      "YFPeriod",
                                      "YFPeriodAnnual",
                                      "YFPeriodQuarterly",
                                      "YFPeriodYearly",
                                      "YFinance",
                                      "YFinanceConfig"}));
}

}  // namespace
}  // namespace moxela
