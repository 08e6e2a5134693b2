// This file implements the parallel package's table for scripts: ParallelGroup as a native object.
#include "gointerp/bind/values.h"
#include "govalue/methods.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/internal/object_identity.h"
#include "moxela/module_path.h"
#include "moxela/parallel/parallel_group.h"

namespace moxela::parallel {

namespace {

// A group as scripts hold it: *ParallelGroup is this object.
class GroupObject final : public govalue::Object {
 public:
  explicit GroupObject(std::unique_ptr<ParallelGroup> g) : govalue::Object(govalue::ObjKind::Native), group(std::move(g)) {}
  std::unique_ptr<ParallelGroup> group;
};

const govalue::Type* groupRecordType() {
  static const govalue::Type* t = govalue::newNativeType("ParallelGroup", bindings::importPathOf("parallel"),
                                                         "parallel", internal::identityEqual, internal::identityHash);
  return t;
}

ParallelGroup& groupOf(const Value& v) {
  govalue::Object* o = v.object();
  // The object kind is all that is tested before the cast, so a Native object passed here must be
  // a GroupObject. A null object raises the nil-dereference panic.
  if (!o || o->objKind() != govalue::ObjKind::Native) bindings::panicNilDereference();
  return *static_cast<GroupObject*>(o)->group;
}

void natives(gointerp::bind::Registry& r) {
  r.add("GroupUp", gointerp::bind::rawTyped([](const govalue::Type* sig, std::span<const Value> args) {
          std::vector<ParallelGroup::Fn> fns;
          for (const Value& f : gointerp::bind::elementsOf(args[0])) {
            // Members are checked one by one before the group is built, so a bad one ends the call
            // with no thread started. Typed nil functions are refused too; they still have a type
            // to print, while an untyped nil is reported as "nil".
            if (f.kind() != govalue::Kind::Func || !f.object() || !f.type()->params().empty()) {
              gointerp::bind::panicText("parallel.GroupUp: every member must be a function without parameters, not " +
                                        (f.isNil() ? std::string("nil") : f.type()->string()));
            }
            fns.push_back(FromFunc(f));
          }
          auto* g = new GroupObject(GroupUp(std::move(fns)));
          // The object gets its Go type from the first result of the call's signature, so the
          // signature must declare one.
          return std::vector<Value>{Value::ofObject(sig->results()[0], g)};
        }));
  r.fn("run", [](const Value& g) { groupOf(g).Run(); });
  r.fn("awaitResult", [](const Value& g) {
    std::vector<Value> rows;
    // Slots keep the order of the members, not the order in which they finished: members returning
    // (1, 2) and nothing give [1 2] and an empty slice. A member's failure is thrown before the
    // first row is built.
    for (const auto& slot : groupOf(g).AwaitResult()) {
      rows.push_back(gointerp::bind::makeSlice(govalue::sliceOf(govalue::types::Any()), slot));
    }
    return rows;
  });
  // A panic inside a member comes back here as the caller's panic, as with AwaitResult.
  r.fn("awaitNoResult", [](const Value& g) { groupOf(g).AwaitResult(); });
}

const gointerp::stdlib::NativeType kNativeTypes[] = {{"ParallelGroup", groupRecordType}};

}  // namespace

bindings::PackageNatives symbols() { return {"parallel", natives, kNativeTypes}; }

}  // namespace moxela::parallel
