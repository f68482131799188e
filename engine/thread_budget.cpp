/*
 * Keeps the limit per thread: a new thread starts at 0 and so gets UsableCores().
 */
#include "engine/thread_budget.h"

#include "platform/file_service.h"

namespace bastidy {

namespace {
thread_local int gThreadBudget = 0;
}  // namespace

void SetThreadBudget(int threads) {
  gThreadBudget = threads;
}

int ThreadBudget() {
  return gThreadBudget > 0 ? gThreadBudget : UsableCores();
}

}  // namespace bastidy
