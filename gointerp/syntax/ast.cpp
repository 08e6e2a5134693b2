// Node kind names and the start/end positions of every node.
#include "gointerp/syntax/ast.h"

#include <array>

namespace gointerp::syntax {

// Gives syntax tree nodes a printable kind name and a source range, and offers small helpers for
// field lists and parentheses. Nodes have no virtual methods, so everything dispatches on the kind
// tag and then casts statically, which requires the tag to match the concrete struct. NodePos
// follows the leftmost child and NodeEnd the rightmost one until a node stores a position of its
// own. Nothing here modifies the tree or caches a result, so each position query walks down again.
// A missing child ends the walk with kNoPos.
std::string_view NodeKindName(NodeKind kind) {
  // The names are indexed by enumerator value, so their order must match NodeKind exactly. File
  // sizes the array and must remain the last enumerator. One name too many fails to compile, but a
  // forgotten one leaves an empty string at the end and shifts the names after the gap.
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
  // The index is not range checked, so kind has to be a declared enumerator.
  return kNames[static_cast<size_t>(kind)];
}

int FieldList::NumFields() const {
  int n = 0;
  // For the parameters (a, b int, c string) this adds 2 and 1, giving 3. For (int, string) both
  // fields have no names and count one each, giving 2.
  for (const Field* f : list) n += f->names.empty() ? 1 : static_cast<int>(f->names.size());
  return n;
}

Expr* Unparen(Expr* e) {
  while (auto* p = As<ParenExpr>(e)) e = p->x;
  // As returns null for a null pointer as well as for another kind, so a null e, or a ParenExpr
  // with a null x, ends the loop and null is returned. ((a)) takes two rounds and yields the Ident
  // a.
  return e;
}

namespace {

// Positions count bytes, so a token's length can be added directly. An invalid p is not detected
// here, which is why NodeEnd tests optional positions such as a FieldList's closing with IsValid
// first.
Pos Add(Pos p, size_t n) { return static_cast<Pos>(p + n); }

}  // namespace

// Both functions below end every case in a value or in one child; they walk down in a
// loop instead of recursing, since selector, call and operator chains can be very long.

Pos NodePos(const Node* n) {
  // Inside the switch, continue restarts this loop with the child just stored in n. For a.b(c) the
  // walk goes from CallExpr to SelectorExpr to the Ident a, whose name_pos is the answer.
  for (;;) {
    // This test also covers children that were null, so the cases below can assign a child without
    // checking it.
    if (n == nullptr) return kNoPos;
    switch (n->kind) {
      case NodeKind::BadExpr: return static_cast<const BadExpr*>(n)->from;
      case NodeKind::Ident: return static_cast<const Ident*>(n)->name_pos;
      case NodeKind::Ellipsis: return static_cast<const Ellipsis*>(n)->ellipsis;
      case NodeKind::BasicLit: return static_cast<const BasicLit*>(n)->value_pos;
      case NodeKind::FuncLit: n = static_cast<const FuncLit*>(n)->type; continue;
      case NodeKind::CompositeLit: {
        auto* x = static_cast<const CompositeLit*>(n);
        // An elided type, as in the inner {1, 2} of [][]int{{1, 2}}, leaves the brace as the first
        // byte.
        if (x->type == nullptr) return x->lbrace;
        n = x->type;
        continue;
      }
      case NodeKind::ParenExpr: return static_cast<const ParenExpr*>(n)->lparen;
      case NodeKind::SelectorExpr: n = static_cast<const SelectorExpr*>(n)->x; continue;
      case NodeKind::IndexExpr: n = static_cast<const IndexExpr*>(n)->x; continue;
      case NodeKind::IndexListExpr: n = static_cast<const IndexListExpr*>(n)->x; continue;
      case NodeKind::SliceExpr: n = static_cast<const SliceExpr*>(n)->x; continue;
      case NodeKind::TypeAssertExpr: n = static_cast<const TypeAssertExpr*>(n)->x; continue;
      case NodeKind::CallExpr: n = static_cast<const CallExpr*>(n)->fun; continue;
      case NodeKind::StarExpr: return static_cast<const StarExpr*>(n)->star;
      case NodeKind::UnaryExpr: return static_cast<const UnaryExpr*>(n)->op_pos;
      case NodeKind::BinaryExpr: n = static_cast<const BinaryExpr*>(n)->x; continue;
      case NodeKind::KeyValueExpr: n = static_cast<const KeyValueExpr*>(n)->key; continue;
      case NodeKind::ArrayType: return static_cast<const ArrayType*>(n)->lbrack;
      case NodeKind::StructType: return static_cast<const StructType*>(n)->struct_pos;
      case NodeKind::FuncType: {
        auto* x = static_cast<const FuncType*>(n);
        // Interface methods have no "func" keyword, so their signature starts at the parameter
        // list. With no params to fall back on, the result is func_pos even when it is invalid.
        if (IsValid(x->func_pos) || x->params == nullptr) return x->func_pos;
        n = x->params;
        continue;
      }
      case NodeKind::InterfaceType: return static_cast<const InterfaceType*>(n)->interface_pos;
      case NodeKind::MapType: return static_cast<const MapType*>(n)->map_pos;
      case NodeKind::ChanType: return static_cast<const ChanType*>(n)->begin;

      case NodeKind::BadStmt: return static_cast<const BadStmt*>(n)->from;
      case NodeKind::DeclStmt: n = static_cast<const DeclStmt*>(n)->decl; continue;
      case NodeKind::EmptyStmt: return static_cast<const EmptyStmt*>(n)->semicolon;
      case NodeKind::LabeledStmt: n = static_cast<const LabeledStmt*>(n)->label; continue;
      case NodeKind::ExprStmt: n = static_cast<const ExprStmt*>(n)->x; continue;
      case NodeKind::SendStmt: n = static_cast<const SendStmt*>(n)->chan; continue;
      case NodeKind::IncDecStmt: n = static_cast<const IncDecStmt*>(n)->x; continue;
      case NodeKind::AssignStmt: {
        auto* x = static_cast<const AssignStmt*>(n);
        if (x->lhs.empty()) return kNoPos;
        n = x->lhs.front();
        continue;
      }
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
        // The cast gives both branches a common type, since Ident and BasicLit pointers do not
        // convert to each other. A local name precedes the path, as in import f "fmt".
        n = x->name != nullptr ? static_cast<const Node*>(x->name) : x->path;
        continue;
      }
      case NodeKind::ValueSpec: {
        auto* x = static_cast<const ValueSpec*>(n);
        if (x->names.empty()) return kNoPos;
        n = x->names.front();
        continue;
      }
      case NodeKind::TypeSpec: n = static_cast<const TypeSpec*>(n)->name; continue;

      case NodeKind::BadDecl: return static_cast<const BadDecl*>(n)->from;
      case NodeKind::GenDecl: return static_cast<const GenDecl*>(n)->tok_pos;
      // The signature's func_pos is the declaration's "func" keyword, so a method's receiver lies
      // inside the range while the doc comment stays outside it.
      case NodeKind::FuncDecl: n = static_cast<const FuncDecl*>(n)->type; continue;

      case NodeKind::Comment: return static_cast<const Comment*>(n)->slash;
      case NodeKind::CommentGroup: {
        auto* x = static_cast<const CommentGroup*>(n);
        if (x->list.empty()) return kNoPos;
        n = x->list.front();
        continue;
      }
      case NodeKind::Field: {
        auto* x = static_cast<const Field*>(n);
        // An embedded field or unnamed parameter has no names and therefore starts at its type.
        n = !x->names.empty() ? static_cast<const Node*>(x->names.front()) : x->type;
        continue;
      }
      case NodeKind::FieldList: {
        auto* x = static_cast<const FieldList*>(n);
        // A single result without parentheses, as in func() int, has no opening position, so the
        // list starts where its first field does.
        if (IsValid(x->opening)) return x->opening;
        if (x->list.empty()) return kNoPos;
        n = x->list.front();
        continue;
      }
      case NodeKind::File: return static_cast<const File*>(n)->package_pos;
    }
    // Reached only when kind matches no case, because every case above returns or continues.
    return kNoPos;
  }
}

