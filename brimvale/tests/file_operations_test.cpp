// Tests of the workspace file operations: edits, saves, auto-save, create, delete and rename.
#include <gtest/gtest.h>

#include <filesystem>

#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/file_operations.h"
#include "brimvale/workspace/queries.h"

namespace brimvale::workspace {
namespace {

namespace fs = std::filesystem;
using testing::find_entry;
using testing::read_text;
using testing::ScratchDir;
using testing::use_folder;
using testing::write_text;

const NewFileTemplates kTemplates{"func main() {}", [] { return Result<std::string>(std::string("{\"cells\":[]}")); }};

// The name database.csv starts with the letters of the folder data, so an operation on data that
// compared bare string prefixes would hit it too. Files must be written before open(), or the
// tests would start without their entries.
class FileOps : public ::testing::Test, protected testing::FolderWorkspace {
 protected:
  void SetUp() override {
    write_text(dir / "main.go", "package main\n\nx := 1\n");
    write_text(dir / "data/x.csv", "1,2");
    write_text(dir / "database.csv", "3,4");
    open();
  }
};

TEST_F(FileOps, EditingBackToTheSavedTextMakesTheFileClean) {
  ASSERT_TRUE(update_file_content(holder, "main.go", "x := 2").ok());
  EXPECT_TRUE(entry("main.go").modified);
  // An edit sets the size to the length of the held text, 6 for "x := 2", without the package line
  // that exists only on disk.
  EXPECT_EQ(entry("main.go").size, 6);
  EXPECT_TRUE(is_modified(holder));
  ASSERT_TRUE(update_file_content(holder, "main.go", "x := 1").ok());
  EXPECT_FALSE(entry("main.go").modified);
  EXPECT_FALSE(is_modified(holder));

  // Same text as held: nothing changes, not even the size from disk.
  WorkspaceHolder other;
  use_folder(other, dir.str());
  list_files(other);
  ASSERT_TRUE(update_file_content(other, "main.go", "x := 1").ok());
  // The disk form counts 12 for "package main", 2 newlines, 6 for "x := 1" and a final newline:
  // 21. An edit that was really applied would have made it 6.
  EXPECT_EQ(other.get()->read()->files.at("main.go").size, 21);
}

TEST_F(FileOps, RefusalsAreTestedInOrder) {
  write_text(dir / "pic.png", "png");
  // Without this listing pic.png would have no entry, and its case would end in "file not found"
  // before the binary test.
  list_files(holder);
  struct Case {
    const char* name;
    Status status;
    std::string error;
  };
  WorkspaceHolder none;
  // All calls run here, in order and on the same holder, before the loop compares anything. This
  // works because each one is refused and so leaves the state for the next as it was. "./main.go"
  // and "data/" count as the same names because paths are normalized before they are compared.
  const std::vector<Case> cases = {
      {"no workspace", update_file_content(none, "a", "b"), "workspace not initialized"},
      {"path rule", update_file_content(holder, "/abs", "b"), "absolute paths are not allowed: /abs"},
      {"missing", update_file_content(holder, "nope.txt", "b"), "file not found: nope.txt"},
      {"folder", update_file_content(holder, "data", "b"), "path is a directory: data"},
      {"binary", update_file_content(holder, "pic.png", "b"), "binary files cannot be edited: pic.png"},
      {"same name", rename_file(holder, "main.go", "./main.go"), "new filename is the same as the old filename"},
      {"rename folder as file", rename_file(holder, "data", "d2"), "path is a directory: data"},
      {"rename onto entry", rename_file(holder, "main.go", "database.csv"), "file already exists: database.csv"},
      {"delete folder via file", delete_folder(holder, "main.go"), "folder not found: main.go"},
      {"folder same name", rename_folder(holder, "data", "data/"), "new folder name is the same as the old name"},
      {"create over folder", create_new_file(holder, "data", kTemplates), "file already exists: data"},
      {"folder over file", create_folder(holder, "main.go"), "path already exists: main.go"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status.error(), c.error) << c.name;
}

TEST_F(FileOps, SaveWritesTheDiskFormAndTemporaryWorkspacesRefuse) {
  ASSERT_TRUE(update_file_content(holder, "main.go", "y := 2").ok());
  ASSERT_TRUE(save_file(holder, "main.go").ok());
  // Saving puts the package line and the final newline back around the held text.
  EXPECT_EQ(read_text(dir / "main.go"), "package main\n\ny := 2\n");
  EXPECT_FALSE(is_modified(holder));

  // Save all rewrites clean files too.
  fs::remove(dir / "database.csv");
  ASSERT_TRUE(save_all_files(holder).ok());
  EXPECT_EQ(read_text(dir / "database.csv"), "3,4");

  ws->edit()->is_temp = true;
  // No entry is called "whatever", so this error shows that the temporary check comes before the
  // lookup.
  EXPECT_EQ(save_file(holder, "whatever").error(), "temporary workspace: please open or create a workspace first");
  EXPECT_EQ(save_all_files(holder).error(), "temporary workspace: please open or create a workspace first");
}

TEST_F(FileOps, AutoSaveWritesModifiedFilesButKeepsThemUnsaved) {
  ws->edit()->is_temp = true;
  ASSERT_TRUE(update_file_content(holder, "database.csv", "5,6").ok());
  ASSERT_TRUE(auto_save_temp_workspace(holder).ok());
  EXPECT_EQ(read_text(dir / "database.csv"), "5,6");
  // Auto-save moves the text that edits are compared with, but leaves the flag set, since the user
  // has not saved yet.
  EXPECT_TRUE(entry("database.csv").modified);
  // Edits back to the auto-saved text are clean again.
  ASSERT_TRUE(update_file_content(holder, "database.csv", "7").ok());
  ASSERT_TRUE(update_file_content(holder, "database.csv", "5,6").ok());
  EXPECT_FALSE(entry("database.csv").modified);

  ws->edit()->is_temp = false;
  ASSERT_TRUE(update_file_content(holder, "database.csv", "8").ok());
  // The call still reports success here; it just writes nothing.
  ASSERT_TRUE(auto_save_temp_workspace(holder).ok());
  EXPECT_EQ(read_text(dir / "database.csv"), "5,6");  // folder workspaces are not auto-saved
}

TEST_F(FileOps, CreateNewFileWritesParentsAndNeverTruncatesAFileOnDisk) {
  ASSERT_TRUE(create_new_file(holder, "a/b/c.go", kTemplates).ok());
  EXPECT_EQ(read_text(dir / "a/b/c.go"), "package main\n\nfunc main() {}\n");
  // Creating a file enters its missing parents in the map at once, whereas a rename leaves them to
  // the next listing.
  EXPECT_TRUE(entry("a").is_dir);
  EXPECT_TRUE(entry("a/b").is_dir);
  EXPECT_EQ(entry("a/b/c.go").content, "func main() {}");

  ASSERT_TRUE(create_new_file(holder, "pic.png", kTemplates).ok());
  // The extension alone decides this, as the new file is empty.
  EXPECT_TRUE(entry("pic.png").is_binary);
  EXPECT_EQ(fs::file_size(dir / "pic.png"), 0u);
  ASSERT_TRUE(create_new_file(holder, "n.gonote", kTemplates).ok());
  EXPECT_EQ(read_text(dir / "n.gonote"), "{\"cells\":[]}");

  // A file the map does not know (here: in a hidden folder) is on disk: refused, left intact.
  write_text(dir / ".cache/notes.txt", "precious");
  EXPECT_EQ(create_new_file(holder, ".cache/notes.txt", kTemplates).error(), "file already exists: .cache/notes.txt");
  EXPECT_EQ(read_text(dir / ".cache/notes.txt"), "precious");

  NewFileTemplates broken{"", [] { return Result<std::string>(Error{"boom"}); }};
  EXPECT_EQ(create_new_file(holder, "x.gonote", broken).error(), "failed to create gonote template: boom");
  // The template is obtained before the disk is touched, so its failure leaves no empty file
  // behind.
  EXPECT_FALSE(fs::exists(dir / "x.gonote"));
}

TEST_F(FileOps, DeleteFileKeepsTheLastEntryAndMovesTheActiveFile) {
  ASSERT_TRUE(set_active_file(holder, "main.go").ok());
  ASSERT_TRUE(delete_file(holder, "main.go").ok());
  EXPECT_FALSE(fs::exists(dir / "main.go"));
  EXPECT_FALSE(get_active_file(holder).empty());
  // Which entry becomes active is left open; it must only be one that still exists.
  EXPECT_NE(get_active_file(holder), "main.go");

  ScratchDir single;
  write_text(single / "only.txt", "1");
  WorkspaceHolder h;
  use_folder(h, single.str());
  list_files(h);
  EXPECT_EQ(delete_file(h, "only.txt").error(), "cannot delete the last file in workspace");

  // With one folder and one file, the file may go, and then no file is active.
  fs::create_directory(single / "folder");
  // The folder counts as an entry once listed, which makes two and lets the file go. The folder
  // left over cannot become active.
  list_files(h);
  ASSERT_TRUE(delete_file(h, "only.txt").ok());
  EXPECT_EQ(get_active_file(h), "");
}

TEST_F(FileOps, RenameFileMovesEntryAndFileAndToleratesAMissingSource) {
  ASSERT_TRUE(set_active_file(holder, "main.go").ok());
  ASSERT_TRUE(rename_file(holder, "main.go", "sub/main.go").ok());
  EXPECT_EQ(read_text(dir / "sub/main.go"), "package main\n\nx := 1\n");
  EXPECT_EQ(get_active_file(holder), "sub/main.go");
  EXPECT_FALSE(has("sub"));  // parents appear with the next listing
  list_files(holder);
  EXPECT_TRUE(has("sub"));

  // The unsaved text now exists only in memory, so the rename must carry the entry over even with
  // no file to move.
  ASSERT_TRUE(update_file_content(holder, "database.csv", "unsaved").ok());
  fs::remove(dir / "database.csv");
  ASSERT_TRUE(rename_file(holder, "database.csv", "db.csv").ok());
  EXPECT_EQ(entry("db.csv").content, "unsaved");

  // Never onto a file that exists on disk but not in the map.
  write_text(dir / ".hidden/t.txt", "mine");
  EXPECT_EQ(rename_file(holder, "db.csv", ".hidden/t.txt").error(), "file already exists: .hidden/t.txt");
  EXPECT_EQ(read_text(dir / ".hidden/t.txt"), "mine");
}

TEST_F(FileOps, FolderOperationsMatchWholeSegmentsOnly) {
  ASSERT_TRUE(set_active_file(holder, "data/x.csv").ok());
  ASSERT_TRUE(rename_folder(holder, "data", "input").ok());
  EXPECT_TRUE(has("input/x.csv"));
  // A bare prefix match would have turned this into "inputbase.csv".
  EXPECT_TRUE(has("database.csv"));
  // The name field holds the whole relative path, so it must be rewritten along with the map key.
  EXPECT_EQ(entry("input/x.csv").name, "input/x.csv");
  EXPECT_EQ(get_active_file(holder), "input/x.csv");
  EXPECT_EQ(read_text(dir / "input/x.csv"), "1,2");
  EXPECT_EQ(read_text(dir / "database.csv"), "3,4");

  ASSERT_TRUE(delete_folder(holder, "input").ok());
  EXPECT_FALSE(has("input/x.csv"));
  EXPECT_TRUE(has("database.csv"));
  EXPECT_FALSE(fs::exists(dir / "input"));
  // Deleting a folder with the active file in it clears the active file, although other files
  // remain; delete_file picks another one instead.
  EXPECT_EQ(get_active_file(holder), "");

  ASSERT_TRUE(create_folder(holder, "p/q").ok());
  EXPECT_TRUE(fs::is_directory(dir / "p/q"));
  EXPECT_TRUE(entry("p").is_dir);
  EXPECT_EQ(rename_folder(holder, "p", "database.csv").error(), "path already exists: database.csv");
}

TEST_F(FileOps, FailedSaveChangesNothing) {
  ASSERT_TRUE(update_file_content(holder, "data/x.csv", "changed").ok());
  // A folder now stands where the file was: the write cannot succeed, whoever runs the test.
  fs::remove(dir / "data/x.csv");
  fs::create_directory(dir / "data/x.csv");
  // No listing has run since the swap, so the entry still counts as a file and the save gets as
  // far as the write.
  Status s = save_file(holder, "data/x.csv");
  ASSERT_FALSE(s.ok());
  // Only the start is compared, because the rest of the message depends on the system.
  EXPECT_EQ(s.error().rfind("failed to save file: ", 0), 0u) << s.error();
  // The flag may be cleared only after a successful write; otherwise the unsaved text would pass
  // for saved.
  EXPECT_TRUE(entry("data/x.csv").modified);
  EXPECT_TRUE(is_modified(holder));
}

}  // namespace
}  // namespace brimvale::workspace
