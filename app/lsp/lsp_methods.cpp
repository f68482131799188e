/*
 * Computes the replies about one document from its text and settings, keeping no state between
 * calls. Diagnostics and symbols both start from OutlineOf, and LineIndex turns byte offsets into
 * protocol positions. DiagnosticsOf and FormattingOf both run OrganizeDocument, so the errors
 * shown while editing come from the same check that stops formatting. FormattingOf may also write
 * a backup, and does so before it builds the edit.
 */
#include "app/lsp/lsp_methods.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "app/lsp/text_positions.h"
#include "engine/job/file_names.h"
#include "engine/job/organize_text.h"
#include "engine/job/work_file.h"
#include "engine/scan/outline.h"
#include "platform/file_service.h"
#include "text/errors.h"
#include "text/shown_name.h"
#include "text/text_file.h"

namespace bastidy {

namespace {

using nlohmann::json;

constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSymbolFunction = 12;

json PositionJson(TextPosition position) {
  return {{"line", position.line}, {"character", position.character}};
}

json RangeJson(const LineIndex& index, size_t start, size_t end) {
  return {{"start", PositionJson(index.PositionOf(start))},
          {"end", PositionJson(index.PositionOf(end))}};
}

json DiagnosticJson(json range, const std::string& message, int severity, int number) {
  json diagnostic = {{"range", std::move(range)},
                     {"severity", severity},
                     {"source", "bastidy"},
                     {"message", message}};
  // Zero stands for no error number, and the "code" member is then left out.
  if (number != 0) diagnostic["code"] = number;
  return diagnostic;
}

// The name a document goes by in messages: its file, or its URI.
std::string NameOf(const Document& document) {
  return document.path.empty() ? document.uri : document.path;
}

// Where the line that starts at `start` ends, its line end left out.
size_t LineEndFrom(std::string_view text, size_t start) {
  const size_t end = text.find_first_of("\r\n", start);
  return end == std::string_view::npos ? text.size() : end;
}

std::string Lower(std::string text) {
  // Through unsigned char, because tolower is undefined for a negative value other than EOF, which
  // a plain char above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

json DiagnosticsOf(const Document& document, const DocumentSettings& settings) {
  const std::string_view text = document.text;
  const LineIndex index(text);
  const SourceOutline outline = OutlineOf(text);
  json diagnostics = json::array();
  // An empty list, not an error: once published, it also clears marks from before the document was
  // excluded.
  if (settings.excluded) return diagnostics;
  // A warning at the very start of the document, as it concerns the configuration. The checks
  // below still run with the options at hand, whereas FormattingOf stops at the same problem.
  if (!settings.problem.empty()) {
    diagnostics.push_back(
        DiagnosticJson(RangeJson(index, 0, 0), settings.problem, kSeverityWarning, 0));
  }
  for (const OutlineProblem& problem : outline.problems) {
    const int number =
        problem.kind == OutlineProblem::Kind::kLineTooLong ? kStringTooLong : kReadPastEnd;
    diagnostics.push_back(DiagnosticJson(RangeJson(index, problem.start, problem.end), problem.text,
                                         kSeverityError, number));
  }
  // The outline's problems are what the scan stops at first; anything else
  // the job refuses is found here.
  if (!outline.problems.empty()) return diagnostics;
  const OrganizedDocument organized = OrganizeDocument(text, NameOf(document), settings.options);
  if (!organized.error) return diagnostics;
  const int64_t line = LineOfError(*organized.error);
  size_t start = 0;
  size_t end = 0;
  if (line > 0 && static_cast<size_t>(line) <= outline.lineStarts.size()) {
    start = outline.lineStarts[static_cast<size_t>(line - 1)];
    end = LineEndFrom(text, start);
  }
  diagnostics.push_back(DiagnosticJson(RangeJson(index, start, end), organized.error->Explanation(),
                                       kSeverityError, organized.error->Number()));
  return diagnostics;
}

json SymbolsOf(const Document& document) {
  const LineIndex index(document.text);
  const SourceOutline outline = OutlineOf(document.text);
  json symbols = json::array();
  for (const OutlineProcedure& procedure : outline.procedures) {
    std::string detail =
        procedure.kind + ", " + std::to_string(procedure.LineCount(outline.lineCount)) + " lines";
    if (procedure.kept) detail += ", left in place inside a conditional block";
    symbols.push_back(
        {{"name", procedure.name.empty() ? procedure.kind : std::string(procedure.name)},
         {"detail", detail},
         {"kind", kSymbolFunction},
         {"range", RangeJson(index, procedure.start, procedure.end)},
         {"selectionRange", RangeJson(index, procedure.start, procedure.headerEnd)}});
  }
  return symbols;
}

namespace {

// Keeps `text` under the name `backup`: written whole and synced under a
// work file's name beside `source` first, then renamed over the backup, so
// that a write that fails half-way never costs the old backup.
void KeepBackup(const std::string& source, const std::string& backup, std::string_view text) {
  LineWriter writer;
  CreateLockedWorkFile(writer, source);
  // Kept now, since the rename and the removal below need the name after the writer is closed.
  const std::string workName = writer.Name();
  try {
    writer.Write(text);
    writer.Sync();
    writer.Close();
  } catch (const BasicError&) {
    // Gives up the half-written work file before the error goes on to FormattingOf, which reports
    // it as a refusal.
    writer.Abandon();
    throw;
  }
  if (RenameFile(workName.c_str(), backup.c_str()) != 0) {
    // Saved first, because RemoveFile may change errno and the error raised would then name the
    // wrong cause.
    const int failure = errno;
    RemoveFile(workName);
    RaiseErrno(failure, backup);
  }
}

}  // namespace

// Gives either a refusal or an edit, or neither when the document is excluded or has nothing to
// change. The order matters: the backup comes after organizing has succeeded with a changed text,
// so a refused or unchanged document never replaces an older backup.
FormattingAnswer FormattingOf(const Document& document, const DocumentSettings& settings) {
  FormattingAnswer answer;
  const std::string name = NameOf(document);
  if (settings.excluded) return answer;
  if (!settings.problem.empty()) {
    answer.refusal = settings.problem;
    return answer;
  }
  OrganizedDocument organized = OrganizeDocument(document.text, name, settings.options);
  if (organized.error) {
    answer.refusal = ShownName(name) + ": " +
                     (organized.error->IsRefusal() ? "refused: " : "cannot be organized: ") +
                     organized.error->Explanation() + std::string(NothingChangedText);
    return answer;
  }
  if (organized.unchanged || organized.status != JobStatus::kOrganized) return answer;
  // A document without a file has no place for a backup and is formatted without one.
  if (settings.options.keepBackup && !document.path.empty()) {
    const std::string backup = BackupNameOf(document.path, settings.options.backupStyle);
    // Names compared without their letter case, as some file systems do.
    if (Lower(backup) == Lower(document.path)) {
      answer.refusal =
          ShownName(name) + ": it would be its own backup" + std::string(NothingChangedText);
      return answer;
    }
    try {
      // The backup holds the editor's text, which may differ from what the file on disk contains.
      // If it cannot be kept, no edit is given.
      KeepBackup(document.path, backup, document.text);
    } catch (const BasicError& error) {
      answer.refusal = ShownName(name) + ": cannot keep its backup " + ShownName(backup) + ": " +
                       error.Explanation() + std::string(NothingChangedText);
      return answer;
    }
  }
  // One edit covers the whole document, from its first position to the end of the old text, not of
  // the organized one.
  const json range = {{"start", PositionJson({0, 0})}, {"end", PositionJson(EndOf(document.text))}};
  answer.edits = "[{\"range\":" + range.dump() + ",\"newText\":" + JsonText(organized.text) + "}]";
  return answer;
}

// Quotes `text` as a JSON string, copying stretches that need no escape in one piece. For a"b the
// quote at 1 first appends "a", then the escape, and sets run to 2; the append after the loop adds
// "b".
std::string JsonText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted;
  // Room for the two quotes and for escapes adding an eighth; more escapes only make the string
  // grow.
  quoted.reserve(text.size() + text.size() / 8 + 2);
  quoted += '"';
  size_t run = 0;  // where the bytes not yet copied start
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    quoted.append(text.data() + run, i - run);
    run = i + 1;
    quoted += '\\';
    switch (c) {
      case '"':
      case '\\':
        quoted += static_cast<char>(c);
        break;
      case '\n':
        quoted += 'n';
        break;
      case '\r':
        quoted += 'r';
        break;
      case '\t':
        quoted += 't';
        break;
      default:
        quoted += "u00";
        quoted += kHex[c >> 4];
        quoted += kHex[c & 15];
    }
  }
  quoted.append(text.data() + run, text.size() - run);
  quoted += '"';
  return quoted;
}

}  // namespace bastidy
