// Checked packages (the standard ones, a native library's), handed on from the importer of an
// interpreter that ends to the next one, so that a process checks each package about once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gointerp/compile/program.h"
#include "gointerp/syntax/parser.h"
#include "gointerp/types/check.h"

namespace gointerp::stdlib {

// A package as the checker left it: what compiling it into a program needs.
struct CheckedPackage {
  const void* description = nullptr;  // the PackageSource it was checked from
  std::vector<std::shared_ptr<const syntax::SyntaxTree>> trees;
  std::unique_ptr<types::Info> info;
  std::shared_ptr<types::Package> pkg;
  bool hasGenerics = false;  // declares generic functions or methods
  compile::SyntaxFacts facts;  // what compiling it found out, for the next program
};

// Checked packages by import path, closed under imports: each one's imports are in the set.
// Checking a script against them changes them (instances of their generic types, cached
// type sets), so one importer at a time uses a set.
using CheckedSet = std::map<std::string, std::unique_ptr<CheckedPackage>, std::less<>>;

// A set an ended importer handed back, or an empty one.
CheckedSet takeCheckedSet();

// Hands packages back for a later importer: those whose imports are all in the set are kept,
// without what their last importer's program and scripts left on them (run-time types,
// instances of their generic types with the scripts' or the retired packages' types).
// Every package checked against the set must still be alive: retired ones are freed here.
void handBackCheckedSet(CheckedSet set, std::vector<std::unique_ptr<CheckedPackage>> retired = {});

}  // namespace gointerp::stdlib
