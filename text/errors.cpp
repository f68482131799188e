/*
 * Throws the numbered errors and turns them back into text. The raising functions differ in how
 * they settle the number, explanation and refusal flag, but each passes its caller's source
 * position through LocationOf, so the location points at the caller. ErrorReportLine gives only
 * number and location; the explanation travels apart from it, and LineOfExplanation splits a
 * leading line number off that.
 */
#include "text/errors.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/file_service.h"

namespace bastidy {

std::atomic<bool> IgnoreErrors = false;

// what() yields only "Error N"; the explanation must be read through Explanation().
BasicError::BasicError(int number, int location, std::string explanation, bool refusal)
    : std::runtime_error("Error " + std::to_string(number)),
      number_(number),
      location_(location),
      explanation_(std::move(explanation)),
      refusal_(refusal) {}

namespace {

// A stable decimal number for a source position: a small hash of the file's
// base name in the upper digits, the line in the lower five.
int LocationOf(const std::source_location& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  unsigned hash = 2166136261u;
  for (char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<int>((hash % 9000u + 1000u) * 100000u % 2000000000u) +
         static_cast<int>(where.line() % 100000u);
}

}  // namespace

void RaiseError(int number, std::string explanation, std::source_location where) {
  throw BasicError(number, LocationOf(where), std::move(explanation));
}

void RefuseSource(int number, std::string explanation, std::source_location where) {
  throw BasicError(number, LocationOf(where), std::move(explanation), true);
}

int ErrorNumberFromErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return kPermissionDenied;
    case EXDEV:
      return kRenameAcrossDisks;
    case ENOMEM:
      return kOutOfMemory;
    // Whatever is not listed, EACCES among them, becomes 75 rather than 70.
    default:
      return kPathFileAccessError;
  }
}

// Takes errno as a value, so a caller can save it before closing a descriptor overwrites it.
void RaiseErrno(int errnoValue, const std::string& what, std::source_location where) {
  throw BasicError(ErrorNumberFromErrno(errnoValue), LocationOf(where),
                   what + ": " + SystemErrorText(errnoValue));
}

std::string ErrorReportLine(const BasicError& error) {
  return "Error " + std::to_string(error.Number()) +
         " at pgm-ctr: " + std::to_string(error.Location());
}

ExplainedLine LineOfExplanation(std::string_view explanation) {
  constexpr std::string_view kLine = "line ";
  if (!explanation.starts_with(kLine)) return {0, explanation};
  const char* digits = explanation.data() + kLine.size();
  const char* end = explanation.data() + explanation.size();
  int64_t line = 0;
  auto [after, error] = std::from_chars(digits, end, line);
  // from_chars accepts a minus sign, hence the test of the value; a number too large for int64_t
  // also counts as no line.
  if (error != std::errc() || after == digits || line <= 0) return {0, explanation};
  const std::string_view rest(after, static_cast<size_t>(end - after));
  // `rest` views the caller's characters, which must outlive it.
  return {line, rest.starts_with(": ") ? rest.substr(2) : explanation};
}

}  // namespace bastidy
