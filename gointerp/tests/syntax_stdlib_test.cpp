// The parser over Go's whole standard library: no errors, and the same trees as Go's parser.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gointerp/syntax/parser.h"
#include "gointerp/tests/syntax_dump.h"

namespace gointerp::syntax {
namespace {

namespace fs = std::filesystem;
using testing::DumpTree;
using testing::Fnv64a;
using testing::ReadFileOrEmpty;

const std::string kGoRoot = "/usr/share/go-1.19/src";
const std::string kDataDir = std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/syntax/";

// Every .go file under the root, outside testdata folders, relative to the root.
std::vector<std::string> StandardLibraryFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(kGoRoot, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    if (it->is_directory() && it->path().filename() == "testdata") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".go") {
      files.push_back(fs::relative(it->path(), kGoRoot).string());
    }
  }
  return files;
}

class StandardLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kGoRoot)) GTEST_SKIP() << kGoRoot << " missing: run scripts/setup.sh (golang-1.19-src)";
  }
};

TEST_F(StandardLibrary, EveryFileParsesWithoutError) {
  std::vector<std::string> files = StandardLibraryFiles();
  ASSERT_GT(files.size(), 4000u);
  std::vector<std::string> failures;
  for (const std::string& rel : files) {
    std::string src = ReadFileOrEmpty(kGoRoot + "/" + rel);
    SyntaxTree tree = ParseFile(rel, src, kParseComments | kAllErrors);
    if (!tree.ok() && failures.size() < 10) failures.push_back(tree.errors()[0].Error());
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " files failed, first: " << failures[0];
}

// Compares each file listed in `hash_file` ("hash lines path") with the hash of our dump:
// the tree with comments, errors, and the errors again with every error reported.
void CompareWithHashes(const std::string& root, const std::string& hash_file, size_t min_files) {
  std::string hashes = ReadFileOrEmpty(kDataDir + hash_file);
  ASSERT_FALSE(hashes.empty());
  size_t checked = 0;
  std::vector<std::string> mismatches;
  for (size_t i = 0; i < hashes.size();) {
    size_t nl = hashes.find('\n', i);
    std::string line = hashes.substr(i, nl - i);
    i = nl == std::string::npos ? hashes.size() : nl + 1;
    char rel[512];
    uint64_t want_hash = 0;
    size_t want_lines = 0;
    if (std::sscanf(line.c_str(), "%" SCNx64 " %zu %511s", &want_hash, &want_lines, rel) != 3) continue;
    // Generated files (zdefaultcc.go...) ship with the compiler package, not the sources:
    // a machine with the sources alone lacks them.
    if (!fs::is_regular_file(root + "/" + rel)) continue;
    std::string src = ReadFileOrEmpty(root + "/" + rel);
    std::string dump = DumpTree(ParseFile(rel, src, kParseComments));
    SyntaxTree all = ParseFile(rel, src, kAllErrors);
    for (const auto& e : all.errors()) dump += "A " + e.Error() + "\n";
    checked++;
    if (Fnv64a(dump) != want_hash && mismatches.size() < 10) {
      mismatches.push_back(std::string(rel) + " (" + std::to_string(want_lines) + " lines expected)");
    }
  }
  EXPECT_GE(checked, min_files);
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << "+ mismatching files, first: " << mismatches[0];
}

TEST_F(StandardLibrary, TreesMatchGoParserHashes) { CompareWithHashes(kGoRoot, "stdlib_hashes.txt", 4000); }

// Go's own test programs include many deliberately broken files: error recovery and
// error lists must match too.
TEST_F(StandardLibrary, GoTestProgramsMatchGoParserHashes) {
  const std::string root = "/usr/share/go-1.19/test";
  if (!fs::is_directory(root)) GTEST_SKIP() << root << " missing";
  CompareWithHashes(root, "gotest_hashes.txt", 3000);
}

TEST_F(StandardLibrary, SampleTreesMatchGoDumpsLineByLine) {
  std::string golden = ReadFileOrEmpty(kDataDir + "stdlib_sample.golden");
  ASSERT_FALSE(golden.empty());
  // Sections start with "== relative/path.go".
  size_t pos = 0;
  int files = 0;
  while ((pos = golden.find("== ", pos)) != std::string::npos) {
    size_t name_end = golden.find('\n', pos);
    std::string rel = golden.substr(pos + 3, name_end - pos - 3);
    size_t next = golden.find("\n== ", name_end);
    std::string want = golden.substr(name_end + 1, next == std::string::npos ? std::string::npos : next + 1 - name_end - 1);
    std::string got = DumpTree(ParseFile(rel, ReadFileOrEmpty(kGoRoot + "/" + rel), kParseComments));
    SCOPED_TRACE(rel);
    if (got != want) {
      size_t i = 0;
      while (i < want.size() && i < got.size() && want[i] == got[i]) i++;
      size_t b = want.rfind('\n', i);
      b = b == std::string::npos ? 0 : b + 1;
      ADD_FAILURE() << "first difference near: want \"" << want.substr(b, want.find('\n', b) - b) << "\" got \""
                    << got.substr(b, got.find('\n', b) - b) << "\"";
    }
    files++;
    pos = next == std::string::npos ? golden.size() : next + 1;
  }
  EXPECT_GE(files, 5);
}

}  // namespace
}  // namespace gointerp::syntax
