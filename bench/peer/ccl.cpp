// The calculation language on 10 million rows beside pandas (ccl_pandas.py): evaluation alone and
// the table command that writes the column, for four typical expressions.
#include <memory>

#include "bench/peer/peer_task.h"
#include "moxela/datatable.h"
#include "moxela/datatable_ccl.h"
#include "moxela/init.h"

namespace {

using bench::peer::number_text;
using bench::peer::TaskMaker;
using bench::peer::Work;

// Sums up a column as its length and its first, second, middle and last values. For previous_row
// the first value is 0 whatever the input, so the second is the earliest that depends on row
// access.
std::string ends_of(const std::vector<double>& v) {
  if (v.empty()) return "0";
  return std::to_string(v.size()) + " " + number_text(v.front()) + " " + number_text(v[1]) + " " +
         number_text(v[v.size() / 2]) + " " + number_text(v.back());
}

moxela::DataListRef column(const std::string& path) {
  std::vector<govalue::Value> out;
  for (double v : bench::peer::read_floats(path)) out.push_back(govalue::Value::Float64(v));
  return moxela::NewDataList(out);
}

// Makes columns A and B from the input files and C from zeros. C is sized from A and is there for
// edit_column to write into.
moxela::DataTableRef table(const std::string& data) {
  moxela::EnsureStarted();
  auto a = column(data + "/normal01_a_10m.f64");
  auto b = column(data + "/normal01_b_10m.f64");
  std::vector<govalue::Value> zeros(a->Len(), govalue::Value::Float64(0));
  return moxela::NewDataTable({a, b, moxela::NewDataList(zeros)});
}

// Times the evaluation alone: the table is loaded when the task is made, before run is called.
// Both functions capture by value, so the shared pointer is what lets result see the value that
// the last run stored.
TaskMaker evaluate(std::string expression) {
  return [expression](const std::string& data) {
    auto t = table(data);
    auto last = std::make_shared<moxela::internal::core::ValueStore>();
    return Work{[=] {
                  auto r = moxela::applyCCLOnDataTable(*t, expression);
                  if (!r.ok()) throw std::runtime_error(*r.error);
                  *last = std::move(r.value);
                },
                [=] { return ends_of(moxela::NewDataList(*last)->ToF64Slice()); }};
  };
}

// Times evaluation and storing together. The expressions read only A and B while the result goes
// to C, so each repeated run starts from the same input.
TaskMaker edit_column(std::string expression) {
  return [expression](const std::string& data) {
    auto t = table(data);
    return Work{[=] { t->EditColByIndexUsingCCL("C", expression); },
                [=] { return ends_of(t->GetCol("C")->ToF64Slice()); }};
  };
}

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, const char*> expressions[] = {
      {"linear", "A*2+B"}, {"condition", "IF(A>0, A, -A)"}, {"aggregate", "A / SUM(A)"},
      // an aggregate of a row expression: the argument's value at every row first
      {"aggregate_of_expression", "A - AVG(A * B)"},
      // reads the row before through row access, evaluated row by row
      {"previous_row", "IF(# > 0, A - A.(#-1), 0)"}};
  // Filling the map loads no data. A maker reads its files only when run_tasks calls it, and that
  // happens for the chosen task alone.
  std::map<std::string, TaskMaker> tasks;
  // Each expression gives two tasks, such as evaluate_linear and edit_column_linear.
  for (auto [name, expression] : expressions) {
    tasks.emplace(std::string("evaluate_") + name, evaluate(expression));
    tasks.emplace(std::string("edit_column_") + name, edit_column(expression));
  }
  return bench::peer::run_tasks(argc, argv, tasks);
}
