// The cost of per-element warnings in DataList statistics. The statistics and sorts themselves
// are compared with numpy by bench/datalist_compare.sh (bench/peer/datalist.cpp).
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include "moxela/config.h"
#include "moxela/datalist.h"
#include "moxela/init.h"
#include "moxela/logger.h"

namespace {

using moxela::DataListRef;
using moxela::Value;

// One warning per element: formatted, queued for the error buffer and written
// by the log writer in batches (here to /dev/null).
void BM_SumOverTextsWarnings(benchmark::State& state) {
  moxela::EnsureStarted();
  moxela::SetLogOutputFd(open("/dev/null", O_WRONLY));
  std::vector<Value> texts(1'000'000, Value::String("not a number"));
  DataListRef l = moxela::NewDataList(texts);
  for (auto _ : state) benchmark::DoNotOptimize(l->Sum());
  moxela::FlushLog();
  moxela::SetLogOutputFd(-1);
}

BENCHMARK(BM_SumOverTextsWarnings)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
