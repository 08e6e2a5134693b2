// Shared helpers of the shorthand package tests: Go maps and records, logged messages, list texts.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "govalue/map.h"
#include "govalue/methods.h"
#include "moxela/config.h"
#include "moxela/error_buffer.h"
#include "moxela/logger.h"
#include "moxela/moxs/moxs.h"
#include "read_test_support.h"

namespace moxela::testing {

// A Go map of the map type holding the entries in order.
inline Value makeMap(const govalue::Type* mapType, const std::vector<std::pair<Value, Value>>& entries) {
  const govalue::Type* u = mapType->underlying();
  govalue::Ref<govalue::MapObj> m(new govalue::MapObj(mapType, entries.size()));
  for (const auto& [k, v] : entries) {
    govalue::Word kw[2];
    k.toWords(u->key(), kw);
    govalue::Word* slot = m->insert(kw);
    govalue::destroyWords(u->key(), kw);
    govalue::destroyWords(u->elem(), slot);
    v.toWords(u->elem(), slot);
  }
  return Value::ofObject(mapType, m.get());
}

inline Value row(const std::vector<std::pair<Value, Value>>& entries) {
  return makeMap(moxs::RowType(), entries);
}
inline Value colMap(const std::vector<std::pair<Value, Value>>& entries) {
  return makeMap(moxs::ColType(), entries);
}

// The list's values with their kinds ([1 "a" <nil>]), "nil list" for none.
inline std::string listText(const DataListRef& l) {
  if (!l) return "nil list";
  std::string out = "[";
  auto vs = l->Data();
  for (size_t i = 0; i < vs.size(); ++i) out += (i ? " " : "") + typed(vs[i]);
  out += "]";
  if (!l->GetName().empty()) out += " " + l->GetName();
  return out;
}

inline std::string tableText(const DataTableRef& t) { return t ? typedTable(*t) : "no table"; }

// Fatal logs return instead of ending the process; the log is silent and the error buffer empty.
class ShorthandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultConfig();
    Config().SetUseColoredOutput(false);
    Config().SetDontPanic(true);
    FlushLog();
    quiet_ = open("/dev/null", O_WRONLY);
    SetLogOutputFd(quiet_);
    internal::waitErrorQueueDrained();
    ClearErrors();
  }
  void TearDown() override {
    FlushLog();
    SetLogOutputFd(-1);
    close(quiet_);
    SetDefaultConfig();
  }

  // "[LEVEL] Package.Func: Message" of every record logged since the last call.
  static std::vector<std::string> logged() {
    internal::waitErrorQueueDrained();
    std::vector<std::string> out;
    for (const auto& e : PopAllErrors()) out.push_back(e.Error());
    return out;
  }

 private:
  int quiet_ = -1;
};

}  // namespace moxela::testing
