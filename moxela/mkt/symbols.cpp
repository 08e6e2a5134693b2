// This file implements the mkt package's table for scripts: the natives behind moxela/mkt/symbols.go.
#include <string>

#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/mkt/mkt.h"

namespace moxela::mkt {

namespace {

std::string text(const Value& record, std::string_view field) { return record.fieldByName(field).toString(); }

RFMConfig rfmConfig(const Value& v) {
  return RFMConfig{text(v, "CustomerIDColIndex"), text(v, "CustomerIDColName"), text(v, "TradingDayColIndex"),
                   text(v, "TradingDayColName"),  text(v, "AmountColIndex"),    text(v, "AmountColName"),
                   v.fieldByName("NumGroups").toUint(), text(v, "DateFormat"), text(v, "TimeScale")};
}

CAIConfig caiConfig(const Value& v) {
  return CAIConfig{text(v, "CustomerIDColIndex"), text(v, "CustomerIDColName"), text(v, "TradingDayColIndex"),
                   text(v, "TradingDayColName"),  text(v, "DateFormat"),        text(v, "TimeScale")};
}

void natives(gointerp::bind::Registry& r) {
  r.fn("rfm", [](bindings::TableArg t, const Value& config) { return RFM(t.table, rfmConfig(config)); });
  r.fn("customerActivityIndex",
       [](bindings::TableArg t, const Value& config) { return CustomerActivityIndex(t.table, caiConfig(config)); });
}

}  // namespace

bindings::PackageNatives symbols() { return {"mkt", natives}; }

}  // namespace moxela::mkt
