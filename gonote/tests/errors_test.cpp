// Tests of the engine's error values: wrapped texts, reachable causes, identity of sentinels.
#include "gonote/errors.h"

#include <gtest/gtest.h>

namespace gonote {
namespace {

TEST(GonoteErrors, WrappingKeepsTheCauseAndIdentity) {
  const Error sentinel("execution stopped");
  const Error wrapped = Error::Wrap("run: ", Error::Wrap("cell 2: ", sentinel));
  EXPECT_EQ(wrapped.message(), "run: cell 2: execution stopped");
  ASSERT_NE(wrapped.cause(), nullptr);
  EXPECT_EQ(wrapped.cause()->message(), "cell 2: execution stopped");
  EXPECT_TRUE(wrapped.Is(sentinel));
  EXPECT_TRUE(sentinel.Is(sentinel));

  // Same text, different value: not the sentinel.
  const Error lookalike("execution stopped");
  EXPECT_FALSE(lookalike.Is(sentinel));
  EXPECT_FALSE(sentinel.Is(wrapped));
  // Copies are the same value.
  const Error copy = sentinel;
  EXPECT_TRUE(copy.Is(sentinel));
}

}  // namespace
}  // namespace gonote
