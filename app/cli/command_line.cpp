// The options of the command line, read with CLI11: its validators check
// the values and which options exclude which; a few messages are put in
// plainer words, one line each.
#include "app/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "engine/tree/config_file.h"

namespace bastidy {

namespace {

// What the flags said, before it becomes a CommandLine.
struct GivenFlags {
  // Each switch with an on and an off form has two fields, so that TakeFlags can tell "not given"
  // (both false) from "turned off" and leave the optional in CommandLine unset.
  bool dividers = false;
  bool noDividers = false;
  std::string backup;  // "on" for --backup alone, else its value
  bool noBackup = false;
  bool keepComments = false;
  bool noKeepComments = false;
  // AddOptions makes these four exclude each other, so after a parse without error at most one is
  // true; with none, the mode stays kInPlace.
  bool toStdout = false;
  bool check = false;
  bool diff = false;
  bool list = false;
  std::string color;
  std::string outputFormat;
};

// -j N: a whole number of files, 1 or more.
const CLI::Validator kJobCount(
    [](std::string& text) -> std::string {
      int count = 0;
      // from_chars reports overflow and empty text as errors and stops at the first character that
      // is no digit. "4x" leaves `end` short of the text's end, and "0" and "-2" fail the lower
      // bound. To CLI11 an empty result means the value is accepted.
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
      if (error == std::errc() && end == text.data() + text.size() && count >= 1) return "";
      return "needs a number of files to organize at once, 1 or more, not \"" + text + "\"";
    },
    "N", "JobCount");

// --backup=NAMES: how the backups are named; "on" is --backup alone.
const CLI::Validator kBackupNames(
    [](std::string& text) -> std::string {
      if (text == "on" || text == "replace-ext" || text == "append") return "";
      return "needs replace-ext or append, not \"" + text + "\"";
    },
    "NAMES", "BackupNames");

// Options that exclude each other, each way.
void Exclusive(const std::vector<CLI::Option*>& options) {
  for (CLI::Option* option : options) {
    for (CLI::Option* other : options) {
      // CLI11 throws when an option is told to exclude itself, so the pair of an option with
      // itself is skipped.
      if (other != option) option->excludes(other);
    }
  }
}

// CLI11 keeps references to the fields bound here and fills them during the parse, so `command`
// and `given` must outlive it. Values usable as they come go straight into `command`; those to be
// combined or mapped to an enum wait in `given` for TakeFlags.
void AddOptions(CLI::App& app, CommandLine& command, GivenFlags& given) {
  // Without a name this removes CLI11's own help flag, which would clash with the -h added next
  // and end the parse with an exception. Help is then a plain bool like the others.
  app.set_help_flag();
  app.add_flag("-h,--help", command.showHelp);
  app.add_flag("-V,--version", command.showVersion);
  Exclusive({app.add_flag("--dividers", given.dividers),
             app.add_flag("--no-dividers", given.noDividers)});
  // "{on}" is what a bare --backup stores. As a flag it takes a value only after "=", so in
  // "--backup append" the second word is a FILE.
  Exclusive({app.add_flag("--backup{on}", given.backup)->check(kBackupNames),
             app.add_flag("--no-backup", given.noBackup)});
  Exclusive({app.add_flag("--keep-comments", given.keepComments),
             app.add_flag("--no-keep-comments", given.noKeepComments)});
  Exclusive({app.add_flag("--stdout", given.toStdout), app.add_flag("--check", given.check),
             app.add_flag("--diff", given.diff), app.add_flag("--list", given.list),
             app.add_flag("--lsp", command.lsp)});
  // -q wins over -v.
  app.add_flag("-q,--quiet", command.quiet);
  app.add_flag("-v,--verbose", command.verbose);
  // kJobCount refuses 0, so a `jobs` of 0 can only mean that -j was not given.
  app.add_option("-j,--jobs", command.jobs)->check(kJobCount);
  app.add_option("--color", given.color)->check(CLI::IsMember({"auto", "always", "never"}));
  app.add_option("--output-format", given.outputFormat)
      ->check(CLI::IsMember({"text", "github", "json"}));
  app.add_option("--stdin-filename", command.stdinFilename);
  // A vector option would otherwise swallow the words after it. Here "--exclude old a.bas" gives
  // one pattern and one FILE; more patterns need --exclude again.
  app.add_option("--exclude", command.excludes)->allow_extra_args(false);
  app.add_option("files", command.files);
}

// CLI11's message in plainer words where they help.
std::string ProblemOf(const CLI::ParseError& error, const CLI::App& app) {
  const std::string what = error.what();
  // Only the part before "=" is named: "--foo=3" is reported as "unknown option --foo".
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    const std::vector<std::string> extras = app.remaining();
    const std::string first = extras.empty() ? what : extras.front();
    return "unknown option " + first.substr(0, first.find('='));
  }
  // CLI11 starts this message with the option's name and a colon; the rest of it is replaced.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    return "option " + what.substr(0, what.find(':')) + " needs a value";
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    // «--check excludes --diff»
    const size_t excludes = what.find(" excludes ");
    // 10 is the length of " excludes ", so both names come out whole: "--check and --diff cannot
    // be used together". Another wording falls through to the unchanged message.
    if (excludes != std::string::npos) {
      return what.substr(0, excludes) + " and " + what.substr(excludes + 10) +
             " cannot be used together";
    }
  }
  // A validator's message arrives here with the option's name already before it, which the "needs
  // ..." texts above continue.
  return what;
}

