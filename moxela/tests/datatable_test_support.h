// Shared helpers of the table tests: building tables and reading them back as text.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "govalue/fmt.h"
#include "moxela/datatable.h"
#include "moxela/init.h"

namespace moxela::testing {

inline const bool kTablesStarted = (EnsureStarted(), true);

inline DataListRef named(std::string_view name, std::vector<Value> values) {
  DataListRef l = NewDataList(values);
  l->SetName(name);
  return l;
}

inline DataListRef unnamed(std::vector<Value> values) { return NewDataList(values); }

// "[1 2 <nil>]": the values as %v prints them, blank-separated.
inline std::string render(const std::vector<Value>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += " ";
    out += govalue::fmt::toString(values[i]);
  }
  return out + "]";
}

// Column i of the table as "[...]".
inline std::string colText(DataTable& t, size_t i) {
  std::string out;
  t.atomicDo([&](DataTable& tt) { out = i < tt.columns().size() ? render(tt.columns()[i]->values()) : "<none>"; });
  return out;
}

// Every column as "name=[...]", separated by "; ".
inline std::string tableText(DataTable& t) {
  std::string out;
  t.atomicDo([&](DataTable& tt) {
    for (size_t i = 0; i < tt.columns().size(); ++i) {
      if (i) out += "; ";
      out += tt.columns()[i]->name() + "=" + render(tt.columns()[i]->values());
    }
  });
  return out;
}

// Each column's form: "c" compact, "g" general.
inline std::string columnForms(DataTable& t) {
  std::string out;
  t.atomicDo([&](DataTable& tt) {
    for (auto& c : tt.columns()) out += c->store().compact() ? "c" : "g";
  });
  return out;
}

inline std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + v[i];
  return out;
}

inline std::string rowNamesText(DataTable& t) { return joined(t.RowNames()); }

inline std::string lastWarning(DataTable& t) {
  auto e = t.Err();
  return e ? e->FuncName + ": " + e->Message : "";
}

inline const Value kNaN64 = Value::Float64(std::nan(""));

}  // namespace moxela::testing
