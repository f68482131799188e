// Signal handling for the terminal console.
//
// Whatever ends or stops the program, the terminal must come back usable:
// the fatal signals restore it and then take their usual course, SIGTSTP
// restores it before the stop, and the termination signals only ask the
// program to end (it then restores the terminal itself). Handlers may not
// allocate or lock, so the restore is prepared in advance as one byte string
// and a termios; the handlers only write() and tcsetattr().
//
// Handlers talk to the program through a self-pipe: one byte per event, read
// by the console's input loop, which poll() watches with the terminal.
#pragma once

#include <termios.h>

#include <string_view>

namespace bastidy {

// Bytes the handlers put into the wake pipe.
constexpr char kWakeResize = 'w';     // SIGWINCH
constexpr char kWakeContinued = 'c';  // SIGCONT: set the terminal up again
constexpr char kWakeInterrupt = 'i';  // SIGINT, SIGTERM, SIGHUP

// What the handlers (and an exit without Close) write to put the terminal
// back: sequence to fd, then mode. Armed until the first restore.
void ArmTerminalRestore(int fd, const termios& mode, std::string_view sequence);
void DisarmTerminalRestore();
// Async-signal-safe; does nothing when not armed.
void RestoreTerminalNow();

// Installs the handlers, the wake pipe and the exit hooks (atexit and the
// terminate handler restore the terminal too). Signals ignored at start-up
// (nohup, a background job) stay ignored.
void InstallTerminalSignals();
// Puts back the handlers that were there before; closes the wake pipe.
void RemoveTerminalSignals();
// The read end of the wake pipe, non-blocking; -1 while not installed.
int SignalWakeFd();
// Whether a handler has written to the wake pipe since the last call, so
// that busy loops need not read the pipe to find out.
bool TakeWakeFlag();

// The first termination signal received since install, or 0.
int ReceivedInterruptSignal();

}  // namespace bastidy
