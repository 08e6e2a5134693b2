// Tests of the workspace against hostile names and special files: control characters, devices and named pipes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/file_operations.h"
#include "brimvale/workspace/paths.h"
#include "brimvale/workspace/queries.h"
#include "brimvale/workspace/transfer.h"

namespace brimvale::workspace {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::find_entry;
using testing::read_text;
using testing::ScratchDir;
using testing::write_text;

// Both create_new_file calls that take these templates are expected to be refused, so neither text
// should reach the disk.
const NewFileTemplates kTemplates{"func main() {}", [] { return Result<std::string>(std::string("{}")); }};

// Runs `work` on a thread of its own and fails the test when it has not returned within `limit`.
// A call stuck in a blocking open() would otherwise hang the whole suite.
template <typename T>
T within(std::chrono::milliseconds limit, std::function<T()> work) {
  // Shared ownership keeps the task alive for the detached thread even if this function returns
  // first. An exception thrown by work is stored in the task and rethrown by answer.get() in the
  // test's own thread.
  auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
  auto answer = task->get_future();
  // Detached because joining a blocked thread would bring back the very hang this helper exists to
  // prevent.
  std::thread([task] { (*task)(); }).detach();
  if (answer.wait_for(limit) != std::future_status::ready) {
    // The callers' lambdas capture test locals by reference. Unwinding the test while the thread
    // still runs would leave it with dangling references.
    ADD_FAILURE() << "call still blocked after " << limit.count() << " ms";
    std::abort();  // the stuck thread holds the workspace: nothing after this can be trusted
  }
  return answer.get();
}

class HostileInput : public ::testing::Test, protected testing::FolderWorkspace {
 protected:
  void SetUp() override {
    write_text(dir / "main.go", "package main\n\nx := 1\n");
    write_text(dir / ".git/config", "[core]");
    write_text(dir / ".hidden/keep.txt", "keep");
    // Opening comes last, so that the first listing already sees the files written above.
    open();
  }
  // Reads the disk directly and not the map, because .git and .hidden do not appear in the listing
  // and damage to them would otherwise go unnoticed.
  void expect_workspace_intact() {
    EXPECT_TRUE(fs::is_directory(dir.path()));
    EXPECT_EQ(read_text(dir / ".git/config"), "[core]");
    EXPECT_EQ(read_text(dir / ".hidden/keep.txt"), "keep");
    EXPECT_EQ(read_text(dir / "main.go"), "package main\n\nx := 1\n");
  }
};

TEST(ControlCharacters, AreRefusedByThePathRuleWithEscapedText) {
  struct Case {
    std::string in;
    std::string error;
  };
  // Inputs containing a NUL need an explicit length, since a plain literal would end at the NUL.
  // In the error each control byte turns into a backslash, an x and two hex digits: "a\nb.txt"
  // holds byte 0x0a, so it reads a\x0ab.txt.
  const std::vector<Case> cases = {
      {std::string(".\0", 2), "invalid path: .\\x00"},
      {std::string("a\0/../b", 7), "invalid path: a\\x00/../b"},
      {"a\nb.txt", "invalid path: a\\x0ab.txt"},
      {"tab\there", "invalid path: tab\\x09here"},
      {"del\x7f.go", "invalid path: del\\x7f.go"},
      {"esc\x1b[31m.go", "invalid path: esc\\x1b[31m.go"},
  };
  for (const auto& c : cases) {
    auto r = clean_relative_path(c.in);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_FALSE(clean_optional_relative_path(c.in).ok()) << c.error;
  }
  // White space around a path is still trimmed, and text beyond ASCII is a plain name.
  EXPECT_EQ(clean_relative_path(" notes.md\n").value(), "notes.md");
  // The accented letters are multi-byte UTF-8, whose bytes all lie above 0x7f, so a rule about
  // control characters must not catch them.
  EXPECT_EQ(clean_relative_path("données/é.txt").value(), "données/é.txt");
}

TEST_F(HostileInput, ANulNameNeverReachesTheWorkspaceFolder) {
  // System calls take C strings that end at the first NUL, so this name would reach them as ".",
  // the workspace folder itself. Deleting or renaming it would then hit the whole workspace.
  const std::string dot_nul(".\0", 2);
  EXPECT_FALSE(create_folder(holder, dot_nul).ok());
  EXPECT_FALSE(delete_folder(holder, dot_nul).ok());
  EXPECT_FALSE(delete_folder(holder, std::string("x\0", 2)).ok());
  // Length 9 is the seven characters of main.go, the NUL and the x. Cut at the NUL, the name would
  // again point to the existing main.go.
  EXPECT_FALSE(create_new_file(holder, std::string("main.go\0x", 9), kTemplates).ok());
  EXPECT_FALSE(delete_file(holder, std::string("main.go\0", 8)).ok());
  EXPECT_FALSE(rename_file(holder, "main.go", std::string(".\0", 2)).ok());
  EXPECT_FALSE(rename_folder(holder, std::string(".\0", 2), "moved").ok());
  EXPECT_FALSE(update_file_content(holder, std::string("main.go\0", 8), "lost").ok());
  EXPECT_FALSE(set_active_file(holder, std::string("main.go\0", 8)).ok());
  EXPECT_FALSE(get_file_content(holder, std::string("main.go\0", 8)).ok());
  expect_workspace_intact();
  EXPECT_TRUE(has("main.go"));
  EXPECT_EQ(entry("main.go").content, "x := 1");
}

TEST_F(HostileInput, NamesWithControlCharactersOnDiskAreLeftOutOfTheListing) {
  write_text(dir / "forged\n[FILE] secret.txt", "x");
  // Here the control character is in the folder's name, so the ordinary inner.txt below it has to
  // be left out as well.
  write_text(dir / "bell\x07/inner.txt", "x");
  write_text(dir / "plain.txt", "x");
  auto listed = list_files(holder);
  EXPECT_NE(find_entry(listed, "plain.txt"), nullptr);
  for (const auto& f : listed) EXPECT_FALSE(has_control_character(f.name)) << f.name;
  EXPECT_EQ(listed.size(), 2u);  // main.go and plain.txt
}

TEST_F(HostileInput, ImportsAndFoldersFromOutsideRefuseControlCharacters) {
  ScratchDir outside;
  write_text(outside / "a.txt", "a");
  // Checked as a whole this path ends in .png, but the system would open a.txt, so it has to be
  // refused before any file access.
  const std::string nul_source = (outside / "a.txt").string() + std::string("\0.png", 5);
  EXPECT_EQ(import_specific_file_to_workspace(holder, nul_source, "").error().rfind("invalid path: ", 0), 0u);
  EXPECT_FALSE(import_specific_file_to_workspace(holder, (outside / "a.txt").string(), std::string("d\0", 2)).ok());
  EXPECT_FALSE(open_workspace_at(holder, outside.str() + std::string("\0", 1)).ok());
  // Leading or trailing white space is trimmed from relative paths, yet a newline at the end of a
  // target folder is refused.
  EXPECT_FALSE(create_workspace_at(holder, (outside / "new").string() + "\n").ok());
  EXPECT_FALSE(fs::exists(outside / "new"));
  EXPECT_EQ(holder.get()->work_dir(), dir.str());
}

TEST_F(HostileInput, DevicesAreRefusedPromptlyByEveryReader) {
  // /dev/zero never reaches an end, so a reader that merely waits for one would not return. The
  // four calls share one time limit, and the first to accept the device makes the result false.
  const auto refused = within<bool>(5s, [&] {
    return !import_specific_file_to_workspace(holder, "/dev/zero", "").ok() && !read_whole_file("/dev/zero").ok() &&
           !read_file_concurrently("/dev/zero", {}).ok() && !stream_copy_file("/dev/zero", dir / "copy").ok();
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(import_specific_file_to_workspace(holder, "/dev/zero", "").error(), "not a regular file: /dev/zero");
  EXPECT_FALSE(has("zero"));
}

TEST_F(HostileInput, ANamedPipeNeitherBlocksTheListingNorIsWrittenTo) {
  // Opening a named pipe normally blocks until the other end is opened too. Nobody opens the other
  // end here, so a plain open would wait forever.
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
  auto listed = within<std::vector<WorkspaceFile>>(5s, [&] { return list_files(holder); });
  EXPECT_EQ(find_entry(listed, "pipe.txt"), nullptr);
  EXPECT_NE(find_entry(listed, "main.go"), nullptr);

  // A new file under the pipe's name, or an import from it, is refused instead of waiting for a reader.
  const auto created = within<Status>(5s, [&] { return create_new_file(holder, "pipe.txt", kTemplates); });
  EXPECT_FALSE(created.ok());
  const auto imported =
      within<Status>(5s, [&] { return import_specific_file_to_workspace(holder, (dir / "pipe.txt").string(), "in"); });
  EXPECT_FALSE(imported.ok());
  EXPECT_FALSE(read_whole_file(dir / "pipe.txt").ok());

  // The workspace still answers.
  EXPECT_TRUE(within<Status>(5s, [&] { return update_file_content(holder, "main.go", "x := 2"); }).ok());
  EXPECT_EQ(entry("main.go").content, "x := 2");
}

TEST(ReadWholeFile, StopsAtTheSizeLimit) {
  ScratchDir dir;
  // Together the two files pin the boundary: one byte over the limit is refused, while exactly
  // kSizeLimit bytes are still read in full.
  testing::write_filled(dir / "big.bin", static_cast<std::size_t>(kSizeLimit) + 1);
  auto read = read_whole_file(dir / "big.bin");
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("file too large"), std::string::npos);
  testing::write_filled(dir / "edge.bin", static_cast<std::size_t>(kSizeLimit));
  EXPECT_EQ(read_whole_file(dir / "edge.bin").value().size(), static_cast<std::size_t>(kSizeLimit));
}

}  // namespace
}  // namespace brimvale::workspace
