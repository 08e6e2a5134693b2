// The request-id rendezvous and the server's connection threads.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "brimvale/mcp/connection_threads.h"
#include "brimvale/mcp/pending_results.h"

namespace brimvale::mcp {
namespace {

using namespace std::chrono_literals;

// Checks the rendezvous in which one thread waits for an answer that another delivers under the
// same request id, and the threads that run connection jobs. A call takes a new id, registers it
// with add() and then waits; an answer, a timeout or close() ends the wait. The id test lets many
// threads draw from one shared object, and the thread tests count finished jobs after shutdown().
TEST(RequestIds, NeverCollideAcrossThreadsAndKeepTheirForm) {
  PendingResults pending;
  constexpr int kThreads = 8;
  constexpr int kEach = 20000;
  // Sized up front, and each thread appends only to its own list, so the lists need no lock.
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(pending.new_request_id());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  const std::regex form("req-[0-9]+");
  for (const auto& list : made) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      ASSERT_TRUE(std::regex_match(list[i], form)) << list[i];
      // Each thread sees its ids grow: they follow the clock.
      if (i > 0) {
        // substr(4) drops "req-", so "req-1700" compares as the number 1700.
        ASSERT_LT(std::stoll(list[i - 1].substr(4)), std::stoll(list[i].substr(4)));
      }
      all.insert(list[i]);
    }
  }
  EXPECT_EQ(all.size(), std::size_t{kThreads} * kEach);
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  // The number is the system clock in nanoseconds, and 60e9 allows a minute between making the
  // first id and this check.
  EXPECT_NEAR(static_cast<double>(std::stoll(made[0][0].substr(4))), static_cast<double>(now), 60e9);
}

TEST(Rendezvous, TheFirstAnswerWinsAndTheEntryGoesAway) {
  PendingResults pending;
  const std::string id = pending.new_request_id();
  pending.add(id);
  // The page may deliver before the wait begins. Either order must give "first", because add() has
  // already made the entry.
  std::thread page([&] {
    pending.deliver(id, "first");
    pending.deliver(id, "second");
  });
  WaitOutcome outcome = pending.wait(id, 10s);
  page.join();
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(*outcome.answer, "first");
  EXPECT_EQ(pending.size(), 0u);
}

TEST(Rendezvous, TimeOutRemovesTheEntryAndALateAnswerIsDropped) {
  PendingResults pending;
  const std::string id = pending.new_request_id();
  pending.add(id);
  WaitOutcome outcome = pending.wait(id, 20ms);
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error, "timeout waiting for execution result");
  EXPECT_EQ(pending.size(), 0u);
  pending.deliver(id, "late");        // no entry: dropped
  pending.deliver("req-1", "stray");  // never registered
  EXPECT_EQ(pending.size(), 0u);
}

TEST(Rendezvous, AnswersReachOnlyTheirOwnCall) {
  PendingResults pending;
  constexpr int kCalls = 64;
  std::vector<std::string> ids;
  for (int i = 0; i < kCalls; ++i) {
    ids.push_back(pending.new_request_id());
    pending.add(ids.back());
  }
  std::vector<std::string> got(kCalls);
  std::vector<std::thread> waiters;
  for (int i = 0; i < kCalls; ++i) {
    waiters.emplace_back([&, i] { got[i] = pending.wait(ids[i], 10s).answer.value_or("none"); });
  }
  // Answers go out in the reverse order of registration, so handing them out by arrival instead of
  // by id would show as a mismatch.
  for (int i = kCalls - 1; i >= 0; --i) pending.deliver(ids[i], "answer " + ids[i]);
  for (auto& w : waiters) w.join();
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(got[i], "answer " + ids[i]);
}

TEST(Rendezvous, CloseWakesWaitingCallsAndRefusesLaterOnes) {
  PendingResults pending;
  const std::string id = pending.new_request_id();
  pending.add(id);
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    pending.close();
  });
  const auto started = std::chrono::steady_clock::now();
  WaitOutcome outcome = pending.wait(id, 60s);
  stopper.join();
  // Half of the 60 s timeout: passing shows that close() ended the wait, not the clock.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_EQ(outcome.error, "MCP server stopped");
  const std::string later = pending.new_request_id();
  pending.add(later);
  EXPECT_EQ(pending.wait(later, 60s).error, "MCP server stopped");
}

TEST(ConnectionThreads, EveryConnectionGetsAThreadWhileOthersHoldTheirs) {
  constexpr int kHeld = 100;
  std::latch all_running(kHeld);
  std::atomic<int> finished{0};
  {
    // The ceiling of 512 is well above the 100 held jobs, so none of them has to queue for a
    // thread.
    ConnectionThreads threads(512);
    // Each job holds its thread until every job runs: a fixed small pool would never get there.
    for (int i = 0; i < kHeld; ++i) {
      threads.enqueue([&] {
        all_running.count_down();
        all_running.wait();
        ++finished;
      });
    }
    // The count is read after this, so shutdown() has to let the jobs finish first.
    threads.shutdown();
  }
  EXPECT_EQ(finished.load(), kHeld);
}

TEST(ConnectionThreads, PastTheCeilingConnectionsWaitInLine) {
  std::atomic<int> ran{0};
  ConnectionThreads threads(2);
  // With two threads, most of the 50 jobs have to queue; shutdown() must still run them all, not
  // drop the queue.
  for (int i = 0; i < 50; ++i) threads.enqueue([&] { ++ran; });
  threads.shutdown();
  EXPECT_EQ(ran.load(), 50);
}

}  // namespace
}  // namespace brimvale::mcp
