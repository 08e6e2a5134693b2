// Tests of opening, creating, importing and exporting workspaces and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "platform/webview/scripted_dialogs.h"
#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/file_operations.h"
#include "brimvale/workspace/queries.h"
#include "brimvale/workspace/transfer.h"

namespace brimvale::workspace {
namespace {

namespace fs = std::filesystem;
using testing::find_entry;
using testing::read_text;
using testing::ScratchDir;
using testing::use_folder;
using testing::write_text;

// The sink captures this object's address, so a Recorded must stay in place and outlive the calls
// that use the sink. The lock covers sinks called from several threads; the tests read events
// without it, after the call has returned.
struct Recorded {
  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;

  EventSink sink() {
    return [this](std::string_view name, const nlohmann::json& payload) {
      std::lock_guard lock(mutex);
      events.emplace_back(std::string(name), payload);
    };
  }
};

class Transfer : public ::testing::Test {
 protected:
  // Each test begins in a temporary workspace whose main.go holds this body. On disk the file also
  // carries a "package main" header and a final newline, which is the form the later read_text
  // checks expect.
  void SetUp() override { ASSERT_TRUE(init_workspace(holder, "func main() {}").ok()); }
  // The result is dropped because a test may by now have removed the folder itself or switched to
  // another one.
  void TearDown() override { (void)cleanup_workspace(holder); }
  // Returns the current folder, which is the temporary one only until a switch. Tests that look at
  // the old folder afterwards copy the path first.
  std::string temp_folder() { return holder.get()->work_dir(); }

  WorkspaceHolder holder;
  platform::webview::ScriptedDialogs dialogs;
  Recorded recorded;
};

TEST_F(Transfer, OpenWorkspaceSendsProgressInOrderAndSwitchesLast) {
  ScratchDir dir;
  write_text(dir / "a.txt", std::string(10, 'a'));
  write_text(dir / "b.txt", std::string(20, 'b'));
  // Must not be counted: the expected totals of 30 bytes and 2 files come from a.txt and b.txt
  // alone.
  write_text(dir / ".git/HEAD", "ref");
  const std::string temp = temp_folder();
  dialogs.add_answers({dir.str()});

  auto r = open_workspace(holder, dialogs, recorded.sink());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), dir.str());
  using J = nlohmann::json;
  auto ev = [](const char* phase, const char* name, int read, int files) {
    // The totals are fixed at 10 + 20 = 30 bytes and 2 files, while bytesRead adds up over the
    // files: 0 at the start, 10 after a.txt, 30 after b.txt and still 30 at the end.
    return J{{"phase", phase}, {"fileName", name}, {"bytesRead", read}, {"totalBytes", 30}, {"processedFiles", files}, {"totalFiles", 2}};
  };
  std::vector<J> expected = {ev("start", "Opening workspace...", 0, 0), ev("progress", "a.txt", 10, 1),
                             ev("progress", "b.txt", 30, 2), ev("done", "Workspace ready", 30, 2)};
  ASSERT_EQ(recorded.events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(recorded.events[i].first, "workspace:open-progress");
    EXPECT_EQ(recorded.events[i].second, expected[i]) << i;
  }
  EXPECT_FALSE(fs::exists(temp)) << "the temporary folder goes at the switch";
  auto info = workspace_info(holder);
  EXPECT_EQ(info["isTemp"], false);
  EXPECT_EQ(info["fileCount"], 2);
  EXPECT_EQ(dialogs.asked().at(0).title, "Select Workspace Folder");
}

TEST_F(Transfer, OpeningAnEmptyFolderFailsWithOneErrorEventAndChangesNothing) {
  ScratchDir dir;
  // With nothing but .git inside, the folder counts as having no files.
  write_text(dir / ".git/HEAD", "ref");
  dialogs.add_answers({dir.str()});
  auto r = open_workspace(holder, dialogs, recorded.sink());
  EXPECT_EQ(r.error(), "no files found in selected directory");
  // The error event is the only one, so the emptiness has to be found before any "start" event is
  // sent.
  ASSERT_EQ(recorded.events.size(), 1u);
  EXPECT_EQ(recorded.events[0].second["phase"], "error");
  EXPECT_EQ(recorded.events[0].second["message"], "no files found in selected directory");
  EXPECT_EQ(workspace_info(holder)["isTemp"], true);
  EXPECT_TRUE(fs::exists(temp_folder()));

  // Cancelled dialog: empty result, no error, no event.
  auto cancelled = open_workspace(holder, dialogs, recorded.sink());
  // The first call used up the single queued answer, so the dialog has none left and this counts
  // as a cancel.
  ASSERT_TRUE(cancelled.ok());
  EXPECT_EQ(cancelled.value(), "");
}

