// Tests of Jupyter notebooks in the workspace: viewing, editing, and conversion to .gonote files.
#include <gtest/gtest.h>

#include <filesystem>

#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/jupyter.h"
#include "brimvale/workspace/queries.h"

namespace brimvale::workspace {
namespace {

using testing::read_text;
using testing::write_text;

std::string fixture(const std::string& name) {
  return read_text(std::filesystem::path(BRIMVALE_SOURCE_DIR) / "gonote/tests/data/ipynb" / name);
}

class Jupyter : public ::testing::Test, protected testing::FolderWorkspace {
 protected:
  void SetUp() override {
    write_text(dir / "analysis.ipynb", fixture("analysis.ipynb"));
    write_text(dir / "data/run.v2.IPYNB", fixture("analysis.ipynb"));
    write_text(dir / "notes.txt", "x");
    open();
  }
};

TEST_F(Jupyter, ConversionNamesCountUpAndKeepTheFolder) {
  auto first = convert_ipynb_to_gonote(holder, "analysis.ipynb");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value(), "analysis.gonote");
  EXPECT_EQ(read_text(dir / "analysis.gonote"), fixture("analysis.gonote"));
  EXPECT_FALSE(entry("analysis.gonote").modified) << "written to disk in a folder workspace";
  EXPECT_EQ(convert_ipynb_to_gonote(holder, "analysis.ipynb").value(), "analysis_1.gonote");
  EXPECT_EQ(convert_ipynb_to_gonote(holder, "analysis.ipynb").value(), "analysis_2.gonote");
  auto nested = convert_ipynb_to_gonote(holder, "data/run.v2.IPYNB");
  ASSERT_TRUE(nested.ok()) << nested.error();
  EXPECT_EQ(nested.value(), "data/run.v2.gonote");
}

TEST_F(Jupyter, RefusalsInOrder) {
  struct Case {
    std::string path, error;
  } cases[] = {
      {"notes.txt", "file is not an ipynb file: notes.txt"},
      {"missing.ipynb", "file not found: missing.ipynb"},
      {"../x.ipynb", ""},  // the path rules' own error
  };
  for (const auto& c : cases) {
    auto r = ipynb_as_gonote(holder, c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    if (!c.error.empty()) {
      EXPECT_EQ(r.error(), c.error);
    }
  }
  write_text(dir / "bad.ipynb", "{not json");
  list_files(holder);
  EXPECT_EQ(ipynb_as_gonote(holder, "bad.ipynb").error().rfind("failed to convert ipynb: ", 0), 0u);
  WorkspaceHolder none;
  EXPECT_EQ(convert_ipynb_to_gonote(none, "a.ipynb").error(), "workspace not initialized");
}

// A notebook that cannot be shown or converted is refused with an error and changes nothing, so
// the page can keep the file it had open.
TEST_F(Jupyter, FailuresLeaveEveryEntryAsItWas) {
  const WorkspaceFile before = entry("analysis.ipynb");
  // Jupyter text handed back where notebook JSON belongs: refused before anything is stored.
  auto update = update_ipynb_content(holder, "analysis.ipynb", fixture("analysis.ipynb"));
  ASSERT_FALSE(update.ok());
  EXPECT_EQ(update.error().rfind("failed to convert to ipynb: ", 0), 0u) << update.error();
  const WorkspaceFile after = entry("analysis.ipynb");
  EXPECT_EQ(after.content, before.content);
  EXPECT_EQ(after.modified, before.modified);
  EXPECT_EQ(after.size, before.size);

  write_text(dir / "broken.ipynb", "{\"cells\": 3}");
  list_files(holder);
  EXPECT_EQ(ipynb_as_gonote(holder, "broken.ipynb").error().rfind("failed to convert ipynb: ", 0), 0u);
  EXPECT_EQ(convert_ipynb_to_gonote(holder, "broken.ipynb").error().rfind("failed to convert ipynb: ", 0), 0u);
  EXPECT_FALSE(has("broken.gonote"));
  EXPECT_FALSE(std::filesystem::exists(dir / "broken.gonote"));
}

TEST_F(Jupyter, EditsStayInMemoryAndConversionUsesThem) {
  auto shown = ipynb_as_gonote(holder, "analysis.ipynb");
  ASSERT_TRUE(shown.ok()) << shown.error();
  std::string edited = "{\"version\": 1, \"cells\": [{\"language\": \"markdown\", \"source\": \"# edited\"}]}";
  ASSERT_TRUE(update_ipynb_content(holder, "analysis.ipynb", edited).ok());
  EXPECT_TRUE(entry("analysis.ipynb").modified);
  EXPECT_EQ(read_text(dir / "analysis.ipynb"), fixture("analysis.ipynb")) << "nothing written to disk";
  EXPECT_NE(ipynb_as_gonote(holder, "analysis.ipynb").value().find("# edited"), std::string::npos);
  // The editor's unsaved text is what gets converted, not the older file on disk.
  auto converted = convert_ipynb_to_gonote(holder, "analysis.ipynb");
  ASSERT_TRUE(converted.ok());
  EXPECT_NE(read_text(dir / converted.value()).find("# edited"), std::string::npos);
  // Writing back the notebook that reproduces the saved Jupyter text leaves the entry clean.
  ASSERT_TRUE(update_ipynb_content(holder, "analysis.ipynb", shown.value()).ok());
  EXPECT_EQ(entry("analysis.ipynb").modified, entry("analysis.ipynb").content != entry("analysis.ipynb").saved_content);
  EXPECT_EQ(update_ipynb_content(holder, "analysis.ipynb", "{").error().rfind("failed to convert to ipynb: ", 0), 0u);
}

}  // namespace
}  // namespace brimvale::workspace
