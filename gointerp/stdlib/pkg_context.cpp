// This file implements package context in Go: cancellation trees, deadlines and values.
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/sleep.h"

namespace gointerp::stdlib {

namespace {

void natives(bind::Registry& r) {
  r.fn("sleepUnless", [](int64_t d, const govalue::Value& state) { return sleepUnless(d, state); });
  r.fn("claim", [](const govalue::Value& state, int64_t v) { return claimState(state, v); });
}

}  // namespace

PackageSource contextPackage() { return embeddedPackage("context", natives); }

}  // namespace gointerp::stdlib
