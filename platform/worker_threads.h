// Short-lived worker threads for work shared out among cores: plain
// std::threads started for the call, which waits only for those that came
// in time to take part.
#pragma once

#include <functional>
#include <thread>

namespace bastidy {

// Runs `work` on the calling thread and on up to `workers` more threads at
// once, and returns when every run has returned. `work` shares out a job
// that the calling thread's run alone would finish, as a loop that takes
// pieces from a shared counter does: a worker that starts only after the
// others have taken every piece (a busy machine may take milliseconds to
// give a new thread a core) finds nothing left to do, and one that starts
// after the calling thread's run has returned does not run `work` at all,
// nor is it waited for. When the system has no more threads to give, those
// started share the work. Returns the number of worker threads that ran
// `work`. `work` must not throw.
//
// Starting a worker takes the calling thread tens of microseconds, and a
// millisecond and more on a busy machine. `whileStarting`, when given, runs
// on the calling thread after each worker it starts, before its own run of
// `work`: a step that does not wait, such as passing on what the workers
// started so far have done. It must not throw either.
int RunWithWorkers(int workers, const std::function<void()>& work,
                   const std::function<void()>& whileStarting = {});

// One turn of a wait for another thread that is about to be done: a short
// pause, and after many turns the core for another thread, as the thread
// waited for may be the one that was put off it. `turns` counts them.
inline void PauseWhileWaiting(unsigned& turns) {
  if (++turns % 1024 == 0) {
    std::this_thread::yield();
  } else {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

}  // namespace bastidy
