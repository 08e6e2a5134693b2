// DataList statistics and sorting on 10 million float64 values, beside numpy (datalist_numpy.py).
#include <memory>

#include "bench/peer/peer_task.h"
#include "moxela/datalist.h"
#include "moxela/init.h"

namespace {

using bench::peer::number_text;
using bench::peer::TaskMaker;
using bench::peer::Work;
using moxela::DataListRef;

std::vector<govalue::Value> values(const std::string& data) {
  std::vector<govalue::Value> out;
  for (double v : bench::peer::read_floats(data + "/normal_10m.f64")) out.push_back(govalue::Value::Float64(v));
  return out;
}

// A statistic of the whole list.
TaskMaker statistic(double (moxela::DataList::*f)()) {
  return [f](const std::string& data) {
    moxela::EnsureStarted();
    DataListRef list = moxela::NewDataList(values(data));
    auto last = std::make_shared<double>();
    return Work{[=] { *last = ((*list).*f)(); }, [=] { return number_text(*last); }};
  };
}

// The first, middle and last values of a result list, and its length.
std::string ends_of(const std::vector<double>& v) {
  if (v.empty()) return "0";
  return std::to_string(v.size()) + " " + number_text(v.front()) + " " + number_text(v[v.size() / 2]) + " " +
         number_text(v.back());
}

// A list operation that returns a new list; the copy it makes is part of the work on both sides.
TaskMaker transform(DataListRef (moxela::DataList::*f)()) {
  return [f](const std::string& data) {
    moxela::EnsureStarted();
    DataListRef list = moxela::NewDataList(values(data));
    auto last = std::make_shared<DataListRef>();
    return Work{[=] { *last = ((*list).*f)(); }, [=] { return ends_of((*last)->ToF64Slice()); }};
  };
}

TaskMaker sorted() {
  return [](const std::string& data) {
    moxela::EnsureStarted();
    auto input = std::make_shared<std::vector<govalue::Value>>(values(data));
    auto last = std::make_shared<DataListRef>();
    // The copy into a fresh list is timed, as numpy's sort copies its input.
    return Work{[=] { *last = moxela::NewDataList(*input)->Sort(); }, [=] { return ends_of((*last)->ToF64Slice()); }};
  };
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(argc, argv,
                                {{"sum", statistic(&moxela::DataList::Sum)},
                                 {"mean", statistic(&moxela::DataList::Mean)},
                                 {"var", statistic(&moxela::DataList::Var)},
                                 {"stdev", statistic(&moxela::DataList::Stdev)},
                                 {"median", statistic(&moxela::DataList::Median)},
                                 {"sort", sorted()},
                                 {"rank", transform(&moxela::DataList::Rank)}});
}
