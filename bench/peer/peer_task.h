// One side of a peer comparison (bench/peer/compare.py): the program runs one named task on the
// inputs the compare script generated, times it best of N and prints the line the harness reads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bench::peer {

struct Work {
  std::function<void()> run;            // the timed work; copies it needs happen inside
  std::function<std::string()> result;  // canonical text of the last run's result, compared with the peer's
};

// Loads a task's inputs from the data folder (untimed) and returns its work.
using TaskMaker = std::function<Work(const std::string& data_dir)>;

// Reads `--task NAME --data DIR [--runs N]`, runs the task N times (default 3) and prints
// {"task": ..., "wall": best seconds, "cpu": CPU seconds of all threads (and of waited-for child
// processes) in that run, "result": ...}.
// `--list` prints the task names.
int run_tasks(int argc, char** argv, const std::map<std::string, TaskMaker>& tasks);

// Inputs written by make_inputs.py.
std::vector<double> read_floats(const std::string& path);  // raw little-endian float64

// A number as both sides print it: shortest round-trip text.
std::string number_text(double v);

// FNV-1a over bytes (64 bits), for results too large to print: any differing byte shows.
struct Fnv1a {
  std::uint64_t hash = 14695981039346656037ULL;
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
  }
  [[nodiscard]] std::string text() const { return std::to_string(hash); }
};

// The SHA-256 of a file's bytes, or of a text, in hex.
std::string file_hash(const std::string& path);
std::string text_hash(std::string_view text);

}  // namespace bench::peer
