// Table reading and joining beside DuckDB (bench/duckdb_peer/peer.mjs, the same work):
//   read_csv  reads numeric_10m.csv of the data folder (10 million rows, 4 numeric columns)
//   join      joins a 1,000,000-row table to a 100,000-row table on an integer key (inner)
// The result text is the row count and the column sums, which do not depend on row order.
#include <memory>

#include "bench/peer/peer_task.h"
#include "moxela/datatable.h"
#include "moxela/init.h"
#include "moxela/read.h"

namespace {

using bench::peer::number_text;
using bench::peer::TaskMaker;
using bench::peer::Work;
using moxela::DataTableRef;
using moxela::Value;

// "rows sum1 sum2 ..." over the named columns.
std::string countAndSums(const DataTableRef& t, std::initializer_list<std::string_view> names) {
  std::string out = std::to_string(t->NumRows());
  for (std::string_view name : names) {
    double sum = 0;
    t->atomicDo([&](moxela::DataTable& tt) {
      for (const auto& col : tt.columns())
        if (col->name() == name)
          moxela::internal::core::forEachValue(col->store(), [&](const Value& v) {
            sum += v.kind() == govalue::Kind::Float64 ? v.toFloat() : double(v.toInt());
          });
    });
    out += " " + number_text(sum);
  }
  return out;
}

moxela::DataListRef column(std::string_view name, std::vector<Value> values) {
  moxela::DataListRef l = moxela::NewDataList();
  l->values() = std::move(values);
  l->setName(std::string(name));
  return l;
}

TaskMaker readCSV() {
  return [](const std::string& data) {
    moxela::EnsureStarted();
    auto last = std::make_shared<DataTableRef>();
    std::string path = data + "/numeric_10m.csv";
    return Work{[=] {
                  *last = nullptr;  // the last run's table is gone before the next one is read, as on the other side
                  auto [t, err] = moxela::ReadCSV_File(path, false, true, std::vector<std::string>{"utf-8"});
                  if (!t) throw std::runtime_error(govalue::fmt::toString(err));
                  *last = t;
                },
                [=] { return countAndSums(*last, {"id", "count", "price", "ratio"}); }};
  };
}

TaskMaker join() {
  return [](const std::string&) {
    moxela::EnsureStarted();
    std::vector<Value> lk, lv, rk, rw;
    for (int64_t i = 0; i < 1'000'000; ++i) {
      lk.push_back(Value::Int(i * 7919 % 100'000));
      lv.push_back(Value::Int(i));
    }
    for (int64_t j = 0; j < 100'000; ++j) {
      rk.push_back(Value::Int(j * 104729 % 100'000));
      rw.push_back(Value::Float64(double(j) * 0.5));
    }
    DataTableRef left = moxela::NewDataTable({column("k", std::move(lk)), column("v", std::move(lv))});
    DataTableRef right = moxela::NewDataTable({column("k", std::move(rk)), column("w", std::move(rw))});
    auto last = std::make_shared<DataTableRef>();
    return Work{[=] {
                  *last = nullptr;
                  std::vector<std::string> on = {"k"};
                  auto [t, err] = left->Merge(right.get(), moxela::MergeDirectionHorizontal, moxela::MergeModeInner, on);
                  if (!t) throw std::runtime_error(govalue::fmt::toString(err));
                  *last = t;
                },
                [=] { return countAndSums(*last, {"k", "v", "w"}); }};
  };
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(argc, argv, {{"read_csv", readCSV()}, {"join", join()}});
}
