// The checker's fact map: lookups, entries that stay put as it grows, and insertion order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gointerp/types/fact_map.h"

namespace gointerp::types {
namespace {

// Checks FactMap with addresses as keys: a lookup that misses gives end(), growth to 5000 entries
// leaves the first one at its address, and iteration and merging respect what was recorded
// earlier.
TEST(FactMap, FindsWhatWasAddedAndKeepsEntriesInPlaceAsItGrows) {
  std::vector<long> nodes(5000);
  FactMap<const long*, std::string> facts;
  EXPECT_EQ(facts.find(&nodes[0]), facts.end());
  facts[&nodes[0]] = "first";
  // Held across the 4999 insertions below; a map that relocated its entries would leave this
  // pointer dangling.
  const std::string* first = &facts.find(&nodes[0])->second;
  for (size_t i = 1; i < nodes.size(); ++i) facts[&nodes[i]] = std::to_string(i);
  EXPECT_EQ(facts.size(), nodes.size());
  EXPECT_EQ(first, &facts.find(&nodes[0])->second) << "an entry moved when the map grew";
  EXPECT_EQ(*first, "first");
  // Samples six entries, from 1 to 4986.
  for (size_t i = 1; i < nodes.size(); i += 997) EXPECT_EQ(facts.find(&nodes[i])->second, std::to_string(i));
  long elsewhere = 0;
  EXPECT_EQ(facts.count(&elsewhere), 0u);
  // Iteration follows the order of insertion.
  size_t i = 0;
  for (const auto& [node, fact] : facts) ASSERT_EQ(node, &nodes[i++]);
}

TEST(FactMap, InsertKeepsTheFactAlreadyRecorded) {
  long a = 0, b = 0;
  FactMap<const long*, int> mine, theirs;
  mine[&a] = 1;
  theirs[&a] = 10;
  theirs[&b] = 20;
  // Only b is new to mine, so a stays 1 instead of becoming 10.
  mine.insert(theirs.begin(), theirs.end());
  EXPECT_EQ(mine.find(&a)->second, 1);
  EXPECT_EQ(mine.find(&b)->second, 20);
  EXPECT_FALSE(mine.try_emplace(&b, 30).second);
  EXPECT_EQ(mine.size(), 2u);
}

}  // namespace
}  // namespace gointerp::types
