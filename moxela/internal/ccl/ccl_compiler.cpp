// This file implements the compiler's two modes and column binding.
#include "moxela/internal/ccl/ccl_compiler.h"

#include "moxela/internal/ccl/ccl_parser.h"
#include "moxela/internal/utils.h"

namespace moxela::internal::ccl {

// Turns calculation text into syntax trees and ties the column references in them to positions.
// Text becomes tokens, a parser builds the tree, and a last check refuses words left over;
// expression mode also scans the tokens for assignment and NEW before parsing. A script is cut
// into statement texts first, and each is compiled alone. Binding is a separate pass, run on a
// finished tree with a name map.
Status checkExpressionMode(std::span<const cclToken> tokens) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    const cclToken& t = tokens[i];
    if (t.typ == cclTokenAssign)
      return "CCL expression mode does not support assignment syntax (=). Use ExecuteCCL for statements with "
             "assignment";
    // Both the name and the parenthesis after it are needed: an identifier spelled «new» with no
    // parenthesis passes this check.
    if (t.typ == cclTokenIdentifier && i + 1 < tokens.size() && tokens[i + 1].typ == cclTokenLParen) {
      std::string up = t.value;
      for (char& c : up)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      if (up == "NEW")
        return "CCL expression mode does not support NEW function. Use ExecuteCCL for creating new columns";
    }
  }
  return std::nullopt;
}

namespace {

// A statement or expression must take the whole text: words left after it
// («A B», «A = B = C») are a mistake, not something to drop silently.
Result<NodePtr> wholeText(const parser& p, Result<NodePtr> parsed) {
  // A failed parse goes through unchanged, so its own error is reported rather than one about the
  // words left over.
  if (!parsed.ok() || p.rest().typ == cclTokenEOF) return parsed;
  return fail("unexpected token after the end of the expression: {%d %s}", int(p.rest().typ), p.rest().value);
}

}  // namespace

Result<NodePtr> CompileExpression(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens.ok()) return Failure{*tokens.error};
  if (Status s = checkExpressionMode(tokens.value)) return Failure{*s};
  parser p(tokens.value);
  // The parse argument is evaluated before wholeText's body runs, and p goes in by reference, so
  // rest() there sees the position after the parse.
  return wholeText(p, p.parseExpression(0));
}

Result<NodePtr> compileStatement(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens.ok()) return Failure{*tokens.error};
  parser p(tokens.value);
  return wholeText(p, p.parseStatement());
}

namespace {

std::string trimmed(std::string_view s) { return std::string(trimSpace(s)); }

}  // namespace

std::vector<std::string> splitStatements(std::string_view script) {
  // Quotes and separators are ASCII, so a byte walk splits UTF-8 text as a
  // character walk would.
  std::vector<std::string> out;
  std::string cur;
  // Zero outside quotes, else the character that opened them, so the other kind of quote inside is
  // plain text: "it's; fine" stays one statement.
  char quote = 0;
  auto flush = [&] {
    std::string s = trimmed(cur);
    if (!s.empty()) out.push_back(std::move(s));
    cur.clear();
  };
  for (char c : script) {
    if (quote) {
      if (c == quote) quote = 0;
      cur += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      cur += c;
    } else if (c == '\n' || c == ';') {
      flush();
    } else {
      cur += c;
    }
  }
  // The last statement may have no separator after it; without this flush it would be lost.
  flush();
  return out;
}

// The first statement that fails ends the compilation and no trees are returned. A blank script
// gives an empty list, not an error.
Result<std::vector<NodePtr>> CompileMultiline(std::string_view script) {
  std::vector<NodePtr> nodes;
  for (const std::string& s : splitStatements(script)) {
    Result<NodePtr> n = compileStatement(s);
    if (!n.ok()) return Failure{*n.error};
    nodes.push_back(std::move(n.value));
  }
  return nodes;
}

// The given tree is left unchanged: nodes with parts are built anew around their bound parts, and
// the first failure ends the walk. A null node comes back as a success.
Result<NodePtr> Bind(const NodePtr& node, const ColumnNameMap& names) {
  if (!node) return node;
  switch (node->kind) {
    case NodeKind::Identifier: {
      if (auto [pos, ok] = ParseColIndex(node->text); ok) return Node::resolved(pos, node->text);
      if (auto it = names.find(node->text); it != names.end()) return Node::resolved(it->second, node->text);
      // An unknown identifier is no error yet; evaluation fails on it only if it reaches this
      // node. An unknown ColName below fails at once, even in an IF branch that would never run.
      return node;
    }
    case NodeKind::ColIndex: {
      if (auto [pos, ok] = ParseColIndex(node->text); ok) return Node::resolved(pos, node->text);
      return node;
    }
    case NodeKind::ColName: {
      if (auto it = names.find(node->text); it != names.end()) return Node::resolved(it->second, node->text);
      return fail("column name '%s' not found", node->text);
    }
    case NodeKind::FuncCall: {
      std::vector<NodePtr> args;
      for (const auto& a : node->children) {
        Result<NodePtr> b = Bind(a, names);
        if (!b.ok()) return b;
        args.push_back(std::move(b.value));
      }
      return Node::call(node->text, std::move(args));
    }
    case NodeKind::BinaryOp: {
      Result<NodePtr> l = Bind(node->left, names);
      if (!l.ok()) return l;
      Result<NodePtr> r = Bind(node->right, names);
      if (!r.ok()) return r;
      return Node::binary(node->text, std::move(l.value), std::move(r.value));
    }
    case NodeKind::ChainedComparison: {
      std::vector<NodePtr> values;
      for (const auto& v : node->children) {
        Result<NodePtr> b = Bind(v, names);
        if (!b.ok()) return b;
        values.push_back(std::move(b.value));
      }
      return Node::chain(node->ops, std::move(values));
    }
    case NodeKind::Assignment:
    case NodeKind::NewCol: {
      // Only the expression is bound; the target's text is carried over as written.
      Result<NodePtr> e = Bind(node->left, names);
      if (!e.ok()) return e;
      return node->kind == NodeKind::Assignment ? Node::assign(node->text, std::move(e.value))
                                                : Node::newCol(node->text, std::move(e.value));
    }
    // The other kinds are shared with the given tree. A column already resolved lands here too, so
    // a second binding does not move it.
    default: return node;
  }
}

}  // namespace moxela::internal::ccl
