/*
 * Keeps a prepared descriptor, mode and byte sequence from which RestoreTerminalNow puts the
 * terminal back, whether a signal handler, atexit or the terminate handler calls it. gArmed guards
 * that data: ArmTerminalRestore sets it last, and the first restore or a disarm clears it. Other
 * events go through Wake, which sets a flag and writes one byte to a pipe. Installing keeps the
 * earlier actions in gPrevious, which both OnFatal and RemoveTerminalSignals need.
 */
#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace bastidy {
namespace {

// Everything here is read by signal handlers: plain data, set up before the
// handlers go in or guarded by gArmed.
int gRestoreFd = -1;
termios gRestoreMode{};
char gRestoreSequence[256];
std::size_t gRestoreLength = 0;
volatile sig_atomic_t gArmed = 0;

int gWakePipe[2] = {-1, -1};
volatile sig_atomic_t gWoken = 0;
volatile sig_atomic_t gInterruptSignal = 0;
bool gInstalled = false;
bool gExitHooksInstalled = false;
std::terminate_handler gPreviousTerminate = nullptr;

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction gPrevious[NSIG];
// True only where our handler really went in, so that removal leaves the signals Handle skipped
// alone.
bool gHandled[NSIG];

void Wake(char what) {
  gWoken = 1;
  if (gWakePipe[1] >= 0) {
    ssize_t ignored = write(gWakePipe[1], &what, 1);  // a full pipe already wakes
    (void)ignored;
  }
}

// The first signal is only recorded and announced. Any later one of the three takes the other
// branch: SIGINT followed by SIGTERM ends the program by SIGTERM.
void OnInterrupt(int signalNumber) {
  int savedErrno = errno;
  if (gInterruptSignal == 0) {
    gInterruptSignal = signalNumber;
    Wake(kWakeInterrupt);
  } else {
    // Asked twice: the program did not get round to ending, so end it now.
    RestoreTerminalNow();
    signal(signalNumber, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one is delivered on return and
    // meets the default action.
    raise(signalNumber);
  }
  errno = savedErrno;
}

void OnFatal(int signalNumber) {
  RestoreTerminalNow();
  // Back to whatever handled it before us (the default, or a sanitizer's
  // report); it takes over when the signal comes again on return.
  struct sigaction previous = gPrevious[signalNumber];
  if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
  sigaction(signalNumber, &previous, nullptr);
  raise(signalNumber);
}

void OnStop(int) {
  int savedErrno = errno;
  RestoreTerminalNow();
  // Stop for real: the default action, unblocked inside this handler.
  struct sigaction ours;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  // Still blocked, the signal would stay pending until our handler was back in place, and OnStop
  // would run again instead of stopping.
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Continued; SIGCONT has told the console to set the terminal up again.
  sigaction(SIGTSTP, &ours, nullptr);
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  Wake(kWakeContinued);
  errno = savedErrno;
}

void OnResize(int) {
  int savedErrno = errno;
  Wake(kWakeResize);
  errno = savedErrno;
}

void Handle(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction previous {};
  // Only asks for the current action, so an ignored signal never has our handler, not even
  // briefly.
  sigaction(signalNumber, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN && signalNumber != SIGCONT && signalNumber != SIGWINCH) {
    return;
  }
  // Stored before the handler goes in, because OnFatal may need it at once.
  gPrevious[signalNumber] = previous;
  gHandled[signalNumber] = sigaction(signalNumber, &action, nullptr) == 0;
}

void RestoreAtExit() {
  RestoreTerminalNow();
}

[[noreturn]] void RestoreOnTerminate() {
  RestoreTerminalNow();
  // If the earlier handler returns, abort raises SIGABRT; OnFatal then finds the restore already
  // disarmed.
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

}  // namespace

void ArmTerminalRestore(int fd, const termios& mode, std::string_view sequence) {
  // Disarmed while the data changes: a signal arriving halfway restores nothing rather than a
  // mixture of old and new.
  gArmed = 0;
  gRestoreFd = fd;
  gRestoreMode = mode;
  // A longer sequence is cut to the buffer: of 300 bytes, the first 256 are kept.
  gRestoreLength = std::min(sequence.size(), sizeof gRestoreSequence);
  std::memcpy(gRestoreSequence, sequence.data(), gRestoreLength);
  gArmed = 1;
}

void DisarmTerminalRestore() {
  gArmed = 0;
}

void RestoreTerminalNow() {
  if (!gArmed) return;
  // Cleared before the first write, so a signal during the restore does not start it a second
  // time.
  gArmed = 0;
  int savedErrno = errno;
  const char* next = gRestoreSequence;
  std::size_t left = gRestoreLength;
  while (left > 0) {
    ssize_t written = write(gRestoreFd, next, left);
    if (written > 0) {
      next += written;
      left -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // Gives up on the sequence only; the mode below is still put back.
      break;
    }
  }
  tcsetattr(gRestoreFd, TCSANOW, &gRestoreMode);
  errno = savedErrno;
}

void InstallTerminalSignals() {
  if (gInstalled) return;
  if (pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = gWakePipe[1] = -1;
  gInterruptSignal = 0;
  for (int signalNumber : kInterruptSignals) Handle(signalNumber, OnInterrupt);
  for (int signalNumber : kFatalSignals) Handle(signalNumber, OnFatal);
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
  Handle(SIGWINCH, OnResize);
  // An atexit function cannot be withdrawn, so the hooks go in once and outlive
  // RemoveTerminalSignals.
  if (!gExitHooksInstalled) {
    std::atexit(RestoreAtExit);
    gPreviousTerminate = std::set_terminate(RestoreOnTerminate);
    gExitHooksInstalled = true;
  }
  gInstalled = true;
}

void RemoveTerminalSignals() {
  if (!gInstalled) return;
  auto removeAll = [](const auto& signals) {
    for (int signalNumber : signals) {
      if (gHandled[signalNumber]) sigaction(signalNumber, &gPrevious[signalNumber], nullptr);
      gHandled[signalNumber] = false;
    }
  };
  removeAll(kInterruptSignals);
  removeAll(kFatalSignals);
  removeAll(kOtherSignals);
  // Closed only after the handlers are out, since Wake would otherwise write to a closed or reused
  // descriptor.
  for (int& end : gWakePipe) {
    if (end >= 0) close(end);
    end = -1;
  }
  gInstalled = false;
}

int SignalWakeFd() {
  return gWakePipe[0];
}

bool TakeWakeFlag() {
  if (!gWoken) return false;
  gWoken = 0;
  return true;
}

int ReceivedInterruptSignal() {
  return gInterruptSignal;
}

}  // namespace bastidy
