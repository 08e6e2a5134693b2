// Runs the scripts of tests/scripts_mock against the loopback stand-ins of the online services and
// compares what they print with NAME.out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "moxela/tests/finance_mock.h"
#include "moxela/tests/script_harness.h"
#include "moxela/tests/store_mock.h"

namespace moxela::testing {
namespace {

namespace fs = std::filesystem;

std::string scriptPath(std::string_view name) {
  return (fs::path(BRIMVALE_SOURCE_DIR) / "moxela/tests/scripts_mock" / std::string(name)).string();
}

TEST(DatafetchScripts, FinanceAgainstTheStandIn) {
  FinanceMock mock;
  // The script's process finds the service through the environment it inherits.
  ::setenv("BRIMVALE_FINANCE_QUERY_URL", mock.endpoints().query.c_str(), 1);
  ::setenv("BRIMVALE_FINANCE_SESSION_URL", mock.endpoints().session.c_str(), 1);
  ScriptRun r = runScript(readText(scriptPath("datafetch_finance.go")));
  ::unsetenv("BRIMVALE_FINANCE_QUERY_URL");
  ::unsetenv("BRIMVALE_FINANCE_SESSION_URL");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.output, readText(scriptPath("datafetch_finance.out")));
}

TEST(DatafetchScripts, StoresAgainstTheStandIn) {
  StoreMock mock;
  ::setenv("BRIMVALE_STORE_CONFIG_URL", (mock.base() + "/config").c_str(), 1);
  ScriptRun r = runScript(readText(scriptPath("datafetch_stores.go")));
  ::unsetenv("BRIMVALE_STORE_CONFIG_URL");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.output, readText(scriptPath("datafetch_stores.out")));
}

}  // namespace
}  // namespace moxela::testing
