// Mutated notebook and Jupyter texts: reading never crashes, what reads writes back stably, and
// every Jupyter text written is valid nbformat 4.5.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "gonote/gonote.h"
#include "gonote/ipynb.h"
#include "gonote/tests/nbformat_check.h"

namespace gonote {
namespace {

// Damages four seed notebooks at random and feeds each text to both readers, the gonote one and
// the Jupyter one. ReadData loads the seeds, Mutate changes a copy, and the loop checks what the
// readers make of it. A refused text must give a message; an accepted one must survive being
// written, read again and converted. Two counters make sure that enough texts were accepted.
std::string ReadData(const std::string& relative) {
  std::ifstream in(std::filesystem::path(BRIMVALE_SOURCE_DIR) / "gonote/tests/data" / relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Deletes, inserts, replaces and duplicates bytes, favouring JSON's own characters.
std::string Mutate(std::string s, std::mt19937_64& rng) {
  static constexpr std::string_view kBytes = "{}[]\",:\\u0123456789abcdefDd8-.nulltrue \n\x1b\xff\xc3\xa9";
  const int count = 1 + static_cast<int>(rng() % 6);
  for (int m = 0; m < count; ++m) {
    // An empty text gets position 0, since a remainder by size zero is undefined. Erasing and
    // replacing then do nothing, while inserting can make the text grow again.
    const std::size_t pos = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 4) {
      case 0:
        if (!s.empty()) s.erase(pos, 1 + rng() % 4);
        break;
      case 1:
        s.insert(pos, 1, kBytes[rng() % kBytes.size()]);
        break;
      case 2:
        if (!s.empty()) s[pos] = kBytes[rng() % kBytes.size()];
        break;
      default:
        // The start may equal the size, which substr allows and answers with an empty string. The
        // piece of up to 23 bytes is a copy, so inserting it into the same string cannot disturb
        // it.
        s.insert(pos, s.substr(rng() % (s.size() + 1), rng() % 24));
        break;
    }
  }
  return s;
}

TEST(GonoteRobustness, MutatedDocumentsReadOrFailCleanly) {
  const std::string seeds[] = {ReadData("ipynb/analysis.ipynb"), ReadData("ipynb/analysis.roundtrip.ipynb"),
                               ReadData("format/loose.input.json"), ReadData("format/mixed.input.json")};
  // The fixed seed repeats the same sequence on each run, so a failing text can be produced again.
  std::mt19937_64 rng(20261217);
  int gonote_read = 0, ipynb_read = 0;
  for (int i = 0; i < 4000; ++i) {
    // The seeds take turns, which gives each of the four 1000 mutations.
    const std::string text = Mutate(seeds[i % std::size(seeds)], rng);

    Result<Notebook> nb = Parse(text);
    if (nb.ok()) {
      ++gonote_read;
      Result<std::string> written = Marshal(nb.value());
      ASSERT_TRUE(written.ok()) << text;
      Result<Notebook> again = Parse(written.value());
      ASSERT_TRUE(again.ok()) << written.value();
      // The second writing is compared with the first and not with the mutated text, whose spacing
      // or key order need not be kept.
      ASSERT_EQ(Marshal(again.value()).value(), written.value()) << text;
      Result<std::string> jupyter = GonoteToIPyNBJSON(text);
      ASSERT_TRUE(jupyter.ok()) << text;
      ASSERT_EQ(test_support::NbformatProblems(jupyter.value()), "") << jupyter.value();
      ASSERT_TRUE(IPyNBToGonoteJSON(jupyter.value()).ok()) << jupyter.value();
    } else {
      ASSERT_FALSE(nb.error().message().empty());
    }

    // The Jupyter reader gets the text whether or not Parse accepted it.
    Result<std::string> converted = IPyNBToGonoteJSON(text);
    if (converted.ok()) {
      ++ipynb_read;
      // A converted notebook is always valid and converts on.
      ASSERT_TRUE(Parse(converted.value()).ok()) << converted.value();
      Result<std::string> jupyter = GonoteToIPyNBJSON(converted.value());
      ASSERT_TRUE(jupyter.ok()) << converted.value();
      ASSERT_EQ(test_support::NbformatProblems(jupyter.value()), "") << jupyter.value();
    } else {
      ASSERT_FALSE(converted.error().message().empty());
    }
  }
  // The mutations leave enough readable documents for the checks above to mean something.
  EXPECT_GT(gonote_read, 50);
  EXPECT_GT(ipynb_read, 50);
}

}  // namespace
}  // namespace gonote
