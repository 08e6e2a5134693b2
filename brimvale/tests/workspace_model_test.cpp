// Tests of the workspace model: disk and memory forms, the refresh merge, listing and queries.
#include <gtest/gtest.h>

#include <filesystem>

#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/file_operations.h"
#include "brimvale/workspace/queries.h"

namespace brimvale::workspace {
namespace {

using testing::find_entry;
using testing::read_text;
using testing::ScratchDir;
using testing::use_folder;
using testing::write_text;

// Walks a table of disk texts through load_content and disk_bytes, so both directions of the Go
// form are held to one set of expectations. A case with equal disk and saved text is a lossless
// round trip; the headerless cases differ because saving adds the clause and a blank line.
TEST(GoDiskForm, HeaderRoundTripsAndForeignPackagesStayIntact) {
  struct Case {
    const char* name;
    std::string disk;       // bytes on disk
    std::string memory;     // content after loading
    std::string saved;      // bytes written back from that content
  };
  // The clause is taken off only when it is exactly "package main", a newline and a blank line.
  // The CRLF case shows this: its header stays in memory, and the text ends in "\r" because just
  // the final "\n" is cut.
  const std::vector<Case> cases = {
      {"our header", "package main\n\nfmt.Println(1)\n", "fmt.Println(1)", "package main\n\nfmt.Println(1)\n"},
      {"no header gains one", "x := 1\n", "x := 1", "package main\n\nx := 1\n"},
      {"only one final newline removed", "x\n\n", "x\n", "package main\n\nx\n\n"},
      {"other package is kept as it is", "package util\n\nfunc F() {}\n", "package util\n\nfunc F() {}",
       "package util\n\nfunc F() {}\n"},
      {"package main without blank line not doubled", "package main\nfunc main() {}\n",
       "package main\nfunc main() {}", "package main\nfunc main() {}\n"},
      {"CRLF file not doubled", "package main\r\n\r\nx\r\n", "package main\r\n\r\nx\r",
       "package main\r\n\r\nx\r\n"},
      {"comment before the clause", "// Package p.\npackage p\n", "// Package p.\npackage p",
       "// Package p.\npackage p\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedContent loaded = load_content("a/x.go", c.disk);
    EXPECT_FALSE(loaded.is_binary);
    EXPECT_EQ(loaded.content, c.memory);
    WorkspaceFile f;
    // The name matters to disk_bytes too, since the ".go" ending selects the form that puts back
    // the header and the final newline.
    f.name = "a/x.go";
    f.content = loaded.content;
    EXPECT_EQ(disk_bytes(f).value(), c.saved);
  }
  // Only ".go" keys (case-sensitive) get the Go form.
  EXPECT_EQ(load_content("x.GO", "package main\n\nx\n").content, "package main\n\nx\n");
  // The keyword has to be a whole word, so an identifier that merely starts with it is no clause;
  // nor is a clause inside a block comment.
  EXPECT_FALSE(has_package_clause("packages := 1"));
  EXPECT_FALSE(has_package_clause("/* package p */ x := 1"));
}

// Hiding applies to folders whose name starts with a dot, at the top level and deeper down, while
// a dot file such as .env is listed.
TEST(WorkspaceListing, LoadsFilesHidesDotFoldersAndSorts) {
  ScratchDir dir;
  write_text(dir / "b.txt", "bee");
  write_text(dir / "main.go", "package main\n\nprintln(1)\n");
  write_text(dir / ".env", "K=V");
  write_text(dir / ".git/config", "[core]");
  write_text(dir / "img/logo.png", "not really a png");
  write_text(dir / "sub/.cache/x.txt", "hidden");
  WorkspaceHolder holder;
  use_folder(holder, dir.str());

  auto list = list_files(holder);
  std::vector<std::string> names;
  for (const auto& f : list) names.push_back(f.name);
  // Folders are entries of their own, and "sub" stays in the list although its one child is
  // hidden.
  EXPECT_EQ(names, (std::vector<std::string>{".env", "b.txt", "img", "img/logo.png", "main.go", "sub"}));
  EXPECT_EQ(find_entry(list, "main.go")->content, "println(1)");
  // The size counts bytes on disk, not the text in memory: 12 for "package main", 2 newlines, 10
  // for "println(1)" and 1 final newline make 25, while the content has 10.
  EXPECT_EQ(find_entry(list, "main.go")->size, 25);
  const WorkspaceFile* png = find_entry(list, "img/logo.png");
  // The bytes are plain ASCII, so here the binary flag follows from the file name. Binary content
  // is held as base64, hence the decoding below.
  EXPECT_TRUE(png->is_binary);
  EXPECT_EQ(base64_decode(png->content).value(), "not really a png");
  EXPECT_TRUE(find_entry(list, "img")->is_dir);
  // The test sets no active file, so opening or listing the folder must have picked one.
  EXPECT_FALSE(get_active_file(holder).empty());
}

// What counts is where a link leads: a target outside the folder drops the entry entirely, for
// files and folders alike, while a link to a file inside is listed with its target's content.
TEST(WorkspaceListing, SymlinksAreListedOnlyWhenTheyStayInside) {
  ScratchDir dir, outside;
  write_text(outside / "secret.txt", "outside");
  write_text(dir / "real.txt", "inside");
  std::filesystem::create_symlink(outside / "secret.txt", dir / "leak.txt");
  std::filesystem::create_directory_symlink(outside.path(), dir / "leakdir");
  std::filesystem::create_symlink(dir / "real.txt", dir / "alias.txt");
  WorkspaceHolder holder;
  use_folder(holder, dir.str());
  auto list = list_files(holder);
  EXPECT_EQ(find_entry(list, "leak.txt"), nullptr);
  EXPECT_EQ(find_entry(list, "leakdir"), nullptr);
  ASSERT_NE(find_entry(list, "alias.txt"), nullptr);
  EXPECT_EQ(find_entry(list, "alias.txt")->content, "inside");
  // Writing through a link that leads out of the folder is refused.
  EXPECT_EQ(create_new_file(holder, "leakdir/x.txt", {}).error(), "invalid path: leakdir/x.txt");
  // The error text alone would not prove that nothing was written, so the outside folder is
  // checked as well.
  EXPECT_FALSE(std::filesystem::exists(outside / "x.txt"));
}

TEST(WorkspaceListing, SizeLimitBoundary) {
  ScratchDir dir;
  WorkspaceHolder holder;
  use_folder(holder, dir.str());
  // The comma expression first creates the empty file, then passes its path on; resize_file needs
  // an existing file to extend.
  std::filesystem::resize_file((write_text(dir / "at.txt", ""), dir / "at.txt"), kSizeLimit);
  std::filesystem::resize_file((write_text(dir / "over.txt", ""), dir / "over.txt"), kSizeLimit + 1);
  // resize_file fills with zero bytes, which makes the loaded file binary; both facts are checked.
  auto list = list_files(holder);
  const WorkspaceFile* at = find_entry(list, "at.txt");
  const WorkspaceFile* over = find_entry(list, "over.txt");
  // Stops the test before a null entry is dereferenced below.
  ASSERT_TRUE(at && over);
  EXPECT_FALSE(at->too_large);
  // The limit is inclusive: 55 * 1024 * 1024 = 57671680 bytes still load, and one byte more sets
  // too_large.
  EXPECT_EQ(at->size, 57671680);
  EXPECT_FALSE(at->content.empty());
  EXPECT_TRUE(over->too_large);
  EXPECT_TRUE(over->content.empty());
  // This file holds zero bytes too, but its content is not loaded, so the binary flag stays off.
  EXPECT_FALSE(over->is_binary);
  EXPECT_EQ(get_file_content(holder, "over.txt").error(), "file too large to preview");
}

// Edits five files on disk behind the model's back and lists again, to pin down which side wins
// for clean, edited, deleted and replaced entries.
TEST(WorkspaceRefresh, UnsavedTextWinsAndCleanEntriesFollowTheDisk) {
  ScratchDir dir;
  write_text(dir / "clean.txt", "v1");
  write_text(dir / "edited.txt", "disk v1");
  write_text(dir / "gone-clean.txt", "x");
  write_text(dir / "gone-edited.txt", "x");
  write_text(dir / "becomes-dir.txt", "x");
  WorkspaceHolder holder;
  auto ws = use_folder(holder, dir.str());
  // The first listing takes in the v1 state, which the later disk changes are merged against.
  list_files(holder);
  ASSERT_TRUE(update_file_content(holder, "edited.txt", "my text").ok());
  ASSERT_TRUE(update_file_content(holder, "gone-edited.txt", "keep me").ok());
  // This unsaved text is meant to be dropped: once a folder has taken the file's name, the entry
  // can no longer hold text.
  ASSERT_TRUE(update_file_content(holder, "becomes-dir.txt", "lost").ok());

  write_text(dir / "clean.txt", "v2");
  write_text(dir / "edited.txt", "disk v2");
  std::filesystem::remove(dir / "gone-clean.txt");
  std::filesystem::remove(dir / "gone-edited.txt");
  std::filesystem::remove(dir / "becomes-dir.txt");
  std::filesystem::create_directory(dir / "becomes-dir.txt");
  write_text(dir / "new.txt", "n");

  auto list = list_files(holder);
  EXPECT_EQ(find_entry(list, "clean.txt")->content, "v2");
  EXPECT_EQ(find_entry(list, "edited.txt")->content, "my text");
  EXPECT_TRUE(find_entry(list, "edited.txt")->modified);
  EXPECT_EQ(find_entry(list, "gone-clean.txt"), nullptr);
  // An unsaved entry outlives its file, since the text in memory is then the last copy; the clean
  // entry above goes away with its file.
  ASSERT_NE(find_entry(list, "gone-edited.txt"), nullptr);
  EXPECT_TRUE(find_entry(list, "becomes-dir.txt")->is_dir);
  EXPECT_FALSE(find_entry(list, "becomes-dir.txt")->modified);
  EXPECT_EQ(find_entry(list, "new.txt")->content, "n");
  EXPECT_TRUE(is_modified(holder));  // gone-edited.txt is still unsaved
}

// The active file must name an entry that exists. With a.txt gone after the refresh, b.txt is the
// one file left to take over.
TEST(WorkspaceRefresh, ActiveFileDeletedOutsideIsReplaced) {
  ScratchDir dir;
  write_text(dir / "a.txt", "a");
  write_text(dir / "b.txt", "b");
  WorkspaceHolder holder;
  use_folder(holder, dir.str());
  list_files(holder);
  ASSERT_TRUE(set_active_file(holder, "a.txt").ok());
  std::filesystem::remove(dir / "a.txt");
  list_files(holder);
  EXPECT_EQ(get_active_file(holder), "b.txt");
}

TEST(WorkspaceQueries, ErrorsAndEmptyResultsWithoutOrWithWorkspace) {
  // An empty holder gives empty or false results from the listing and state queries, and an error
  // from those that need a particular file.
  WorkspaceHolder none;
  EXPECT_TRUE(list_files(none).empty());
  EXPECT_EQ(workspace_info(none), nlohmann::ordered_json({{"initialized", false}}));
  EXPECT_EQ(get_file_content(none, "a").error(), "workspace not initialized");
  EXPECT_EQ(set_active_file(none, "a").error(), "workspace not initialized");
  EXPECT_FALSE(is_modified(none));

  ScratchDir dir;
  write_text(dir / "d/f.txt", "f");
  WorkspaceHolder holder;
  use_folder(holder, dir.str());
  list_files(holder);
  EXPECT_EQ(set_active_file(holder, "d").error(), "path is a directory: d");
  // The path is trimmed and normalised before the lookup, so " x/../nope " is reported as "nope".
  EXPECT_EQ(set_active_file(holder, " x/../nope ").error(), "file not found: nope");
  // A path that climbs above the folder has no valid key, so the error repeats it as it was given.
  EXPECT_EQ(get_file_content(holder, "../f").error(), "invalid path: ../f");
  EXPECT_EQ(get_file_content(holder, "d").error(), "path is a directory: d");
  EXPECT_EQ(get_file_content(holder, "./d/f.txt").value(), "f");
  auto info = workspace_info(holder);
  // Folders count as well: "d" and "d/f.txt" make 2.
  EXPECT_EQ(info["fileCount"], 2);
  EXPECT_EQ(info["workDir"], dir.str());
  EXPECT_EQ(info["isTemp"], false);
}

TEST(TemporaryWorkspace, InitWritesMainGoAndCleanupRemovesTheFolder) {
  WorkspaceHolder holder;
  const std::string code = "func main() {}";
  ASSERT_TRUE(init_workspace(holder, code).ok());
  auto ws = holder.get();
  ASSERT_TRUE(ws);
  // The path is copied now because it is needed after the cleanup, when the holder has no
  // workspace to ask.
  std::string folder = ws->work_dir();
  EXPECT_EQ(std::filesystem::path(folder).filename().string().rfind("brimvale-workspace-", 0), 0u);
  EXPECT_EQ(read_text(std::filesystem::path(folder) / "main.go"), "package main\n\nfunc main() {}\n");
  EXPECT_EQ(get_active_file(holder), "main.go");
  // Before a listing the size is that of the text in memory, 14 bytes; the refresh below replaces
  // it with the 29 bytes on disk.
  EXPECT_EQ(ws->read()->files.at("main.go").size, 14);
  auto list = list_files(holder);
  EXPECT_EQ(find_entry(list, "main.go")->size, 14 + 15);  // header, blank line and final newline on disk
  EXPECT_EQ(find_entry(list, "main.go")->content, code);

  ASSERT_TRUE(init_workspace(holder, "other").ok());  // already there: unchanged
  // The same object is still held, so the second init did not build a new workspace around the new
  // code.
  EXPECT_EQ(holder.get(), ws);

  ASSERT_TRUE(cleanup_workspace(holder).ok());
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(holder.get(), nullptr);
  EXPECT_TRUE(cleanup_workspace(holder).ok());  // second call: nothing to do
}

// Counterpart of the temporary workspace: a folder opened by the user is let go of but stays on
// disk with its files.
TEST(FolderWorkspace, CleanupNeverTouchesTheFolder) {
  ScratchDir dir;
  write_text(dir / "keep.txt", "k");
  WorkspaceHolder holder;
  use_folder(holder, dir.str());
  ASSERT_TRUE(cleanup_workspace(holder).ok());
  EXPECT_EQ(read_text(dir / "keep.txt"), "k");
}

}  // namespace
}  // namespace brimvale::workspace
