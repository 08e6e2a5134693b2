// Parquet through the library beside DuckDB (platform/parquet/oracle/bench_duckdb.mjs) on the same
// 10M-row x 6-column file (int64, float64, text, bool, timestamp, nullable float64) written once by
// DuckDB: reading it whole, reading one column, the calculation filter on that column, and writing
// the table back. Results: rows, sums and counts both sides compute.
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "bench/peer/peer_task.h"
#include "moxela/init.h"
#include "moxela/parquet/parquet.h"

namespace {

using govalue::Value;

std::string input(const std::string& data) { return data + "/input_10m.parquet"; }

moxela::DataTableRef read(const std::string& path, const moxela::parquet::ReadOptions& options = {}) {
  auto [t, err] = moxela::parquet::Read(path, options);
  if (!err.isNil()) throw std::runtime_error("cannot read " + path);
  return t;
}

// Rows, the sum of i and the count of present nf values (a null in a float column reads as 0,
// and no present value of nf is 0).
std::string checks(const moxela::DataTableRef& t) {
  int64_t sum = 0, present = 0;
  auto i = t->GetCol("A"), nf = t->GetCol("F");  // copies: held while their values are read
  for (const Value& v : i->values()) sum += v.toInt();
  for (const Value& v : nf->values()) present += v.toFloat() != 0;
  return std::to_string(t->Size().first) + " " + std::to_string(sum) + " " + std::to_string(present);
}

template <typename Run, typename Result>
bench::peer::Work work(Run run, Result result) {
  auto last = std::make_shared<moxela::DataTableRef>();
  return {[=] { *last = run(); }, [=] { return result(*last); }};
}

}  // namespace

int main(int argc, char** argv) {
  moxela::EnsureStarted();
  return bench::peer::run_tasks(
      argc, argv,
      {{"read_all", [](const std::string& data) { return work([=] { return read(input(data)); }, checks); }},
       {"read_one_column",
        [](const std::string& data) {
          return work([=] { return read(input(data), {{"f"}, {}}); },
                      [](const moxela::DataTableRef& t) {
                        double sum = 0;
                        auto f = t->GetCol("A");
                        for (const Value& v : f->values()) sum += v.toFloat();
                        return std::to_string(t->Size().first) + " " + bench::peer::number_text(sum);
                      });
        }},
       {"filter_one_column",
        [](const std::string& data) {
          return work(
              [=] {
                auto [t, err] = moxela::parquet::FilterWithCCL(input(data), "['f'] < 1000");
                if (!err.isNil()) throw std::runtime_error("filter failed");
                return t;
              },
              [](const moxela::DataTableRef& t) {
                int64_t sum = 0;
                auto i = t->GetCol("A");
                for (const Value& v : i->values()) sum += v.toInt();
                return std::to_string(t->Size().first) + " " + std::to_string(sum);
              });
        }},
       {"write", [](const std::string& data) {
          auto t = read(input(data));
          std::string out = data + "/ours_written.parquet";
          return bench::peer::Work{[=] {
                                     if (!moxela::parquet::Write(*t, out).isNil()) throw std::runtime_error("write failed");
                                   },
                                   [=] { return checks(read(out)); }};
        }}});
}