TEST_F(Transfer, OpenWorkspaceAtChecksThePathAndKeepsTheTemporaryFolderItOpens) {
  ScratchDir dir;
  write_text(dir / "f.txt", "x");
  EXPECT_EQ(open_workspace_at(holder, (dir / "f.txt").string()).error(), "not a directory: " + (dir / "f.txt").string());
  // rfind with position 0 returns 0 only when the text starts with the prefix. The part after the
  // prefix is left unchecked.
  EXPECT_EQ(open_workspace_at(holder, (dir / "nope").string()).error().rfind("failed to access directory: ", 0), 0u);

  // Opening the temporary folder itself must not delete the files just read.
  const std::string temp = temp_folder();
  ASSERT_TRUE(open_workspace_at(holder, temp).ok());
  EXPECT_TRUE(fs::exists(fs::path(temp) / "main.go"));
  EXPECT_EQ(workspace_info(holder)["isTemp"], false);
  // After the open, the workspace no longer counts this folder as temporary, so the test removes
  // it by hand.
  fs::remove_all(temp);

  // A relative folder is kept absolute: script runs move the working directory.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path().parent_path());
  auto rel = open_workspace_at(holder, dir.path().filename().string());
  // Restored before the assertions, so that a failing one cannot leave later tests running in the
  // wrong folder.
  fs::current_path(before);
  ASSERT_TRUE(rel.ok()) << rel.error();
  EXPECT_EQ(rel.value(), dir.str());
  EXPECT_EQ(workspace_info(holder)["workDir"], dir.str());

  ScratchDir only_folders;
  fs::create_directories(only_folders / "x/y");
  ASSERT_TRUE(open_workspace_at(holder, only_folders.str()).ok());
  // Sub-folders without a single file are enough to open here; with no file to choose, the active
  // file is the empty string.
  EXPECT_EQ(get_active_file(holder), "");
}

TEST_F(Transfer, CreateWorkspaceFromTemporaryWritesEverythingThenRemovesTheOldFolder) {
  ASSERT_TRUE(create_new_file(holder, "lib/util.go", {"x := 1", {}}).ok());
  ASSERT_TRUE(create_new_file(holder, "logo.png", {"", {}}).ok());
  {
    auto st = holder.get()->edit();
    // Binary content is held as base64 in the map and must come out on disk as the raw bytes. The
    // explicit length 5 keeps the trailing NUL, which a plain literal would lose.
    st->files.at("logo.png").content = base64_encode(std::string("\x89PNG\0", 5));
    // Marks the entry as unsaved, so that the is_modified check after the switch has something to
    // prove.
    st->files.at("logo.png").modified = true;
  }
  // A too-large file exists only on disk in the old folder: it is streamed across.
  const std::string temp = temp_folder();
  // The comma expression first creates an empty file, because resize_file needs an existing one,
  // and then grows it to ten bytes past the limit without building that content in memory.
  fs::resize_file((write_text(fs::path(temp) / "big.bin", ""), fs::path(temp) / "big.bin"), kSizeLimit + 10);
  // The file was placed on disk directly, so the map learns of it only through this refresh.
  list_files(holder);

  ScratchDir parent;
  const std::string target = (parent / "project").string();
  dialogs.add_answers({target});
  auto r = create_workspace(holder, dialogs);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), target);
  // The map holds only "x := 1"; the header, the blank line and the final newline are added when
  // the file is written.
  EXPECT_EQ(read_text(fs::path(target) / "lib/util.go"), "package main\n\nx := 1\n");
  EXPECT_EQ(read_text(fs::path(target) / "logo.png"), std::string("\x89PNG\0", 5));
  EXPECT_EQ(fs::file_size(fs::path(target) / "big.bin"), static_cast<std::uintmax_t>(kSizeLimit + 10));
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(is_modified(holder));
  EXPECT_EQ(workspace_info(holder)["workDir"], target);
  EXPECT_EQ(dialogs.asked().at(0).title, "Create New Workspace (select location and enter folder name)");
}

