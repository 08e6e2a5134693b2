// Tests of App: the bound-method table, the small methods, and the before-close decisions.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "brimvale/app/app.h"
#include "brimvale/app/default_code.h"
#include "platform/webview/scripted_dialogs.h"
#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/queries.h"

namespace brimvale {
namespace {

namespace fs = std::filesystem;
using bridge::Json;

// Drives App the way a page does, by method name and JSON arguments, with scripted dialogs in
// place of real ones. The fixture starts an App on a fresh temporary workspace and shuts it down
// afterwards. Tests queue dialog answers before the call that asks, then check the reply, the
// dialogs shown and the files on disk. The before-close tests build on this to pin when a
// workspace may be discarded.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.startup();
    app.dom_ready();
    // Remembered now, because some tests remove the workspace and then check that its folder is
    // gone.
    temp = app.workspace().get()->work_dir();
  }
  void TearDown() override { app.shutdown(); }
  // A refused call does not throw: the result carries ok, value and error, so tests can compare
  // the error text directly.
  bridge::CallResult call(const std::string& method, Json args = Json::array()) {
    return app.methods().call(method, args);
  }

  // Declared before app, which is built from it, so it is also destroyed after app.
  platform::webview::ScriptedDialogs dialogs;
  App app{dialogs};
  std::string temp;
};

