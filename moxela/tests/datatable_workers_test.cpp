// The table helper threads: every part runs once, failures come back to the
// caller, nested splits run on, and parts may follow the caller's own work.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "moxela/datatable_workers.h"

namespace moxela::internal {
namespace {

TEST(DataTableWorkers, EveryPartRunsOnceAndNestedSplitsRunOn) {
  for (size_t parts : {size_t(0), size_t(1), size_t(7), size_t(200)}) {
    std::vector<std::atomic<int>> runs(parts * 3);
    runInParts(parts, [&](size_t p) {
      // A split inside a part must not wait for the busy helpers.
      runInParts(3, [&](size_t q) { runs[p * 3 + q].fetch_add(1); });
    });
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "parts " << parts << ", run " << i;
  }
}

TEST(DataTableWorkers, AFailingPartIsRethrownAfterTheOthersEnd) {
  std::atomic<int> ended{0};
  EXPECT_THROW(runInParts(50,
                          [&](size_t p) {
                            if (p == 17) throw std::runtime_error("part 17");
                            ended.fetch_add(1);
                          }),
               std::runtime_error);
  EXPECT_EQ(ended.load(), 49);
}

// Parts wait for progress of the caller's own work; they stop waiting when
// it ends, also when it fails, whose failure comes back first.
TEST(DataTableWorkers, PartsFollowTheCallersOwnWork) {
  for (bool fail : {false, true}) {
    std::atomic<int> progress{0};
    std::atomic<bool> ownEnded{false};
    std::thread::id caller = std::this_thread::get_id(), ownThread;
    std::vector<int> seen(4, -1);
    auto run = [&] {
      runBeside(
          [&] {
            ownThread = std::this_thread::get_id();
            struct End {
              std::atomic<bool>& ended;
              ~End() { ended.store(true); }
            } end{ownEnded};
            for (int i = 1; i <= 100; ++i) {
              if (fail && i == 50) throw std::runtime_error("own");
              progress.store(i);
            }
          },
          4,
          [&](size_t p) {
            while (!ownEnded.load()) std::this_thread::yield();
            seen[p] = progress.load();
          });
    };
    if (fail) EXPECT_THROW(run(), std::runtime_error);
    else run();
    EXPECT_EQ(ownThread, caller);
    for (int s : seen) EXPECT_EQ(s, fail ? 49 : 100);
  }
}

}  // namespace
}  // namespace moxela::internal
