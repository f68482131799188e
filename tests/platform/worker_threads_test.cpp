#include "platform/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace bastidy {
namespace {

struct Runs {
  std::atomic<int> count{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
};

// Every run waits, up to a generous limit, for `expected` runs to have
// begun: no run returns before the workers have started, so each of them
// takes part.
int RunAndRecord(int workers, Runs& runs, int expected) {
  return RunWithWorkers(workers, [&] {
    // A deep frame, so that a stack too small for the work shows.
    volatile char frame[256 * 1024];
    std::memset(const_cast<char*>(frame), 1, sizeof frame);
    ++runs.count;
    {
      std::lock_guard hold(runs.mutex);
      runs.threads.insert(std::this_thread::get_id());
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (runs.count < expected && std::chrono::steady_clock::now() < limit) {
      std::this_thread::yield();
    }
  });
}

TEST(WorkerThreadsTest, RunsTheWorkOnTheCallerAndEveryWorkerOnce) {
  for (int workers : {0, 1, 6}) {
    // Twice each: a call right after another gets its workers too.
    for (int round = 0; round < 2; ++round) {
      Runs runs;
      const int started = RunAndRecord(workers, runs, workers + 1);
      EXPECT_EQ(started, workers) << workers << " workers, round " << round;
      EXPECT_EQ(runs.count, started + 1);
      EXPECT_EQ(runs.threads.size(), static_cast<size_t>(started + 1));
      EXPECT_EQ(runs.threads.count(std::this_thread::get_id()), 1u);
    }
  }
}

// The step between starts runs on the calling thread, once for each worker
// it starts (whether or not that worker comes in time to run the work), and
// all of them before its own run of the work.
TEST(WorkerThreadsTest, RunsTheStepBetweenStartsOnTheCallerBeforeItsOwnRun) {
  for (int workers : {0, 1, 6}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> steps{0};
    std::atomic<int> stepsOffTheCaller{0};
    int stepsBeforeOwnRun = -1;
    RunWithWorkers(
        workers,
        [&] {
          if (std::this_thread::get_id() == caller) stepsBeforeOwnRun = steps.load();
        },
        [&] {
          ++steps;
          if (std::this_thread::get_id() != caller) ++stepsOffTheCaller;
        });
    EXPECT_EQ(steps, workers);
    EXPECT_EQ(stepsBeforeOwnRun, workers);
    EXPECT_EQ(stepsOffTheCaller, 0);
  }
}

TEST(WorkerThreadsTest, RunsFromSeveralThreadsAtOnce) {
  // Workers of a run over many files each share out their own scan. (The
  // two calls' threads may have the same ids: a thread that has ended
  // may leave its id to the next one.)
  Runs a;
  Runs b;
  std::atomic<int> startedA{0};
  std::atomic<int> startedB{0};
  {
    std::jthread callerA([&] { startedA = RunAndRecord(3, a, 4); });
    std::jthread callerB([&] { startedB = RunAndRecord(3, b, 4); });
  }
  for (auto [started, runs] : {std::pair{startedA.load(), &a}, std::pair{startedB.load(), &b}}) {
    EXPECT_EQ(started, 3);
    EXPECT_EQ(runs->count, 4);
    EXPECT_EQ(runs->threads.size(), 4u);
  }
}

// When the caller's run returns at once, workers that start after it
// leave the work alone: what ran is what the call reports, then and later,
// and the calls after it still get their workers.
TEST(WorkerThreadsTest, WorkersThatComeLateLeaveTheWorkAlone) {
  for (int round = 0; round < 20; ++round) {
    Runs runs;
    const int started = RunWithWorkers(6, [&] { ++runs.count; });
    EXPECT_LE(started, 6);
    EXPECT_EQ(runs.count, started + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(round == 0 ? 100 : 1));
    EXPECT_EQ(runs.count, started + 1) << "a worker ran the work after the call returned";
  }
  Runs runs;
  EXPECT_EQ(RunAndRecord(6, runs, 7), 6);
  EXPECT_EQ(runs.threads.size(), 7u);
}

}  // namespace
}  // namespace bastidy
