// Numbered run-time errors and the program-wide error policy.
//
// Every failing operation raises a BasicError carrying one of the classic
// BASIC error numbers below. Until the first backup step an error ends the
// program with the one-line report; afterwards (IgnoreErrors) the driver skips
// a failing step, except inside the scanning and writing passes.
#pragma once

#include <atomic>
#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bastidy {

enum ErrorNumber : int {
  kArgumentOutOfRange = 5,
  kOutOfMemory = 7,
  kTypeMismatch = 13,  // organizing would change what the text means
  kStringTooLong = 15,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kChangedMeanwhile = 60,  // the source changed while it was being organized
  kDiskFull = 61,
  kReadPastEnd = 62,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

class BasicError : public std::runtime_error {
 public:
  BasicError(int number, int location, std::string explanation, bool refusal = false);

  int Number() const { return number_; }
  // Identifies the place in the program that raised the error ("pgm-ctr").
  int Location() const { return location_; }
  // One plain-language line for the user; may be empty.
  const std::string& Explanation() const { return explanation_; }
  // The source was turned down before anything was written, because the
  // organized text would mean something else; the full-screen job tells the
  // user and goes on with the next job instead of ending.
  bool IsRefusal() const { return refusal_; }

 private:
  int number_;
  int location_;
  std::string explanation_;
  bool refusal_;
};

// Throws BasicError(number); the location is derived from the caller's
// source position, so equal failures at one place report equal numbers.
[[noreturn]] void RaiseError(int number, std::string explanation = {},
                             std::source_location where = std::source_location::current());

// Throws the BasicError(number) of a refused source.
[[noreturn]] void RefuseSource(int number, std::string explanation,
                               std::source_location where = std::source_location::current());

// Maps an errno value of a failed file or directory service to its number.
int ErrorNumberFromErrno(int errnoValue);

// Raises the error for errno, with "<what>: <strerror>" as the explanation.
[[noreturn]] void RaiseErrno(int errnoValue, const std::string& what,
                             std::source_location where = std::source_location::current());

// "Error 53 at pgm-ctr: 65812"
std::string ErrorReportLine(const BasicError& error);

// An explanation that names its line starts with it: «line 40: DEFSTR A-Z
// would ...», «line 3 is longer ...». `line` is that number, 0 when the
// explanation names none; `rest` what follows «line N: », or the whole
// explanation when no «: » follows the number (or no line is named).
struct ExplainedLine {
  int64_t line = 0;
  std::string_view rest;
};
ExplainedLine LineOfExplanation(std::string_view explanation);

// Switched on by the backup step of the first job that reaches it; never
// switched off again during a run. Tests reset it.
// Atomic: the command line replaces files on several threads at once.
extern std::atomic<bool> IgnoreErrors;

}  // namespace bastidy
