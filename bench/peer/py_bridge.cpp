// The Python bridge beside plain Python and pandas (py_pandas.py): a trivial run end to end against
// starting the interpreter alone (goal: within 1.2x of that plus 30 ms), and a 1,000,000-row frame
// returned as a table against pandas writing and reading the same frame as CSV (goal: within 2x).
// The environment is built once by the stand-in uv of the tests in a scratch folder.
#include <memory>
#include <stdexcept>

#include "bench/peer/peer_task.h"
#include "bench/peer/py_env.h"
#include "moxela/py/py.h"

namespace {

// Rows and the sums of the columns: what both sides check.
std::string checks(const moxela::DataTableRef& t) {
  std::string out = std::to_string(t->NumRows());
  for (const char* column : {"a", "b"}) {
    double sum = 0;
    for (double v : t->GetColByName(column)->ToF64Slice()) sum += v;
    out += " " + bench::peer::number_text(sum);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(
      argc, argv,
      {{"trivial_run",
        [](const std::string& data) {
          bench::peer::prepare_python_env(data);
          return bench::peer::Work{[] {
                                     if (!moxela::py::RunCode(nullptr, "x = 1").isNil())
                                       throw std::runtime_error("run failed");
                                   },
                                   [] { return std::string("ran"); }};
        }},
       {"million_row_frame", [](const std::string& data) {
          bench::peer::prepare_python_env(data);
          auto table = std::make_shared<moxela::DataTableRef>();
          return bench::peer::Work{
              [=] {
                auto err = moxela::py::RunCode(
                    [&](const govalue::Value& r) {
                      auto [t, e] = moxela::py::decodeDataTable(r);
                      *table = t;
                      return e;
                    },
                    "import numpy\nn = 1000000\n"
                    "moxela_return(pd.DataFrame({'a': numpy.arange(n), 'b': numpy.arange(n) * 0.5}))");
                if (!err.isNil() || !*table) throw std::runtime_error("run failed");
              },
              [=] { return checks(*table); }};
        }}});
}
