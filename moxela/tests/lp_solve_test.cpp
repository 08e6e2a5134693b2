// Tests of solving with the real glpsol (optimal, infeasible, unbounded, integer, overlapping
// solves) and with stand-in programs on PATH (time limit, cancellation, failures, warnings).
#include "moxela/lp/solve.h"

#include <atomic>
#include <thread>

#include "moxela/lp/solver_setup.h"
#include "moxela/tests/lp_test_support.h"

namespace moxela::lp {
namespace {

using testing::EnvGuard;
using testing::LpTest;
using lpgen::LPModel;
using lpgen::NewLPModel;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Solves small models with the real glpsol and with shell scripts put first on PATH, then examines
// both tables of the result. The first table is the solver's report and may be absent, and the
// second tells how the run went. The helpers return marker text or an empty string for a missing
// table or row, so a failed check shows what was absent and does not crash. Temporary files go to
// a folder of the test's own, which must be empty again after a solve.
std::string info(const SolveResult& r, std::string_view row) {
  if (!r.second) return "<no table>";
  DataListRef l = r.second->GetRowByName(row);
  return l ? l->Get(0).toString() : "<no row>";
}

// The report line that starts with `prefix`, or "".
std::string reportLine(const SolveResult& r, std::string_view prefix) {
  if (!r.first || r.first->NumCols() == 0) return "";
  for (const auto& row : r.first->To2DSlice()) {
    std::string line = row[0].toString();
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return "";
}

class SolveTest : public LpTest {
 protected:
  void SetUp() override {
    // The base call comes first because it creates the scratch folder that path() builds on.
    LpTest::SetUp();
    // Report files go to this test's folder, so leftovers are seen; no install folder is searched.
    tmp_ = std::make_unique<EnvGuard>("TMPDIR", path("tmp"));
    fs::create_directories(path("tmp"));
    processSolverSetup().configure(InstallerSettings{path("no-install"), "", ""});
  }
  void TearDown() override {
    // TMPDIR is put back before the folder it names is removed. The PATH guard lasts until the
    // fixture object itself is destroyed.
    tmp_.reset();
    LpTest::TearDown();
  }
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path("tmp"))) out.push_back(e.path().filename().string());
    return out;
  }
  // A stand-in glpsol: a shell script put first on PATH for the rest of the test.
  void fakeSolver(const std::string& script) {
    fs::create_directories(path("fake"));
    writeText(path("fake/glpsol"), "#!/bin/sh\n" + script);
    fs::permissions(path("fake/glpsol"), fs::perms::owner_all);
    // The system folders stay on PATH so that the script finds sleep. Call this once per test: a
    // second guard would be built before the first is dropped, and the first would then put the
    // old PATH back.
    path_ = std::make_unique<EnvGuard>("PATH", path("fake") + ":/usr/bin:/bin");
  }

  std::unique_ptr<EnvGuard> tmp_, path_;
};

LPModel productMix() {
  // The optimum is at x = 3, y = 1, where all three limits are met exactly: 3 * 3 + 2 * 1 = 11.
  return NewLPModel()
      .SetObjective("Maximize", "3 x + 2 y")
      .AddConstraint("x + y <= 4")
      .AddConstraint("x + 3 y <= 6")
      .AddBound("x <= 3");
}

