// Labels: declared and used labels, break and continue targets, gotos into blocks and over declarations.
#include <algorithm>
#include <map>

#include "gointerp/syntax/inspect.h"
#include "gointerp/types/checker.h"

namespace gointerp::types {


namespace {
// Checks the labels of one function body and the break, continue and goto statements that name
// them. Checker::Labels first looks for gotos that skip variable declarations, then has a
// LabelWalker collect labels and gotos together with their enclosing blocks. Only after that does
// a second walk resolve the branches, since a goto may name a label further down. Finally the
// block paths of gotos and labels are compared, a Label object is recorded for each collected
// label, and unused ones are reported. Function literals are not entered, because labels are local
// to their function.
struct LabelInfo {
  syntax::LabeledStmt* stmt;
  std::vector<const void*> blocks;  // enclosing blocks, outermost first
  bool used = false;
};

struct LabelWalker {
  Checker* c;
  // Ordered by name, with a transparent comparison so that lookups need not build a std::string.
  std::map<std::string, LabelInfo, std::less<>> labels;
  struct PendingGoto {
    syntax::BranchStmt* stmt;
    std::vector<const void*> blocks;
  };
  std::vector<PendingGoto> gotos;

  // blocks is one stack shared by the whole walk: whoever pushes a block must pop it again. Labels
  // and gotos store copies of it, so later pushes and pops do not affect them.
  void Collect(std::span<syntax::Stmt* const> list, std::vector<const void*>& blocks) {
    for (syntax::Stmt* s : list) CollectStmt(s, blocks);
  }

  void CollectStmt(syntax::Stmt* s, std::vector<const void*>& blocks) {
    using K = syntax::NodeKind;
    if (s == nullptr) return;
    switch (s->kind) {
      case K::LabeledStmt: {
        auto* l = static_cast<syntax::LabeledStmt*>(s);
        std::string name(l->label->name);
        // The blank label is never registered, so it may be repeated, and a goto to it is reported
        // as not declared.
        if (name != "_") {
          if (labels.count(name)) {
            // The first declaration stays in the map; the statement under the duplicate is still
            // walked below.
            c->Errorf(l->label->name_pos, "label " + name + " already declared");
          } else {
            labels[name] = LabelInfo{l, blocks, false};
          }
        }
        CollectStmt(l->stmt, blocks);
        break;
      }
      case K::BlockStmt: {
        auto* b = static_cast<syntax::BlockStmt*>(s);
        blocks.push_back(b);
        Collect(b->list, blocks);
        blocks.pop_back();
        break;
      }
      case K::IfStmt: {
        auto* i = static_cast<syntax::IfStmt*>(s);
        CollectStmt(i->body, blocks);
        CollectStmt(i->else_, blocks);
        break;
      }
      case K::CaseClause: {
        auto* cc = static_cast<syntax::CaseClause*>(s);
        // A clause counts as a block of its own, so a goto from one case to a label inside another
        // is a jump into a block.
        blocks.push_back(cc);
        Collect(cc->body, blocks);
        blocks.pop_back();
        break;
      }
      case K::CommClause: {
        auto* cc = static_cast<syntax::CommClause*>(s);
        blocks.push_back(cc);
        Collect(cc->body, blocks);
        blocks.pop_back();
        break;
      }
      case K::SwitchStmt: CollectStmt(static_cast<syntax::SwitchStmt*>(s)->body, blocks); break;
      case K::TypeSwitchStmt: CollectStmt(static_cast<syntax::TypeSwitchStmt*>(s)->body, blocks); break;
      case K::SelectStmt: CollectStmt(static_cast<syntax::SelectStmt*>(s)->body, blocks); break;
      case K::ForStmt: CollectStmt(static_cast<syntax::ForStmt*>(s)->body, blocks); break;
      case K::RangeStmt: CollectStmt(static_cast<syntax::RangeStmt*>(s)->body, blocks); break;
      case K::BranchStmt: {
        auto* b = static_cast<syntax::BranchStmt*>(s);
        if (b->label != nullptr && b->tok == Token::Goto) gotos.push_back({b, blocks});
        break;
      }
      default: break;
    }
  }

