// Shared helpers of the reader, writer and display tests: typed table text, temporary files, Go values.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "govalue/fmt.h"
#include "govalue/memory.h"
#include "moxela/config.h"
#include "moxela/datatable.h"
#include "moxela/init.h"

namespace moxela::testing {

inline const bool kReadStarted = (EnsureStarted(), true);

// A list of the values; a blank name leaves it unnamed.
inline DataListRef col(std::string_view name, std::vector<Value> values) {
  DataListRef l = NewDataList(values);
  if (!name.empty()) l->SetName(name);
  return l;
}

// What f writes to standard output.
template <class F>
std::string captured(F&& f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}

// A value with its kind: f:1 for a float, "a" for a text (quoted), <nil>, else %T:%v.
inline std::string typed(const Value& v) {
  if (v.isNil()) return "<nil>";
  switch (v.kind()) {
    case govalue::Kind::Float64: return "f:" + govalue::fmt::toString(v);
    case govalue::Kind::String: return govalue::fmt::sprintf("%q", v);
    default: return govalue::fmt::sprintf("%T:%v", v, v);
  }
}

// "name=[f:1 "a"] | ..." for every column, then " / rows: r1,,r3" when the table has row names.
inline std::string typedTable(DataTable& t) {
  std::string out;
  t.atomicDo([&](DataTable& tt) {
    for (size_t i = 0; i < tt.columns().size(); ++i) {
      if (i) out += " | ";
      out += tt.columns()[i]->name() + "=[";
      const auto& vs = tt.columns()[i]->values();
      for (size_t k = 0; k < vs.size(); ++k) out += (k ? " " : "") + typed(vs[k]);
      out += "]";
    }
    int64_t n = tt.maxColLength();
    if (tt.rowNameIndex() && tt.rowNameIndex()->Len() > 0 && n > 0) {
      out += " / rows: ";
      for (int64_t r = 0; r < n; ++r) {
        const std::string* name = tt.rowNameIndex()->nameOf(r);
        out += (r ? "," : "") + (name ? *name : std::string());
      }
    }
  });
  return out;
}

// A private folder removed with its files at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "moxela-tableio-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(std::string_view name, std::string_view bytes) const {
    std::string p = path(name);
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return p;
  }
  std::string path(std::string_view name) const { return path_ + "/" + std::string(name); }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

// A Go slice of the element type holding the values.
inline Value makeSlice(const govalue::Type* elem, const std::vector<Value>& items) {
  auto n = int64_t(items.size());
  govalue::Ref<govalue::SliceObj> s(govalue::SliceObj::make(elem, n, n));
  for (int64_t k = 0; k < n; ++k) {
    govalue::destroyWords(elem, s->at(k));
    items[size_t(k)].toWords(elem, s->at(k));
  }
  return Value::ofObject(govalue::sliceOf(elem), s.get());
}

// Turns colour off and silences the log for the test's duration.
class PlainOutput {
 public:
  PlainOutput() {
    SetDefaultConfig();
    Config().SetUseColoredOutput(false);
    Config().SetLogLevel(LogLevelFatal);
  }
  ~PlainOutput() { SetDefaultConfig(); }
};

}  // namespace moxela::testing
