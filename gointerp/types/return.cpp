// Terminating statements: which function bodies may end without a return.
#include "gointerp/types/checker.h"

namespace gointerp::types {

namespace {

// Declared ahead because HasBreak and HasBreakList call each other: a clause or block hands its
// statements to the list form, which hands each one back.
bool HasBreakList(std::span<syntax::Stmt* const> list, std::string_view label, bool implicit);

// Reports whether s holds a break that leaves the statement under test. That statement's label is
// passed as label, empty if it has none, and implicit is true as long as an unlabeled break would
// still target it.
bool HasBreak(syntax::Stmt* s, std::string_view label, bool implicit) {
  using K = syntax::NodeKind;
  if (s == nullptr) return false;
  switch (s->kind) {
    case K::LabeledStmt: return HasBreak(static_cast<syntax::LabeledStmt*>(s)->stmt, label, implicit);
    case K::BranchStmt: {
      auto* b = static_cast<syntax::BranchStmt*>(s);
      if (b->tok == Token::Break) {
        if (b->label == nullptr) return implicit;
        if (b->label->name == label) return true;
      }
      return false;
    }
    case K::BlockStmt: return HasBreakList(static_cast<syntax::BlockStmt*>(s)->list, label, implicit);
    case K::IfStmt: {
      auto* i = static_cast<syntax::IfStmt*>(s);
      return HasBreak(i->body, label, implicit) || (i->else_ != nullptr && HasBreak(i->else_, label, implicit));
    }
    case K::CaseClause: return HasBreakList(static_cast<syntax::CaseClause*>(s)->body, label, implicit);
    case K::CommClause: return HasBreakList(static_cast<syntax::CommClause*>(s)->body, label, implicit);
    // A nested switch, select or loop captures unlabeled breaks, so implicit becomes false inside
    // it and a labeled break is all that can still reach the outer statement. Without a label the
    // body need not be searched.
    case K::SwitchStmt: return !label.empty() && HasBreak(static_cast<syntax::SwitchStmt*>(s)->body, label, false);
    case K::TypeSwitchStmt: return !label.empty() && HasBreak(static_cast<syntax::TypeSwitchStmt*>(s)->body, label, false);
    case K::SelectStmt: return !label.empty() && HasBreak(static_cast<syntax::SelectStmt*>(s)->body, label, false);
    case K::ForStmt: return !label.empty() && HasBreak(static_cast<syntax::ForStmt*>(s)->body, label, false);
    case K::RangeStmt: return !label.empty() && HasBreak(static_cast<syntax::RangeStmt*>(s)->body, label, false);
    default: return false;
  }
}

bool HasBreakList(std::span<syntax::Stmt* const> list, std::string_view label, bool implicit) {
  for (syntax::Stmt* s : list)
    if (HasBreak(s, label, implicit)) return true;
  return false;
}
}  // namespace

// Here label is the name attached directly to s, so that a break naming it counts against s.
// Nested statements get an empty label.
bool Checker::IsTerminating(syntax::Stmt* s, std::string_view label) {
  using K = syntax::NodeKind;
  if (s == nullptr) return false;
  auto termList = [&](std::span<syntax::Stmt* const> list, std::string_view lbl) {
    // The last statement that is not empty decides. A list with none gives false.
    for (size_t i = list.size(); i > 0; i--)
      if (syntax::As<syntax::EmptyStmt>(list[i - 1]) == nullptr) return IsTerminating(list[i - 1], lbl);
    return false;
  };
  switch (s->kind) {
    case K::LabeledStmt: {
      auto* l = static_cast<syntax::LabeledStmt*>(s);
      return IsTerminating(l->stmt, l->label->name);
    }
    case K::ExprStmt: {
      auto* e = syntax::As<syntax::CallExpr>(syntax::Unparen(static_cast<syntax::ExprStmt*>(s)->x));
      if (e == nullptr) return false;
      auto* id = syntax::As<syntax::Ident>(syntax::Unparen(e->fun));
      if (id == nullptr) return false;
      // The identifier is resolved to its object, so a user function named panic does not count.
      // This relies on the body having been checked already.
      auto* b = As<types::Builtin>(info->ObjectOf(id));
      return b != nullptr && b->id == BuiltinId::Panic;
    }
    case K::ReturnStmt: return true;
    case K::BranchStmt: {
      auto* b = static_cast<syntax::BranchStmt*>(s);
      return b->tok == Token::Goto || b->tok == Token::Fallthrough;
    }
    case K::BlockStmt: return termList(static_cast<syntax::BlockStmt*>(s)->list, "");
    case K::IfStmt: {
      auto* i = static_cast<syntax::IfStmt*>(s);
      return i->else_ != nullptr && IsTerminating(i->body, "") && IsTerminating(i->else_, "");
    }
    case K::SwitchStmt:
    case K::TypeSwitchStmt: {
      syntax::BlockStmt* body = s->kind == K::SwitchStmt ? static_cast<syntax::SwitchStmt*>(s)->body
                                                         : static_cast<syntax::TypeSwitchStmt*>(s)->body;
      bool hasDefault = false;
      for (syntax::Stmt* st : body->list) {
        auto* cc = syntax::As<syntax::CaseClause>(st);
        if (cc == nullptr) return false;
        if (cc->list.empty()) hasDefault = true;
        // A clause ending in fallthrough passes termList, but a break out of the switch from
        // anywhere in the clause spoils it.
        if (!termList(cc->body, "") || HasBreakList(cc->body, label, true)) return false;
      }
      return hasDefault;
    }
    case K::SelectStmt: {
      for (syntax::Stmt* st : static_cast<syntax::SelectStmt*>(s)->body->list) {
        auto* cc = syntax::As<syntax::CommClause>(st);
        if (cc == nullptr) return false;
        if (!termList(cc->body, "") || HasBreakList(cc->body, label, true)) return false;
      }
      // No default is required, because a select without one blocks until a case can proceed. An
      // empty select has no clause to fail and is terminating.
      return true;
    }
    case K::ForStmt: {
      auto* f = static_cast<syntax::ForStmt*>(s);
      // So "for {}" terminates, while "for { break }" and any loop with a condition do not. Range
      // loops take the default case below, since they can run out of elements.
      return f->cond == nullptr && !HasBreak(f->body, label, true);
    }
    default: return false;
  }
}

}  // namespace gointerp::types
