// This file implements the mkt package's table for scripts: the natives behind moxela/mkt/symbols.go.
#include <mutex>
#include <string>

#include "govalue/memory.h"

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

DataTableRef activityIndex(bindings::TableArg t, const Value& config) {
  return CustomerActivityIndex(t.table, caiConfig(config));
}

// CAI is one cell for the whole process, holding CustomerActivityIndex at first: what a
// script assigns to it stays for later runs and other interpreters.
govalue::Ref<govalue::Box> caiCell(const govalue::Type* t) {
  static std::mutex mu;
  static const govalue::Type* type = nullptr;
  static govalue::Ref<govalue::Box> cell;
  std::lock_guard<std::mutex> lock(mu);
  if (!cell) {
    type = t;
    cell = govalue::Ref<govalue::Box>(govalue::Box::makeItems(t, 1));
    Value fn = gointerp::bind::fn(activityIndex)(t);
    govalue::destroyWords(t, cell->data());
    fn.toWords(t, cell->data());
  }
  return t == type ? cell : govalue::Ref<govalue::Box>();
}

void natives(gointerp::bind::Registry& r) {
  r.fn("rfm", [](bindings::TableArg t, const Value& config) { return RFM(t.table, rfmConfig(config)); });
  r.fn("customerActivityIndex", activityIndex);
  r.variable("CAI", caiCell);
}

}  // namespace

bindings::PackageNatives symbols() { return {"mkt", natives}; }

}  // namespace moxela::mkt
