// Expression text as Go's messages show it (go/types' ExprString).
#include "gointerp/types/checker.h"

namespace gointerp::types {


namespace {
// Declared early because expressions, signatures and field lists contain one another and the
// writers call each other in turn.
void WriteExpr(std::string& b, const syntax::Expr* x);

void WriteExprList(std::string& b, std::span<syntax::Expr* const> list) {
  for (size_t i = 0; i < list.size(); i++) {
    if (i > 0) b += ", ";
    WriteExpr(b, list[i]);
  }
}

void WriteSig(std::string& b, const syntax::FuncType* sig);

// Writes parameters, results, type parameters, struct fields or interface elements, with sep
// between groups. Names that share a type stay together, as in "a, b int". A null list writes
// nothing.
void WriteFieldList(std::string& b, const syntax::FieldList* fl, const char* sep, bool iface) {
  if (fl == nullptr) return;
  for (size_t i = 0; i < fl->list.size(); i++) {
    const syntax::Field* f = fl->list[i];
    if (i > 0) b += sep;
    for (size_t j = 0; j < f->names.size(); j++) {
      if (j > 0) b += ", ";
      b += f->names[j]->name;
    }
    // In an interface a function type belongs to a method, so its signature follows the name
    // directly: "Close() error", not "Close func() error".
    if (auto* ft = syntax::As<syntax::FuncType>(f->type); ft != nullptr && iface) {
      WriteSig(b, ft);
      continue;
    }
    // Unnamed parameters and embedded fields consist of the type alone, so no space may come
    // before it.
    if (!f->names.empty()) b += ' ';
    WriteExpr(b, f->type);
  }
}

// Writes the part after "func". The keyword is left to the caller because interface methods are
// shown without it.
void WriteSig(std::string& b, const syntax::FuncType* sig) {
  if (sig->type_params != nullptr && !sig->type_params->list.empty()) {
    b += '[';
    WriteFieldList(b, sig->type_params, ", ", false);
    b += ']';
  }
  b += '(';
  WriteFieldList(b, sig->params, ", ", false);
  b += ')';
  const syntax::FieldList* res = sig->results;
  int n = res != nullptr ? res->NumFields() : 0;
  if (n == 0) return;
  b += ' ';
  // A single unnamed result needs no parentheses, as in "func(int) string". A named one keeps
  // them, as in "func(int) (n int)".
  if (n == 1 && res->list[0]->names.empty()) {
    WriteExpr(b, res->list[0]->type);
    return;
  }
  b += '(';
  WriteFieldList(b, res, ", ", false);
  b += ')';
}

void WriteExpr(std::string& b, const syntax::Expr* x) {
  using K = syntax::NodeKind;
  // Covers a child that is missing from the tree. Optional children, such as slice bounds, are
  // tested by their own cases and so do not end up here.
  if (x == nullptr) {
    b += "(ast: <nil>)";
    return;
  }
  switch (x->kind) {
    case K::Ident: b += static_cast<const syntax::Ident*>(x)->name; break;
    case K::Ellipsis: {
      auto* e = static_cast<const syntax::Ellipsis*>(x);
      b += "...";
      // The element is absent in the length of [...]T and present in a variadic parameter such as
      // ...int.
      if (e->elt) WriteExpr(b, e->elt);
      break;
    }
    case K::BasicLit: b += static_cast<const syntax::BasicLit*>(x)->value; break;
    case K::FuncLit:
      // Only the signature is shown, as in "(func(x int) int literal)", so a long body does not
      // flood the message.
      b += '(';
      WriteExpr(b, static_cast<const syntax::FuncLit*>(x)->type);
      b += " literal)";
      break;
    case K::CompositeLit: {
      auto* c = static_cast<const syntax::CompositeLit*>(x);
      // The type is absent for a nested literal that takes it from its surroundings. Elements are
      // cut to an ellipsis: "T{…}" if there are some, "T{}" if there are none.
      if (c->type) WriteExpr(b, c->type);
      b += '{';
      if (!c->elts.empty()) b += "…";
      b += '}';
      break;
    }
    case K::ParenExpr:
      // Parentheses come from the tree itself, so the binary and unary cases add none and the
      // grouping of the source is still kept.
      b += '(';
      WriteExpr(b, static_cast<const syntax::ParenExpr*>(x)->x);
      b += ')';
      break;
    case K::SelectorExpr: {
      auto* s = static_cast<const syntax::SelectorExpr*>(x);
      WriteExpr(b, s->x);
      b += '.';
      b += s->sel->name;
      break;
    }
    case K::IndexExpr: {
      auto* s = static_cast<const syntax::IndexExpr*>(x);
      WriteExpr(b, s->x);
      b += '[';
      WriteExpr(b, s->index);
      b += ']';
      break;
    }
    case K::IndexListExpr: {
      auto* s = static_cast<const syntax::IndexListExpr*>(x);
      WriteExpr(b, s->x);
      b += '[';
      WriteExprList(b, s->indices);
      b += ']';
      break;
    }
    case K::SliceExpr: {
      auto* s = static_cast<const syntax::SliceExpr*>(x);
      WriteExpr(b, s->x);
      b += '[';
      if (s->low) WriteExpr(b, s->low);
      b += ':';
      if (s->high) WriteExpr(b, s->high);
      // The second colon depends on slice3 and not on max, so a three-index slice with its last
      // index missing still shows as such: "s[1:2:]".
      if (s->slice3) {
        b += ':';
        if (s->max) WriteExpr(b, s->max);
      }
      b += ']';
      break;
    }
    case K::TypeAssertExpr: {
      auto* s = static_cast<const syntax::TypeAssertExpr*>(x);
      WriteExpr(b, s->x);
      b += ".(";
      // With no type this is the x.(type) form of a type switch.
      if (s->type) WriteExpr(b, s->type);
      else b += "type";
      b += ')';
      break;
    }
    case K::CallExpr: {
      auto* c = static_cast<const syntax::CallExpr*>(x);
      WriteExpr(b, c->fun);
      b += '(';
      WriteExprList(b, c->args);
      // A valid position means that the call passes its last argument as a variadic list: "f(a,
      // b...)".
      if (syntax::IsValid(c->ellipsis)) b += "...";
      b += ')';
      break;
    }
    case K::StarExpr:
      b += '*';
      WriteExpr(b, static_cast<const syntax::StarExpr*>(x)->x);
      break;
    case K::UnaryExpr: {
      auto* u = static_cast<const syntax::UnaryExpr*>(x);
      b += syntax::TokenString(u->op);
      WriteExpr(b, u->x);
      break;
    }
    case K::BinaryExpr: {
      auto* u = static_cast<const syntax::BinaryExpr*>(x);
      WriteExpr(b, u->x);
      b += ' ';
      b += syntax::TokenString(u->op);
      b += ' ';
      WriteExpr(b, u->y);
      break;
    }
    case K::ArrayType: {
      auto* a = static_cast<const syntax::ArrayType*>(x);
      b += '[';
      // No length means a slice type, "[]T". An ellipsis as length goes through its own case and
      // gives "[...]T".
      if (a->len) WriteExpr(b, a->len);
      b += ']';
      WriteExpr(b, a->elt);
      break;
    }
    case K::StructType:
      b += "struct{";
      WriteFieldList(b, static_cast<const syntax::StructType*>(x)->fields, "; ", false);
      b += '}';
      break;
    case K::FuncType:
      b += "func";
      WriteSig(b, static_cast<const syntax::FuncType*>(x));
      break;
    case K::InterfaceType:
      b += "interface{";
      WriteFieldList(b, static_cast<const syntax::InterfaceType*>(x)->methods, "; ", true);
      b += '}';
      break;
    case K::MapType: {
      auto* m = static_cast<const syntax::MapType*>(x);
      b += "map[";
      WriteExpr(b, m->key);
      b += ']';
      WriteExpr(b, m->value);
      break;
    }
    case K::ChanType: {
      auto* c = static_cast<const syntax::ChanType*>(x);
      // The direction is compared with each single one in turn; a channel open both ways matches
      // neither and becomes plain "chan".
      if (c->dir == syntax::kChanSend) b += "chan<- ";
      else if (c->dir == syntax::kChanRecv) b += "<-chan ";
      else b += "chan ";
      WriteExpr(b, c->value);
      break;
    }
    case K::KeyValueExpr: {
      auto* kv = static_cast<const syntax::KeyValueExpr*>(x);
      WriteExpr(b, kv->key);
      b += ": ";
      WriteExpr(b, kv->value);
      break;
    }
    // Reached for BadExpr and for kinds without a case above, so that a message can still be built
    // for broken source.
    default:
      b += "(bad expr)";
  }
}
}  // namespace

// Accepts null, which gives the placeholder text from WriteExpr. The text is rebuilt from the
// tree, so spacing may differ from the source: a+b is shown as "a + b".
std::string Checker::ExprStr(const syntax::Expr* e) {
  std::string b;
  WriteExpr(b, e);
  return b;
}

}  // namespace gointerp::types