Pos NodeEnd(const Node* n) {
  // Works like the loop in NodePos but descends to the last child. Results are exclusive: an Ident
  // foo at position 10 ends at 13, so end minus start is the length.
  for (;;) {
    if (n == nullptr) return kNoPos;
    switch (n->kind) {
      case NodeKind::BadExpr: return static_cast<const BadExpr*>(n)->to;
      case NodeKind::Ident: {
        auto* x = static_cast<const Ident*>(n);
        return Add(x->name_pos, x->name.size());
      }
      case NodeKind::Ellipsis: {
        auto* x = static_cast<const Ellipsis*>(n);
        // Without an element type, as in the array length [...], the node is just the three dots.
        if (x->elt == nullptr) return Add(x->ellipsis, 3);
        n = x->elt;
        continue;
      }
      case NodeKind::BasicLit: {
        auto* x = static_cast<const BasicLit*>(n);
        return Add(x->value_pos, x->value.size());
      }
      case NodeKind::FuncLit: n = static_cast<const FuncLit*>(n)->body; continue;
      case NodeKind::CompositeLit: return Add(static_cast<const CompositeLit*>(n)->rbrace, 1);
      case NodeKind::ParenExpr: return Add(static_cast<const ParenExpr*>(n)->rparen, 1);
      case NodeKind::SelectorExpr: n = static_cast<const SelectorExpr*>(n)->sel; continue;
      case NodeKind::IndexExpr: return Add(static_cast<const IndexExpr*>(n)->rbrack, 1);
      case NodeKind::IndexListExpr: return Add(static_cast<const IndexListExpr*>(n)->rbrack, 1);
      case NodeKind::SliceExpr: return Add(static_cast<const SliceExpr*>(n)->rbrack, 1);
      case NodeKind::TypeAssertExpr: return Add(static_cast<const TypeAssertExpr*>(n)->rparen, 1);
      case NodeKind::CallExpr: return Add(static_cast<const CallExpr*>(n)->rparen, 1);
      case NodeKind::StarExpr: n = static_cast<const StarExpr*>(n)->x; continue;
      case NodeKind::UnaryExpr: n = static_cast<const UnaryExpr*>(n)->x; continue;
      case NodeKind::BinaryExpr: n = static_cast<const BinaryExpr*>(n)->y; continue;
      case NodeKind::KeyValueExpr: n = static_cast<const KeyValueExpr*>(n)->value; continue;
      case NodeKind::ArrayType: n = static_cast<const ArrayType*>(n)->elt; continue;
      case NodeKind::StructType: n = static_cast<const StructType*>(n)->fields; continue;
      case NodeKind::FuncType: {
        auto* x = static_cast<const FuncType*>(n);
        // Results follow the parameters in source, so they decide the end when present. For func(a
        // int) string the walk goes through the results list and its only Field to the Ident
        // string.
        n = x->results != nullptr ? x->results : x->params;
        continue;
      }
      case NodeKind::InterfaceType: n = static_cast<const InterfaceType*>(n)->methods; continue;
      case NodeKind::MapType: n = static_cast<const MapType*>(n)->value; continue;
      case NodeKind::ChanType: n = static_cast<const ChanType*>(n)->value; continue;

      case NodeKind::BadStmt: return static_cast<const BadStmt*>(n)->to;
      case NodeKind::DeclStmt: n = static_cast<const DeclStmt*>(n)->decl; continue;
      case NodeKind::EmptyStmt: {
        auto* x = static_cast<const EmptyStmt*>(n);
        // An implicit semicolon takes up no source text of its own, so start and end coincide.
        return x->implicit ? x->semicolon : Add(x->semicolon, 1);
      }
      case NodeKind::LabeledStmt: n = static_cast<const LabeledStmt*>(n)->stmt; continue;
      case NodeKind::ExprStmt: n = static_cast<const ExprStmt*>(n)->x; continue;
      case NodeKind::SendStmt: n = static_cast<const SendStmt*>(n)->value; continue;
      // Both possible operators, ++ and --, are two bytes long.
      case NodeKind::IncDecStmt: return Add(static_cast<const IncDecStmt*>(n)->tok_pos, 2);
      case NodeKind::AssignStmt: {
        auto* x = static_cast<const AssignStmt*>(n);
        if (x->rhs.empty()) return kNoPos;
        n = x->rhs.back();
        continue;
      }
      case NodeKind::GoStmt: n = static_cast<const GoStmt*>(n)->call; continue;
      case NodeKind::DeferStmt: n = static_cast<const DeferStmt*>(n)->call; continue;
      case NodeKind::ReturnStmt: {
        auto* x = static_cast<const ReturnStmt*>(n);
        // A bare return ends after its keyword, which has 6 bytes.
        if (x->results.empty()) return Add(x->return_pos, 6);
        n = x->results.back();
        continue;
      }
      case NodeKind::BranchStmt: {
        auto* x = static_cast<const BranchStmt*>(n);
        // The keyword's length depends on tok: a break at 20 ends at 25, while a goto at 20
        // without a label would end at 24.
        if (x->label == nullptr) return Add(x->tok_pos, TokenString(x->tok).size());
        n = x->label;
        continue;
      }
      case NodeKind::BlockStmt: {
        auto* x = static_cast<const BlockStmt*>(n);
        // When the closing brace is missing, the block ends with its last statement, or just after
        // "{" if it has none. This keeps a usable end for incomplete source.
        if (IsValid(x->rbrace)) return Add(x->rbrace, 1);
        if (x->list.empty()) return Add(x->lbrace, 1);
        n = x->list.back();
        continue;
      }
      case NodeKind::IfStmt: {
        auto* x = static_cast<const IfStmt*>(n);
        // The else branch may be another IfStmt, so an else-if chain is followed link by link to
        // its final block.
        n = x->else_ != nullptr ? static_cast<const Node*>(x->else_) : x->body;
        continue;
      }
      case NodeKind::CaseClause: {
        auto* x = static_cast<const CaseClause*>(n);
        // A clause without statements still covers its colon. The same rule applies to CommClause
        // below.
        if (x->body.empty()) return Add(x->colon, 1);
        n = x->body.back();
        continue;
      }
      case NodeKind::SwitchStmt: n = static_cast<const SwitchStmt*>(n)->body; continue;
      case NodeKind::TypeSwitchStmt: n = static_cast<const TypeSwitchStmt*>(n)->body; continue;
      case NodeKind::CommClause: {
        auto* x = static_cast<const CommClause*>(n);
        if (x->body.empty()) return Add(x->colon, 1);
        n = x->body.back();
        continue;
      }
      case NodeKind::SelectStmt: n = static_cast<const SelectStmt*>(n)->body; continue;
      case NodeKind::ForStmt: n = static_cast<const ForStmt*>(n)->body; continue;
      case NodeKind::RangeStmt: n = static_cast<const RangeStmt*>(n)->body; continue;

      case NodeKind::ImportSpec: {
        auto* x = static_cast<const ImportSpec*>(n);
        // A valid end_pos overrides the end of the path literal, so code that sets it must keep it
        // in step with the path.
        if (IsValid(x->end_pos)) return x->end_pos;
        n = x->path;
        continue;
      }
      case NodeKind::ValueSpec: {
        auto* x = static_cast<const ValueSpec*>(n);
        // The parts are tried from last to first in source order: in var a, b int = 1, 2 the end
        // comes from the literal 2, in var a, b int from the type, and in a bare const name from
        // the name.
        if (!x->values.empty()) {
          n = x->values.back();
        } else if (x->type != nullptr) {
          n = x->type;
        } else if (!x->names.empty()) {
          n = x->names.back();
        } else {
          return kNoPos;
        }
        continue;
      }
      case NodeKind::TypeSpec: n = static_cast<const TypeSpec*>(n)->type; continue;

      case NodeKind::BadDecl: return static_cast<const BadDecl*>(n)->to;
      case NodeKind::GenDecl: {
        auto* x = static_cast<const GenDecl*>(n);
        // With parentheses the declaration runs through ")", even when it has no specs. Without
        // them Go's grammar allows a single spec, so the front one is also the last.
        if (IsValid(x->rparen)) return Add(x->rparen, 1);
        if (x->specs.empty()) return kNoPos;
        n = x->specs.front();
        continue;
      }
      case NodeKind::FuncDecl: {
        auto* x = static_cast<const FuncDecl*>(n);
        // An external declaration has no body and ends with its signature.
        n = x->body != nullptr ? static_cast<const Node*>(x->body) : x->type;
        continue;
      }

      case NodeKind::Comment: {
        auto* x = static_cast<const Comment*>(n);
        return Add(x->slash, x->text.size());
      }
      case NodeKind::CommentGroup: {
        auto* x = static_cast<const CommentGroup*>(n);
        if (x->list.empty()) return kNoPos;
        n = x->list.back();
        continue;
      }
      case NodeKind::Field: {
        auto* x = static_cast<const Field*>(n);
        // A struct tag comes after the type, so it is checked first. The names matter only when
        // both are null, and the trailing comment is never counted.
        if (x->tag != nullptr) {
          n = x->tag;
        } else if (x->type != nullptr) {
          n = x->type;
        } else if (!x->names.empty()) {
          n = x->names.back();
        } else {
          return kNoPos;
        }
        continue;
      }
      case NodeKind::FieldList: {
        auto* x = static_cast<const FieldList*>(n);
        // The counterpart of the opening test in NodePos: a lone result without parentheses ends
        // where its last field does.
        if (IsValid(x->closing)) return Add(x->closing, 1);
        if (x->list.empty()) return kNoPos;
        n = x->list.back();
        continue;
      }
      case NodeKind::File: {
        auto* x = static_cast<const File*>(n);
        // A file with no declarations ends after the package name. Comments following the last
        // declaration are not part of the range.
        if (x->decls.empty()) {
          n = x->name;
        } else {
          n = x->decls.back();
        }
        continue;
      }
    }
    return kNoPos;
  }
}

}  // namespace gointerp::syntax
