// This file implements trailing-expression splitting, assigned-name collection and the
// declaration and assignment tests on chunks of Go cells.
#include "gonote/go_chunks.h"

#include <set>

#include "gonote/go_segments.h"
#include "gonote/go_strings.h"
#include "gointerp/interp/fragment.h"
#include "gointerp/syntax/inspect.h"
#include "gointerp/syntax/parser.h"
#include "gointerp/syntax/token.h"
#include "gointerp/syntax/unicode.h"
#include "govalue/utf8.h"

namespace gonote {
namespace {

namespace syn = gointerp::syntax;

// The newline at the end puts the chunk on a line of its own. The prefix is 23 bytes long, which
// is the distance between a position in the wrapped text and the same position in the chunk.
constexpr std::string_view kWrapperPrefix = "package main\nfunc _(){\n";
// Starts with a newline so that a line comment ending the chunk does not swallow the closing
// brace.
constexpr std::string_view kWrapperSuffix = "\n}";
constexpr std::string_view kFilePrefix = "package main\n";

syn::SyntaxTree parseSnippet(const std::string& src) { return syn::ParseFile("snippet.go", src, syn::kAllErrors); }

// Looks the function up by its name "_" and the absence of a receiver, because the parsed text may
// hold other declarations. Null when there is no file or no such function.
syn::FuncDecl* wrapperFunc(const syn::SyntaxTree& tree) {
  if (!tree.file()) return nullptr;
  for (syn::Decl* d : tree.file()->decls) {
    auto* fd = syn::As<syn::FuncDecl>(d);
    if (fd && fd->recv == nullptr && fd->name && fd->name->name == "_") return fd;
  }
  return nullptr;
}

std::string_view trimRightNewlines(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Byte-wise scan over a line that skips raw strings, double-quoted strings and character literals;
// `at` is called on each byte outside them and returns false to stop.
template <typename F>
void scanOutsideLiterals(std::string_view line, F&& at) {
  // At most one of the three flags is set at a time, so a quote character inside another kind of
  // literal is ordinary text.
  bool raw = false;
  bool str = false;
  bool chr = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (raw) {
      if (c == '`') raw = false;
    } else if (str || chr) {
      if (c == '\\') {
        // Steps over the escaped byte, so \" does not end the string. Raw strings have no escapes
        // and are handled in the branch above.
        ++i;
      } else if (c == (str ? '"' : '\'')) {
        str = chr = false;
      }
    } else if (c == '`') {
      raw = true;
    } else if (c == '"') {
      str = true;
    } else if (c == '\'') {
      chr = true;
    } else if (!at(i)) {
      return;
    }
  }
}

// The pieces are views into text and live no longer than it does. Text with n newlines gives n + 1
// pieces, so an empty text gives one empty line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

bool parsesAsExpression(std::string_view text) { return syn::ParseExpr(text).ok(); }

}  // namespace

bool isGoIdentifier(std::string_view name) {
  if (name.empty() || syn::IsKeyword(name)) return false;
  bool first = true;
  while (!name.empty()) {
    govalue::utf8::Decoded d = govalue::utf8::DecodeRune(name);
    bool letter = d.rune == '_' || syn::IsUnicodeLetter(d.rune);
    bool digit = syn::IsUnicodeDigit(d.rune);
    // A digit counts only after the first rune: "x1" passes and "1x" fails. A lone "_" passes as
    // well, so a caller that must leave out the blank identifier tests for it.
    if (!(letter || (!first && digit))) return false;
    first = false;
    name.remove_prefix(static_cast<std::size_t>(d.size));
  }
  return true;
}

std::optional<TrailingSplit> splitGoTrailingExpressionAST(std::string_view chunk) {
  if (isBlank(chunk)) return std::nullopt;
  std::string src = std::string(kWrapperPrefix) + std::string(chunk) + std::string(kWrapperSuffix);
  syn::SyntaxTree tree = parseSnippet(src);
  // A chunk with a named function declaration ends here, since Go does not allow one inside a
  // function body. splitGoTrailingExpression then falls back to its line scan.
  if (!tree.ok()) return std::nullopt;
  syn::FuncDecl* fd = wrapperFunc(tree);
  if (!fd || !fd->body || fd->body->list.empty()) return std::nullopt;
  // Only an expression statement at the very end counts; an assignment, loop or declaration there
  // leaves nothing to display.
  auto* last = syn::As<syn::ExprStmt>(fd->body->list.back());
  if (!last) return std::nullopt;
  // Takes the wrapper's 23 bytes off the tree's offsets. In "x := 1\nx" the last x lies at 30 in
  // the wrapped text, so start is 7 and end is 8, giving the prefix "x := 1" and the expression
  // "x".
  const long offset = static_cast<long>(kWrapperPrefix.size());
  long start = static_cast<long>(syn::OffsetOf(syn::NodePos(last->x))) - offset;
  long end = static_cast<long>(syn::OffsetOf(syn::NodeEnd(last->x))) - offset;
  // Signed arithmetic lets a position inside the wrapper show up as negative here, before the
  // casts to size_t would turn it into a huge index.
  if (start < 0 || end < start || end > static_cast<long>(chunk.size())) return std::nullopt;
  std::string_view expr = TrimSpace(chunk.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  if (expr.empty()) return std::nullopt;
  return TrailingSplit{std::string(trimRightNewlines(chunk.substr(0, static_cast<std::size_t>(start)))), std::string(expr)};
}

// Slashes inside literals do not count: s := "a//b" // c becomes s := "a//b". A line holding only
// a comment becomes empty, which lets the caller pass over it.
std::string stripGoLineComment(std::string_view line) {
  std::size_t cut = line.size();
  scanOutsideLiterals(line, [&](std::size_t i) {
    if (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      cut = i;
      return false;
    }
    return true;
  });
  return std::string(TrimSpace(line.substr(0, cut)));
}

std::pair<std::string, std::string> splitGoLineLastSegment(std::string_view line) {
  std::size_t semi = std::string_view::npos;
  scanOutsideLiterals(line, [&](std::size_t i) {
    // Overwritten at each semicolon while the scan runs to the end, so the last one wins: "a := 1;
    // a" splits into "a := 1" and "a".
    if (line[i] == ';') semi = i;
    return true;
  });
  if (semi == std::string_view::npos) return {"", std::string(TrimSpace(line))};
  std::string_view last = TrimSpace(line.substr(semi + 1));
  // A line that ends in a semicolon gives two empty texts, which the caller takes as having no
  // trailing expression.
  if (last.empty()) return {"", ""};
  return {std::string(TrimSpace(line.substr(0, semi))), std::string(last)};
}

TrailingSplit splitGoTrailingExpression(std::string_view chunk) {
  if (auto split = splitGoTrailingExpressionAST(chunk)) return *split;
  std::vector<std::string_view> ls = lines(chunk);
  // Goes from the bottom up, and the first line holding code decides. Blank and comment lines
  // below it end up in neither part when a split is made.
  for (std::size_t k = ls.size(); k-- > 0;) {
    if (TrimSpace(ls[k]).empty() || stripGoLineComment(ls[k]).empty()) continue;
    auto [before, last] = splitGoLineLastSegment(ls[k]);
    // The last line must be an expression by itself. The closing ")" of a call spread over several
    // lines is not, so the whole chunk then runs without display.
    if (last.empty() || !parsesAsExpression(last)) return {std::string(chunk), ""};
    std::string prefix;
    for (std::size_t j = 0; j < k; ++j) {
      if (j > 0) prefix += '\n';
      prefix.append(ls[j]);
    }
    // Code before the semicolon joins the prefix as a line of its own: with a function declaration
    // above, "f(); f()+1" adds "f()" to the prefix and leaves "f()+1" as the expression.
    if (!before.empty()) prefix = isBlank(prefix) ? before : prefix + "\n" + before;
    return {prefix, last};
  }
  return {std::string(chunk), ""};
}

std::vector<std::string> collectGoAssignedNames(std::string_view source) {
  if (isBlank(source)) return {};
  // The set drops duplicates and keeps the names in the order the function promises.
  std::set<std::string, std::less<>> names;
  auto add = [&names](const syn::Expr* e) {
    // Only plain identifiers are taken, so the targets of x.f = 1 and a[i] = 1 add no name.
    if (auto* id = syn::As<syn::Ident>(e); id && id->name != "_" && isGoIdentifier(id->name)) names.emplace(id->name);
  };
  auto addSpecs = [&add](const syn::GenDecl* gd) {
    if (!gd || (gd->tok != syn::Token::Var && gd->tok != syn::Token::Const)) return;
    for (const syn::Spec* s : gd->specs)
      if (auto* vs = syn::As<syn::ValueSpec>(s))
        for (const syn::Ident* n : vs->names) add(n);
  };

  // The source is parsed twice, as a file for top-level declarations and as a function body for
  // statements. Each parse contributes only if it has no errors.
  syn::SyntaxTree file = parseSnippet(std::string(kFilePrefix) + std::string(source) + "\n");
  if (file.ok())
    for (syn::Decl* d : file.file()->decls) addSpecs(syn::As<syn::GenDecl>(d));

  syn::SyntaxTree body = parseSnippet(std::string(kWrapperPrefix) + std::string(source) + std::string(kWrapperSuffix));
  if (body.ok()) {
    if (syn::FuncDecl* fd = wrapperFunc(body); fd && fd->body) {
      // The callback returns true so the walk enters nested blocks and function literals. "for i,
      // v := range xs { total += v }" gives i, total and v, though i and v are local.
      syn::Inspect(fd->body, [&](syn::Node* n) {
        if (auto* as = syn::As<syn::AssignStmt>(n)) {
          for (const syn::Expr* e : as->lhs) add(e);
        } else if (auto* inc = syn::As<syn::IncDecStmt>(n)) {
          add(inc->x);
        } else if (auto* rs = syn::As<syn::RangeStmt>(n)) {
          add(rs->key);
          add(rs->value);
        } else if (auto* ds = syn::As<syn::DeclStmt>(n)) {
          addSpecs(syn::As<syn::GenDecl>(ds->decl));
        }
        return true;
      });
    }
  }
  return {names.begin(), names.end()};
}

bool isGoDeclarationChunk(std::string_view text) {
  bool inComment = false;
  for (std::string_view line : lines(text)) {
    std::string_view t = TrimSpace(line);
    if (inComment) {
      if (t.find("*/") != std::string_view::npos) inComment = false;
      continue;
    }
    if (t.empty() || t.substr(0, 2) == "//") continue;
    if (t.substr(0, 2) == "/*") {
      if (t.find("*/", 2) == std::string_view::npos) inComment = true;
      continue;
    }
    // Must come before the keyword test: a call of a function literal such as "func() int { return
    // 1 }()" also starts with func but is an expression.
    if (gointerp::interp::startsWithFuncLiteral(t)) return false;
    // Cutting at brackets too lets "var(" and "import(" match, while "variable" stays whole and
    // does not. Without a delimiter the whole line is the word.
    std::size_t end = t.find_first_of(" \t({");
    std::string_view word = t.substr(0, end);
    return word == "var" || word == "func" || word == "type" || word == "const" || word == "import" ||
           word == "package";
  }
  return false;
}

bool isGoAssignmentChunk(std::string_view text) {
  // The nearest byte before position i that is not white space, or '\0' at the start.
  auto before = [&text](std::size_t i) {
    while (i > 0) {
      char c = text[--i];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
    }
    return '\0';
  };
  enum class In { Code, Block, Line, Raw, Str, Chr } in = In::Code;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (in) {
      case In::Block:
        if (c == '*' && next == '/') {
          in = In::Code;
          ++i;
        }
        continue;
      case In::Line:
        if (c == '\n') in = In::Code;
        continue;
      case In::Raw:
        if (c == '`') in = In::Code;
        continue;
      case In::Str:
      case In::Chr:
        if (c == '\\') {
          // Skips the escaped byte, so an escaped quote does not end the literal.
          ++i;
        } else if (c == (in == In::Str ? '"' : '\'')) {
          in = In::Code;
        }
        continue;
      case In::Code:
        break;
    }
    if (c == '/' && next == '*') {
      in = In::Block;
      ++i;
    } else if (c == '/' && next == '/') {
      in = In::Line;
      ++i;
    } else if (c == '`') {
      in = In::Raw;
    } else if (c == '"') {
      in = In::Str;
    } else if (c == '\'') {
      in = In::Chr;
    } else if (c == ':' && next == '=') {
      return true;
    } else if (next == '=' && std::string_view("%&*+-/^|").find(c) != std::string_view::npos) {
      // Looks at the byte next to the equals sign, which also covers "&^=" through its "^".
      return true;
    } else if ((c == '<' || c == '>') && next == '=' && before(i) == c) {
      // Separates shift assignments from comparisons: in "a <<= 1" the second "<" has another
      // before it, while in "a <= b" the byte before is a.
      return true;
    } else if (c == '=' && next != '=') {
      // The first sign of "==" is ruled out by the byte after it; its second sign and those of
      // "!=", "<=" and ">=" by the byte before. In "x = 1" that byte is x, so it counts.
      char b = before(i);
      if (b == '\0' || std::string_view("!:<=>").find(b) == std::string_view::npos) return true;
    }
  }
  return false;
}

}  // namespace gonote
