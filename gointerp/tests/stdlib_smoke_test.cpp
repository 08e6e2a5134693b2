// Tests that every standard package checks, compiles and initialises, and that unknown imports name their path.
#include <gtest/gtest.h>

#include "gointerp/stdlib/package.h"
#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

// Covers imports from both sides: the paths allPackages lists must load through the importer of
// one shared Program, while unknown or refused paths must fail with a message that names them. The
// refused cases and the hello program go through runGo and are judged by the compileError and
// output it returns.
TEST(StdlibPackages, EveryPackageImportsCleanly) {
  testing::Program p;
  for (const PackageSource& src : allPackages()) {
    std::string path(src.path);
    EXPECT_NE(p.importer().Import(path), nullptr) << path << ": " << p.importer().failure(path);
  }
}

TEST(StdlibPackages, UnknownImportNamesThePath) {
  testing::Run r = testing::runGo("package main\nimport \"no/such/pkg\"\nfunc main() { pkg.X() }\n");
  EXPECT_NE(r.compileError.find("no/such/pkg"), std::string::npos) << r.compileError;
}

// Packages below the interpreter are refused by name; internal packages only serve their own tree.
TEST(StdlibPackages, RefusedImportsSayWhy) {
  struct Case {
    const char* path;
    const char* error;
  } cases[] = {
      {"syscall", "could not import syscall (package syscall is not available to scripts)"},
      {"runtime/cgo", "could not import runtime/cgo (package runtime/cgo is not available to scripts)"},
      {"cmd/go/internal/work", "use of internal package cmd/go/internal/work not allowed"},
      {"plugin", "could not import plugin (package plugin is not available to scripts)"},
      {"internal/cpu", "use of internal package internal/cpu not allowed"},
      {"crypto/internal/digest", "use of internal package crypto/internal/digest not allowed"},
      {"unsafe", "package unsafe is not supported"},
  };
  // The blank import lets main stay empty without an unused import becoming the error reported,
  // and find accepts other text around the expected message.
  for (const Case& c : cases) {
    testing::Run r = testing::runGo(std::string("package main\nimport _ \"") + c.path + "\"\nfunc main() {}\n");
    EXPECT_NE(r.compileError.find(c.error), std::string::npos) << c.path << ": " << r.compileError;
  }
}

TEST(StdlibPackages, HelloWorld) {
  testing::Run r = testing::runGo(R"(package main

import "fmt"

func main() {
	fmt.Println("hello", 42, 1.5, true)
	fmt.Printf("%5.2f|%-4d|%q\n", 3.14159, 7, "x")
}
)");
  EXPECT_EQ(r.compileError, "");
  // %5.2f pads 3.14 to five columns on the left, %-4d pads 7 to four on the right, and %q adds the
  // quotes.
  EXPECT_EQ(r.out, "hello 42 1.5 true\n 3.14|7   |\"x\"\n");
}

}  // namespace
}  // namespace gointerp::stdlib
