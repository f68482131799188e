// Short-lived helper threads for work shared out among cores.
//
// A thread of the C library's own making hands the unused part of its stack
// back to the kernel when it ends, and that makes the kernel interrupt every
// other core the process runs on. A scan that ends a dozen helpers at once
// paid more for those interruptions than for its work. These helpers run on
// stacks the process keeps for the next time, which the C library leaves
// alone.
#pragma once

#include <functional>
#include <thread>

namespace bastidy {

// Runs `work` on the calling thread and on up to `helpers` more threads at
// once, and returns when every run has returned. `work` shares out a job
// that the calling thread's run alone would finish, as a loop that takes
// pieces from a shared counter does: a helper that starts only after the
// calling thread's run has returned (a busy machine may take milliseconds
// to give a new thread a core) has nothing left to do, and does not run
// `work` at all, nor is it waited for. When the system has no more threads
// to give, those started share the work. Returns the number of helpers that
// ran `work`. `work` must not throw.
//
// Starting a helper takes the calling thread tens of microseconds, and a
// millisecond and more on a busy machine. `whileStarting`, when given, runs
// on the calling thread after each helper it starts, before its own run of
// `work`: a step that does not wait, such as passing on what the helpers
// started so far have done. It must not throw either.
int RunWithHelpers(int helpers, const std::function<void()>& work,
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