  // Checks break/continue labels against the enclosing labeled statements.
  void Branches(syntax::Stmt* s, std::vector<syntax::LabeledStmt*>& enclosing) {
    using K = syntax::NodeKind;
    if (s == nullptr) return;
    switch (s->kind) {
      case K::LabeledStmt: {
        auto* l = static_cast<syntax::LabeledStmt*>(s);
        enclosing.push_back(l);
        Branches(l->stmt, enclosing);
        enclosing.pop_back();
        break;
      }
      case K::BranchStmt: {
        auto* b = static_cast<syntax::BranchStmt*>(s);
        if (b->label == nullptr) return;
        std::string name(b->label->name);
        auto it = labels.find(name);
        if (b->tok == Token::Goto) {
          if (it == labels.end()) c->Errorf(b->label->name_pos, "label " + name + " not declared");
          else it->second.used = true;
          return;
        }
        syntax::LabeledStmt* target = nullptr;
        for (syntax::LabeledStmt* l : enclosing)
          if (l->label->name == name && name != "_") target = l;
        bool valid = false;
        if (target != nullptr) {
          // The label must sit directly on the loop, switch or select. For a label on a plain
          // block that contains a loop, the kind is BlockStmt and a break to it is invalid.
          auto k = target->stmt->kind;
          if (b->tok == Token::Break)
            valid = k == K::ForStmt || k == K::RangeStmt || k == K::SwitchStmt || k == K::TypeSwitchStmt || k == K::SelectStmt;
          else
            valid = k == K::ForStmt || k == K::RangeStmt;
        }
        if (!valid) {
          // This also covers names that were never declared. The label is not marked used here, so
          // it can be reported as unused too.
          c->Errorf(b->label->name_pos, std::string(b->tok == Token::Break ? "invalid break label " : "invalid continue label ") + name);
        } else if (it != labels.end()) {
          it->second.used = true;
        }
        break;
      }
      case K::BlockStmt:
        for (syntax::Stmt* x : static_cast<syntax::BlockStmt*>(s)->list) Branches(x, enclosing);
        break;
      case K::IfStmt: {
        auto* i = static_cast<syntax::IfStmt*>(s);
        Branches(i->body, enclosing);
        Branches(i->else_, enclosing);
        break;
      }
      case K::CaseClause:
        for (syntax::Stmt* x : static_cast<syntax::CaseClause*>(s)->body) Branches(x, enclosing);
        break;
      case K::CommClause:
        for (syntax::Stmt* x : static_cast<syntax::CommClause*>(s)->body) Branches(x, enclosing);
        break;
      case K::SwitchStmt: Branches(static_cast<syntax::SwitchStmt*>(s)->body, enclosing); break;
      case K::TypeSwitchStmt: Branches(static_cast<syntax::TypeSwitchStmt*>(s)->body, enclosing); break;
      case K::SelectStmt: Branches(static_cast<syntax::SelectStmt*>(s)->body, enclosing); break;
      case K::ForStmt: Branches(static_cast<syntax::ForStmt*>(s)->body, enclosing); break;
      case K::RangeStmt: Branches(static_cast<syntax::RangeStmt*>(s)->body, enclosing); break;
      default: break;
    }
  }
};
}  // namespace

namespace {
// Forward gotos in one statement list that jump over a variable declaration to a label of that list.
void GotosOverDecls(Checker* c, std::span<syntax::Stmt* const> list);

void CollectGotos(syntax::Stmt* s, std::vector<syntax::BranchStmt*>& out) {
  syntax::Inspect(s, [&](syntax::Node* n) {
    // A function literal has labels of its own, so its gotos must not be matched against this
    // list.
    if (n->kind == syntax::NodeKind::FuncLit) return false;
    if (auto* b = syntax::As<syntax::BranchStmt>(n); b != nullptr && b->tok == Token::Goto && b->label != nullptr)
      out.push_back(b);
    return true;
  });
}

void NestedLists(syntax::Stmt* s, Checker* c) {
  syntax::Inspect(s, [&](syntax::Node* n) {
    if (n == s) return true;
    if (n->kind == syntax::NodeKind::FuncLit) return false;
    if (auto* b = syntax::As<syntax::BlockStmt>(n)) {
      GotosOverDecls(c, b->list);
      // The recursive call walks further down by itself; descending here as well would report the
      // same goto twice.
      return false;
    }
    if (auto* cc = syntax::As<syntax::CaseClause>(n)) {
      GotosOverDecls(c, cc->body);
      return false;
    }
    if (auto* cc = syntax::As<syntax::CommClause>(n)) {
      GotosOverDecls(c, cc->body);
      return false;
    }
    return true;
  });
}

void GotosOverDecls(Checker* c, std::span<syntax::Stmt* const> list) {
  struct Pending {
    syntax::BranchStmt* jmp;
    int declLine;  // line of a declaration jumped over, or 0
  };
  std::vector<Pending> pending;
  for (syntax::Stmt* s : list) {
    syntax::Stmt* inner = s;
    // Labels are handled before the declaration they may stand on: a goto to L in L: x := 1 does
    // not jump over x. The loop peels off several labels on one statement.
    while (auto* l = syntax::As<syntax::LabeledStmt>(inner)) {
      for (Pending& p : pending)
        if (p.jmp != nullptr && p.jmp->label->name == l->label->name) {
          if (p.declLine > 0)
            c->SoftErrorf(p.jmp->label->name_pos, "goto " + std::string(l->label->name) +
                                                      " jumps over variable declaration at line " + std::to_string(p.declLine));
          // Null marks the goto as settled, so later declarations and labels pass over it.
          p.jmp = nullptr;
        }
      inner = l->stmt;
    }
    bool isDecl = false;
    if (auto* d = syntax::As<syntax::DeclStmt>(inner))
      if (auto* g = syntax::As<syntax::GenDecl>(d->decl); g != nullptr && g->tok == Token::Var) isDecl = true;
    if (auto* a = syntax::As<syntax::AssignStmt>(inner); a != nullptr && a->tok == Token::Define) isDecl = true;
    if (isDecl) {
      int line = c->env.file->PositionOf(syntax::NodePos(inner)).line;
      // A later declaration overwrites the line, so the message names the last one skipped.
      for (Pending& p : pending)
        if (p.jmp != nullptr) p.declLine = line;
    }
    std::vector<syntax::BranchStmt*> gotos;
    // Takes gotos from nested blocks too, because leaving a block for a label of this list can
    // skip declarations as well. They are added after the declaration check, so only later
    // statements count.
    CollectGotos(s, gotos);
    for (syntax::BranchStmt* g : gotos) pending.push_back({g, 0});
    NestedLists(inner, c);
  }
}
}  // namespace

void Checker::Labels(syntax::BlockStmt* body) {
  GotosOverDecls(this, body->list);
  LabelWalker w{this, {}, {}};
  // The body is the first entry of every path, so labels at the top level can be reached from
  // everywhere in the function.
  std::vector<const void*> blocks{body};
  w.Collect(body->list, blocks);
  std::vector<syntax::LabeledStmt*> enclosing;
  for (syntax::Stmt* s : body->list) w.Branches(s, enclosing);
  for (auto& g : w.gotos) {
    auto it = w.labels.find(g.stmt->label->name);
    // Branches has already reported the undeclared label.
    if (it == w.labels.end()) continue;
    // The label's block must enclose the goto.
    const auto& lb = it->second.blocks;
    // The label's path must be a prefix of the goto's path. A label in {body, A} can be reached
    // from {body, A, B} but not from {body}. The size test comes first because std::equal reads as
    // many entries from the goto's path as the label has.
    bool encloses = lb.size() <= g.blocks.size() && std::equal(lb.begin(), lb.end(), g.blocks.begin());
    if (!encloses)
      Errorf(g.stmt->label->name_pos, "goto " + std::string(g.stmt->label->name) + " jumps into block");
  }
  // Runs after all branches are resolved, as the used flags are final only then. Reports come in
  // name order, not source order.
  for (auto& [name, li] : w.labels) {
    RecordDef(li.stmt->label, heap.New<Label>(DeclPos{env.file, li.stmt->label->name_pos}, pkg, name));
    if (!li.used) SoftErrorf(li.stmt->label->name_pos, "label " + name + " declared and not used");
  }
}

}  // namespace gointerp::types
