// Helpers for the type checker tests: a small importer, case files, ERROR annotations and checking.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gointerp/syntax/parser.h"
#include "gointerp/types/check.h"

namespace gointerp::types::testing {

// Packages fmt, strings, errors and math with a few members declared as Go declares them.
class TestImporter : public Importer {
 public:
  std::shared_ptr<Package> Import(std::string_view path) override;

 private:
  std::vector<std::shared_ptr<Package>> cache_;
};

// One "-- name --" section of a case file.
struct Case {
  std::string name;
  std::string src;
  int firstLine = 0;  // line of the section's first source line within the case file
};
std::vector<Case> ReadCases(const std::string& path);
std::string ReadFile(const std::string& path);

// An expected error: its line, the column of the token before the comment, and the message.
struct Expected {
  int line = 0;
  int column = 0;
  std::string msg;
};
std::vector<Expected> ErrorAnnotations(std::string_view src);

// A checked program that keeps its tree, package and facts alive.
struct Checked {
  std::unique_ptr<syntax::SyntaxTree> tree;
  std::unique_ptr<Info> info = std::make_unique<Info>();
  CheckResult result;
};
Checked CheckSource(std::string_view name, std::string_view src, Importer* importer = nullptr);

}  // namespace gointerp::types::testing
