#include "platform/mapping_faults.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace bastidy {

namespace {

// Read by the signal handler, so plain atomics. A slot is claimed first; the
// handler looks at it once its end is set, after its begin.
struct WatchedMapping {
  std::atomic<bool> claimed{false};
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};

constexpr int kSlots = 256;  // mappings open at once, across threads
WatchedMapping gWatched[kSlots];
struct sigaction gPrevious {};

void OnBusError(int signalNumber, siginfo_t* info, void* context);

bool HandlerInstalled() {
  struct sigaction current {};
  sigaction(SIGBUS, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnBusError;
}

// Installed on first use, and again when someone (the terminal's handlers,
// when they are removed) has put another handler in its place since. Jobs
// on several threads may get here at once; the handler never passes a fault
// on to itself.
void InstallHandler() {
  static std::mutex installing;
  std::lock_guard<std::mutex> hold(installing);
  if (HandlerInstalled()) return;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  if (sigaction(SIGBUS, &action, &previous) == 0) gPrevious = previous;
}

// The fault is not ours: whatever handled SIGBUS before takes it.
void PassOn(int signalNumber, siginfo_t* info, void* context) {
  if ((gPrevious.sa_flags & SA_SIGINFO) != 0 && gPrevious.sa_sigaction != nullptr) {
    gPrevious.sa_sigaction(signalNumber, info, context);
    return;
  }
  if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(signalNumber);
    return;
  }
  // The default action: a real fault comes again on return and ends the
  // program; a sent signal is sent once more.
  signal(signalNumber, SIG_DFL);
  if (info == nullptr || info->si_code <= 0) raise(signalNumber);
}

void OnBusError(int signalNumber, siginfo_t* info, void* context) {
  if (info != nullptr && info->si_code > 0) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (WatchedMapping& watched : gWatched) {
      const uintptr_t end = watched.end.load();
      if (end == 0 || address < watched.begin.load() || address >= end) continue;
      const uintptr_t page = address & ~(pageSize - 1);
      // mmap is a plain system call, safe here although POSIX does not list it.
      void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (zeros == MAP_FAILED) break;
      watched.faulted.store(true);
      return;  // the read is made again, and now finds zeros
    }
  }
  PassOn(signalNumber, info, context);
}

}  // namespace

int WatchMapping(const void* begin, size_t size) {
  if (size == 0) return -1;
  InstallHandler();
  const auto start = reinterpret_cast<uintptr_t>(begin);
  for (int slot = 0; slot < kSlots; ++slot) {
    WatchedMapping& watched = gWatched[slot];
    if (watched.claimed.exchange(true)) continue;
    watched.faulted.store(false);
    watched.begin.store(start);
    watched.end.store(start + size);
    return slot;
  }
  return -1;
}

void UnwatchMapping(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  WatchedMapping& watched = gWatched[slot];
  watched.end.store(0);
  watched.begin.store(0);
  watched.faulted.store(false);
  watched.claimed.store(false);
}

bool MappingFaulted(int slot) {
  return slot >= 0 && slot < kSlots && gWatched[slot].faulted.load();
}

void TouchEveryPage(const void* begin, size_t size) {
  const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const volatile char* bytes = static_cast<const volatile char*>(begin);
  for (size_t at = 0; at < size; at += pageSize) (void)bytes[at];
  if (size > 0) (void)bytes[size - 1];
}

}  // namespace bastidy
