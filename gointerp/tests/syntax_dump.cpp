// Test helper: tree dumps matching the Go golden generator, case files, file reading.
#include "gointerp/tests/syntax_dump.h"

#include <cstdio>
#include <vector>

#include "gointerp/syntax/inspect.h"

namespace gointerp::syntax::testing {
namespace {

// Turns a syntax tree into text that can be compared line by line. Inspect visits the nodes in
// pre-order, and each gives its kind, start, end and whatever Detail adds; Off maps a Pos, which
// is one above the byte offset, to a 0-based offset. DumpTree puts the error lines below the
// nodes, while ReadFileOrEmpty and SplitCases load text and cut it into named cases.
long Off(Pos p) { return IsValid(p) ? static_cast<long>(p) - 1 : -1; }

// Adds what the kind and the offsets do not show, such as an operator or the slice3 flag. The text
// starts with a space because it follows the end offset directly, and kinds with nothing to add
// give an empty string.
std::string Detail(const Node* n) {
  switch (n->kind) {
    case NodeKind::Ident: return " " + std::string(static_cast<const Ident*>(n)->name);
    case NodeKind::BasicLit: {
      auto* x = static_cast<const BasicLit*>(n);
      // Printing the length instead of the text keeps a raw string with newlines from breaking the
      // rule of one line per node.
      return " " + std::string(TokenString(x->lit_kind)) + " " + std::to_string(x->value.size());
    }
    case NodeKind::UnaryExpr: return " " + std::string(TokenString(static_cast<const UnaryExpr*>(n)->op));
    case NodeKind::BinaryExpr: return " " + std::string(TokenString(static_cast<const BinaryExpr*>(n)->op));
    case NodeKind::AssignStmt: return " " + std::string(TokenString(static_cast<const AssignStmt*>(n)->tok));
    case NodeKind::IncDecStmt: return " " + std::string(TokenString(static_cast<const IncDecStmt*>(n)->tok));
    case NodeKind::BranchStmt: return " " + std::string(TokenString(static_cast<const BranchStmt*>(n)->tok));
    case NodeKind::GenDecl: return " " + std::string(TokenString(static_cast<const GenDecl*>(n)->tok));
    case NodeKind::RangeStmt: return " " + std::string(TokenString(static_cast<const RangeStmt*>(n)->tok));
    case NodeKind::ChanType: return " " + std::to_string(static_cast<const ChanType*>(n)->dir);
    case NodeKind::SliceExpr: return static_cast<const SliceExpr*>(n)->slice3 ? " true" : " false";
    case NodeKind::EmptyStmt: return static_cast<const EmptyStmt*>(n)->implicit ? " true" : " false";
    case NodeKind::Comment: return " " + std::to_string(static_cast<const Comment*>(n)->text.size());
    default: return "";
  }
}

}  // namespace

std::string DumpNodes(Node* root, const File* file) {
  std::string out;
  Inspect(root, [&](Node* n) {
    out += NodeKindName(n->kind);
    out += ' ';
    out += std::to_string(Off(NodePos(n)));
    out += ' ';
    out += std::to_string(Off(NodeEnd(n)));
    out += Detail(n);
    out += '\n';
    return true;
  });
  if (file != nullptr) {
    for (const CommentGroup* g : file->comments) {
      out += "# " + std::to_string(Off(NodePos(g))) + " " + std::to_string(Off(NodeEnd(g))) + " " +
             std::to_string(g->list.size()) + "\n";
    }
    for (const ImportSpec* s : file->imports) out += "import " + std::to_string(Off(NodePos(s))) + "\n";
  }
  return out;
}

std::string DumpTree(const SyntaxTree& tree) {
  std::string out = DumpNodes(tree.file(), tree.file());
  for (const auto& e : tree.errors()) out += "E " + e.Error() + "\n";
  return out;
}

uint64_t Fnv64a(std::string_view data) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : data) {
    // FNV-1a mixes the byte in before it multiplies; the other order gives different hashes. The
    // byte is unsigned because sign extension would also flip the upper bits of h.
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string ReadFileOrEmpty(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

std::vector<TextCase> SplitCases(std::string_view text) {
  std::vector<TextCase> cases;
  size_t i = 0;
  while (i < text.size()) {
    size_t nl = text.find('\n', i);
    size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view line = text.substr(i, end - i);
    std::string_view t = line;
    if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
    // More than 6 leaves room for a name between the markers: "-- a --" has 7 characters, and
    // substr(3, 1) gives a.
    if (t.size() > 6 && t.substr(0, 3) == "-- " && t.substr(t.size() - 3) == " --") {
      cases.push_back({std::string(t.substr(3, t.size() - 6)), {}});
    } else if (!cases.empty()) {
      // The line keeps its newline, so bodies stay byte-exact; text before the first header has no
      // case to join and is dropped.
      cases.back().body += line;
    }
    i = end;
  }
  return cases;
}

}  // namespace gointerp::syntax::testing
