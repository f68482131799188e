/*
 * Lists the procedures of one file and the error that would stop organizing it. ListOneFile gets
 * the bytes, outlines them, and organizes them in memory only to learn whether that fails. It then
 * prints both results as text, workflow command or JSON and adds the file to the shared totals.
 * ListTotalsLine turns those totals into the closing sentence once all files are done.
 */
#include "app/cli/list_file.h"

#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "app/cli/file_job.h"
#include "engine/job/file_names.h"
#include "engine/job/organize_text.h"
#include "engine/scan/outline.h"
#include "platform/file_service.h"
#include "text/mapped_file.h"
#include "text/shown_name.h"

namespace bastidy {

namespace {

// Only a count of exactly 1 takes the singular, so 0 gives "0 lines".
std::string Counted(int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string ReadStandardInput() {
  std::string bytes;
  char buffer[64 * 1024];
  while (true) {
    ssize_t got = ReadFromFile(STDIN_FILENO, buffer, sizeof buffer);
    // A signal can interrupt the read before any byte arrives; that is no error, and the read is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseErrno(errno, "cannot read standard input");
    // A read of zero bytes is the end of the input. Shorter reads than the buffer are normal on a
    // pipe and do not end the loop.
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

// Why the file cannot be organized as it stands, in the words of its error.
std::string ProblemText(const BasicError& error) {
  // For a refusal numbered N the text reads "would be refused (error N): " and then the
  // explanation.
  return std::string(error.IsRefusal() ? "would be refused" : "cannot be organized") + " (error " +
         std::to_string(error.Number()) + "): " + error.Explanation();
}

void ListAsText(const FileTask& task, const SourceOutline& outline,
                const std::optional<BasicError>& problem, bool github, std::ostream& out) {
  const std::string path = ShownName(task.display);
  for (const OutlineProcedure& procedure : outline.procedures) {
    out << path << ':' << procedure.headerLine << ": " << procedure.kind << ' '
        << ShownName(procedure.name) << ", "
        << Counted(procedure.LineCount(outline.lineCount), "line", "lines");
    if (procedure.kept) out << ", left in place inside a conditional block";
    out << '\n';
  }
  // The problem comes after the procedures, so a file that cannot be organized still shows what
  // was found in it.
  if (!problem) return;
  if (github) {
    out << "::error file=" << path;
    if (int64_t line = LineOfError(*problem); line > 0) out << ",line=" << line;
    out << "::" << ProblemText(*problem) << '\n';
  } else {
    out << path << ": " << ProblemText(*problem) << '\n';
  }
}

void ListAsJson(const FileTask& task, const SourceOutline& outline,
                const std::optional<BasicError>& problem, std::ostream& out) {
  // The ordered JSON type keeps the keys as inserted; the plain one would sort them by name.
  nlohmann::ordered_json file = {{"path", task.display}, {"lines", outline.lineCount}};
  nlohmann::ordered_json procedures = nlohmann::ordered_json::array();
  for (const OutlineProcedure& procedure : outline.procedures) {
    procedures.push_back({{"line", procedure.headerLine},
                          {"endLine", procedure.endLine},
                          {"kind", procedure.kind},
                          {"name", procedure.name},
                          {"lines", procedure.LineCount(outline.lineCount)},
                          {"keptInPlace", procedure.kept}});
  }
  file["procedures"] = std::move(procedures);
  if (problem) {
    // The "problem" key is present only when there is one. Its line is written as it is, while the
    // workflow command leaves out a line that is not above 0.
    file["problem"] = {{"error", problem->Number()},
                       {"refusal", problem->IsRefusal()},
                       {"line", LineOfError(*problem)},
                       {"message", problem->Explanation()}};
  }
  // A name or a line that is not UTF-8 must not end the listing.
  out << file.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int ListOneFile(const FileTask& task, OutputFormat format, std::ostream& out, ListTotals& totals) {
  // Both owners are declared out here because bytes is only a view into one of them and is used
  // until the file has been organized.
  std::string input;
  MappedFile file;
  std::string_view bytes;
  if (task.file == "-") {
    // An input that cannot be read raises here or at the mapping below, before the totals are
    // touched, so such a file is not counted in them.
    input = ReadStandardInput();
    bytes = input;
  } else {
    file.Open(TargetOf(ResolveSourceName(task.file)));
    bytes = file.Bytes();
  }
  const SourceOutline outline = OutlineOf(bytes);
  // The error comes back as a value, which lets the outline be printed beside it. The organized
  // text itself is not used.
  const OrganizedDocument organized = OrganizeDocument(bytes, task.display, task.options);
  if (format == OutputFormat::kJson) {
    ListAsJson(task, outline, organized.error, out);
  } else {
    ListAsText(task, outline, organized.error, format == OutputFormat::kGithub, out);
  }
  // The lock covers the totals only and is taken after the printing, so threads do not wait for
  // each other while they read and scan.
  std::lock_guard<std::mutex> lock(totals.mutex);
  ++totals.files;
  totals.procedures += static_cast<int64_t>(outline.procedures.size());
  // kept is a flag, so each procedure left in place adds 1.
  for (const OutlineProcedure& procedure : outline.procedures) totals.kept += procedure.kept;
  if (organized.error) {
    ++totals.refused;
    return kExitFileFailed;
  }
  return kExitFine;
}

// Reads the totals without their mutex, so call it when no thread is listing any more. One file
// without procedures gives "0 procedures in 1 file."
std::string ListTotalsLine(const ListTotals& totals) {
  std::string line = Counted(totals.procedures, "procedure", "procedures") + " in " +
                     Counted(totals.files, "file", "files");
  if (totals.kept > 0) {
    line += ", " + std::to_string(totals.kept) +
            (totals.kept == 1 ? " left in place inside a conditional block"
                              : " left in place inside conditional blocks");
  }
  if (totals.refused > 0) {
    line += "; " + Counted(totals.refused, "file", "files") + " cannot be organized";
  }
  return line + ".";
}

}  // namespace bastidy