TEST_F(SolveTest, RealSolverOutcomes) {
  struct Case {
    std::string name;
    LPModel model;
    std::string status, objective;
  };
  // The infeasible model wants x + y to be at least 5 and at most 2, and the unbounded one sets no
  // upper limit on x. The integer model has its best whole point at x = 4, y = 0 with value 20,
  // whereas its relaxation reaches 21 at x = 3, y = 1.5.
  const Case cases[] = {
      {"optimal", productMix(), "Status:     OPTIMAL", "Objective:  obj = 11 (MAXimum)"},
      {"infeasible", NewLPModel().SetObjective("Minimize", "x").AddConstraint("x + y >= 5").AddConstraint("x + y <= 2"),
       "Status:     UNDEFINED", "Objective:  obj = 0 (MINimum)"},
      {"unbounded", NewLPModel().SetObjective("Maximize", "x").AddConstraint("x - y >= 1"), "Status:     UNDEFINED",
       "Objective:  obj = 0 (MAXimum)"},
      {"integer", NewLPModel()
                      .SetObjective("Maximize", "5 x + 4 y")
                      .AddConstraint("6 x + 4 y <= 24")
                      .AddConstraint("x + 2 y <= 6")
                      .AddIntegerVar("x")
                      .AddIntegerVar("y")
                      .AddBinaryVar("b"),
       "Status:     INTEGER OPTIMAL", "Objective:  obj = 20 (MAXimum)"},
  };
  for (const auto& c : cases) {
    SolveResult r = SolveModel(c.model);
    // "Success" speaks of the solver run, not of the model: infeasible and unbounded models end
    // with it too, and the report's status line tells them apart.
    EXPECT_EQ(info(r, "Status"), "Success") << c.name;
    ASSERT_TRUE(r.first) << c.name;
    EXPECT_EQ(reportLine(r, "Status:"), c.status) << c.name;
    EXPECT_EQ(reportLine(r, "Objective:"), c.objective) << c.name;
    EXPECT_EQ(reportLine(r, "Rows(Constraints):").substr(0, 18), "Rows(Constraints):") << c.name;
    EXPECT_NE(info(r, "Full Output").find("GLPSOL"), std::string::npos) << c.name;
    EXPECT_NE(info(r, "Execution Time").find(" seconds"), std::string::npos) << c.name;
  }
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SolveTest, CountsOfARealRun) {
  SolveResult lp = SolveModel(productMix());
  EXPECT_EQ(info(lp, "Iterations"), "2");
  // The model has no integer variables, so there is no branch and bound and no node count.
  EXPECT_EQ(info(lp, "Nodes"), "");
  // A programme whose relaxation is fractional: branch and bound prints "+ n:" lines.
  LPModel mip = NewLPModel().SetObjective("Maximize", "x + y").AddConstraint("2 x + 2 y <= 7").AddIntegerVar("x").AddIntegerVar("y");
  // The constraint allows x + y up to 3.5, so the best whole-number value is 3.
  SolveResult r = SolveModel(mip);
  EXPECT_EQ(reportLine(r, "Objective:"), "Objective:  obj = 3 (MAXimum)");
  EXPECT_FALSE(info(r, "Nodes").empty());
}

TEST_F(SolveTest, SolveFromFileUsesItsOwnReportFile) {
  productMix().GenerateLPFile(path("m.lp"));
  writeText(path("solution.txt"), "the user's own file");
  auto cwd = fs::current_path();
  // The solve runs in the folder that holds the user's solution.txt, so a report written under
  // that name in the working folder would overwrite it. The old folder is restored before the
  // checks, since the scratch folder is removed at the end.
  fs::current_path(dir_);
  SolveResult r = SolveFromFile(path("m.lp"));
  fs::current_path(cwd);
  EXPECT_EQ(info(r, "Status"), "Success");
  EXPECT_EQ(reportLine(r, "Objective:"), "Objective:  obj = 11 (MAXimum)");
  EXPECT_EQ(readText(path("solution.txt")), "the user's own file");
  EXPECT_TRUE(leftovers().empty());

  const int64_t two[] = {10, 20};
  // SolveFromFile refuses a second limit outright, with a warning and neither table. SolveModel
  // accepts several and uses the first.
  SolveResult refused = SolveFromFile(path("m.lp"), two);
  EXPECT_FALSE(refused.first);
  EXPECT_FALSE(refused.second);
  EXPECT_EQ(warnings("lp"), Strings{"SolveFromFile: Only one timeout can be set"});
}

