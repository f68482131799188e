/*
 * Turns the outcomes of a run into what the user sees. Add is called once for each file in run
 * order: it counts the outcome by kind and prints it as text or a workflow command, or stores it
 * as a JSON object. Finish comes last and writes the stored objects as one document, or the line
 * of counts. Names and messages are made fit for their destination here, by ShownName,
 * GithubEscaped or JsonString, so an outcome holds them raw.
 */
#include "app/cli/run_report.h"

#include <cstdio>

#include "text/shown_name.h"

namespace bastidy {

namespace {

using Kind = FileOutcome::Kind;

// These names are the "status" values of the JSON document, and Finish spells the same words as
// its summary keys, so change them together.
const char* StatusName(Kind kind) {
  switch (kind) {
    case Kind::kOrganized:
      return "organized";
    case Kind::kWouldOrganize:
      return "would-organize";
    case Kind::kRefused:
      return "refused";
    case Kind::kFailed:
      return "failed";
    case Kind::kUnchanged:
      break;
  }
  return "unchanged";
}

// A workflow command's text: its value, and (`property`) a value before
// "::" or between ",".
std::string GithubEscaped(const std::string& text, bool property) {
  std::string escaped;
  for (char c : text) {
    // The percent sign is escaped as well, or a text that already holds "%0A" would be read as a
    // line break. As a property, "50%, a:b" becomes "50%25%2C a%3Ab"; as a message the comma and
    // colon stay.
    if (c == '%') {
      escaped += "%25";
    } else if (c == '\r') {
      escaped += "%0D";
    } else if (c == '\n') {
      escaped += "%0A";
    } else if (property && c == ':') {
      escaped += "%3A";
    } else if (property && c == ',') {
      escaped += "%2C";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// FileOutcome uses 0 for "no line" and "no error number", which JSON readers get as null.
std::string JsonNumberOrNull(int value) {
  return value == 0 ? "null" : std::to_string(value);
}

}  // namespace

std::string JsonString(const std::string& text) {
  // JSON's own escapes: control characters (C0, DEL and C1) as \u00XX, and
  // a byte that is no UTF-8 as the replacement character, so that every
  // string is valid JSON and none reaches a terminal as a control sequence.
  std::string quoted = "\"";
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // A length of 0 means that no valid UTF-8 character starts here. Plain ASCII is settled
    // without the call.
    const size_t length = byte < 0x80 ? 1 : Utf8CharacterLength(std::string_view(text).substr(at));
    // U+0080-U+009F, the C1 controls, are C2 80 to C2 9F.
    const bool c1 = byte == 0xC2 && length == 2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    // Only the one bad byte is replaced and skipped, so reading picks up again at the very next
    // byte.
    if (length == 0) {
      quoted += "\\ufffd";
      ++at;
      continue;
    }
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7F || c1) {
      const unsigned codePoint = c1 ? static_cast<unsigned char>(text[at + 1]) : byte;
      // The escape takes six characters and the closing null, which fits in eight.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", codePoint);
      quoted += escape;
    } else {
      quoted.append(text, at, length);
    }
    at += length;
  }
  return quoted + "\"";
}

RunReport::RunReport(const CommandLine& command, size_t fileCount)
    : mode_(command.mode),
      format_(command.outputFormat),
      level_(command.Level()),
      single_(fileCount == 1) {}

std::string RunReport::DiagnosticLine(const FileOutcome& outcome) {
  std::string line = ShownName(outcome.path);
  if (outcome.line > 0) line += ":" + std::to_string(outcome.line);
  line += ": ";
  if (outcome.error != 0) line += "error " + std::to_string(outcome.error) + ": ";
  // The message may hold names too (a backup's, a work file's).
  return line + ShownName(outcome.message);
}

void RunReport::Add(const FileOutcome& outcome, std::ostream& out, std::ostream& err) {
  // The kind is the index, so a new FileOutcome::Kind needs a larger counts_ array in the header.
  ++counts_[static_cast<size_t>(outcome.kind)];
  if (mode_ == CommandMode::kList) {
    // --list prints each file itself; a file it could not read fails here.
    if (!outcome.Failed()) return;
    if (format_ == OutputFormat::kGithub) {
      AddGithub(outcome, out);
    } else {
      // Standard output is flushed before anything goes to standard error, so that the two keep
      // their order when both end up in the same place.
      out.flush();
      err << DiagnosticLine(outcome) << '\n';
    }
    return;
  }
  switch (format_) {
    case OutputFormat::kText:
      AddText(outcome, out, err);
      break;
    case OutputFormat::kGithub:
      AddGithub(outcome, out);
      break;
    case OutputFormat::kJson:
      // Nothing is printed yet: the objects are kept for Finish, which puts them into a single
      // array.
      jsonFiles_.push_back("{\"path\":" + JsonString(outcome.path) + ",\"status\":\"" +
                           StatusName(outcome.kind) +
                           "\",\"line\":" + JsonNumberOrNull(outcome.line) +
                           ",\"message\":" + JsonString(outcome.message) +
                           ",\"error\":" + JsonNumberOrNull(outcome.error) + "}");
      break;
  }
}

void RunReport::AddText(const FileOutcome& outcome, std::ostream& out, std::ostream& err) const {
  const std::string path = ShownName(outcome.path);
  if (outcome.Failed()) {
    // A file can fail after its scan, and then its counts are known. They are shown under the same
    // conditions as for a file that succeeded.
    if (mode_ == CommandMode::kInPlace && !outcome.counts.empty() && level_ != Verbosity::kQuiet &&
        (single_ || level_ == Verbosity::kVerbose)) {
      out << path << ':' << outcome.counts << '\n';
    }
    out.flush();
    err << DiagnosticLine(outcome) << '\n';
    return;
  }
  if (level_ == Verbosity::kQuiet) return;
  // With several files and no -v, an organized file gets only its message line and an unchanged
  // one gets none. A single file, or -v, brings the counts line as well.
  const bool everyLine = single_ || level_ == Verbosity::kVerbose;
  switch (mode_) {
    case CommandMode::kInPlace:
      if (everyLine && !outcome.counts.empty()) out << path << ':' << outcome.counts << '\n';
      if (everyLine || outcome.kind == Kind::kOrganized) {
        out << path << ": " << ShownName(outcome.message) << '\n';
      }
      break;
    case CommandMode::kCheck:
      // Being the only file makes no difference here: an organized file is named only with -v.
      // With -q nothing gets this far, and the exit status alone tells the result.
      if (outcome.kind == Kind::kWouldOrganize || level_ == Verbosity::kVerbose) {
        out << path << ": " << outcome.message << '\n';
      }
      break;
    // The text, diff or listing is itself the output of these modes, so no line is added to it.
    case CommandMode::kDiff:
    case CommandMode::kStdout:
    case CommandMode::kList:
      break;
  }
}

void RunReport::AddGithub(const FileOutcome& outcome, std::ostream& out) const {
  // Escaped as a property, because a comma or colon in the path would otherwise end the value
  // early.
  std::string where = "file=" + GithubEscaped(ShownName(outcome.path), true);
  if (outcome.line > 0) where += ",line=" + std::to_string(outcome.line);
  if (outcome.Failed()) {
    const std::string number =
        outcome.error != 0 ? "error " + std::to_string(outcome.error) + ": " : "";
    out << "::error " << where << "::" << GithubEscaped(number + ShownName(outcome.message), false)
        << '\n';
  } else if (outcome.kind == Kind::kWouldOrganize) {
    out << "::warning " << where << "::" << GithubEscaped(outcome.message, false) << '\n';
  }
}

std::string RunReport::CountsLine() const {
  // Outside in-place mode no file was changed, so the first count comes from kWouldOrganize and
  // the wording is conditional.
  const bool onlyLooked = mode_ != CommandMode::kInPlace;
  const std::pair<size_t, const char*> parts[] = {
      {counts_[static_cast<size_t>(onlyLooked ? Kind::kWouldOrganize : Kind::kOrganized)],
       onlyLooked ? "would be organized" : "organized"},
      {counts_[static_cast<size_t>(Kind::kUnchanged)],
       onlyLooked ? "would be left unchanged" : "left unchanged"},
      {counts_[static_cast<size_t>(Kind::kRefused)], "refused"},
      {counts_[static_cast<size_t>(Kind::kFailed)], "failed"}};
  std::string line;
  for (const auto& [count, what] : parts) {
    if (count == 0) continue;
    // Only the first part that is not zero carries the word "file". A --check run with 1 file to
    // organize and 2 failures gives "1 file would be organized, 2 failed".
    if (line.empty()) {
      line = std::to_string(count) + (count == 1 ? " file " : " files ") + what;
    } else {
      line += ", " + std::to_string(count) + " " + what;
    }
  }
  return line;
}

void RunReport::Finish(std::ostream& out, std::ostream& err) {
  if (mode_ == CommandMode::kList) return;  // its totals are its own
  if (format_ == OutputFormat::kJson) {
    out << "{\"files\":[";
    // The separator goes before each object, so there is no trailing comma, and a run without
    // files still gives a valid empty array.
    for (size_t i = 0; i < jsonFiles_.size(); ++i) out << (i ? ",\n" : "\n") << jsonFiles_[i];
    out << "\n],\"summary\":{\"organized\":" << counts_[static_cast<size_t>(Kind::kOrganized)]
        << ",\"unchanged\":" << counts_[static_cast<size_t>(Kind::kUnchanged)]
        << ",\"would-organize\":" << counts_[static_cast<size_t>(Kind::kWouldOrganize)]
        << ",\"refused\":" << counts_[static_cast<size_t>(Kind::kRefused)]
        << ",\"failed\":" << counts_[static_cast<size_t>(Kind::kFailed)] << "}}\n";
    return;
  }
  // A single file has already been reported in full, and with --stdout the organized text is the
  // whole result.
  if (single_ || level_ == Verbosity::kQuiet || mode_ == CommandMode::kStdout) return;
  const std::string line = CountsLine();
  if (line.empty()) return;
  out.flush();
  err << line << '\n';
}

// The arguments are joined with commas and passed through ShownName, as they come from the command
// line and may hold control bytes.
void RunReport::NothingFound(const std::vector<std::string>& arguments, std::ostream& err) const {
  if (level_ == Verbosity::kQuiet) return;
  std::string names;
  for (const std::string& argument : arguments) {
    names += (names.empty() ? "" : ", ") + ShownName(argument);
  }
  err << "bastidy: no BASIC files found in " << names << '\n';
}

}  // namespace bastidy