TEST_F(Transfer, AWorkspaceMadeInsideTheTemporaryFolderKeepsIt) {
  const std::string temp = temp_folder();
  // The target lies below the folder that a switch normally deletes, so deleting it here would
  // take the new workspace along.
  const std::string inner = (fs::path(temp) / "keep/project").string();
  ASSERT_TRUE(create_workspace_at(holder, inner).ok());
  EXPECT_EQ(read_text(fs::path(inner) / "main.go"), "package main\n\nfunc main() {}\n");
  fs::remove_all(temp);

  // The same for opening a folder that lies inside the temporary folder.
  ASSERT_TRUE(cleanup_workspace(holder).ok());
  ASSERT_TRUE(init_workspace(holder, "x").ok());
  const std::string temp2 = temp_folder();
  write_text(fs::path(temp2) / "sub/data.txt", "kept");
  ASSERT_TRUE(open_workspace_at(holder, (fs::path(temp2) / "sub").string()).ok());
  EXPECT_EQ(read_text(fs::path(temp2) / "sub/data.txt"), "kept");
  fs::remove_all(temp2);
}

TEST_F(Transfer, CreateWorkspaceNeverReplacesAFileAlreadyThere) {
  ScratchDir target;
  write_text(target / "main.go", "someone else's");
  write_text(target / "other.txt", "stays");
  auto r = create_workspace_at(holder, target.str());
  // Only main.go clashes, being present in both the workspace and the target. The unrelated
  // other.txt is no obstacle, as the second attempt shows once main.go is gone.
  EXPECT_EQ(r.error(), "file already exists: main.go");
  EXPECT_EQ(read_text(target / "main.go"), "someone else's");
  EXPECT_TRUE(fs::exists(temp_folder())) << "nothing is deleted when creating fails";
  EXPECT_EQ(workspace_info(holder)["isTemp"], true);

  fs::remove(target / "main.go");
  ASSERT_TRUE(create_workspace_at(holder, target.str()).ok());
  EXPECT_EQ(read_text(target / "other.txt"), "stays");
  // Saving again into the folder it already uses rewrites its own files.
  ASSERT_TRUE(update_file_content(holder, "main.go", "y := 2").ok());
  // The target is now the workspace's own folder, so the main.go found there is not a clash and
  // receives the new text.
  ASSERT_TRUE(create_workspace_at(holder, target.str()).ok());
  EXPECT_EQ(read_text(target / "main.go"), "package main\n\ny := 2\n");
}

TEST_F(Transfer, ImportNamesCopiesAndReportsProgress) {
  ScratchDir src;
  write_text(src / "data.csv", "a,b\n");
  write_text(src / "Makefile", "all:\n");
  for (int i = 0; i < 3; ++i) {
    dialogs.add_answers({(src / "data.csv").string()});
    // The same source is imported three times to force name clashes, and the spaces around the
    // folder name are trimmed, so the files land in "in".
    ASSERT_TRUE(import_file_to_workspace_at(holder, dialogs, " in ", recorded.sink()).ok());
  }
  ASSERT_TRUE(import_specific_file_to_workspace(holder, (src / "Makefile").string(), "").ok());
  ASSERT_TRUE(import_specific_file_to_workspace(holder, (src / "Makefile").string(), "").ok());
  auto list = list_files(holder);
  // The counter goes before the extension, giving data_1.csv and data_2.csv, or at the end when
  // there is none, giving Makefile_1. The folder "in" is listed as an entry of its own.
  for (const char* name : {"in", "in/data.csv", "in/data_1.csv", "in/data_2.csv", "Makefile", "Makefile_1"}) {
    EXPECT_NE(find_entry(list, name), nullptr) << name;
  }
  EXPECT_EQ(read_text(fs::path(temp_folder()) / "in/data_2.csv"), "a,b\n");
  // The two Makefile imports were given no sink, so they add nothing to this count.
  ASSERT_EQ(recorded.events.size(), 3u);  // one "done" per small file
  EXPECT_EQ(recorded.events[0].first, "import:file-progress");
  EXPECT_EQ(recorded.events[0].second,
            (nlohmann::json{{"phase", "done"}, {"fileName", "data.csv"}, {"bytesRead", 4}, {"totalBytes", 4}}));

  // A name taken on disk but not in the map is skipped too.
  write_text(fs::path(temp_folder()) / ".hidden/notes.txt", "mine");
  write_text(src / "notes.txt", "theirs");
  ASSERT_TRUE(import_specific_file_to_workspace(holder, (src / "notes.txt").string(), ".hidden").ok());
  EXPECT_EQ(read_text(fs::path(temp_folder()) / ".hidden/notes.txt"), "mine");
  EXPECT_EQ(read_text(fs::path(temp_folder()) / ".hidden/notes_1.txt"), "theirs");

  // A name whose backslashes would climb out is refused like any other path.
  write_text(src / "..\\..\\evil.txt", "x");
  EXPECT_EQ(import_specific_file_to_workspace(holder, (src / "..\\..\\evil.txt").string(), "").error(),
            "invalid path: ..\\..\\evil.txt");

  EXPECT_EQ(import_specific_file_to_workspace(holder, src.str(), "").error(), "source path is a directory, not a file");
  EXPECT_EQ(import_specific_file_to_workspace(holder, (src / "x").string(), "").error().rfind("failed to stat file: ", 0), 0u);
  EXPECT_EQ(import_specific_file_to_workspace(holder, (src / "data.csv").string(), "../up").error(), "invalid path: ../up");
}

