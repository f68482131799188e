// Tasks on several threads, results handed on in task order.
#include "app/cli/ordered_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/thread_budget.h"
#include "platform/file_service.h"

namespace bastidy {
namespace {

// Later tasks finish first; they are still delivered in order, each once,
// on the calling thread, while the work ran on several threads.
TEST(RunInOrderTest, DeliversInTaskOrderWhenLaterTasksFinishFirst) {
  for (int threads : {1, 2, 8}) {
    const size_t count = 24;
    std::mutex mutex;
    std::set<std::thread::id> workers;
    std::vector<size_t> delivered;
    RunInOrder(
        count, threads,
        [&](size_t i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(count - i));
          {
            std::lock_guard lock(mutex);
            workers.insert(std::this_thread::get_id());
          }
          return TaskOutput{"out" + std::to_string(i), "err" + std::to_string(i),
                            static_cast<int>(i % 4)};
        },
        [&](size_t i, TaskOutput& output) {
          EXPECT_EQ(output.out, "out" + std::to_string(i));
          EXPECT_EQ(output.err, "err" + std::to_string(i));
          EXPECT_EQ(output.status, static_cast<int>(i % 4));
          delivered.push_back(i);
        });
    std::vector<size_t> expected(count);
    for (size_t i = 0; i < count; ++i) expected[i] = i;
    EXPECT_EQ(delivered, expected) << threads;
    if (threads == 1) {
      EXPECT_EQ(workers, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
      EXPECT_GT(workers.size(), 1u) << threads;
    }
  }
}

// Files organized side by side share the cores for the scans they split:
// each worker's scans get its share, never less than one thread; tasks on
// the calling thread keep every core.
TEST(RunInOrderTest, WorkersShareTheCoresForTheirScans) {
  const int cores = UsableCores();
  for (int threads : {1, 2, 4, cores, 2 * cores}) {
    std::mutex mutex;
    std::set<int> budgets;
    RunInOrder(
        16, threads,
        [&](size_t) {
          std::lock_guard lock(mutex);
          budgets.insert(ThreadBudget());
          return TaskOutput{};
        },
        [](size_t, TaskOutput&) {});
    const int workers = std::min(threads, 16);
    const int share = workers == 1 ? cores : std::max(1, cores / workers);
    EXPECT_EQ(budgets, std::set<int>{share}) << threads << " threads";
  }
  EXPECT_EQ(ThreadBudget(), cores);
}

TEST(RunInOrderTest, NoTasksDeliverNothing) {
  bool called = false;
  RunInOrder(
      0, 4, [&](size_t) { return (called = true, TaskOutput{}); },
      [&](size_t, TaskOutput&) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace bastidy
