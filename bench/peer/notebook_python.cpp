// Notebook Python cells beside pandas (py_pandas.py): a 1,000,000-row table passed from a Go cell
// to a Python cell and back (the cell's bindings, the child's DataFrame, the exported table written
// back as the Go variable), against pandas writing and reading the same table as CSV (goal: within
// 2x). The Python cell prints the rows and column sums, which the peer prints too.
#include <memory>
#include <stdexcept>

#include "bench/peer/peer_task.h"
#include "bench/peer/py_env.h"
#include "gointerp/bind/values.h"
#include "gonote/executor.h"
#include "gonote/python_cells.h"
#include "gonote/python_go_vars.h"
#include "moxela/bindings/symbols.h"
#include "moxela/read.h"

namespace {

using govalue::Value;

// Columns a (0, 1, 2, ...) and b (half of a), as the pandas peer's frame.
Value million_row_table() {
  const govalue::Type* row = govalue::sliceOf(govalue::types::Any());
  std::vector<Value> rows;
  rows.reserve(1000000);
  for (int64_t i = 0; i < 1000000; ++i)
    rows.push_back(gointerp::bind::makeSlice(row, std::vector<Value>{Value::Int(i), Value::Float64(double(i) * 0.5)}));
  moxela::ReadResult t = moxela::Slice2DToDataTable(gointerp::bind::makeSlice(govalue::sliceOf(row), rows));
  std::vector<std::string> names = {"a", "b"};
  t.first->SetColNames(names);
  return moxela::dataTableValue(t.first);
}

struct Notebook {
  std::unique_ptr<gonote::Executor> executor;
  gonote::NotebookPythonCells cells;
  std::string output;
};

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(
      argc, argv, {{"million_row_table_round_trip", [](const std::string& data) {
                      bench::peer::prepare_python_env(data);
                      gonote::ExecutorOptions options;
                      options.setup = [](gointerp::Interpreter& i) -> std::optional<gonote::Error> {
                        moxela::bindings::Load(i);
                        return std::nullopt;
                      };
                      auto created = gonote::Executor::Create(options);
                      if (!created) throw std::runtime_error(created.error().message());
                      auto nb = std::make_shared<Notebook>();
                      nb->executor = std::move(created.value());
                      Value table = million_row_table();
                      if (auto e = gonote::setGoVariable(*nb->executor, "t", table)) throw std::runtime_error(e->message());
                      nb->executor->setSharedVar("t", table);
                      return bench::peer::Work{
                          [nb] {
                            gonote::CellOutcome out = nb->cells.runPythonCell(
                                *nb->executor, "print(len(t), float(t['a'].sum()), float(t['b'].sum()))");
                            if (out.error) throw std::runtime_error(out.error->message());
                            nb->output = out.output;
                          },
                          [nb] { return nb->output; }};
                    }}});
}
