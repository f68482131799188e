/*
 * Lets several threads work on numbered tasks while the calling thread delivers the results in
 * order. Workers draw indexes from a shared counter and store each output in its slot; the caller
 * waits for slot 0, then 1, and so on.
 */
#include "app/cli/ordered_runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/thread_budget.h"
#include "platform/file_service.h"

namespace bastidy {

void RunInOrder(size_t count, int threads, const std::function<TaskOutput(size_t)>& work,
                const std::function<void(size_t, TaskOutput&)>& deliver) {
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
  // The cores are shared among the workers: a large file's scan on one of
  // them splits across its share only.
  const int share = std::max(1, UsableCores() / static_cast<int>(workers));
  auto worker = [&] {
    SetThreadBudget(share);
    for (size_t i = next++; i < count; i = next++) {
      TaskOutput output = work(i);
      std::lock_guard lock(mutex);
      done[i] = std::move(output);
      finished.notify_one();
    }
  };
  // Declared after the state the workers use, so the threads are joined before that state is
  // destroyed.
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
    // Delivered outside the lock, so slow printing does not keep workers from storing results.
    deliver(i, output);
  }
}

}  // namespace bastidy
