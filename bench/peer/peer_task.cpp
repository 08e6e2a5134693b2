/*
 * Runs one named benchmark task from the command line and prints its times and its result as one
 * line of JSON. The maker found under the task's name prepares the input untimed and returns a
 * Work, whose run is timed several times and whose result is asked once at the end. The file
 * reader and the hash and number helpers below serve the tasks, which use them to load input and
 * to turn results into short text that can be compared.
 */
#include "bench/peer/peer_task.h"

#include <openssl/evp.h>
#include <sys/resource.h>
#include <time.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace bench::peer {
namespace {

// CPU time of all threads, and of the child processes the work ran and waited for.
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  auto secs = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) * 1e-6; };
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9 + secs(children.ru_utime) + secs(children.ru_stime);
}

double clock_seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

// Returns 0 after a task or a listing and 2 for an unknown task. The number of runs is at least 1,
// even for text that is no number, so result has a run to report on.
int run_tasks(int argc, char** argv, const std::map<std::string, TaskMaker>& tasks) {
  std::string task, data = ".";
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--list") {
      for (const auto& [name, maker] : tasks) std::printf("%s\n", name.c_str());
      return 0;
    }
    // An option in last place has no value and is ignored.
    if (i + 1 >= argc) break;
    if (arg == "--task") task = argv[++i];
    else if (arg == "--data") data = argv[++i];
    else if (arg == "--runs") runs = std::max(1, std::atoi(argv[++i]));
  }
  auto it = tasks.find(task);
  if (it == tasks.end()) {
    std::fprintf(stderr, "unknown task \"%s\" (--list shows them)\n", task.c_str());
    return 2;
  }
  Work work = it->second(data);
  double best_wall = 1e300, best_cpu = 0;
  for (int r = 0; r < runs; ++r) {
    double w0 = clock_seconds(CLOCK_MONOTONIC), c0 = cpu_seconds();
    work.run();
    double wall = clock_seconds(CLOCK_MONOTONIC) - w0, cpu = cpu_seconds() - c0;
    // The CPU time belongs to the fastest run and is not a minimum of its own. Runs of 1.2 s with
    // 4 s of CPU and 1.0 s with 5 s report 1.0 and 5.
    if (wall < best_wall) best_wall = wall, best_cpu = cpu;
  }
  // The result is computed after the timing and reflects the last run, which need not be the
  // fastest.
  std::printf("{\"task\": %s, \"wall\": %.6f, \"cpu\": %.6f, \"result\": %s}\n", json_string(task).c_str(), best_wall,
              best_cpu, json_string(work.result()).c_str());
  return 0;
}

// Reads raw doubles in the machine's own byte order. The file is opened at its end to learn its
// size, and a partial value at the end is dropped: 20 bytes give 2 values.
std::vector<double> read_floats(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path + " (run the compare script, which writes it)");
  auto bytes = static_cast<std::size_t>(in.tellg());
  std::vector<double> values(bytes / sizeof(double));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
  return values;
}

namespace {

// Incremental SHA-256 through OpenSSL.
class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
  void add(std::string_view bytes) { EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()); }
  // Finishes the digest, so it is called once, after the last add.
  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &size);
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", digest[i]);
      out += two;
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

}  // namespace

std::string file_hash(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  Sha256 sha;
  // The last block is usually short and makes read fail, so the loop also looks at gcount. A file
  // of 70,000 bytes is hashed as 65,536 and then 4,464.
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) sha.add(std::string_view(buf, std::size_t(in.gcount())));
  return sha.hex();
}

std::string text_hash(std::string_view text) {
  Sha256 sha;
  sha.add(text);
  return sha.hex();
}

// Gives the shortest text that reads back as the same double, whatever the locale, so equal values
// print alike.
std::string number_text(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

}  // namespace bench::peer