TEST_F(AppTest, RegistersTheFiftyFourBoundMethodsAndStop) {
  const std::set<std::string> expected = {
      "GetVersion", "GetDefaultCode", "GetSymbols", "OpenGitHub", "OpenOfficialSite", "CleanupWorkspace",
      "ExecuteCode", "ExecuteCodeWithColorBG", "SaveCode", "LoadCode", "SaveResult", "SaveResultToWorkspace",
      "ExecuteGonoteCells", "ExecuteGonote", "ResetGonoteEnvironment", "StopGonoteExecution",
      "ExecutePythonFile", "ExecutePythonFileContent", "PipList", "PipInstall", "PipUninstall", "ReinstallPyEnv",
      "GetExcelPreview", "GetExcelSheets", "GetExcelSheetPreview",
      "ConvertIPyNBToGonote", "GetIPyNBAsGonoteContent", "UpdateIPyNBContent",
      "InitWorkspace", "GetWorkspaceFiles", "GetActiveFile", "SetActiveFile", "GetFileContent",
      "IsWorkspaceModified", "GetWorkspaceInfo",
      "UpdateFileContent", "SaveFile", "SaveAllFiles", "AutoSaveTempWorkspace", "CreateNewFile", "DeleteFile",
      "RenameFile", "CreateFolder", "DeleteFolder", "RenameFolder",
      "OpenWorkspace", "OpenWorkspaceAt", "CreateWorkspace", "CreateWorkspaceAt", "ImportFileToWorkspace",
      "ImportFileToWorkspaceAt", "ImportSpecificFileToWorkspace", "ExportCurrentFile", "MCPExecutionResult",
      // The page's Stop for file runs.
      "StopExecution"};
  // A name listed twice would collapse in the set and make this count fail, so the list itself is
  // checked before the comparison.
  ASSERT_EQ(expected.size(), 55u);
  auto names = app.methods().names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

TEST_F(AppTest, PythonMethodsRefuseBeforeRunning) {
  // Blanks alone count as an empty name, just like the empty string in the next check.
  EXPECT_EQ(call("PipInstall", Json::array({"   "})).error, "package name cannot be empty");
  EXPECT_EQ(call("PipUninstall", Json::array({""})).error, "package name cannot be empty");
  EXPECT_EQ(call("ExecutePythonFileContent", Json::array({"notes.txt", "x"})).error, "only .py files can be executed");
  // The upper-case .PY passes the extension check, so the call gets as far as looking for the
  // file. The missing file is reported in value, as output text, whereas the wrong extension above
  // is an error.
  EXPECT_EQ(call("ExecutePythonFile", Json::array({"missing.PY", "x"})).value, "file not found: missing.PY");
  // A path that climbs out of the workspace must give the same text as GetFileContent, here as a
  // value instead of an error.
  EXPECT_EQ(call("ExecutePythonFile", Json::array({"../a.py", "x"})).value,
            call("GetFileContent", Json::array({"../a.py"})).error);
}

TEST_F(AppTest, SmallMethods) {
  EXPECT_EQ(call("GetVersion").value, (Json{{"moxela", "0.2.13"}, {"brimvale", "0.2.1"}}));
  // Version text made of whitespace alone falls back to 0.0.0.
  EXPECT_EQ(program_version(" \r\n\t"), "0.0.0");
  // Pins the exact byte length, so an edit to the default code has to change this number too.
  EXPECT_EQ(default_go_code().size(), 769u);
  EXPECT_FALSE(workspace::has_package_clause(default_go_code()));
  EXPECT_EQ(call("GetDefaultCode").value, default_go_code());
  ASSERT_TRUE(call("OpenGitHub").ok);
  ASSERT_TRUE(call("OpenOfficialSite").ok);
  // The scripted dialogs record the addresses, one for each of the two calls above.
  EXPECT_EQ(dialogs.opened_urls().size(), 2u);
  EXPECT_EQ(default_go_imports()[3], std::string(kLibraryImportPrefix) + "moxela/moxs");
}

// The last path segment becomes the prefix, so math/rand/rand and crypto/rand/rand both give
// "rand". Of the eight symbols, init, main and _hidden are dropped, which leaves five. Library
// names come before standard ones, each in table order.
TEST(CompletionSymbols, PackageNameDotSymbolWithoutInitMainOrUnderscores) {
  std::vector<SymbolTable> library = {{"github.com/x/moxela/moxela", {"NewDataList", "init", "_hidden", "Show"}}};
  std::vector<SymbolTable> standard = {{"math/rand/rand", {"Intn", "main"}}, {"fmt/fmt", {"Println"}},
                                       {"crypto/rand/rand", {"Read"}}};
  EXPECT_EQ(completion_symbols(library, standard),
            (std::vector<std::string>{"moxela.NewDataList", "moxela.Show", "rand.Intn", "fmt.Println", "rand.Read"}));

  platform::webview::ScriptedDialogs d;
  // The tables are passed as callables that capture the local vectors by reference, so the vectors
  // must outlive this App's use of them.
  App with_tables(d, {{}, [&] { return library; }, [&] { return standard; }});
  EXPECT_EQ(with_tables.methods().call("GetSymbols", Json::array()).value.size(), 5u);
  App without(d);
  // Without tables the reply is an empty array, not null, so a page can loop over it directly.
  EXPECT_EQ(without.methods().call("GetSymbols", Json::array()).value, Json::array());
}

TEST_F(AppTest, WorkspaceMethodsSpeakJson) {
  auto files = call("GetWorkspaceFiles");
  ASSERT_TRUE(files.ok);
  ASSERT_EQ(files.value.size(), 1u);
  const Json& main_go = files.value[0];
  EXPECT_EQ(main_go["name"], "main.go");
  EXPECT_EQ(main_go["content"], default_go_code());
  for (const char* key : {"modified", "size", "tooLarge", "isBinary", "isDir"}) EXPECT_TRUE(main_go.contains(key)) << key;
  // The saved copy of the text must stay out of the reply.
  EXPECT_FALSE(main_go.contains("savedContent"));

  EXPECT_TRUE(call("UpdateFileContent", Json::array({"main.go", "x"})).ok);
  EXPECT_EQ(call("IsWorkspaceModified").value, true);
  EXPECT_EQ(call("GetFileContent", Json::array({"nope.go"})).error, "file not found: nope.go");
  // An edit in memory is accepted in a temporary workspace, but saving is refused until a real
  // folder is chosen.
  EXPECT_EQ(call("SaveFile", Json::array({"main.go"})).error,
            "temporary workspace: please open or create a workspace first");
  EXPECT_FALSE(call("SetActiveFile", Json::array({42})).ok);  // wrong argument type, no crash

  // The name includes a folder that does not exist yet; the notebook must still reach the disk,
  // with one Go cell in it.
  ASSERT_TRUE(call("CreateNewFile", Json::array({"nb/first.gonote"})).ok);
  Json notebook = Json::parse(testing::read_text(fs::path(temp) / "nb/first.gonote"));
  EXPECT_EQ(notebook["cells"].size(), 1u);
  EXPECT_EQ(notebook["cells"][0]["language"], "go");

  // After cleanup the getters still answer, with an empty list, an uninitialized state and an
  // empty name. The fixture's shutdown then runs on an App that has no workspace left.
  ASSERT_TRUE(call("CleanupWorkspace").ok);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(call("GetWorkspaceFiles").value, Json::array());
  EXPECT_EQ(call("GetWorkspaceInfo").value, (Json{{"initialized", false}}));
  EXPECT_EQ(call("GetActiveFile").value, "");
}

TEST_F(AppTest, CodeAndResultDialogs) {
  testing::ScratchDir dir;
  const std::string code_path = (dir / "code.go").string();
  const std::string result_path = (dir / "out.txt").string();

  dialogs.add_answers({code_path});
  ASSERT_TRUE(call("SaveCode", Json::array({"x := 1"})).ok);
  // Saving adds the missing package clause and a final line break to the bare statement.
  EXPECT_EQ(testing::read_text(code_path), "package main\n\nx := 1\n");
  dialogs.add_answers({code_path});
  EXPECT_EQ(call("LoadCode").value, "package main\n\nx := 1\n");  // loaded unchanged
  dialogs.add_answers({result_path});
  ASSERT_TRUE(call("SaveResult", Json::array({"<b>as is</b>"})).ok);
  EXPECT_EQ(testing::read_text(result_path), "<b>as is</b>");

  // Cancelled: nothing written, no error; a failing dialog reports its error.
  EXPECT_TRUE(call("SaveCode", Json::array({"y"})).ok);
  // No answer is queued at this point, which the scripted dialogs treat as a cancelled dialog;
  // loading then gives empty text.
  EXPECT_EQ(call("LoadCode").value, "");
  dialogs.fail_next("no display");
  EXPECT_EQ(call("SaveResult", Json::array({"r"})).error, "no display");
  // Still the first text: the cancelled save of "y" did not touch the file.
  EXPECT_EQ(testing::read_text(code_path), "package main\n\nx := 1\n");

  auto shown = dialogs.asked();
  // Stops the test before the indexing below could run past the end.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, "Save Code");
  EXPECT_EQ(shown[1].title, "Load Code");
  EXPECT_EQ(shown[2].title, "Save Result");
}

// Uses an App of its own, since the fixture's is already started. An event emitted before startup
// is dropped, not queued: the count is 1 after the second emit, not 2.
TEST_F(AppTest, EventsFlowOnlyAfterStartup) {
  platform::webview::ScriptedDialogs d;
  App fresh(d);
  int seen = 0;
  fresh.events().subscribe([&](std::string_view, const nlohmann::json&) { ++seen; });
  fresh.emit("x", 1);
  EXPECT_EQ(seen, 0);
  fresh.startup();
  fresh.emit("x", 1);
  EXPECT_EQ(seen, 1);
}

// Before close: one row per situation, with the dialog answers given and what must follow.
TEST_F(AppTest, BeforeCloseOnlyDiscardsOnAnExplicitAnswer) {
  struct Case {
    const char* name;
    bool modify;                        // edit main.go first
    std::vector<std::string> answers;   // question answer, then folder path ("<new>" = a fresh folder)
    bool keep_open;
    bool temp_folder_kept;
    const char* question_title;         // "" = no question
  };
  // Only a "No" answer discards the temporary folder without saving. An answer counts with or
  // without its shortcut suffix, as in "No (N)". An empty string stands for a dialog closed
  // without a choice, and as the second answer for a cancelled folder choice.
  const std::vector<Case> cases = {
      {"untouched main.go still asks; No discards", false, {"No"}, false, false, "Save Workspace"},
      {"No (N) discards", true, {"No (N)"}, false, false, "Save Workspace"},
      {"Cancel keeps everything", true, {"Cancel"}, true, true, "Save Workspace"},
      {"closed dialog keeps everything", true, {""}, true, true, "Save Workspace"},
      {"Yes then cancelled folder keeps everything", true, {"Yes", ""}, true, true, "Save Workspace"},
      {"Yes (Y) then a folder saves and closes", true, {"Yes (Y)", "<new>"}, false, false, "Save Workspace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::webview::ScriptedDialogs d;
    App a(d);
    a.startup();
    a.dom_ready();
    // Read before closing, since the workspace may be gone afterwards.
    const std::string folder = a.workspace().get()->work_dir();
    if (c.modify) {
      ASSERT_TRUE(a.methods().call("UpdateFileContent", Json::array({"main.go", "edited"})).ok);
    }
    testing::ScratchDir parent;
    std::vector<std::string> answers;
    // The "saved" folder does not exist yet; only its scratch parent does, and that parent is
    // removed with the row.
    for (const auto& s : c.answers) answers.push_back(s == "<new>" ? (parent / "saved").string() : s);
    d.add_answers(answers);

    EXPECT_EQ(a.before_close(), c.keep_open);
    EXPECT_EQ(fs::exists(folder), c.temp_folder_kept);
    ASSERT_FALSE(d.asked().empty());
    EXPECT_EQ(d.asked()[0].title, c.question_title);
    // rfind with position 0 can match only at the start, so this checks the opening sentence and
    // leaves the rest of the message free.
    EXPECT_EQ(d.asked()[0].message.rfind(c.modify ? "You have unsaved changes in a temporary workspace."
                                                  : "You are working in a temporary workspace.", 0), 0u);
    // When the window stays open, the text in memory must survive too, not just the folder.
    if (c.keep_open) {
      EXPECT_EQ(a.workspace().get()->read()->files.at("main.go").content, c.modify ? "edited" : default_go_code());
    }
    // Holds for the last row alone: two answers and a closed window. The saved main.go gains a
    // package clause that the edited text did not have.
    if (c.answers.size() == 2 && !c.keep_open) {
      EXPECT_EQ(testing::read_text(parent / "saved/main.go"), "package main\n\nedited\n");
    }
    a.shutdown();
  }
}

TEST_F(AppTest, AQuestionThatCannotBeShownClosesButKeepsTheFiles) {
  dialogs.fail_next("no display");
  EXPECT_FALSE(app.before_close());
  // Shut down here so the check below sees the state after exit; TearDown calls it again, so
  // shutdown must tolerate a second call.
  app.shutdown();
  EXPECT_TRUE(fs::exists(fs::path(temp) / "main.go"));
  // The App leaves this folder behind on purpose, so the test removes it.
  fs::remove_all(temp);
}

TEST_F(AppTest, BeforeCloseKeepsTheWindowWhenSavingFails) {
  testing::ScratchDir parent;
  // A main.go already in the chosen folder makes the save fail, and it must not be overwritten.
  testing::write_text(parent / "taken/main.go", "not ours");
  dialogs.add_answers({"Yes", (parent / "taken").string()});
  EXPECT_TRUE(app.before_close());
  EXPECT_TRUE(fs::exists(fs::path(temp) / "main.go"));
  // Three dialogs in order: the question, the folder choice and the failure message.
  ASSERT_EQ(dialogs.asked().size(), 3u);
  EXPECT_EQ(dialogs.asked()[2].title, "Save Failed");
  EXPECT_EQ(dialogs.asked()[2].message, "Failed to create workspace: file already exists: main.go");
  EXPECT_EQ(testing::read_text(parent / "taken/main.go"), "not ours");
}

TEST_F(AppTest, BeforeCloseOfFolderWorkspaces) {
  testing::ScratchDir dir;
  testing::write_text(dir / "a.txt", "a");
  ASSERT_TRUE(call("OpenWorkspaceAt", Json::array({dir.str()})).ok);

  // Nothing modified: closes without a question, folder untouched.
  {
    platform::webview::ScriptedDialogs d;
    App a(d);
    testing::use_folder(a.workspace(), dir.str());
    EXPECT_FALSE(a.before_close());
    EXPECT_TRUE(d.asked().empty());
    EXPECT_TRUE(fs::exists(dir / "a.txt"));
  }
  struct Case {
    const char* answer;
    bool keep_open;
  };
  // Unlike in a temporary workspace, "No" keeps the window open here. "Close Without Saving" and
  // "Yes" both close it, and neither writes the edit.
  for (const Case& c : {Case{"Cancel", true}, Case{"No", true}, Case{"", true}, Case{"Close Without Saving", false},
                        Case{"Yes", false}}) {
    SCOPED_TRACE(c.answer);
    // Reopened for each row, because a row that kept the window open leaves its edit in memory.
    ASSERT_TRUE(call("OpenWorkspaceAt", Json::array({dir.str()})).ok);
    ASSERT_TRUE(call("UpdateFileContent", Json::array({"a.txt", "changed"})).ok);
    dialogs.add_answers({c.answer});
    EXPECT_EQ(app.before_close(), c.keep_open);
    // The fixture's dialogs collect questions across rows, so the latest one is checked.
    EXPECT_EQ(dialogs.asked().back().title, "Unsaved Changes");
    // The file on disk keeps its first text in every row, whichever answer was given.
    EXPECT_EQ(testing::read_text(dir / "a.txt"), "a");
    if (!c.keep_open) app.dom_ready();  // a fresh workspace for the next row
  }
}

TEST_F(AppTest, EmptyTemporaryWorkspaceClosesWithoutAQuestion) {
  {
    // Empties the file list in memory only. That is enough for the workspace to count as empty,
    // and closing then removes its folder without asking.
    app.workspace().get()->edit()->files.clear();
  }
  EXPECT_FALSE(app.before_close());
  EXPECT_TRUE(dialogs.asked().empty());
  EXPECT_FALSE(fs::exists(temp));
}

}  // namespace
}  // namespace brimvale
