// This file implements package errors.
#include "govalue/errors.h"
#include "govalue/methods.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

void natives(bind::Registry& r) {
  r.fn("Is", [](const Value& err, const Value& target) { return govalue::errors::Is(err, target); });
  r.fn("Unwrap", [](const Value& err) { return govalue::errors::Unwrap(err); });
  r.fn("as", [](const Value& err, const Value& target) {
    // A wrong target is a mistake in the calling script, so it panics, as in Go, rather than
    // returning false.
    if (target.kind() != govalue::Kind::Pointer || !target.object()) {
      bind::panicText("errors: target must be a non-nil pointer");
    }
    const govalue::Type* want = target.type()->elem();
    // A concrete type without the error methods could never match an error in the chain.
    if (want->kind() != govalue::Kind::Interface && !want->implements(govalue::types::Error())) {
      bind::panicText("errors: *target must be interface or implement error");
    }
    std::optional<Value> found = govalue::errors::As(err, want);
    if (!found) return false;
    // The target is written only on a match; otherwise it keeps its old value.
    bind::store(target, *found);
    return true;
  });
}

}  // namespace

PackageSource errorsPackage() { return embeddedPackage("errors", natives); }

}  // namespace gointerp::stdlib
