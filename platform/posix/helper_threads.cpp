#include "platform/helper_threads.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace bastidy {

namespace {

// Enough for the stretch walks and the C library beneath them; only the
// pages a helper touches take memory.
constexpr size_t kStackBytes = size_t{1} << 20;

std::mutex stacksMutex;
std::vector<void*> spareStacks;  // never unmapped: the next run takes them

// `count` stacks of kStackBytes, each with a guard page below it: spare
// ones first, the rest mapped in one go. Fewer when memory runs out.
std::vector<void*> TakeStacks(size_t count) {
  std::vector<void*> stacks;
  stacks.reserve(count);
  {
    std::lock_guard hold(stacksMutex);
    while (stacks.size() < count && !spareStacks.empty()) {
      stacks.push_back(spareStacks.back());
      spareStacks.pop_back();
    }
  }
  const size_t missing = count - stacks.size();
  if (missing == 0) return stacks;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t each = kStackBytes + page;
  void* block = ::mmap(nullptr, each * missing, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (block == MAP_FAILED) return stacks;
  for (size_t i = 0; i < missing; ++i) {
    char* guard = static_cast<char*>(block) + i * each;
    if (::mprotect(guard, page, PROT_NONE) != 0) {
      ::munmap(guard, each * (missing - i));
      break;
    }
    stacks.push_back(guard + page);
  }
  return stacks;
}

void GiveBackStacks(const std::vector<void*>& stacks) {
  std::lock_guard hold(stacksMutex);
  spareStacks.insert(spareStacks.end(), stacks.begin(), stacks.end());
}

// What the first helper needs: it starts the others, so that the calling
// thread sets to work at once.
struct Team {
  const std::function<void()>* work;
  std::vector<void*> stacks;  // stacks[0] is the first helper's
  std::vector<pthread_t> threads;
  size_t started = 0;
};

bool Start(pthread_t& thread, void* stack, void* (*run)(void*), void* argument) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  const bool started = ::pthread_attr_setstack(&attributes, stack, kStackBytes) == 0 &&
                       ::pthread_create(&thread, &attributes, run, argument) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}

void* RunWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

void* RunFirstHelper(void* argument) {
  Team& team = *static_cast<Team*>(argument);
  void* work = const_cast<std::function<void()>*>(team.work);
  for (size_t i = 1; i < team.stacks.size(); ++i) {
    pthread_t thread;
    if (!Start(thread, team.stacks[i], RunWork, work)) break;
    team.threads.push_back(thread);
  }
  team.started = 1 + team.threads.size();
  (*team.work)();
  for (pthread_t thread : team.threads) ::pthread_join(thread, nullptr);
  return nullptr;
}

}  // namespace

int RunWithHelpers(int helpers, const std::function<void()>& work) {
  Team team{&work, TakeStacks(helpers > 0 ? static_cast<size_t>(helpers) : 0), {}, 0};
  team.threads.reserve(team.stacks.size());
  pthread_t first;
  const bool firstStarted =
      !team.stacks.empty() && Start(first, team.stacks[0], RunFirstHelper, &team);
  work();
  if (firstStarted) ::pthread_join(first, nullptr);
  GiveBackStacks(team.stacks);
  return static_cast<int>(team.started);
}

}  // namespace bastidy
