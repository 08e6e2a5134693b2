// Web charts: the HTML page of a 1,000,000-point scatter beside the same option JSON written
// directly with the library's JSON writer (goal: within 2x), and PNG snapshots of a 10-series
// line chart (goal: under 2 s, of which under 0.5 s is ours: building, the page, the files).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "govalue/json_writer.h"
#include "moxela/init.h"
#include "moxela/plot/plot.h"

namespace {

using namespace moxela;
using namespace moxela::plot;
constexpr size_t kPoints = 1'000'000;

const ScatterData& scatterData() {
  static const ScatterData data = [] {
    std::vector<ScatterPoint> points(kPoints);
    for (size_t i = 0; i < kPoints; ++i) points[i] = {std::sin(double(i)) * 1000, double(i) / 7};
    return ScatterData{{"points", std::move(points)}};
  }();
  return data;
}

void BM_ScatterPage(benchmark::State& state) {
  const ScatterData& data = scatterData();
  size_t bytes = 0;
  for (auto _ : state) {
    ChartRef chart = CreateScatterChart({}, data);
    std::string page = chart->renderContent();
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ScatterPage)->Unit(benchmark::kMillisecond);

// The series part of the same document, written straight from the points.
void BM_ScatterJsonWriter(benchmark::State& state) {
  const ScatterData& data = scatterData();
  size_t bytes = 0;
  for (auto _ : state) {
    govalue::json::Writer w;
    w.BeginObject();
    w.Key("series");
    w.BeginArray();
    for (const auto& [name, points] : data) {
      w.BeginObject();
      w.Key("type");
      w.String("scatter");
      w.Key("name");
      w.String(name);
      w.Key("data");
      w.BeginArray();
      for (const ScatterPoint& p : points) {
        w.BeginObject();
        w.Key("value");
        w.BeginArray();
        w.Float64(p.X);
        w.Float64(p.Y);
        w.EndArray();
        w.Key("symbol");
        w.String("circle");
        w.Key("symbolSize");
        w.Int(10);
        w.EndObject();
      }
      w.EndArray();
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    bytes = w.text().size();
    benchmark::DoNotOptimize(w.text().data());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ScatterJsonWriter)->Unit(benchmark::kMillisecond);

ChartRef lineChart() {
  static std::vector<DataListRef> lists = [] {
    std::vector<DataListRef> out;
    for (int s = 0; s < 10; ++s) {
      std::vector<Value> vs;
      for (int i = 0; i < 100; ++i) vs.push_back(Value::Float64(std::sin(i / 10.0 + s) * 10 + s));
      out.push_back(NewDataList(vs));
      out.back()->SetName("series " + std::to_string(s));
    }
    return out;
  }();
  std::vector<IDataList*> data;
  for (auto& l : lists) data.push_back(l.get());
  return CreateLineChart({}, data);
}

// Our part of a snapshot: the chart and its page.
void BM_LinePage10Series(benchmark::State& state) {
  for (auto _ : state) {
    ChartRef chart = lineChart();
    chart->animation = false;
    benchmark::DoNotOptimize(chart->renderContent());
  }
}
BENCHMARK(BM_LinePage10Series)->Unit(benchmark::kMillisecond);

// The whole snapshot, the browser's start included.
void BM_LinePng10Series(benchmark::State& state) {
  std::string target = std::filesystem::temp_directory_path() / ("plot-bench-" + std::to_string(::getpid()) + ".png");
  for (auto _ : state) {
    ChartRenderable r(lineChart());
    Value err = SavePNG(r, target);
    if (!err.isNil()) state.SkipWithError("the snapshot failed");
  }
  std::filesystem::remove(target);
}
BENCHMARK(BM_LinePng10Series)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
