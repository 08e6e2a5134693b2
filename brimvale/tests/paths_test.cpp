// Tests of the workspace path rules, hidden paths and the binary-file test.
#include <gtest/gtest.h>

#include <filesystem>

#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/paths.h"

namespace brimvale::workspace {
namespace {

// Feeds tables of inputs to the path functions: cleaning a given path into a workspace key or an
// error text, telling hidden paths, and telling binary content from text. Those tests pass strings
// alone and create no files. The last test maps keys to places on disk and builds real folders and
// symlinks, because the answer there depends on where a link leads.
TEST(CleanRelativePath, CleansOrRefusesUntrustedPaths) {
  struct Case {
    std::string in;
    // One of key and error is filled in each case; an empty error marks a path that must be
    // accepted.
    std::string key;    // when accepted
    std::string error;  // when refused
  };
  // Outer spaces go, backslashes count as slashes, and dot segments are resolved. In "a/../../x"
  // the first ".." cancels "a" and the second would climb out, so it is refused, while "a/.."
  // cancels to nothing and counts as empty. Errors quote the input untrimmed, which is why " /x "
  // leaves two spaces after the colon.
  const std::vector<Case> cases = {
      {" src/../a.go ", "a.go", ""},
      {"./notes//b.md", "notes/b.md", ""},
      {"a\\b\\c.txt", "a/b/c.txt", ""},
      {"a/./b/../c", "a/c", ""},
      {".env", ".env", ""},
      {"C:name", "C:name", ""},  // a drive without a root is a plain name here
      {"../x", "", "invalid path: ../x"},
      {"a/../../x", "", "invalid path: a/../../x"},
      {"   ", "", "path cannot be empty"},
      {"", "", "path cannot be empty"},
      {".", "", "path cannot be empty"},
      {"a/..", "", "path cannot be empty"},
      {"/etc/passwd", "", "absolute paths are not allowed: /etc/passwd"},
      {" /x ", "", "absolute paths are not allowed:  /x "},
      {"\\\\server\\share\\f", "", "absolute paths are not allowed: \\\\server\\share\\f"},
      {"C:\\Windows\\x", "", "absolute paths are not allowed: C:\\Windows\\x"},
      {"c:/x", "", "absolute paths are not allowed: c:/x"},
      {"/", "", "absolute paths are not allowed: /"},
  };
  for (const auto& c : cases) {
    auto r = clean_relative_path(c.in);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << c.in << ": " << r.error();
      EXPECT_EQ(r.value(), c.key) << c.in;
    } else {
      ASSERT_FALSE(r.ok()) << c.in << " gave " << r.value();
      EXPECT_EQ(r.error(), c.error) << c.in;
    }
  }
  // In the optional form a blank path is a valid answer, the empty key, but climbing out is still
  // refused.
  EXPECT_EQ(clean_optional_relative_path("  ").value(), "");
  EXPECT_EQ(clean_optional_relative_path(" data/ ").value(), "data");
  EXPECT_FALSE(clean_optional_relative_path("../up").ok());
}

TEST(HiddenPath, FoldersWithDotSegmentsAreHiddenFilesOnlyThroughThem) {
  struct Case {
    const char* path;
    bool is_dir;
    bool hidden;
  };
  // A dot in the last segment counts only for a folder: ".env" as a file stays visible, while
  // ".git/config" is hidden by the folder above it.
  const std::vector<Case> cases = {
      {".git", true, true},       {".git/config", false, true}, {"src/.cache", true, true},
      {".env", false, false},     {"src/.env", false, false},   {"src", true, false},
      {"a/.b/c.txt", false, true}, {"main.go", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_hidden_path(c.path, c.is_dir), c.hidden) << c.path;
}

TEST(BinaryTest, ExtensionsContentAndNotebooks) {
  struct Case {
    const char* name;
    std::string path;
    std::string bytes;
    bool binary;
  };
  // Control bytes are tolerated up to a share: 3 of 10 is still text, 4 of 10 is not. Strings with
  // a zero byte are given their length, as construction from a plain literal would stop at that
  // byte. The split literals keep letters such as "abc" from being read as further digits of the
  // hex escape before them.
  const std::vector<Case> cases = {
      {"image by extension, any case", "a.PNG", "plain text", true},
      {"workbook by extension", "dir.v2/book.xlsm", "", true},
      {"notebook with a zero byte is text", "n.ipynb", std::string("{\0}", 3), false},
      {"empty file is text", "e.txt", "", false},
      {"3 of 10 control bytes is text", "c.txt", std::string("\x01\x02\x03" "abcdefg"), false},
      {"4 of 10 control bytes is binary", "c.txt", std::string("\x01\x02\x03\x04" "abcdef"), true},
      {"tab, newline, CR, FF, VT and DEL do not count", "w.txt", "\t\n\r\f\v\x7f\t\n\r\f", false},
      {"zero byte", "z.bin", std::string("ab\0cd", 5), true},
      {"invalid UTF-8", "u.txt", "caf\xe9", true},
      {"valid UTF-8", "u.txt", "caf\xc3\xa9 \xe2\x82\xac", false},
      {"surrogate encoding is invalid", "s.txt", "\xed\xa0\x80", true},
      {"dot in a folder name only", "v1.png/readme", "text", false},
  };
  for (const auto& c : cases) EXPECT_EQ(should_treat_as_binary(c.path, c.bytes), c.binary) << c.name;
  // The extension starts at the last dot of the file name and keeps its case; a dot in a folder
  // name gives none.
  EXPECT_EQ(path_extension("a/b.tar.GZ"), ".GZ");
  EXPECT_EQ(path_extension("v1.2/Makefile"), "");
}

TEST(DiskPathForKey, RefusesKeysThatLeaveTheFolderThroughASymlink) {
  // Two separate folders, so that a link from one to the other really leaves the root.
  testing::ScratchDir root, outside;
  std::filesystem::create_directory(root / "inside");
  std::filesystem::create_directory_symlink(outside.path(), root / "escape");
  std::filesystem::create_directory_symlink(root / "inside", root / "alias");

  EXPECT_TRUE(disk_path_for_key(root.path(), "inside/new.txt").ok());
  // A symlink is no reason to refuse by itself: this one leads back into the root.
  EXPECT_TRUE(disk_path_for_key(root.path(), "alias/new.txt").ok());
  // Missing parent folders are no error, so a key can be mapped before its file is created.
  EXPECT_TRUE(disk_path_for_key(root.path(), "not/yet/made.txt").ok());
  auto escaped = disk_path_for_key(root.path(), "escape/x.txt");
  ASSERT_FALSE(escaped.ok());
  EXPECT_EQ(escaped.error(), "invalid path: escape/x.txt");
}

}  // namespace
}  // namespace brimvale::workspace
