// Tests of the embedded page lookup against the bundle it was generated from.
#include "brimvale/assets/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using brimvale::assets::find;

// Binary mode keeps the bytes untranslated. A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Compares in both directions: each file on disk must be found with equal bytes, and the final
// count exposes embedded entries that have no file.
TEST(Assets, EveryBundleFileIsEmbeddedByteForByte) {
  const fs::path root = BRIMVALE_BUNDLE_DIR;
  ASSERT_TRUE(fs::exists(root / "index.html"));
  std::size_t count = 0;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    // The generic form uses "/" separators on every platform, matching the paths in the table.
    const std::string rel = fs::relative(item.path(), root).generic_string();
    const auto asset = find("/" + rel);
    ASSERT_TRUE(asset.has_value()) << rel;
    EXPECT_EQ(asset->text(), readFile(item.path())) << rel;
    ++count;
  }
  EXPECT_EQ(count, brimvale::assets::paths().size());
}

// Covers the steps of path clean-up: the empty path, the leading slash, the query and the
// fragment, each ending at a file with its content type.
TEST(Assets, RequestPathsMapToFilesAndContentTypes) {
  struct Case {
    const char* request;
    const char* content_type;
  };
  const Case cases[] = {
      {"/", "text/html; charset=utf-8"},
      {"", "text/html; charset=utf-8"},
      {"/index.html?v=2", "text/html; charset=utf-8"},
      {"index.html#top", "text/html; charset=utf-8"},
      {"/main.js", "text/javascript; charset=utf-8"},
      {"/main.css", "text/css; charset=utf-8"},
      {"/editor.worker.js", "text/javascript; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const auto asset = find(c.request);
    ASSERT_TRUE(asset.has_value()) << c.request;
    EXPECT_EQ(asset->content_type, c.content_type) << c.request;
    EXPECT_FALSE(asset->bytes.empty()) << c.request;
  }
}

TEST(Assets, FontsAreServedAsFonts) {
  int fonts = 0;
  for (std::string_view path : brimvale::assets::paths()) {
    // Embedded paths carry no leading slash, so the prefix is tested without one.
    if (!path.starts_with("fonts/")) continue;
    const auto asset = find(path);
    ASSERT_TRUE(asset.has_value());
    EXPECT_TRUE(asset->content_type.starts_with("font/")) << path;
    ++fonts;
  }
  EXPECT_GE(fonts, 2);  // the icon font and the editor's own
}

// Lookup neither resolves dot segments nor folds case. "/../index.html" is searched as
// "../index.html", and "//etc/passwd" loses both slashes and is searched as "etc/passwd"; neither
// equals an embedded path. A directory such as "fonts" has no entry of its own.
TEST(Assets, UnknownAndEscapingPathsAreNotFound) {
  const char* cases[] = {"/missing.js", "/../index.html", "/fonts", "/fonts/", "/main.js/",
                         "//etc/passwd", "/INDEX.HTML"};
  for (const char* request : cases) EXPECT_FALSE(find(request).has_value()) << request;
}

}  // namespace