void TakeFlags(const GivenFlags& given, CommandLine& command) {
  // With --no-dividers `given.dividers` is false, and that false is stored. With neither flag the
  // optional stays unset, and OptionsFor goes on to the configuration file.
  if (given.dividers || given.noDividers) command.dividers = given.dividers;
  if (given.keepComments || given.noKeepComments) command.keepComments = given.keepComments;
  if (given.noBackup) command.backup = false;
  if (!given.backup.empty()) {
    // A bare --backup ("on") turns backups on but leaves the style unset, so a style from the
    // configuration file still holds.
    command.backup = true;
    if (given.backup == "append") command.backupStyle = BackupStyle::kAppend;
    if (given.backup == "replace-ext") command.backupStyle = BackupStyle::kReplaceExtension;
  }
  if (given.toStdout) command.mode = CommandMode::kStdout;
  if (given.check) command.mode = CommandMode::kCheck;
  if (given.diff) command.mode = CommandMode::kDiff;
  if (given.list) command.mode = CommandMode::kList;
  if (given.color == "always") command.color = ColorChoice::kAlways;
  if (given.color == "never") command.color = ColorChoice::kNever;
  if (given.outputFormat == "github") command.outputFormat = OutputFormat::kGithub;
  if (given.outputFormat == "json") command.outputFormat = OutputFormat::kJson;
}

// What the named files and the mode cannot do together; "" when nothing.
std::string FilesProblem(const CommandLine& command) {
  // The first problem found is the one reported. The later checks rely on the earlier ones: past
  // these, there is at least one FILE and "-" occurs at most once.
  const auto fromInput = std::count(command.files.begin(), command.files.end(), "-");
  if (command.files.empty()) return "no FILE given";
  if (fromInput > 1) return "standard input (-) can be read only once";
  if (fromInput == 1 && command.mode == CommandMode::kInPlace) {
    return "standard input (-) needs --stdout, --check or --diff";
  }
  if (!command.stdinFilename.empty() && fromInput == 0) {
    return "--stdin-filename names standard input; give - as the FILE";
  }
  if (command.outputFormat != OutputFormat::kText &&
      (command.mode == CommandMode::kStdout || command.mode == CommandMode::kDiff)) {
    return std::string("--output-format=") +
           (command.outputFormat == OutputFormat::kJson ? "json" : "github") +
           " cannot be used with " +
           (command.mode == CommandMode::kStdout ? "--stdout" : "--diff") +
           ", whose standard output is the text";
  }
  return "";
}

}  // namespace

// A parse error is not thrown to the caller but returned in `usageError`. The flags have then not
// been taken over, so the caller must look at `usageError` before any other field.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command;
  GivenFlags given;
  CLI::App app("", "bastidy");
  AddOptions(app, command, given);
  // CLI11 wants the program name first, and the words last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    command.usageError = ProblemOf(error, app);
    return command;
  }
  TakeFlags(given, command);
  // Returning before FilesProblem lets --help and --version work without a FILE.
  if (command.showHelp || command.showVersion) return command;
  if (command.lsp) {
    // The documents come from the editor.
    if (!command.files.empty()) command.usageError = "--lsp takes no FILE";
    return command;
  }
  // The words are compared as typed, so "--keep-comments -q" does not match and ends as "no FILE
  // given". all_of is true for an empty list, so no arguments at all also choose the full screen.
  if (command.files.empty() && std::all_of(arguments.begin(), arguments.end(),
                                           [](const auto& a) { return a == "--keep-comments"; })) {
    // "bastidy --keep-comments": the full-screen program, keeping comments.
    command.fullScreen = true;
    return command;
  }
  command.usageError = FilesProblem(command);
  return command;
}

std::string UsageErrorText(const std::string& problem) {
  return "bastidy: " + problem + "\nTry 'bastidy --help'.\n";
}

// Builds the options in layers, each value_or keeping what the layer below set. With backups off
// in the configuration file, --backup still gives keepBackup true.
OrganizeOptions OptionsFor(const CommandLine& command, const ConfigFile* config) {
  OrganizeOptions options;
  // A file already organized is not written again, so --check and a run in
  // place agree on every file.
  options.leaveOrganized = true;
  if (config) {
    options.useDividers = config->dividers.value_or(options.useDividers);
    options.keepBackup = config->backup.value_or(options.keepBackup);
    options.keepComments = config->keepComments.value_or(options.keepComments);
    if (config->appendBackupName) {
      options.backupStyle =
          *config->appendBackupName ? BackupStyle::kAppend : BackupStyle::kReplaceExtension;
    }
  }
  // The command line comes last so that it wins over the configuration file.
  options.useDividers = command.dividers.value_or(options.useDividers);
  options.keepBackup = command.backup.value_or(options.keepBackup);
  options.keepComments = command.keepComments.value_or(options.keepComments);
  options.backupStyle = command.backupStyle.value_or(options.backupStyle);
  return options;
}

}  // namespace bastidy
