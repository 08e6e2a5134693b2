// FormatFloat and ParseFloat beside Go's strconv (strconv_go.go) on the same 4,096 numbers, a
// million calls per task. The result is an FNV-1a hash of every output, so any differing digit shows.
#include <bit>
#include <cstdint>
#include <memory>

#include "bench/peer/peer_task.h"
#include "govalue/strconv.h"

namespace {

using namespace govalue::strconv;

constexpr int kCalls = 1'000'000;

bench::peer::TaskMaker format(std::string input, char fmt, int prec) {
  return [=](const std::string& data) {
    // Held by shared pointer so that copying the closures into Work does not copy the numbers.
    auto values = std::make_shared<std::vector<double>>(bench::peer::read_floats(data + "/" + input));
    auto run = [=] {
      // One buffer serves all calls: clearing it keeps its capacity, so the loop measures
      // formatting rather than allocation.
      std::string buf;
      for (int i = 0; i < kCalls; ++i) {
        buf.clear();
        // Cycles through the inputs, which must not be empty; with 4,096 numbers a million calls
        // make 244 full passes and 576 more.
        AppendFloat(buf, (*values)[std::size_t(i) % values->size()], fmt, prec, 64);
      }
    };
    auto result = [=] {
      bench::peer::Fnv1a f;
      // The hash takes one untimed pass over the inputs. The newline marks where each text ends,
      // so "1", "23" and "12", "3" hash differently.
      for (double v : *values) f.add(FormatFloat(v, fmt, prec, 64) + "\n");
      return f.text();
    };
    return bench::peer::Work{run, result};
  };
}

bench::peer::TaskMaker parse(std::string input, int bit_size) {
  return [=](const std::string& data) {
    auto texts = std::make_shared<std::vector<std::string>>();
    // The texts are made while loading, so formatting them is not timed.
    for (double v : bench::peer::read_floats(data + "/" + input)) texts->push_back(FormatFloat(v, 'g', -1, 64));
    auto sink = std::make_shared<double>();
    auto run = [=] {
      // Summing into the shared sink uses every parsed value, so the compiler cannot drop the
      // calls; the total is never reported.
      for (int i = 0; i < kCalls; ++i) *sink += ParseFloat((*texts)[std::size_t(i) % texts->size()], bit_size).value;
    };
    auto result = [=] {
      bench::peer::Fnv1a f;
      for (const auto& t : *texts) {
        // Hashing the bit pattern shows differences that printing or == could hide, such as 0
        // against -0.
        auto bits = std::bit_cast<std::uint64_t>(ParseFloat(t, bit_size).value);
        f.add(std::to_string(bits) + "\n");
      }
      return f.text();
    };
    return bench::peer::Work{run, result};
  };
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(argc, argv,
                                {{"format_shortest_any_bits", format("any_bits.f64", 'g', -1)},
                                 {"format_shortest_data_like", format("data_like.f64", 'g', -1)},
                                 {"format_fixed2_data_like", format("data_like.f64", 'f', 2)},
                                 {"format_exp6_any_bits", format("any_bits.f64", 'e', 6)},
                                 {"parse_shortest_any_bits", parse("any_bits.f64", 64)},
                                 {"parse_data_like", parse("data_like.f64", 64)},
                                 {"parse32_data_like", parse("data_like.f64", 32)}});
}