TEST_F(SolveTest, SolverFailures) {
  // A syntax error: glpsol ends with a non-zero status.
  SolveResult bad = SolveModel(NewLPModel().SetObjective("Maximize", "x").AddConstraint("x <= <= 1"));
  EXPECT_FALSE(bad.first);
  EXPECT_EQ(info(bad, "Status"), "Error");
  // When the run fails, the Warnings row carries the error text in place of solver warnings, and
  // no counts are filled in.
  EXPECT_EQ(info(bad, "Warnings"), "exit status 1");
  EXPECT_NE(info(bad, "Full Output").find("error"), std::string::npos);
  EXPECT_EQ(info(bad, "Iterations"), "");
  SolveResult missing = SolveFromFile(path("absent.lp"));
  EXPECT_EQ(info(missing, "Status"), "Error");
  // Each message names the function that was called and ends with a line break, which is part of
  // the expected text.
  EXPECT_EQ(warnings("lp"), (Strings{"SolveModel: Failed to solve LP model with GLPK: exit status 1\n",
                                     "SolveFromFile: Failed to solve LP file with GLPK: exit status 1\n"}));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SolveTest, SolverNotFound) {
  bool wasDontPanic = Config().GetDontPanicStatus();
  // Setting up the solver may fail at the fatal level here, and the test has to go on past that to
  // inspect the result.
  Config().SetDontPanic(true);
  EnvGuard noSolver("PATH", path("empty-bin"));
  SolveResult r = SolveModel(productMix());
  Config().SetDontPanic(wasDontPanic);
  EXPECT_FALSE(r.first);
  EXPECT_EQ(info(r, "Status"), "Error");
  // Neither the install folder nor PATH holds a program, so the error comes from starting the
  // solver and not from an exit status.
  EXPECT_EQ(info(r, "Warnings"), "exec: \"glpsol\": executable file not found in $PATH");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SolveTest, TimeLimitKillsTheSolver) {
  // The line printed before the sleep shows that output produced before the kill is kept. With
  // exec the killed process is the sleep itself, so no child lives on holding the output open.
  fakeSolver("echo started\nexec sleep 30\n");
  const int64_t one[] = {1};
  SolveResult r = SolveModel(productMix(), one);
  EXPECT_FALSE(r.first);
  EXPECT_EQ(info(r, "Status"), "Timeout");
  EXPECT_EQ(info(r, "Warnings"), "");
  EXPECT_EQ(info(r, "Iterations"), "");
  EXPECT_EQ(info(r, "Full Output"), "started\n");
  // stod reads the leading number and stops at the blank before "seconds".
  double seconds = std::stod(info(r, "Execution Time"));
  EXPECT_GE(seconds, 0.99);
  // Killed at the limit, not waited for (the solver would run 30 s); a loaded machine may be slow to reap it.
  EXPECT_LT(seconds, 20);
  EXPECT_EQ(warnings("lp"), Strings{"SolveModel: Command timed out after 1 seconds"});
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SolveTest, LimitsOfZeroOrLessAndTheFirstOfSeveral) {
  // The stand-in ends by itself after 1.2 s: a 1-second limit would stop it.
  fakeSolver("sleep 1.2\necho '*   5: x' > /dev/null\nprintf 'Status: OK\\n' > \"$4\"\necho 'warning: slow'\n");
  // Zero and negative values mean no limit. In {10, 1} the first value counts, as a limit of 1 s
  // would end the 1.2 s script with a timeout.
  const int64_t none[] = {0}, negative[] = {-3}, several[] = {10, 1};
  for (auto limit : {std::span<const int64_t>(none), std::span<const int64_t>(negative), std::span<const int64_t>(several)}) {
    SolveResult r = SolveModel(productMix(), limit);
    EXPECT_EQ(info(r, "Status"), "Success");
    EXPECT_EQ(reportLine(r, "Status:"), "Status: OK");
    EXPECT_EQ(info(r, "Warnings"), "warning: slow");
  }
}

TEST_F(SolveTest, CancellationKillsTheSolver) {
  fakeSolver("exec sleep 30\n");
  std::atomic<bool> stop{false};
  std::thread canceller([&] {
    // The pause gives the solver time to start, so that a running process is cancelled.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  auto t0 = std::chrono::steady_clock::now();
  // The limit list is empty, so the callback is the one thing that can end this run early.
  SolveResult r = SolveModel(productMix(), {}, [&] { return stop.load(); });
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));  // killed, not waited for (30 s)
  EXPECT_EQ(info(r, "Status"), "Error");
  EXPECT_EQ(info(r, "Warnings"), "context canceled");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SolveTest, TwoSolvesAtOnceKeepTheirReports) {
  std::vector<LPModel> models;
  // The limits 7 and 14 and the file's optimum of 11 all differ, so a report read by the wrong
  // solve would show up in the objective.
  for (int k = 1; k <= 2; ++k)
    models.push_back(NewLPModel().SetObjective("Maximize", "x").AddConstraint("x + y <= " + std::to_string(k * 7)));
  productMix().GenerateLPFile(path("m.lp"));
  // Each thread writes to its own element and the vector is not resized, so no lock is needed. The
  // results are read after the joins.
  std::vector<SolveResult> results(3);
  std::vector<std::thread> threads;
  // Repeating the round gives the three solves more chances to overlap.
  for (int round = 0; round < 3; ++round) {
    threads.clear();
    threads.emplace_back([&] { results[0] = SolveModel(models[0]); });
    threads.emplace_back([&] { results[1] = SolveModel(models[1]); });
    threads.emplace_back([&] { results[2] = SolveFromFile(path("m.lp")); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(reportLine(results[0], "Objective:"), "Objective:  obj = 7 (MAXimum)");
    EXPECT_EQ(reportLine(results[1], "Objective:"), "Objective:  obj = 14 (MAXimum)");
    EXPECT_EQ(reportLine(results[2], "Objective:"), "Objective:  obj = 11 (MAXimum)");
  }
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace moxela::lp
