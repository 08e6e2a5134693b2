// Parsing entry points: a Go source file or a single expression into a syntax tree.
#pragma once

#include <memory>
#include <string_view>

#include "gointerp/syntax/arena.h"
#include "gointerp/syntax/ast.h"
#include "gointerp/syntax/errors.h"
#include "gointerp/syntax/position.h"

namespace gointerp::syntax {

// Parse modes; combine with |.
enum ParseMode : unsigned {
  kPackageClauseOnly = 1u << 0,  // stop after the package clause
  kImportsOnly = 1u << 1,        // stop after the import declarations
  kParseComments = 1u << 2,      // keep comments and attach doc and line comments
  kAllErrors = 1u << 5,          // report every error, not only the first per line and ten in all
};

// A parsed file or expression: owns the source text, the nodes and the errors.
// Nodes are valid as long as the tree lives; moving the tree keeps them valid.
class SyntaxTree {
 public:
  SyntaxTree(SyntaxTree&&) noexcept = default;
  SyntaxTree& operator=(SyntaxTree&&) noexcept = default;
  ~SyntaxTree();

  // The file's tree; never null after ParseFile (empty when the package clause is broken).
  File* file() const { return file_; }
  // The expression after ParseExpr; null after ParseFile.
  Expr* expr() const { return expr_; }

  const ErrorList& errors() const { return errors_; }
  bool ok() const { return errors_.empty(); }

  const SourceFile& source() const { return *source_; }
  Position PositionOf(Pos p) const { return source_->PositionOf(p); }
  // The source text from NodePos(n) to NodeEnd(n).
  std::string_view TextOf(const Node* n) const;

  // Bound on expression ids: every Expr::id is below it (a few ids may be unused).
  uint32_t expr_count() const { return expr_count_; }

 private:
  SyntaxTree() = default;
  friend SyntaxTree ParseFile(std::string_view, std::string_view, unsigned);
  friend SyntaxTree ParseExprFrom(std::string_view, std::string_view, unsigned);

  std::unique_ptr<SourceFile> source_;
  std::unique_ptr<Arena> arena_;
  File* file_ = nullptr;
  Expr* expr_ = nullptr;
  ErrorList errors_;
  uint32_t expr_count_ = 0;
};

// Parses one Go source file. Errors are in the tree's error list, sorted by position;
// the tree holds whatever could be parsed.
SyntaxTree ParseFile(std::string_view filename, std::string_view src, unsigned mode = 0);

// Parses one expression (a type is accepted too); text after it is an error.
SyntaxTree ParseExprFrom(std::string_view filename, std::string_view src, unsigned mode = 0);
inline SyntaxTree ParseExpr(std::string_view src) { return ParseExprFrom("", src, 0); }

}  // namespace gointerp::syntax
