/*
 * Turns the program's arguments into one run and reduces its results to an exit status.
 * ParseCommandLine fills a CommandLine or its usageError, and RunCommandLine then shows text,
 * starts the full-screen program or passes the files one by one to the in-place path or to the
 * path that leaves them unchanged. Results go to standard output and failures to standard error,
 * so the former is flushed before a file's failure is reported, to keep the two in order. Statuses
 * are joined with std::max, which relies on a worse outcome having a larger number.
 * FinishStandardOutput closes standard output and so has to come last.
 */
#include "organizer/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <source_location>
#include <string>

#include "organizer/command_files.h"
#include "organizer/errors.h"
#include "organizer/file_names.h"
#include "organizer/interactive.h"
#include "organizer/mapped_file.h"
#include "organizer/organize.h"
#include "organizer/scratch_file.h"
#include "organizer/text_compare.h"

namespace bastidy {

namespace {

// Used for display only: the input itself is read through the name of its scratch file.
constexpr const char* kStandardInputName = "(standard input)";

// Serves the message about two modes that clash. In-place work has no option of its own and gives
// an empty text, which setMode never asks for.
std::string ModeOption(CommandMode mode) {
  switch (mode) {
    case CommandMode::kStdout:
      return "--stdout";
    case CommandMode::kCheck:
      return "--check";
    case CommandMode::kDiff:
      return "--diff";
    case CommandMode::kInPlace:
      break;
  }
  return "";
}

// What the user can do about an error, where its number says it.
std::string AdviceFor(int number) {
  // Each advice starts with a space because FailureLine appends it directly to a finished
  // sentence; a number without advice adds nothing.
  switch (number) {
    case kStringTooLong:
      return " Split the long line and run again.";
    case kFileNotFound:
    case kPathNotFound:
      return " Check the file name.";
    case kDiskFull:
      return " Free some disk space and run again.";
    case kReadPastEnd:
      return " Add the missing end line and run again.";
    default:
      return "";
  }
}

// Writes two lines: the numbered report of the error, then the line that names the file and says
// what to do. The message is passed apart from the error, so a caller can word it for its own
// case.
void ReportError(const BasicError& error, const std::string& display, const std::string& message) {
  std::cerr << ErrorReportLine(error) << '\n'
            << FailureLine(display, message, error.Number()) << '\n';
}

// The numbered error for a failure found here, not raised by a call.
BasicError ErrorHere(int number, std::string explanation,
                     std::source_location where = std::source_location::current()) {
  // Raising and catching at once gives an error built the same way as those from deeper calls. The
  // default argument is evaluated at the call, so the place recorded is the caller's. RaiseError
  // has to throw, as nothing is returned after the try.
  try {
    RaiseError(number, std::move(explanation), where);
  } catch (const BasicError& error) {
    return error;
  }
}

// Flushes standard output; true, with errno set, when a write to it has
// failed since the start (a full disk, a closed file).
bool StandardOutputFailed() {
  // Cleared first, so that a value left by some earlier call is not taken for the cause.
  errno = 0;
  std::cout.flush();
  // Both layers are asked, the C++ stream and the C one under it. Their error flags stay set, so a
  // write that failed long before this flush still counts.
  if (std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return false;
  // A flag set by an earlier write may come with no errno now; EIO stands in, so that strerror has
  // a failure to describe.
  if (errno == 0) errno = EIO;
  return true;
}

// A failed standard output is error 61 in every mode, reported once.
int ReportOutputFailure(int errnoValue) {
  // Output is checked after each file, so without this flag one full disk would be reported once
  // per remaining file. The failing status is returned every time.
  static bool reported = false;
  if (!reported) {
    reported = true;
    ReportError(ErrorHere(kDiskFull, ""), "bastidy",
                std::string("cannot write standard output (") + std::strerror(errnoValue) + ")");
  }
  return kExitFileFailed;
}

// Returns the status raised to a file failure when output was lost, and never lowers it: a check
// that found changes (1) becomes 3 if its message could not be written.
int CheckStandardOutput(int status) {
  if (!StandardOutputFailed()) return status;
  return std::max(status, ReportOutputFailure(errno));
}

// " 2 procedures inside conditional blocks left in place." after the counts,
// when there were any.
std::string KeptProceduresText(int64_t kept) {
  // Starts with a space and holds its own full stop, as it is added straight after the summary on
  // the same line.
  if (kept == 0) return "";
  return " " + std::to_string(kept) +
         (kept == 1 ? " procedure inside a conditional block left in place."
                    : " procedures inside conditional blocks left in place.");
}

// The name a file is reported under: the file it stands for, or with no
// single one, the name with ".bas" appended.
std::string DisplayNameOf(const std::string& file) {
  // Looks at the files present, so it is called before the job runs and the name is kept for all
  // its messages.
  SourceChoice choice = FindSource(file);
  return choice.name.empty() ? SourceNameOf(file) : choice.name;
}

// Organizes one file under its own name. Admit is asked before anything is written, since two
// arguments may mean the same file or need the same backup name; `files` therefore has to be the
// same object for the whole run.
int OrganizeOneInPlace(const CommandLine& command, const std::string& file, CommandFiles& files) {
  const std::string display = DisplayNameOf(file);
  std::string earlier;
  switch (files.Admit(file, earlier)) {
    case CommandFiles::Verdict::kOrganize:
      break;
    case CommandFiles::Verdict::kSameFile:
      std::cout << display << ": the same file as " << DisplayNameOf(earlier)
                << ", organized once\n";
      // A repeated file is no failure: its first mention did the work.
      return kExitFine;
    case CommandFiles::Verdict::kBackupTaken:
      std::cout.flush();
      ReportError(ErrorHere(kPathFileAccessError, ""), display,
                  "its backup " + BackupNameOf(display) + " would replace that of " +
                      DisplayNameOf(earlier) + std::string(NothingChangedText) +
                      " Rename one of them and run again.");
      return kExitFileFailed;
  }
  JobResult result = OrganizeInPlace(file, command.options);
  // Noted for a job that really organized the file, so that later calls of Admit can take it into
  // account.
  if (result.status == JobStatus::kOrganized) files.Organized(file);
  if (!result.summary.empty()) {
    std::cout << display << ':' << result.summary << KeptProceduresText(result.keptProcedureCount)
              << '\n';
  }
  // The error is read for these two statuses alone; the others end with a message on standard
  // output and a fine status.
  if (result.status == JobStatus::kFailed || result.status == JobStatus::kRefused) {
    std::cout.flush();
    ReportError(*result.error, display, result.message);
    return kExitFileFailed;
  }
  std::cout << display << ": " << result.message << '\n';
  return kExitFine;
}

// --stdout, --check and --diff: the organized text is made without touching
// the file; standard input is first kept in a scratch file.
int OrganizeOneUnchanged(const CommandLine& command, const std::string& file) {
  const bool fromInput = file == "-";
  const std::string display = fromInput ? kStandardInputName : DisplayNameOf(file);
  try {
    // Declared outside the if, so that the scratch file lives until the modes below have read it
    // by name.
    std::optional<ScratchFile> input;
    if (fromInput) {
      input.emplace();
      input->FillFrom(STDIN_FILENO);
    }
    const std::string sourceName = fromInput ? input->Name() : ResolveSourceName(file);
    if (command.mode == CommandMode::kStdout) {
      // The organized text goes straight to the descriptor, past the buffer of std::cout; text
      // still waiting there would otherwise come out after it.
      std::cout.flush();
      WriteOrganizedText(sourceName, command.options, STDOUT_FILENO, "standard output");
      return kExitFine;
    }

    if (command.mode == CommandMode::kCheck) {
      if (SourceIsOrganized(sourceName, command.options)) return kExitFine;
      std::cout << display << ": not organized\n";
      return kExitChangesFound;
    }

    // For --diff the organized text goes to a second scratch file, and both texts are then mapped
    // and compared.
    ScratchFile output;
    WriteOrganizedText(sourceName, command.options, output.Descriptor(), output.Name());
    MappedFile original;
    MappedFile result;
    original.Open(sourceName);
    result.Open(output.Name());
    // Equal bytes settle it without a line comparison. When the bytes differ but no differing
    // lines are printed, the line ends are what is left, and the file still counts as one to
    // change.
    if (original.Bytes() == result.Bytes()) return kExitFine;
    if (!PrintUnifiedDiff(sourceName, output.Name(), display, display + " (organized)",
                          std::cout)) {
      std::cout << display << ": only the line ends would change\n";
    }
    return kExitChangesFound;
  } catch (const BasicError& error) {
    std::cout.flush();
    ReportError(error, display, error.Explanation() + std::string(NothingChangedText));
    return kExitFileFailed;
  }
}

}  // namespace

std::string FailureLine(const std::string& display, const std::string& message, int number) {
  // The full stop is added only when missing, so "disk full" with error 61 gives "disk full. Free
  // some disk space and run again." and a message that has its stop does not get two.
  std::string line = display + ": " + message;
  if (!line.ends_with('.')) line += '.';
  return line + AdviceFor(number);
}

int FinishStandardOutput(int status) {
  status = CheckStandardOutput(status);
  // Closing can still fail after a good flush, so it is checked too. Nothing may use stdout
  // afterwards; the report goes to standard error.
  if (std::fclose(stdout) != 0) status = std::max(status, ReportOutputFailure(errno));
  return status;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command;
  bool optionsEnded = false;
  auto setMode = [&command](CommandMode mode) {
    // Naming the same mode twice is allowed; two different ones are an error, whatever their
    // order.
    if (command.mode != CommandMode::kInPlace && command.mode != mode) {
      command.usageError =
          ModeOption(command.mode) + " and " + ModeOption(mode) + " cannot be used together";
    }
    command.mode = mode;
  };
  for (const std::string& argument : arguments) {
    // A lone "-" is a file argument, standing for standard input even after "--". After "--" a
    // name such as "--check" is a file as well.
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      command.files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--dividers") {
      command.options.useDividers = true;
    } else if (argument == "--stdout") {
      setMode(CommandMode::kStdout);
    } else if (argument == "--check") {
      setMode(CommandMode::kCheck);
    } else if (argument == "--diff") {
      setMode(CommandMode::kDiff);
    } else if (argument == "--keep-comments") {
      command.options.keepComments = true;
    } else if (argument == "--no-backup") {
      command.options.keepBackup = false;
    } else if (argument == "--help") {
      command.showHelp = true;
    } else if (argument == "--version") {
      command.showVersion = true;
    } else if (command.usageError.empty()) {
      // The first unknown option is the one kept for the message.
      command.usageError = "unknown option " + argument;
    }
  }
  // Leaves before the checks on files, so --help and --version need no FILE.
  if (!command.usageError.empty() || command.showHelp || command.showVersion) return command;
  if (command.files.empty() && command.options.keepComments &&
      command.mode == CommandMode::kInPlace && !command.options.useDividers &&
      command.options.keepBackup) {
    // "bastidy --keep-comments": the full-screen program, keeping comments.
    command.fullScreen = true;
  } else if (command.files.empty()) {
    command.usageError = "no FILE given";
  } else if (command.mode == CommandMode::kInPlace) {
    for (const std::string& file : command.files) {
      if (file == "-") command.usageError = "standard input (-) needs --stdout, --check or --diff";
    }
  }
  return command;
}

std::string UsageText() {
  return "Usage: bastidy [options] FILE...\n"
         "       bastidy [--keep-comments] (no FILE: the full-screen program)\n"
         "\n"
         "Puts the code outside SUBs and FUNCTIONs first, then every procedure sorted\n"
         "by its header. The old text is kept as NAME.BAK; a FILE without \".\" gets\n"
         "\".bas\" appended.\n"
         "\n"
         "Options:\n"
         "  --dividers   write a divider comment line before each procedure\n"
         "  --keep-comments\n"
         "               move the comment lines directly above each procedure with it;\n"
         "               without FILE, start the full-screen program with this\n"
         "  --stdout     write the organized text to standard output, change no file;\n"
         "               FILE - reads standard input\n"
         "  --check      change nothing; name each file that is not organized\n"
         "  --diff       change nothing; print a unified diff of what would change\n"
         "  --no-backup  replace the files without keeping a backup\n"
         "  --help       show this text\n"
         "  --version    show the version\n"
         "\n"
         "Exit status: 0 all fine, 1 --check or --diff found files to change,\n"
         "2 usage error, 3 some file failed.\n";
}

int RunCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command = ParseCommandLine(arguments);
  if (!command.usageError.empty()) {
    std::cerr << "bastidy: " << command.usageError << "\n\n" << UsageText();
    return kExitUsage;
  }
  if (command.showHelp) {
    std::cout << UsageText();
    return CheckStandardOutput(kExitFine);
  }
  if (command.showVersion) {
    std::cout << "bastidy " << BASTIDY_VERSION << '\n';
    return CheckStandardOutput(kExitFine);
  }
  if (command.fullScreen) return RunInteractive(command.options);
  int status = kExitFine;
  // Shared by all the files, as it compares each with those before it.
  CommandFiles files(command.options.keepBackup);
  for (const std::string& file : command.files) {
    int fileStatus = command.mode == CommandMode::kInPlace
                         ? OrganizeOneInPlace(command, file, files)
                         : OrganizeOneUnchanged(command, file);
    // A failed file does not stop the rest: statuses 1, 3 and 0 end as 3.
    status = CheckStandardOutput(std::max(status, fileStatus));
  }
  return status;
}

}  // namespace bastidy
