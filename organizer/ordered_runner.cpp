/*
 * Spreads numbered tasks over threads yet hands the results over strictly by index. Workers claim
 * indices from a shared counter and park each output in its own slot under one mutex, while the
 * calling thread waits for slot 0, then 1 and so on.
 */
#include "organizer/ordered_runner.h"

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace bastidy {

void RunInOrder(size_t count, int threads, const std::function<TaskOutput(size_t)>& work,
                const std::function<void(size_t, TaskOutput&)>& deliver) {
  // Never more threads than tasks: count 3 with threads 8 gives 3 workers, and threads 0 counts as
  // 1.
  const size_t workers = std::min(count, static_cast<size_t>(threads < 1 ? 1 : threads));
  if (workers <= 1) {
    for (size_t i = 0; i < count; ++i) {
      TaskOutput output = work(i);
      deliver(i, output);
    }
    return;
  }

  std::vector<std::optional<TaskOutput>> done(count);
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < count; i = next++) {
      TaskOutput output = work(i);
      std::lock_guard lock(mutex);
      done[i] = std::move(output);
      finished.notify_one();
    }
  };
  // Declared after the state the workers share, so it is destroyed first and joins them while that
  // state still exists.
  std::vector<std::jthread> pool;
  pool.reserve(workers);
  for (size_t i = 0; i < workers; ++i) pool.emplace_back(worker);

  for (size_t i = 0; i < count; ++i) {
    TaskOutput output;
    {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return done[i].has_value(); });
      output = std::move(*done[i]);
      done[i].reset();
    }
    // Runs without the lock, so a slow delivery doesn't keep workers from storing results.
    deliver(i, output);
  }
}

int CoreCount() {
  // The cores this process may run on, which a container or taskset may
  // hold below the machine's.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return CPU_COUNT(&allowed);
  }
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace bastidy
