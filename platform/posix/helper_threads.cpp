#include "platform/helper_threads.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace bastidy {

namespace {

// Enough for the stretch walks and the C library beneath them; only the
// pages a helper touches take memory.
constexpr size_t kStackBytes = size_t{1} << 20;

struct Team;

// The stacks the process has mapped, never unmapped: the spare ones, and
// those of helpers that may still be running, each with its thread and the
// team it helps, which its record keeps alive. A helper is joined only when
// its stack is wanted again, and its team let go then, by the thread that
// joins it. Never destroyed, as a helper may still be ending while the
// process exits.
//
// A helper itself neither asks the C library for memory nor gives any
// back, and starts no thread (pthread_create asks for some): the first
// time a thread does either, the library sets up an arena of its own for
// that thread, and the mmap and mprotect that does so hold up the page
// faults of every thread already at work.
struct Stacks {
  struct InUse {
    void* stack;
    pthread_t thread;
    std::shared_ptr<Team> team;
  };
  std::mutex mutex;
  std::vector<void*> spare;
  std::vector<InUse> inUse;
};

// At exit, the helpers that a busy machine started late are waited for:
// by then they have mostly ended, and none is left running while the
// process comes apart.
void JoinHelpersAtExit();

Stacks& TheStacks() {
  static Stacks* const stacks = [] {
    std::atexit(JoinHelpersAtExit);
    return new Stacks;
  }();
  return *stacks;
}

void JoinHelpersAtExit() {
  Stacks& stacks = TheStacks();
  while (true) {
    // A thread still starting helpers may add some meanwhile.
    std::vector<Stacks::InUse> inUse;
    {
      std::lock_guard hold(stacks.mutex);
      inUse.swap(stacks.inUse);
    }
    if (inUse.empty()) return;
    for (const Stacks::InUse& helper : inUse) ::pthread_join(helper.thread, nullptr);
  }
}

// `count` stacks of kStackBytes, each with a guard page below it: spare
// ones first, then those of helpers that have ended, the rest mapped in one
// go. Fewer when memory runs out.
std::vector<void*> TakeStacks(size_t count) {
  std::vector<void*> taken;
  taken.reserve(count);
  Stacks& stacks = TheStacks();
  {
    std::lock_guard hold(stacks.mutex);
    for (size_t i = 0; i < stacks.inUse.size();) {
      if (::pthread_tryjoin_np(stacks.inUse[i].thread, nullptr) == 0) {
        stacks.spare.push_back(stacks.inUse[i].stack);
        stacks.inUse[i] = stacks.inUse.back();
        stacks.inUse.pop_back();
      } else {
        ++i;
      }
    }
    while (taken.size() < count && !stacks.spare.empty()) {
      taken.push_back(stacks.spare.back());
      stacks.spare.pop_back();
    }
  }
  const size_t missing = count - taken.size();
  if (missing == 0) return taken;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t each = kStackBytes + page;
  void* block = ::mmap(nullptr, each * missing, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (block == MAP_FAILED) return taken;
  for (size_t i = 0; i < missing; ++i) {
    char* guard = static_cast<char*>(block) + i * each;
    if (::mprotect(guard, page, PROT_NONE) != 0) {
      ::munmap(guard, each * (missing - i));
      break;
    }
    taken.push_back(guard + page);
  }
  return taken;
}

void GiveBackStacks(std::vector<void*>::const_iterator from,
                    std::vector<void*>::const_iterator to) {
  Stacks& stacks = TheStacks();
  std::lock_guard hold(stacks.mutex);
  stacks.spare.insert(stacks.spare.end(), from, to);
}

void NoteInUse(void* stack, pthread_t thread, std::shared_ptr<Team> team) {
  Stacks& stacks = TheStacks();
  std::lock_guard hold(stacks.mutex);
  stacks.inUse.push_back({stack, thread, std::move(team)});
}

// What the caller and its helpers share, on the heap: a helper that a busy
// machine starts late may find the caller gone.
struct Team {
  const std::function<void()>* work = nullptr;
  // The helpers inside `work`, and kClosed once the caller's own run has
  // returned: a helper that comes later has nothing left to do, and does
  // not touch `work`.
  std::atomic<uint32_t> gate{0};
  std::atomic<int> ran{0};
  static constexpr uint32_t kClosed = uint32_t{1} << 31;

  bool Enter() {
    uint32_t now = gate.load();
    do {
      if ((now & kClosed) != 0) return false;
    } while (!gate.compare_exchange_weak(now, now + 1));
    ++ran;
    return true;
  }
  void Leave() {
    if (gate.fetch_sub(1) - 1 == kClosed) gate.notify_all();
  }
  // Closes the gate and waits for the helpers inside.
  void Close() {
    uint32_t now = gate.fetch_or(kClosed) | kClosed;
    while (now != kClosed) {
      gate.wait(now);
      now = gate.load();
    }
  }
};

void RunOnce(Team& team) {
  if (!team.Enter()) return;
  (*team.work)();
  team.Leave();
}

bool Start(pthread_t& thread, void* stack, void* (*run)(void*), void* argument) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  const bool started = ::pthread_attr_setstack(&attributes, stack, kStackBytes) == 0 &&
                       ::pthread_create(&thread, &attributes, run, argument) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}

void* RunHelper(void* argument) {
  RunOnce(*static_cast<Team*>(argument));
  return nullptr;
}

// Starts a helper of `team` on `stack`; its record keeps the team alive
// from here until it is joined.
bool StartHelper(const std::shared_ptr<Team>& team, void* stack) {
  pthread_t thread;
  if (!Start(thread, stack, RunHelper, team.get())) return false;
  NoteInUse(stack, thread, team);
  return true;
}

}  // namespace

int RunWithHelpers(int helpers, const std::function<void()>& work,
                   const std::function<void()>& whileStarting) {
  auto team = std::make_shared<Team>();
  team->work = &work;
  // Every helper is started from here, for the reason given at Stacks;
  // starting one takes this thread a few dozen microseconds.
  const std::vector<void*> stacks = TakeStacks(helpers > 0 ? static_cast<size_t>(helpers) : 0);
  size_t started = 0;
  while (started < stacks.size() && StartHelper(team, stacks[started])) {
    ++started;
    if (whileStarting) whileStarting();
  }
  GiveBackStacks(stacks.begin() + static_cast<std::ptrdiff_t>(started), stacks.end());
  work();
  team->Close();
  return team->ran.load();
}

}  // namespace bastidy
