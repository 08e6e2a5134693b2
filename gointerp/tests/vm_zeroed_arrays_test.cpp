// Tests of the stock of zeroed array boxes: a box comes back all zero; shared boxes are released, not kept.
#include <gtest/gtest.h>

#include "gointerp/vm/zeroed_arrays.h"
#include "govalue/type.h"

namespace gointerp::vm {
namespace {

bool allZero(const govalue::Box& b) {
  for (size_t i = 0; i < b.words(); ++i) {
    if (b.data()[i].u != 0) return false;
  }
  return true;
}

TEST(ZeroedArrays, GivesBackTheBoxClearedOverItsWrittenRange) {
  const govalue::Type* t = govalue::arrayOf(64, govalue::types::Int());
  ZeroedArrays stock;
  govalue::Box* b = stock.take(t);
  ASSERT_TRUE(allZero(*b));
  b->data()[3].i = 7;
  b->data()[40].i = -1;
  stock.give(b, 3, 41);
  govalue::Box* again = stock.take(t);
  EXPECT_EQ(again, b);
  EXPECT_TRUE(allZero(*again));
  // An empty range (nothing written) keeps the box as it is.
  stock.give(again, UINT64_MAX, 0);
  EXPECT_EQ(stock.take(t), b);
  b->release();
}

TEST(ZeroedArrays, KeepsOnlyBoxesNothingElseHolds) {
  const govalue::Type* t = govalue::arrayOf(64, govalue::types::Int());
  ZeroedArrays stock;
  govalue::Box* shared = stock.take(t);
  shared->retain();  // another holder
  shared->data()[0].i = 1;
  stock.give(shared, 0, 1);
  EXPECT_EQ(shared->data()[0].i, 1) << "a shared box must not be cleared";
  govalue::Box* other = stock.take(t);
  EXPECT_NE(other, shared);
  EXPECT_TRUE(allZero(*other));
  shared->release();
  other->release();
}

}  // namespace
}  // namespace gointerp::vm
