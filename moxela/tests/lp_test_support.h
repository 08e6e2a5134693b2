// Shared helpers of the LP model and solver tests: a scratch folder, file texts, logged warnings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "moxela/config.h"
#include "moxela/error_buffer.h"
#include "moxela/tests/test_support.h"

namespace moxela::testing {

// Sets an environment variable until it goes, then puts the old value (or its absence) back.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::string& value) : name_(name), had_(std::getenv(name) != nullptr) {
    if (had_) old_ = std::getenv(name);
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvGuard() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

// A fresh folder for one test, removed afterwards; the error buffer starts empty.
class LpTest : public ::testing::Test {
 public:
  static std::string readText(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void writeText(const std::string& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
  }

 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lp-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    internal::waitErrorQueueDrained();
    ClearErrors();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  // The messages of the warnings logged under the package since the test began, oldest first.
  static std::vector<std::string> warnings(std::string_view package) {
    internal::waitErrorQueueDrained();
    std::vector<std::string> out;
    for (const auto& e : GetErrorsByPackage(package)) out.push_back(e.FuncName + ": " + e.Message);
    return out;
  }

  std::filesystem::path dir_;
};

}  // namespace moxela::testing
