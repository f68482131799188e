// One whole job without the screen: scan, sort, write, replace.
//
// The interactive job runs the same steps one by one between its status
// boxes (ScanSource, SummaryText, CollectHeaders, DeriveSortKeys,
// SortProcedures, CreateWorkFile, WriteMainSection, WriteProcedures,
// ReplaceOriginal); the command-line mode runs them through the functions
// below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "organizer/errors.h"
#include "organizer/output_writer.h"
#include "organizer/text_file.h"

namespace bastidy {

inline constexpr std::string_view NothingToOrganizeText = "No SUBs/FUNCTIONs to Organize!";

struct OrganizeOptions {
  bool useDividers = false;  // UseDividers
  bool keepBackup = true;
  // Each procedure's comment block moves with it.
  bool keepComments = false;
};

enum class JobStatus { kOrganized, kNothingToOrganize, kCancelled, kFailed };

struct JobResult {
  JobStatus status = JobStatus::kFailed;
  std::string summary;             // SummaryText, once the scan has counted
  int64_t keptProcedureCount = 0;  // left in place inside conditional blocks
  // The completion message, NothingToOrganizeText, or what failed.
  std::string message;
  std::optional<BasicError> error;  // set when status is kFailed
};

// Organizes a file in place: `chosenName` gets ".bas" when it has no ".",
// and a symbolic link is followed to the file it names. Never raises; a
// failure leaves the source (and an old backup) as they were.
JobResult OrganizeInPlace(const std::string& chosenName, const OrganizeOptions& options,
                          const ShouldAbandon& shouldAbandon = {});

struct OrganizedText {
  int64_t procedureCount = 0;
  LineEnd lineEnd = LineEnd::kCrLf;
  uint64_t mainSectionBytes = 0;  // how much of the text is the main section
};

// Writes the organized text of `sourceName` to the descriptor `fd`, changing
// no file. A file without procedures is copied byte for byte. Raises the
// numbered errors of the scan and the writing passes.
OrganizedText WriteOrganizedText(const std::string& sourceName, const OrganizeOptions& options,
                                 int fd, const std::string& outputName);
inline OrganizedText WriteOrganizedText(const std::string& sourceName, bool useDividers, int fd,
                                        const std::string& outputName) {
  return WriteOrganizedText(sourceName, OrganizeOptions{useDividers}, fd, outputName);
}

}  // namespace bastidy
