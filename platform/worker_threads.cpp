#include "platform/worker_threads.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace bastidy {

namespace {

// What a call and its workers share. A worker that finds the call closed
// (its own run of `work` has returned, and with it every piece of the job)
// leaves at once without touching `work`: on a busy machine a new thread
// may wait milliseconds for a core, and the call does not wait for it.
struct Team {
  std::mutex mutex;
  std::condition_variable idle;
  bool closed = false;
  int running = 0;  // workers inside `work`
  int ran = 0;      // workers that entered it
};

void Join(const std::shared_ptr<Team>& team, const std::function<void()>& work) {
  {
    std::lock_guard hold(team->mutex);
    if (team->closed) return;
    ++team->running;
    ++team->ran;
  }
  work();
  std::lock_guard hold(team->mutex);
  if (--team->running == 0) team->idle.notify_all();
}

}  // namespace

int RunWithWorkers(int workers, const std::function<void()>& work,
                   const std::function<void()>& whileStarting) {
  const auto team = std::make_shared<Team>();
  for (int i = 0; i < workers; ++i) {
    try {
      std::thread([team, &work] { Join(team, work); }).detach();
    } catch (const std::system_error&) {
      break;  // no more threads to be had
    }
    if (whileStarting) whileStarting();
  }
  work();
  std::unique_lock hold(team->mutex);
  team->closed = true;
  team->idle.wait(hold, [&] { return team->running == 0; });
  return team->ran;
}

}  // namespace bastidy
