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

namespace bastidy {

// Runs `work` on the calling thread and on up to `helpers` more threads at
// once, and returns when every run has returned. When the system has no
// more threads to give, those started share the work. Returns the number of
// helpers that ran. `work` must not throw.
int RunWithHelpers(int helpers, const std::function<void()>& work);

}  // namespace bastidy
