// Node kind names and the start/end positions of every node.
#include "gointerp/syntax/ast.h"

#include <array>

namespace gointerp::syntax {

std::string_view NodeKindName(NodeKind kind) {
  static constexpr std::array<std::string_view, static_cast<size_t>(NodeKind::File) + 1> kNames = {
      "BadExpr", "Ident", "Ellipsis", "BasicLit", "FuncLit", "CompositeLit", "ParenExpr", "SelectorExpr",
      "IndexExpr", "IndexListExpr", "SliceExpr", "TypeAssertExpr", "CallExpr", "StarExpr", "UnaryExpr",
      "BinaryExpr", "KeyValueExpr", "ArrayType", "StructType", "FuncType", "InterfaceType", "MapType",
      "ChanType",
      "BadStmt", "DeclStmt", "EmptyStmt", "LabeledStmt", "ExprStmt", "SendStmt", "IncDecStmt", "AssignStmt",
      "GoStmt", "DeferStmt", "ReturnStmt", "BranchStmt", "BlockStmt", "IfStmt", "CaseClause", "SwitchStmt",
      "TypeSwitchStmt", "CommClause", "SelectStmt", "ForStmt", "RangeStmt",
      "ImportSpec", "ValueSpec", "TypeSpec",
      "BadDecl", "GenDecl", "FuncDecl",
      "Comment", "CommentGroup", "Field", "FieldList", "File",
  };
  return kNames[static_cast<size_t>(kind)];
}

int FieldList::NumFields() const {
  int n = 0;
  for (const Field* f : list) n += f->names.empty() ? 1 : static_cast<int>(f->names.size());
  return n;
}

Expr* Unparen(Expr* e) {
  while (auto* p = As<ParenExpr>(e)) e = p->x;
  return e;
}

namespace {

template <class T>
Pos FirstPos(NodeList<T> list) {
  return list.empty() ? kNoPos : NodePos(list.front());
}
template <class T>
Pos LastEnd(NodeList<T> list) {
  return list.empty() ? kNoPos : NodeEnd(list.back());
}

Pos Add(Pos p, size_t n) { return static_cast<Pos>(p + n); }

}  // namespace

Pos NodePos(const Node* n) {
  if (n == nullptr) return kNoPos;
  switch (n->kind) {
    case NodeKind::BadExpr: return static_cast<const BadExpr*>(n)->from;
    case NodeKind::Ident: return static_cast<const Ident*>(n)->name_pos;
    case NodeKind::Ellipsis: return static_cast<const Ellipsis*>(n)->ellipsis;
    case NodeKind::BasicLit: return static_cast<const BasicLit*>(n)->value_pos;
    case NodeKind::FuncLit: return NodePos(static_cast<const FuncLit*>(n)->type);
    case NodeKind::CompositeLit: {
      auto* x = static_cast<const CompositeLit*>(n);
      return x->type != nullptr ? NodePos(x->type) : x->lbrace;
    }
    case NodeKind::ParenExpr: return static_cast<const ParenExpr*>(n)->lparen;
    case NodeKind::SelectorExpr: return NodePos(static_cast<const SelectorExpr*>(n)->x);
    case NodeKind::IndexExpr: return NodePos(static_cast<const IndexExpr*>(n)->x);
    case NodeKind::IndexListExpr: return NodePos(static_cast<const IndexListExpr*>(n)->x);
    case NodeKind::SliceExpr: return NodePos(static_cast<const SliceExpr*>(n)->x);
    case NodeKind::TypeAssertExpr: return NodePos(static_cast<const TypeAssertExpr*>(n)->x);
    case NodeKind::CallExpr: return NodePos(static_cast<const CallExpr*>(n)->fun);
    case NodeKind::StarExpr: return static_cast<const StarExpr*>(n)->star;
    case NodeKind::UnaryExpr: return static_cast<const UnaryExpr*>(n)->op_pos;
    case NodeKind::BinaryExpr: return NodePos(static_cast<const BinaryExpr*>(n)->x);
    case NodeKind::KeyValueExpr: return NodePos(static_cast<const KeyValueExpr*>(n)->key);
    case NodeKind::ArrayType: return static_cast<const ArrayType*>(n)->lbrack;
    case NodeKind::StructType: return static_cast<const StructType*>(n)->struct_pos;
    case NodeKind::FuncType: {
      auto* x = static_cast<const FuncType*>(n);
      if (IsValid(x->func_pos) || x->params == nullptr) return x->func_pos;
      return NodePos(x->params);
    }
    case NodeKind::InterfaceType: return static_cast<const InterfaceType*>(n)->interface_pos;
    case NodeKind::MapType: return static_cast<const MapType*>(n)->map_pos;
    case NodeKind::ChanType: return static_cast<const ChanType*>(n)->begin;

    case NodeKind::BadStmt: return static_cast<const BadStmt*>(n)->from;
    case NodeKind::DeclStmt: return NodePos(static_cast<const DeclStmt*>(n)->decl);
    case NodeKind::EmptyStmt: return static_cast<const EmptyStmt*>(n)->semicolon;
    case NodeKind::LabeledStmt: return NodePos(static_cast<const LabeledStmt*>(n)->label);
    case NodeKind::ExprStmt: return NodePos(static_cast<const ExprStmt*>(n)->x);
    case NodeKind::SendStmt: return NodePos(static_cast<const SendStmt*>(n)->chan);
    case NodeKind::IncDecStmt: return NodePos(static_cast<const IncDecStmt*>(n)->x);
    case NodeKind::AssignStmt: return FirstPos(static_cast<const AssignStmt*>(n)->lhs);
    case NodeKind::GoStmt: return static_cast<const GoStmt*>(n)->go_pos;
    case NodeKind::DeferStmt: return static_cast<const DeferStmt*>(n)->defer_pos;
    case NodeKind::ReturnStmt: return static_cast<const ReturnStmt*>(n)->return_pos;
    case NodeKind::BranchStmt: return static_cast<const BranchStmt*>(n)->tok_pos;
    case NodeKind::BlockStmt: return static_cast<const BlockStmt*>(n)->lbrace;
    case NodeKind::IfStmt: return static_cast<const IfStmt*>(n)->if_pos;
    case NodeKind::CaseClause: return static_cast<const CaseClause*>(n)->case_pos;
    case NodeKind::SwitchStmt: return static_cast<const SwitchStmt*>(n)->switch_pos;
    case NodeKind::TypeSwitchStmt: return static_cast<const TypeSwitchStmt*>(n)->switch_pos;
    case NodeKind::CommClause: return static_cast<const CommClause*>(n)->case_pos;
    case NodeKind::SelectStmt: return static_cast<const SelectStmt*>(n)->select_pos;
    case NodeKind::ForStmt: return static_cast<const ForStmt*>(n)->for_pos;
    case NodeKind::RangeStmt: return static_cast<const RangeStmt*>(n)->for_pos;

    case NodeKind::ImportSpec: {
      auto* x = static_cast<const ImportSpec*>(n);
      return x->name != nullptr ? NodePos(x->name) : NodePos(x->path);
    }
    case NodeKind::ValueSpec: return FirstPos(static_cast<const ValueSpec*>(n)->names);
    case NodeKind::TypeSpec: return NodePos(static_cast<const TypeSpec*>(n)->name);

    case NodeKind::BadDecl: return static_cast<const BadDecl*>(n)->from;
    case NodeKind::GenDecl: return static_cast<const GenDecl*>(n)->tok_pos;
    case NodeKind::FuncDecl: return NodePos(static_cast<const FuncDecl*>(n)->type);

    case NodeKind::Comment: return static_cast<const Comment*>(n)->slash;
    case NodeKind::CommentGroup: return FirstPos(static_cast<const CommentGroup*>(n)->list);
    case NodeKind::Field: {
      auto* x = static_cast<const Field*>(n);
      if (!x->names.empty()) return NodePos(x->names.front());
      return NodePos(x->type);
    }
    case NodeKind::FieldList: {
      auto* x = static_cast<const FieldList*>(n);
      if (IsValid(x->opening)) return x->opening;
      return FirstPos(x->list);
    }
    case NodeKind::File: return static_cast<const File*>(n)->package_pos;
  }
  return kNoPos;
}

Pos NodeEnd(const Node* n) {
  if (n == nullptr) return kNoPos;
  switch (n->kind) {
    case NodeKind::BadExpr: return static_cast<const BadExpr*>(n)->to;
    case NodeKind::Ident: {
      auto* x = static_cast<const Ident*>(n);
      return Add(x->name_pos, x->name.size());
    }
    case NodeKind::Ellipsis: {
      auto* x = static_cast<const Ellipsis*>(n);
      return x->elt != nullptr ? NodeEnd(x->elt) : Add(x->ellipsis, 3);
    }
    case NodeKind::BasicLit: {
      auto* x = static_cast<const BasicLit*>(n);
      return Add(x->value_pos, x->value.size());
    }
    case NodeKind::FuncLit: return NodeEnd(static_cast<const FuncLit*>(n)->body);
    case NodeKind::CompositeLit: return Add(static_cast<const CompositeLit*>(n)->rbrace, 1);
    case NodeKind::ParenExpr: return Add(static_cast<const ParenExpr*>(n)->rparen, 1);
    case NodeKind::SelectorExpr: return NodeEnd(static_cast<const SelectorExpr*>(n)->sel);
    case NodeKind::IndexExpr: return Add(static_cast<const IndexExpr*>(n)->rbrack, 1);
    case NodeKind::IndexListExpr: return Add(static_cast<const IndexListExpr*>(n)->rbrack, 1);
    case NodeKind::SliceExpr: return Add(static_cast<const SliceExpr*>(n)->rbrack, 1);
    case NodeKind::TypeAssertExpr: return Add(static_cast<const TypeAssertExpr*>(n)->rparen, 1);
    case NodeKind::CallExpr: return Add(static_cast<const CallExpr*>(n)->rparen, 1);
    case NodeKind::StarExpr: return NodeEnd(static_cast<const StarExpr*>(n)->x);
    case NodeKind::UnaryExpr: return NodeEnd(static_cast<const UnaryExpr*>(n)->x);
    case NodeKind::BinaryExpr: return NodeEnd(static_cast<const BinaryExpr*>(n)->y);
    case NodeKind::KeyValueExpr: return NodeEnd(static_cast<const KeyValueExpr*>(n)->value);
    case NodeKind::ArrayType: return NodeEnd(static_cast<const ArrayType*>(n)->elt);
    case NodeKind::StructType: return NodeEnd(static_cast<const StructType*>(n)->fields);
    case NodeKind::FuncType: {
      auto* x = static_cast<const FuncType*>(n);
      return x->results != nullptr ? NodeEnd(x->results) : NodeEnd(x->params);
    }
    case NodeKind::InterfaceType: return NodeEnd(static_cast<const InterfaceType*>(n)->methods);
    case NodeKind::MapType: return NodeEnd(static_cast<const MapType*>(n)->value);
    case NodeKind::ChanType: return NodeEnd(static_cast<const ChanType*>(n)->value);

    case NodeKind::BadStmt: return static_cast<const BadStmt*>(n)->to;
    case NodeKind::DeclStmt: return NodeEnd(static_cast<const DeclStmt*>(n)->decl);
    case NodeKind::EmptyStmt: {
      auto* x = static_cast<const EmptyStmt*>(n);
      return x->implicit ? x->semicolon : Add(x->semicolon, 1);
    }
    case NodeKind::LabeledStmt: return NodeEnd(static_cast<const LabeledStmt*>(n)->stmt);
    case NodeKind::ExprStmt: return NodeEnd(static_cast<const ExprStmt*>(n)->x);
    case NodeKind::SendStmt: return NodeEnd(static_cast<const SendStmt*>(n)->value);
    case NodeKind::IncDecStmt: return Add(static_cast<const IncDecStmt*>(n)->tok_pos, 2);
    case NodeKind::AssignStmt: return LastEnd(static_cast<const AssignStmt*>(n)->rhs);
    case NodeKind::GoStmt: return NodeEnd(static_cast<const GoStmt*>(n)->call);
    case NodeKind::DeferStmt: return NodeEnd(static_cast<const DeferStmt*>(n)->call);
    case NodeKind::ReturnStmt: {
      auto* x = static_cast<const ReturnStmt*>(n);
      return x->results.empty() ? Add(x->return_pos, 6) : LastEnd(x->results);
    }
    case NodeKind::BranchStmt: {
      auto* x = static_cast<const BranchStmt*>(n);
      return x->label != nullptr ? NodeEnd(x->label) : Add(x->tok_pos, TokenString(x->tok).size());
    }
    case NodeKind::BlockStmt: {
      auto* x = static_cast<const BlockStmt*>(n);
      if (IsValid(x->rbrace)) return Add(x->rbrace, 1);
      if (!x->list.empty()) return LastEnd(x->list);
      return Add(x->lbrace, 1);
    }
    case NodeKind::IfStmt: {
      auto* x = static_cast<const IfStmt*>(n);
      return x->else_ != nullptr ? NodeEnd(x->else_) : NodeEnd(x->body);
    }
    case NodeKind::CaseClause: {
      auto* x = static_cast<const CaseClause*>(n);
      return x->body.empty() ? Add(x->colon, 1) : LastEnd(x->body);
    }
    case NodeKind::SwitchStmt: return NodeEnd(static_cast<const SwitchStmt*>(n)->body);
    case NodeKind::TypeSwitchStmt: return NodeEnd(static_cast<const TypeSwitchStmt*>(n)->body);
    case NodeKind::CommClause: {
      auto* x = static_cast<const CommClause*>(n);
      return x->body.empty() ? Add(x->colon, 1) : LastEnd(x->body);
    }
    case NodeKind::SelectStmt: return NodeEnd(static_cast<const SelectStmt*>(n)->body);
    case NodeKind::ForStmt: return NodeEnd(static_cast<const ForStmt*>(n)->body);
    case NodeKind::RangeStmt: return NodeEnd(static_cast<const RangeStmt*>(n)->body);

    case NodeKind::ImportSpec: {
      auto* x = static_cast<const ImportSpec*>(n);
      return IsValid(x->end_pos) ? x->end_pos : NodeEnd(x->path);
    }
    case NodeKind::ValueSpec: {
      auto* x = static_cast<const ValueSpec*>(n);
      if (!x->values.empty()) return LastEnd(x->values);
      if (x->type != nullptr) return NodeEnd(x->type);
      return LastEnd(x->names);
    }
    case NodeKind::TypeSpec: return NodeEnd(static_cast<const TypeSpec*>(n)->type);

    case NodeKind::BadDecl: return static_cast<const BadDecl*>(n)->to;
    case NodeKind::GenDecl: {
      auto* x = static_cast<const GenDecl*>(n);
      if (IsValid(x->rparen)) return Add(x->rparen, 1);
      return x->specs.empty() ? kNoPos : NodeEnd(x->specs.front());
    }
    case NodeKind::FuncDecl: {
      auto* x = static_cast<const FuncDecl*>(n);
      return x->body != nullptr ? NodeEnd(x->body) : NodeEnd(x->type);
    }

    case NodeKind::Comment: {
      auto* x = static_cast<const Comment*>(n);
      return Add(x->slash, x->text.size());
    }
    case NodeKind::CommentGroup: return LastEnd(static_cast<const CommentGroup*>(n)->list);
    case NodeKind::Field: {
      auto* x = static_cast<const Field*>(n);
      if (x->tag != nullptr) return NodeEnd(x->tag);
      if (x->type != nullptr) return NodeEnd(x->type);
      return LastEnd(x->names);
    }
    case NodeKind::FieldList: {
      auto* x = static_cast<const FieldList*>(n);
      if (IsValid(x->closing)) return Add(x->closing, 1);
      return LastEnd(x->list);
    }
    case NodeKind::File: {
      auto* x = static_cast<const File*>(n);
      return x->decls.empty() ? NodeEnd(x->name) : LastEnd(x->decls);
    }
  }
  return kNoPos;
}

}  // namespace gointerp::syntax
