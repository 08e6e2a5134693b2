// Splitting a notebook fragment into declarations and top-level statements, and the file text made of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gointerp::interp {

struct Fragment {
  bool hasPackageClause = false;  // a whole file: use the text as it is
  std::vector<std::string> decls;       // import, const, type, var and func declarations
  std::vector<std::string> hoisted;     // top-level "a, b := x" as package variables: "var a, b = x"
  std::vector<std::string> statements;  // everything else, in order
  int scanErrors = 0;
};

// Whether text (a statement's beginning) is a function literal such as `func() {}` or
// `func(x int) int { ... }(3)` rather than a function or method declaration.
bool startsWithFuncLiteral(std::string_view text);

// Splits text at top-level statement boundaries (semicolons outside brackets).
Fragment splitFragment(std::string_view text);

// The name of the function that runs a fragment's statements.
inline constexpr std::string_view kEvalFunc = "__brimvale_eval";

// A file of package main: declarations, hoisted variables, and a function
// running the statements; with returnLast, the last statement is returned as a value.
std::string fragmentFile(const Fragment& f, bool returnLast);

}  // namespace gointerp::interp
