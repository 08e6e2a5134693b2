// This file finds local arrays used only element by element, whose element writes can be tracked.
#include "gointerp/compile/func_compiler.h"
#include "gointerp/syntax/inspect.h"

namespace gointerp::compile {

namespace {

// Walks a body with each node's parent and grandparent at hand.
class IndexOnlyFinder {
 public:
  IndexOnlyFinder(const tc::Info& info, sx::Node* body) : info_(info), body_(body) {}

  std::unordered_set<const tc::Var*> find() {
    collectDeclared(body_);
    if (declared_.empty()) return {};
    visit(body_, nullptr, nullptr);
    for (const tc::Var* v : spoiled_) declared_.erase(v);
    return std::move(declared_);
  }

 private:
  // Arrays declared by `var x [N]T` without a value in this body (not in function literals,
  // whose bodies compile on their own).
  void collectDeclared(sx::Node* root) {
    sx::Inspect(root, [&](sx::Node* n) {
      if (sx::As<sx::FuncLit>(n)) return false;
      auto* spec = sx::As<sx::ValueSpec>(n);
      if (!spec || !spec->values.empty()) return true;
      for (sx::Ident* id : spec->names) {
        auto* v = tc::As<tc::Var>(info_.ObjectOf(id));
        if (v && !v->isGlobal() && tc::As<tc::Array>(v->type()->Underlying())) declared_.insert(v);
      }
      return true;
    });
  }

  void visit(sx::Node* n, sx::Node* parent, sx::Node* grand) {
    if (auto* id = sx::As<sx::Ident>(n)) {
      auto* v = tc::As<tc::Var>(info_.ObjectOf(id));
      // A function literal's body reaches the array through a capture.
      if (v && declared_.count(v) && (inLiteral_ > 0 || !allowedUse(id, parent, grand))) spoiled_.insert(v);
      return;
    }
    const bool literal = sx::As<sx::FuncLit>(n) != nullptr;
    inLiteral_ += literal;
    auto child = [&](sx::Node* c) {
      visit(c, n, parent);
      return true;
    };
    sx::ForEachChild(n, sx::NodeCallback(child));
    inLiteral_ -= literal;
  }

  // The uses that neither copy the array nor let its elements be reached another way:
  // its declaration, x[i] read or assigned, len(x) and cap(x).
  bool allowedUse(sx::Ident* id, sx::Node* parent, sx::Node* grand) const {
    if (auto* spec = sx::As<sx::ValueSpec>(parent)) return spec->values.empty() && spec->type != id;
    if (auto* ix = sx::As<sx::IndexExpr>(parent)) {
      if (ix->x != id) return false;
      // &x[i], x[i].M() (an address taken for a pointer method), (x[i]) and x[i] as a
      // range loop's key or value are left to the general path.
      if (auto* un = sx::As<sx::UnaryExpr>(grand); un && un->op == sx::Token::And) return false;
      if (sx::As<sx::SelectorExpr>(grand) || sx::As<sx::ParenExpr>(grand) || sx::As<sx::RangeStmt>(grand)) {
        return false;
      }
      return true;
    }
    if (auto* call = sx::As<sx::CallExpr>(parent)) {
      auto* fn = sx::As<sx::Ident>(call->fun);
      auto* builtin = fn ? tc::As<tc::Builtin>(info_.ObjectOf(fn)) : nullptr;
      return builtin && (builtin->id == tc::BuiltinId::Len || builtin->id == tc::BuiltinId::Cap) &&
             call->args.size() == 1 && call->args[0] == id;
    }
    return false;
  }

  const tc::Info& info_;
  sx::Node* body_;
  std::unordered_set<const tc::Var*> declared_;
  std::unordered_set<const tc::Var*> spoiled_;
  int inLiteral_ = 0;
};

}  // namespace

std::unordered_set<const tc::Var*> indexOnlyLocalArrays(const tc::Info& info, sx::Node* body) {
  if (!body) return {};
  return IndexOnlyFinder(info, body).find();
}

}  // namespace gointerp::compile
