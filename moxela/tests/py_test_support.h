// The Python bridge's tests: one managed environment per test program, built by the stand-in uv
// (first on PATH) from Debian's Python with its system packages, under a private scratch folder
// that is also the temporary folder, so run scripts left behind would show.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "govalue/fmt.h"
#include "moxela/py/internal.h"
#include "moxela/py/py.h"

namespace moxela::testing {

namespace fs = std::filesystem;

class PyScratch {
 public:
  static PyScratch& get() {
    static PyScratch s;
    return s;
  }
  fs::path root;
  ~PyScratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  std::string uvLog() const { return (root / "uv.log").string(); }
  std::string installDir() const { return (root / "env").string(); }
  std::vector<std::string> uvCalls() const {
    std::ifstream in(uvLog());
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  void clearUvLog() const { std::ofstream(uvLog(), std::ios::trunc); }
  // Run scripts still in the temporary folder.
  std::vector<std::string> leftScripts() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root / "tmp"))
      if (e.path().filename().string().rfind("moxela-", 0) == 0 && e.path().extension() == ".py") out.push_back(e.path());
    return out;
  }

 private:
  PyScratch() {
    root = fs::temp_directory_path() / ("py-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "tmp");
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    ::setenv("MOXELA_TEST_UV_LOG", uvLog().c_str(), 1);
    std::string path = std::string(BRIMVALE_SOURCE_DIR) + "/moxela/tests/data/py:" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    py::ConfigureEnv({installDir(), "", ""});
    py::internal::resetEnvForTests();
  }
};

inline std::string errText(const govalue::Value& e) { return e.isNil() ? "" : govalue::fmt::sprint(e); }

}  // namespace moxela::testing
