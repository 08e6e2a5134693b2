// The parser's programming interface as the notebook engine and the checker use it:
// modes, expressions, inspection order, positions, node text and expression numbering.
#include <gtest/gtest.h>

#include <pthread.h>

#include <set>
#include <string>
#include <vector>

#include "gointerp/syntax/inspect.h"
#include "gointerp/syntax/parser.h"

namespace gointerp::syntax {
namespace {

// Parses short Go sources with ParseFile and ParseExpr and checks what callers read from the
// SyntaxTree: declarations and import specs, error text, offsets, node text and expression ids.
// Nodes are reached from file() or expr() through As casts, or by walking with Inspect, and
// NodePos and NodeEnd give positions that OffsetOf and PositionOf resolve. One test pushes nesting
// and chain length to extremes, on the test's thread and on one with a small stack.
TEST(SyntaxApi, ImportsOnlyStopsAfterImportsAndKeepsSpecs) {
  // Declarations after the imports are not parsed, even when they are broken.
  std::string src = "package main\nimport (\n\tm \"math\"\n\t. `strings`\n)\nimport \"fmt\"\nfunc ( {{ x :=\n";
  SyntaxTree tree = ParseFile("imports.go", src, kImportsOnly);
  ASSERT_TRUE(tree.ok()) << tree.errors().Error();
  ASSERT_EQ(tree.file()->imports.size(), 3u);
  // The grouped import is one declaration holding two specs, so three imports give two
  // declarations.
  ASSERT_EQ(tree.file()->decls.size(), 2u);
  const ImportSpec* first = tree.file()->imports[0];
  ASSERT_NE(first->name, nullptr);
  EXPECT_EQ(first->name->name, "m");
  EXPECT_EQ(first->path->value, "\"math\"");
  EXPECT_EQ(tree.file()->imports[1]->name->name, ".");
  EXPECT_EQ(tree.file()->imports[1]->path->value, "`strings`");
  EXPECT_EQ(tree.file()->imports[2]->name, nullptr);
  EXPECT_EQ(tree.TextOf(tree.file()->imports[2]), "\"fmt\"");
}

TEST(SyntaxApi, PackageClauseOnlyStopsAfterTheName) {
  SyntaxTree tree = ParseFile("p.go", "package p\nimport \"fmt\"\nfunc {\n", kPackageClauseOnly);
  ASSERT_TRUE(tree.ok()) << tree.errors().Error();
  EXPECT_EQ(tree.file()->name->name, "p");
  EXPECT_TRUE(tree.file()->decls.empty());
  EXPECT_TRUE(tree.file()->imports.empty());
}

TEST(SyntaxApi, ErrorTextCarriesFileLineAndColumn) {
  SyntaxTree tree = ParseFile("imports.go", "package main\nimport \"fmt\" x\n", kImportsOnly);
  ASSERT_FALSE(tree.ok());
  // Column 14 is the x: import takes columns 1 to 6 and the quoted path 8 to 12.
  EXPECT_EQ(tree.errors()[0].Error(), "imports.go:2:14: expected ';', found x");
  EXPECT_EQ(tree.errors().Error(), "imports.go:2:14: expected ';', found x");

  SyntaxTree two = ParseFile("a.go", "package p\nvar = 1\nfunc {\n", kAllErrors);
  ASSERT_GE(two.errors().size(), 2u);
  // The 37 characters are the whole text of the first error; a list of several prints that one and
  // then how many more there are.
  EXPECT_EQ(two.errors().Error().substr(0, 37), "a.go:2:5: expected 'IDENT', found '='");
  EXPECT_NE(two.errors().Error().find(" more errors)"), std::string::npos);
}

TEST(SyntaxApi, BrokenPackageClauseGivesEmptyFile) {
  SyntaxTree tree = ParseFile("x.go", "x := 1\n", 0);
  ASSERT_FALSE(tree.ok());
  // Even a failed package clause leaves a file with a name node, so callers can read both after an
  // error.
  ASSERT_NE(tree.file(), nullptr);
  ASSERT_NE(tree.file()->name, nullptr);
  EXPECT_TRUE(tree.file()->decls.empty());
}

TEST(SyntaxApi, ParseExprAcceptsExpressionsAndTypes) {
  struct Case {
    const char* src;
    NodeKind kind;
  };
  const Case cases[] = {
      {"a + b*c", NodeKind::BinaryExpr},
      {"f(x)\n", NodeKind::CallExpr},
      {"[]int{1, 2}", NodeKind::CompositeLit},
      {"map[string]int", NodeKind::MapType},
      {"func(x int) int { return x }", NodeKind::FuncLit},
      {"<-ch", NodeKind::UnaryExpr},
      {"x.(T)", NodeKind::TypeAssertExpr},
      {"F[int, string]", NodeKind::IndexListExpr},
  };
  for (const Case& c : cases) {
    SyntaxTree tree = ParseExpr(c.src);
    EXPECT_TRUE(tree.ok()) << c.src << ": " << tree.errors().Error();
    ASSERT_NE(tree.expr(), nullptr) << c.src;
    // Comparing names rather than enum values makes a failure print the two kinds in words.
    EXPECT_EQ(NodeKindName(tree.expr()->kind), NodeKindName(c.kind)) << c.src;
  }
  // A statement, a second operand and empty input all fail, because one expression must fill the
  // source; a final newline is still allowed, as in the f(x) case.
  EXPECT_FALSE(ParseExpr("x := 1").ok());
  EXPECT_FALSE(ParseExpr("a b").ok());
  EXPECT_FALSE(ParseExpr("").ok());
}

// The notebook wraps a chunk as a function body to find its trailing expression.
TEST(SyntaxApi, TrailingExpressionOffsetsInWrappedChunk) {
  const std::string prefix = "package main\nfunc _(){\n";
  ASSERT_EQ(prefix.size(), 23u);
  const std::string chunk = "x := 2\nstrings.Repeat(\"a\", x) // shown\n";
  // The newline before the brace matters for a chunk that ends in a line comment without a newline
  // of its own: the comment would swallow the brace.
  SyntaxTree tree = ParseFile("snippet.go", prefix + chunk + "\n}", kAllErrors);
  ASSERT_TRUE(tree.ok()) << tree.errors().Error();
  auto* fn = As<FuncDecl>(tree.file()->decls[0]);
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->name->name, "_");
  auto* last = As<ExprStmt>(fn->body->list.back());
  ASSERT_NE(last, nullptr);
  // Taking off the 23 bytes of prefix turns file offsets into chunk offsets. The expression starts
  // at 7, after the seven bytes of the first line, and ends at 29, before the space and the
  // trailing comment.
  size_t start = OffsetOf(NodePos(last->x)) - 23;
  size_t end = OffsetOf(NodeEnd(last->x)) - 23;
  EXPECT_EQ(chunk.substr(0, start), "x := 2\n");
  EXPECT_EQ(chunk.substr(start, end - start), "strings.Repeat(\"a\", x)");
}

TEST(SyntaxApi, InspectIsPreOrderAndEntersFunctionLiterals) {
  const std::string src =
      "package main\nfunc _(){\n"
      "a := 1\n"
      "f := func() { b := 2; for c := range xs { d++ } }\n"
      "e, g.h = 3, 4\n}";
  SyntaxTree tree = ParseFile("snippet.go", src, kAllErrors);
  ASSERT_TRUE(tree.ok()) << tree.errors().Error();
  std::vector<std::string> assigned;
  std::vector<std::string> order;
  Inspect(tree.file(), [&](Node* n) {
    order.emplace_back(NodeKindName(n->kind));
    if (auto* as = As<AssignStmt>(n)) {
      for (Expr* e : as->lhs) {
        // Just plain identifiers count: g.h is a selector, so the last assignment adds e alone.
        if (auto* id = As<Ident>(e)) assigned.emplace_back(id->name);
      }
    } else if (auto* r = As<RangeStmt>(n)) {
      if (auto* id = As<Ident>(r->key)) assigned.emplace_back(id->name);
    } else if (auto* inc = As<IncDecStmt>(n)) {
      if (auto* id = As<Ident>(inc->x)) assigned.emplace_back(id->name);
    }
    return true;
  });
  EXPECT_EQ(assigned, (std::vector<std::string>{"a", "f", "b", "c", "d", "e"}));
  ASSERT_GE(order.size(), 4u);
  // A parent comes before its children, and the package name is visited before the first
  // declaration.
  EXPECT_EQ(order[0], "File");
  EXPECT_EQ(order[1], "Ident");
  EXPECT_EQ(order[2], "FuncDecl");

  // Returning false skips a node's children.
  int idents = 0;
  Inspect(tree.file(), [&](Node* n) {
    if (n->kind == NodeKind::FuncLit) return false;
    if (n->kind == NodeKind::Ident) idents++;
    return true;
  });
  EXPECT_EQ(idents, 7);  // main, _, a, f, e, g, h; none from inside the literal
}

TEST(SyntaxApi, PositionsMapToLinesAndColumnsInOnePlace) {
  SyntaxTree tree = ParseFile("p.go", "package p\n\nvar x = \"héllo\" + y\n", 0);
  ASSERT_TRUE(tree.ok());
  auto* decl = As<GenDecl>(tree.file()->decls[0]);
  auto* spec = As<ValueSpec>(decl->specs[0]);
  auto* bin = As<BinaryExpr>(spec->values[0]);
  ASSERT_NE(bin, nullptr);
  Position y = tree.PositionOf(NodePos(bin->y));
  EXPECT_EQ(y.line, 3);
  EXPECT_EQ(y.column, 20);  // byte column: "é" is two bytes
  EXPECT_EQ(y.String(), "p.go:3:20");
  // Without a valid position there is no line or column to print, which leaves the file name.
  EXPECT_EQ(tree.PositionOf(kNoPos).String(), "p.go");
  EXPECT_EQ(tree.TextOf(spec), "x = \"héllo\" + y");
}

TEST(SyntaxApi, ExpressionIdsAreDenseAndUnique) {
  SyntaxTree tree = ParseFile("p.go", "package p\nfunc f(a, b int) int { return a*b + g(a)[0] }\n", 0);
  ASSERT_TRUE(tree.ok());
  std::set<uint32_t> ids;
  size_t exprs = 0;
  Inspect(tree.file(), [&](Node* n) {
    if (IsExpr(n)) {
      exprs++;
      ids.insert(static_cast<Expr*>(n)->id);
      // Ids below expr_count let a table of that size be indexed by id.
      EXPECT_LT(static_cast<Expr*>(n)->id, tree.expr_count());
    }
    return true;
  });
  // Two expressions sharing an id would make the set smaller than the count.
  EXPECT_EQ(ids.size(), exprs);
}

TEST(SyntaxApi, TreeStaysValidAfterMove) {
  std::vector<SyntaxTree> trees;
  // Pushing moves each tree into the vector and growth relocates the earlier ones, so names and
  // TextOf must still read correctly after the tree object has changed its address.
  for (int i = 0; i < 20; i++) trees.push_back(ParseFile("a.go", "package a\nvar v = 1\n", 0));
  for (const SyntaxTree& t : trees) {
    auto* spec = As<ValueSpec>(As<GenDecl>(t.file()->decls[0])->specs[0]);
    EXPECT_EQ(spec->names[0]->name, "v");
    EXPECT_EQ(t.TextOf(spec), "v = 1");
  }
}

TEST(SyntaxApi, DeepInputIsAnErrorOrADeepTreeNeverACrash) {
  // The first character picks the nesting form: parentheses, slice types, function literals for
  // the brace pair, and composite literals whose inner types are left out.
  for (const char* open_close : {"()", "[]", "{}", "T{"}) {
    std::string src = "package p\nvar x = ";
    std::string tail;
    for (int i = 0; i < 200000; i++) {
      if (open_close[0] == 'T') {
        src += i == 0 ? "T{" : "{";
        tail += "}";
      } else if (open_close[0] == '{') {
        src += "func(){";
        tail += "}";
      } else if (open_close[0] == '[') {
        src += "[]";
      } else {
        src += "(";
        tail += ")";
      }
    }
    // The innermost operand completes the text, so that depth and not a missing operand is what
    // stops the parse.
    src += open_close[0] == '[' ? "int" : open_close[0] == 'T' ? "" : "1";
    src += tail;
    SyntaxTree tree = ParseFile("deep.go", src, 0);
    ASSERT_FALSE(tree.ok()) << open_close;
    EXPECT_NE(tree.errors().Error().find("exceeded max nesting depth"), std::string::npos) << open_close;
  }
  // The guard follows the thread's own stack, so a small-stack thread is safe too.
  std::string src = "package p\nvar x = ";
  // These parentheses stay unclosed, so the parse has to fail; what counts is that it returns an
  // error within the 512 KiB stack set below.
  for (int i = 0; i < 50000; i++) src += "(";
  struct Job {
    std::string src;
    bool failed_cleanly = false;
  } job{src};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    j->failed_cleanly = !ParseFile("deep.go", j->src, 0).ok();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  // The join has to come before job is read: it ends the thread's use of this local and makes its
  // write to failed_cleanly visible here.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(job.failed_cleanly);
  // Long chains parse without nesting and give deep trees: positions and inspection
  // must not recurse along them.
  std::string chains = "package p\nvar x = 0";
  for (int i = 0; i < 300000; i++) chains += " + 1";
  chains += "\nvar y = a";
  for (int i = 0; i < 300000; i++) chains += ".b(1)[2]";
  // P *a|a can be read as an array length or as a type parameter P with a union constraint, so
  // that choice is put to a 300000-term chain as well.
  chains += "\ntype U[P *a";
  for (int i = 0; i < 300000; i++) chains += "|a";
  chains += "] int\n";
  SyntaxTree flat = ParseFile("flat.go", chains, 0);
  ASSERT_TRUE(flat.ok()) << flat.errors().Error();
  size_t nodes = 0;
  Inspect(flat.file(), [&](Node*) { return ++nodes > 0; });
  // Each + 1 adds two nodes, each .b(1)[2] adds six and each |a adds two, so the chains come to
  // about 3,000,000 nodes, well above the bound.
  EXPECT_GT(nodes, 1500000u);
  EXPECT_EQ(OffsetOf(NodePos(flat.file()->decls[1])), chains.find("var y"));
  // The last declaration ends before the final newline, hence the 1.
  EXPECT_EQ(OffsetOf(NodeEnd(flat.file()->decls[2])), chains.size() - 1);
}

TEST(SyntaxApi, CommentsModeKeepsDocAndLineComments) {
  const std::string src = "package p\n\n// Doc line.\nvar a = 1 // trailing\n\n/* free */\n";
  SyntaxTree with = ParseFile("c.go", src, kParseComments);
  ASSERT_TRUE(with.ok());
  // The doc comment, the trailing comment and the free one form separate groups; the first two can
  // also be reached from the declaration and the spec they belong to.
  ASSERT_EQ(with.file()->comments.size(), 3u);
  auto* decl = As<GenDecl>(with.file()->decls[0]);
  ASSERT_NE(decl->doc, nullptr);
  EXPECT_EQ(decl->doc->list[0]->text, "// Doc line.");
  auto* spec = As<ValueSpec>(decl->specs[0]);
  ASSERT_NE(spec->comment, nullptr);
  EXPECT_EQ(with.TextOf(spec->comment), "// trailing");

  SyntaxTree without = ParseFile("c.go", src, 0);
  // Without the mode bit the file keeps no comments and the declaration's doc pointer stays null.
  EXPECT_TRUE(without.file()->comments.empty());
  EXPECT_EQ(As<GenDecl>(without.file()->decls[0])->doc, nullptr);
}

}  // namespace
}  // namespace gointerp::syntax
