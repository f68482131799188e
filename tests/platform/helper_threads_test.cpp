#include "platform/helper_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace bastidy {
namespace {

struct Runs {
  std::atomic<int> count{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
};

int RunAndRecord(int helpers, Runs& runs) {
  return RunWithHelpers(helpers, [&] {
    // A deep frame, so that a stack too small for the work shows.
    volatile char frame[256 * 1024];
    std::memset(const_cast<char*>(frame), 1, sizeof frame);
    ++runs.count;
    std::lock_guard hold(runs.mutex);
    runs.threads.insert(std::this_thread::get_id());
  });
}

TEST(HelperThreadsTest, RunsTheWorkOnTheCallerAndEveryHelperOnce) {
  for (int helpers : {0, 1, 6}) {
    // Twice each: the second run takes the stacks the first one gave back.
    for (int round = 0; round < 2; ++round) {
      Runs runs;
      const int started = RunAndRecord(helpers, runs);
      EXPECT_EQ(started, helpers) << helpers << " helpers, round " << round;
      EXPECT_EQ(runs.count, started + 1);
      EXPECT_EQ(runs.threads.size(), static_cast<size_t>(started + 1));
      EXPECT_EQ(runs.threads.count(std::this_thread::get_id()), 1u);
    }
  }
}

TEST(HelperThreadsTest, RunsFromSeveralThreadsAtOnce) {
  // Workers of a run over many files each share out their own scan. (The
  // two calls' threads may have the same ids: a helper that has ended
  // leaves its stack to the next one, and with it its id.)
  Runs a;
  Runs b;
  std::atomic<int> startedA{0};
  std::atomic<int> startedB{0};
  {
    std::jthread callerA([&] { startedA = RunAndRecord(3, a); });
    std::jthread callerB([&] { startedB = RunAndRecord(3, b); });
  }
  for (auto [started, runs] : {std::pair{startedA.load(), &a}, std::pair{startedB.load(), &b}}) {
    EXPECT_EQ(started, 3);
    EXPECT_EQ(runs->count, 4);
    EXPECT_EQ(runs->threads.size(), 4u);
  }
}

}  // namespace
}  // namespace bastidy
