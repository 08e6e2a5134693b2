// Column and cell steps shared by the customer analytics.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "govalue/fmt.h"
#include "moxela/datatable.h"
#include "moxela/logger.h"

namespace moxela::mkt {

template <class... A>
void warn(std::string_view fn, std::string_view format, const A&... a) {
  LogWarning("mkt", fn, format, a...);
}

// The column's letters: the given letters, else the letters of the named column
// (empty when the table lacks it, so every cell reads nil); nothing when both are empty.
inline std::optional<std::string> resolveColumn(IDataTable* table, const std::string& letters,
                                                const std::string& name) {
  if (!letters.empty()) return letters;
  if (!name.empty()) return table->GetColIndexByName(name);
  return std::nullopt;
}

struct CustomerDateColumns {
  std::string customer, date;
};

// The customer and date columns of a configuration; nothing, after the warning, when one is not given.
inline std::optional<CustomerDateColumns> customerAndDateColumns(std::string_view fn, IDataTable* table,
                                                                 const auto& config) {
  auto customer = resolveColumn(table, config.CustomerIDColIndex, config.CustomerIDColName);
  if (!customer) {
    warn(fn, "CustomerIDColIndex or CustomerIDColName must be provided, returning nil");
    return std::nullopt;
  }
  auto date = resolveColumn(table, config.TradingDayColIndex, config.TradingDayColName);
  if (!date) {
    warn(fn, "TradingDayColIndex or TradingDayColName must be provided, returning nil");
    return std::nullopt;
  }
  return CustomerDateColumns{*customer, *date};
}

// The setting, or the default after an information line saying so.
inline std::string orDefault(std::string_view fn, const std::string& value, std::string_view fallback,
                             std::string_view message) {
  if (!value.empty()) return value;
  LogInfo("mkt", fn, "%s", std::string(message));
  return std::string(fallback);
}

// A text cell as it is, any other cell in its default text form ("<nil>" for nil).
inline std::string cellText(const Value& v) {
  return v.kind() == govalue::Kind::String ? std::string(v.str()) : govalue::fmt::toString(v);
}

}  // namespace moxela::mkt
