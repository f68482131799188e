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
  // Workers of a run over many files each share out their own scan.
  Runs runs;
  std::atomic<int> started{0};
  {
    std::jthread a([&] { started += RunAndRecord(3, runs); });
    std::jthread b([&] { started += RunAndRecord(3, runs); });
  }
  EXPECT_EQ(started, 6);
  EXPECT_EQ(runs.count, 8);
  EXPECT_EQ(runs.threads.size(), 8u);
}

}  // namespace
}  // namespace bastidy
