// DataList statistics and sorting on 10 million float64 values, beside numpy (datalist_numpy.py).
#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "bench/peer/peer_task.h"
#include "moxela/datalist.h"
#include "moxela/init.h"

namespace {

using bench::peer::number_text;
using bench::peer::TaskMaker;
using bench::peer::Work;
using moxela::DataListRef;

// The input as a list of float64s, read in pieces straight into the list's
// compact storage, as numpy reads the file straight into its array.
DataListRef floatList(const std::string& data) {
  moxela::EnsureStarted();
  std::string path = data + "/normal_10m.f64";
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path + " (run the compare script, which writes it)");
  std::vector<govalue::Word> words(static_cast<size_t>(in.tellg()) / sizeof(double));
  in.seekg(0);
  std::vector<double> piece(1 << 16);
  for (size_t at = 0; at < words.size(); at += piece.size()) {
    size_t n = std::min(piece.size(), words.size() - at);
    in.read(reinterpret_cast<char*>(piece.data()), std::streamsize(n * sizeof(double)));
    for (size_t i = 0; i < n; ++i) words[at + i].f = piece[i];
  }
  return moxela::NewDataList(
      moxela::internal::core::ValueStore::adoptWords(govalue::types::Float64(), std::move(words)));
}

// A statistic of the whole list.
TaskMaker statistic(double (moxela::DataList::*f)()) {
  return [f](const std::string& data) {
    DataListRef list = floatList(data);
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
    DataListRef list = floatList(data);
    auto last = std::make_shared<DataListRef>();
    return Work{[=] { *last = ((*list).*f)(); }, [=] { return ends_of((*last)->ToF64Slice()); }};
  };
}

TaskMaker sorted() {
  return [](const std::string& data) {
    DataListRef input = floatList(data);
    auto last = std::make_shared<DataListRef>();
    // The copy into a fresh list is timed, as numpy's sort copies its input.
    return Work{[=] { *last = input->Clone()->Sort(); }, [=] { return ends_of((*last)->ToF64Slice()); }};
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
