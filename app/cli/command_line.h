// bastidy [options] FILE...: organizing files without the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/job/organize.h"

namespace bastidy {

enum class CommandMode { kInPlace, kStdout, kCheck, kDiff, kList };

enum class ColorChoice { kAuto, kAlways, kNever };

// --output-format: plain lines, GitHub's workflow commands, or JSON.
enum class OutputFormat { kText, kGithub, kJson };

// How much the text format says: -q errors only, -v every file.
enum class Verbosity { kQuiet, kNormal, kVerbose };

struct CommandLine {
  CommandMode mode = CommandMode::kInPlace;
  // Given on the command line; unset ones come from .bastidy.toml, then
  // from the defaults of OrganizeOptions.
  std::optional<bool> dividers;
  std::optional<bool> backup;
  std::optional<BackupStyle> backupStyle;  // --backup=replace-ext|append
  std::optional<bool> keepComments;
  bool quiet = false;
  bool verbose = false;  // -v: both lines of every file; the links a walk leaves out
  bool showHelp = false;
  bool showVersion = false;
  bool fullScreen = false;  // only --keep-comments, no FILE: the full-screen program
  int jobs = 0;             // files organized at once; 0 for one per core
  ColorChoice color = ColorChoice::kAuto;
  OutputFormat outputFormat = OutputFormat::kText;
  bool lsp = false;                   // --lsp: the language server on standard input and output
  std::string stdinFilename;          // names standard input, "" for none
  std::vector<std::string> excludes;  // --exclude patterns
  std::vector<std::string> files;     // "-" is standard input
  std::string usageError;             // set when the arguments cannot be used

  Verbosity Level() const {
    return quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal;
  }
};

// Exit statuses of the command-line mode.
enum ExitStatus : int {
  kExitFine = 0,
  kExitChangesFound = 1,  // --check or --diff found a file to change
  kExitUsage = 2,
  kExitFileFailed = 3,
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

// What a usage error prints: «bastidy: <problem>» and where to look.
std::string UsageErrorText(const std::string& problem);

// The options of one file: the command line's, else the configuration
// file's (`config` may be null), else the defaults.
struct ConfigFile;
OrganizeOptions OptionsFor(const CommandLine& command, const ConfigFile* config);

// Runs the parsed arguments (without the program name) on standard output
// and standard error; returns the exit status. A failed write to standard
// output is error 61 and exit status 3; one whose reader has gone (a pipe
// closed early) ends the output quietly.
int RunCommandLine(const std::vector<std::string>& arguments);

// Closes standard output at the end of the program: a failure there is the
// failure above. Returns the exit status to end with.
int FinishStandardOutput(int status);

}  // namespace bastidy
