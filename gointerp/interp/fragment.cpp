// This file implements the splitting of notebook fragments with the Go scanner.
#include "gointerp/interp/fragment.h"

#include "gointerp/syntax/arena.h"
#include "gointerp/syntax/scanner.h"

namespace gointerp::interp {

namespace {

struct CountErrors final : syntax::ScanErrorSink {
  int n = 0;
  void ScanError(size_t, std::string_view) override { ++n; }
};

bool isDeclKeyword(syntax::Token t) {
  using syntax::Token;
  return t == Token::Import || t == Token::Func || t == Token::Type || t == Token::Var || t == Token::Const;
}

}  // namespace

bool startsWithFuncLiteral(std::string_view text) {
  using syntax::Token;
  CountErrors errs;
  syntax::Arena arena;
  syntax::Scanner sc(text, &errs, syntax::Scanner::kDontInsertSemis, &arena);
  if (sc.Scan().tok != Token::Func || sc.Scan().tok != Token::LParen) return false;
  // Past the first parameter list: a method declaration names the method and opens its
  // parameters, "func (r T) M(" ; anything else belongs to a literal.
  for (int depth = 1; depth > 0;) {
    Token t = sc.Scan().tok;
    if (t == Token::EndOfFile) return false;
    if (t == Token::LParen) ++depth;
    if (t == Token::RParen) --depth;
  }
  if (sc.Scan().tok != Token::Ident) return true;
  return sc.Scan().tok != Token::LParen;
}

Fragment splitFragment(std::string_view text) {
  Fragment f;
  CountErrors errs;
  syntax::Arena arena;
  syntax::Scanner sc(text, &errs, 0, &arena);
  int depth = 0;
  size_t start = std::string_view::npos;
  syntax::Token first = syntax::Token::Illegal;
  bool defineAtTop = false;
  // Each piece keeps its place in the user's text through a /*line*/ directive, so
  // errors point at the line and column the user wrote, not at the generated file.
  size_t line = 1, lineStart = 0, counted = 0;  // pieces come in order: count lines once
  auto placeOf = [&](size_t offset) {
    for (; counted < offset; ++counted)
      if (text[counted] == '\n') {
        ++line;
        lineStart = counted + 1;
      }
    return "/*line main.go:" + std::to_string(line) + ":" + std::to_string(offset - lineStart + 1) + "*/";
  };
  auto finish = [&](size_t end) {
    if (start == std::string_view::npos) return;
    std::string item = placeOf(start) + std::string(text.substr(start, end - start));
    if (first == syntax::Token::Package) {
      f.hasPackageClause = true;
    } else if (isDeclKeyword(first) && !(first == syntax::Token::Func && startsWithFuncLiteral(item))) {
      f.decls.push_back(item);
    } else if (defineAtTop) {
      size_t at = item.find(":=");
      f.hoisted.push_back("var " + item.substr(0, at) + "= " + item.substr(at + 2));
    } else {
      f.statements.push_back(item);
    }
    start = std::string_view::npos;
    defineAtTop = false;
  };
  bool onlyIdents = true;
  for (;;) {
    syntax::TokenItem t = sc.Scan();
    if (t.tok == syntax::Token::EndOfFile) {
      finish(text.size());
      break;
    }
    size_t off = syntax::OffsetOf(t.pos);
    if (t.tok == syntax::Token::Semicolon && depth == 0) {
      finish(off);
      continue;
    }
    if (start == std::string_view::npos) {
      start = off;
      first = t.tok;
      onlyIdents = true;
    }
    switch (t.tok) {
      case syntax::Token::LParen: case syntax::Token::LBrack: case syntax::Token::LBrace: ++depth; break;
      case syntax::Token::RParen: case syntax::Token::RBrack: case syntax::Token::RBrace: --depth; break;
      case syntax::Token::Define:
        // "a, b := x" at the top: a package variable, readable from later fragments.
        if (depth == 0 && onlyIdents && first == syntax::Token::Ident) defineAtTop = true;
        onlyIdents = false;
        break;
      case syntax::Token::Ident: case syntax::Token::Comma: break;
      default: onlyIdents = false; break;
    }
  }
  f.scanErrors = errs.n;
  return f;
}

std::string fragmentFile(const Fragment& f, bool returnLast) {
  std::string out = "package main\n";
  for (const std::string& d : f.decls) out += d + "\n";
  for (const std::string& h : f.hoisted) out += h + "\n";
  if (f.statements.empty()) return out;
  out += "func " + std::string(kEvalFunc) + "()";
  if (returnLast) out += " any";
  out += " {\n";
  for (size_t i = 0; i < f.statements.size(); ++i) {
    bool last = i + 1 == f.statements.size();
    if (last && returnLast) out += "return ";
    out += f.statements[i] + "\n";
  }
  out += "}\n";
  return out;
}

}  // namespace gointerp::interp
