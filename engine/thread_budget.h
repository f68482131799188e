// How many threads a job started on the calling thread may use, itself
// among them: the scan splits a large text over that many at most, and the
// writers copy with a few of them. A runner that works on several files at
// once gives each of its threads a share.
#pragma once

namespace bastidy {

// 0 (the default) stands for every usable core. The setting is the calling
// thread's own.
void SetThreadBudget(int threads);
int ThreadBudget();

}  // namespace bastidy