TEST_F(Transfer, ImportOfLargeAndEmptyFilesSendsStartAndDone) {
  ScratchDir src;
  write_text(src / "empty.txt", "");
  fs::resize_file((write_text(src / "huge.bin", ""), src / "huge.bin"), kSizeLimit + 1);
  // Answers are used in order, one for each import: first the empty file, then the large one.
  dialogs.add_answers({(src / "empty.txt").string(), (src / "huge.bin").string()});
  ASSERT_TRUE(import_file_to_workspace_at(holder, dialogs, "", recorded.sink()).ok());
  ASSERT_TRUE(import_file_to_workspace_at(holder, dialogs, "", recorded.sink()).ok());
  std::vector<std::string> phases;
  for (const auto& [name, p] : recorded.events) phases.push_back(p["phase"].get<std::string>() + ":" + p["fileName"].get<std::string>());
  // The empty file reports only its end. The file over the limit also announces its start, and no
  // "progress" step is expected between its two events.
  EXPECT_EQ(phases, (std::vector<std::string>{"done:empty.txt", "start:huge.bin", "done:huge.bin"}));
  auto ws = holder.get();
  EXPECT_TRUE(ws->read()->files.at("huge.bin").too_large);
  // Content over the limit stays out of memory. The entry is only flagged, while the copy on disk
  // must have the full size.
  EXPECT_TRUE(ws->read()->files.at("huge.bin").content.empty());
  EXPECT_EQ(fs::file_size(fs::path(ws->work_dir()) / "huge.bin"), static_cast<std::uintmax_t>(kSizeLimit + 1));
}

TEST_F(Transfer, ImportedGoFileKeepsItsHeaderOnDiskAndLosesItInTheListing) {
  ScratchDir src;
  write_text(src / "tool.go", "package main\n\nfunc f() {}\n");
  ASSERT_TRUE(import_specific_file_to_workspace(holder, (src / "tool.go").string(), "").ok());
  // Straight after the import the map holds the text exactly as on disk; the next listing is what
  // takes the header off.
  EXPECT_EQ(holder.get()->read()->files.at("tool.go").content, "package main\n\nfunc f() {}\n");
  auto list = list_files(holder);
  // find_entry returns a pointer into the vector it was given, so the listing has to stay alive in
  // a variable while the entry is used.
  EXPECT_EQ(find_entry(list, "tool.go")->content, "func f() {}");
  EXPECT_EQ(read_text(fs::path(temp_folder()) / "tool.go"), "package main\n\nfunc f() {}\n");
}

TEST_F(Transfer, ExportWritesTheDiskFormAndReportsCancellation) {
  ScratchDir out;
  dialogs.add_answers({(out / "copy.go").string()});
  ASSERT_TRUE(export_current_file(holder, dialogs).ok());
  EXPECT_EQ(read_text(out / "copy.go"), "package main\n\nfunc main() {}\n");
  EXPECT_EQ(dialogs.asked().back().title, "Export File");
  // No answer is left, so the dialog is cancelled. Export reports this as an error, whereas
  // open_workspace returns an empty success.
  EXPECT_EQ(export_current_file(holder, dialogs).error(), "User cancelled");
  EXPECT_FALSE(is_modified(holder));

  // A too-large file exported onto its own file is refused rather than emptied.
  const std::string temp = temp_folder();
  fs::resize_file((write_text(fs::path(temp) / "big.dat", ""), fs::path(temp) / "big.dat"), kSizeLimit + 1);
  list_files(holder);
  ASSERT_TRUE(set_active_file(holder, "big.dat").ok());
  // Source and destination are the same file. Opening it for writing with truncation would empty
  // it before a byte was copied, so the size check at the end is what shows it survived.
  dialogs.add_answers({(fs::path(temp) / "big.dat").string()});
  Status s = export_current_file(holder, dialogs);
  EXPECT_EQ(s.error().rfind("failed to export file: ", 0), 0u) << s.error();
  EXPECT_EQ(fs::file_size(fs::path(temp) / "big.dat"), static_cast<std::uintmax_t>(kSizeLimit + 1));
}

}  // namespace
}  // namespace brimvale::workspace
