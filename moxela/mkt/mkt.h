// The customer-analytics package: RFM scores and the customer activity index
// over transaction tables, counted in calendar units.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "moxela/datatable.h"

namespace moxela::mkt {

// The calendar unit of recency, trading periods and intervals. Texts compare
// exactly; any other text (the empty one included) behaves as daily.
using TimeScale = std::string;
inline constexpr std::string_view TimeScaleHourly = "hourly";
inline constexpr std::string_view TimeScaleDaily = "daily";
inline constexpr std::string_view TimeScaleWeekly = "weekly";
inline constexpr std::string_view TimeScaleMonthly = "monthly";
inline constexpr std::string_view TimeScaleYearly = "yearly";

// Columns by letters, or by name when the letters are empty.
struct RFMConfig {
  std::string CustomerIDColIndex;
  std::string CustomerIDColName;
  std::string TradingDayColIndex;
  std::string TradingDayColName;
  std::string AmountColIndex;
  std::string AmountColName;
  uint64_t NumGroups = 0;  // score groups, at least 2
  std::string DateFormat;  // YYYY-MM-DD style tokens; empty means "YYYY-MM-DD"
  mkt::TimeScale TimeScale;  // empty means daily
};

struct CAIConfig {
  std::string CustomerIDColIndex;
  std::string CustomerIDColName;
  std::string TradingDayColIndex;
  std::string TradingDayColName;
  std::string DateFormat;
  mkt::TimeScale TimeScale;
};

// One row per customer: "CustomerID", "R_Score", "F_Score", "M_Score", "RFM_Score"; null on a rejected configuration.
DataTableRef RFM(IDataTable* table, const RFMConfig& config);
// One row per customer with an interval: "CustomerID", "MLE", "WMLE", "CAI"; null on a rejected configuration.
DataTableRef CustomerActivityIndex(IDataTable* table, const CAIConfig& config);

// The package variable holding CustomerActivityIndex; scripts may call or replace it.
using CAIFunc = std::function<DataTableRef(IDataTable*, const CAIConfig&)>;
extern CAIFunc CAI;

}  // namespace moxela::mkt
