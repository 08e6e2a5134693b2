// Image charts beside matplotlib (gplot_matplotlib.py, Agg): a scatter of 1 million points and a
// 100-bin histogram of 10 million values, each built and saved as a 768 x 384 PNG.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/peer/peer_task.h"
#include "moxela/gplot/gplot.h"
#include "moxela/init.h"

namespace {

using bench::peer::TaskMaker;
using bench::peer::Work;
namespace gplot = moxela::gplot;

// The process id in the name keeps benchmarks that run at the same time from writing over each
// other's image.
std::string outputPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("gplot-bench-" + std::to_string(::getpid()) + "-" + name)).string();
}

// The PNG's width and height from its header.
std::string pngSize(const std::string& path) {
  // The buffer starts as zeros, so a file that cannot be opened gives "0 0", which differs from
  // the expected "768 384".
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  // PNG stores its numbers with the high byte first. After the 8-byte signature and the first
  // chunk's length and type, the width is at byte 16 and the height at byte 20. The width bytes 0,
  // 0, 3, 0 give 3 * 256 = 768.
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return std::to_string(be(16)) + " " + std::to_string(be(20));
}

TaskMaker scatterPng() {
  return [](const std::string& data) {
    moxela::EnsureStarted();
    auto xy = std::make_shared<std::vector<double>>(bench::peer::read_floats(data + "/normal_2m.f64"));
    std::string out = outputPath("scatter.png");
    return Work{[=] {
                  // The file holds the x values in its first half and the y values in its second.
                  // With 2 million numbers n is 1 million, and point i pairs number i with number
                  // n + i. Building the points is part of the timed work.
                  size_t n = xy->size() / 2;
                  gplot::ScatterPlotConfig c;
                  c.Title = "Scatter";
                  c.XAxisName = "x";
                  c.YAxisName = "y";
                  std::vector<std::vector<double>> points(n);
                  for (size_t i = 0; i < n; ++i) points[i] = {(*xy)[i], (*xy)[n + i]};
                  c.Data.push_back({"points", std::move(points)});
                  gplot::SaveChart(*gplot::CreateScatterPlot(c), out);
                },
                [=] {
                  // The size is read before the file is removed, so result can be asked only once
                  // after a run.
                  std::string size = pngSize(out);
                  std::remove(out.c_str());
                  return size;
                }};
  };
}

TaskMaker histogramPng() {
  return [](const std::string& data) {
    moxela::EnsureStarted();
    auto values = std::make_shared<std::vector<double>>(bench::peer::read_floats(data + "/normal_10m.f64"));
    std::string out = outputPath("histogram.png");
    // Carries the bin counts from run to result, which makes a wrong binning visible even where
    // the image size is right.
    auto counts = std::make_shared<std::string>();
    return Work{[=] {
                  gplot::HistogramConfig c;
                  c.Title = "Histogram";
                  c.XAxisName = "value";
                  c.YAxisName = "count";
                  c.Data = *values;  // read in place, as numpy does
                  c.Bins = 100;
                  gplot::PlotRef p = gplot::CreateHistogram(c);
                  gplot::SaveChart(*p, out);
                  // Without this, repeated runs would append their counts to those of earlier
                  // runs.
                  counts->clear();
                  // The cast is unchecked and relies on the histogram being the plot's first item.
                  for (const auto& b : static_cast<const gplot::Histogram&>(*p->items()[0]).bins())
                    *counts += std::to_string(int64_t(b.count)) + " ";
                },
                [=] {
                  std::string size = pngSize(out);
                  std::remove(out.c_str());
                  return size + " " + *counts;
                }};
  };
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(argc, argv, {{"scatter_1m_png", scatterPng()}, {"histogram_10m_png", histogramPng()}});
}
