// A command-line run: the arguments become a list of files (directories
// walked, exclusions and ignored files left out, each file's settings
// found), then the files are organized on several threads with their
// output in the order of the list.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "app/cli/command_files.h"
#include "app/cli/command_line.h"
#include "app/cli/file_job.h"
#include "app/cli/list_file.h"
#include "app/cli/ordered_runner.h"
#include "app/cli/run_report.h"
#include "app/fullscreen/interactive.h"
#include "app/lsp/language_server.h"
#include "engine/job/file_names.h"
#include "engine/tree/config_file.h"
#include "engine/tree/exclude_rules.h"
#include "engine/tree/git_ignore.h"
#include "engine/tree/source_tree.h"
#include "platform/file_service.h"
#include "platform/program_start.h"
#include "text/shown_name.h"

namespace bastidy {

namespace {

// A directory argument that could not be walked, reported in its place in
// the list.
struct TreeFailure {
  std::string directory;
  BasicError error;
};

struct RunList {
  std::vector<FileTask> tasks;
  std::multimap<size_t, TreeFailure> failures;  // by the task they come before
  std::multimap<size_t, std::string> notes;     // -v: links a walk left out, likewise
};

// The name a file is reported under: the file it stands for, or with no
// single one, the name with ".bas" appended.
std::string DisplayNameOf(const std::string& file) {
  SourceChoice choice = FindSource(file);
  return choice.name.empty() ? SourceNameOf(file) : choice.name;
}

bool IsDirectory(const std::string& name) {
  FileStatus status;
  return StatusOfName(name, status, true) && status.kind == FileKind::kDirectory;
}

std::string DirectoryOfName(const std::string& name) {
  std::string directory = std::filesystem::path(name).parent_path().string();
  return directory.empty() ? "." : directory;
}

class ListBuilder {
 public:
  explicit ListBuilder(const CommandLine& command)
      : command_(command), commandExcludes_(".", command.excludes) {}

  // Raises ConfigError for a configuration file that cannot be used.
  RunList Build() {
    RunList list;
    for (const std::string& argument : command_.files) {
      if (argument == "-") {
        const std::string& name = command_.stdinFilename;
        auto config = configs_.ForFile(name.empty() ? "./-" : name);
        list.tasks.push_back(
            {"-", name.empty() ? kStandardInputName : name, OptionsFor(command_, config.get())});
      } else if (IsDirectory(argument)) {
        AddTree(argument, list);
      } else {
        // A named file is always organized unless an exclude pattern says
        // otherwise; git's ignore rules are for what a walk finds.
        const std::string file = DisplayNameOf(argument);
        auto config = configs_.ForFile(file);
        if (Excluded(file, config.get())) continue;
        list.tasks.push_back({argument, file, OptionsFor(command_, config.get())});
      }
    }
    return list;
  }

 private:
  bool Excluded(const std::string& path, const ConfigFile* config) {
    if (commandExcludes_.Excludes(path)) return true;
    if (!config || config->exclude.empty()) return false;
    auto rules = configExcludes_.find(config);
    if (rules == configExcludes_.end()) {
      rules =
          configExcludes_.emplace(config, ExcludeRules(config->directory, config->exclude)).first;
    }
    return rules->second.Excludes(path);
  }

  void AddTree(const std::string& directory, RunList& list) {
    try {
      std::vector<LeftOutLink> leftOut;
      std::vector<std::string> found = SourcesUnder(
          directory,
          [&](const std::string& path) {
            auto config = configs_.ForDirectory(DirectoryOfName(path));
            return Excluded(path, config.get()) || ignore_.Ignores(directory, path);
          },
          &leftOut);
      if (command_.verbose && !command_.quiet) AddNotes(directory, found, leftOut, list);
      for (std::string& file : found) {
        auto config = configs_.ForDirectory(DirectoryOfName(file));
        list.tasks.push_back({file, file, OptionsFor(command_, config.get())});
      }
    } catch (const BasicError& error) {
      list.failures.emplace(list.tasks.size(), TreeFailure{directory, error});
    }
  }

  // Each link left out is said where it would have come in path order.
  static void AddNotes(const std::string& directory, const std::vector<std::string>& found,
                       const std::vector<LeftOutLink>& leftOut, RunList& list) {
    for (const LeftOutLink& link : leftOut) {
      size_t before = std::lower_bound(found.begin(), found.end(), link.path) - found.begin();
      list.notes.emplace(
          list.tasks.size() + before,
          ShownName(link.path) +
              (link.reason == LeftOutLink::Reason::kLeadsOut
                   ? ": left out, a symbolic link to a file outside " + ShownName(directory)
                   : ": left out, a symbolic link that leads nowhere"));
    }
  }

  const CommandLine& command_;
  ConfigFinder configs_;
  GitIgnore ignore_;
  ExcludeRules commandExcludes_;
  std::map<const ConfigFile*, ExcludeRules> configExcludes_;
};

// Standard output's reader has gone: nothing more is written there.
bool ReaderGone = false;

// Flushes standard output; true, with errno set, when a write to it has
// failed since the start (a full disk, a closed file).
bool StandardOutputFailed() {
  if (ReaderGone) return false;
  errno = 0;
  std::cout.flush();
  if (std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return false;
  if (errno == 0) errno = EIO;
  return true;
}

// A failed standard output is error 61 in every mode, reported once. When
// its reader has gone (`bastidy --diff F | head`), nothing more is written
// there and nothing is said: the run ends as if all had been read.
int ReportOutputFailure(int errnoValue) {
  static bool reported = false;
  if (ReaderGone || IsBrokenPipe(errnoValue)) {
    ReaderGone = true;
    std::cout.setstate(std::ios::badbit);
    return kExitFine;
  }
  if (!reported) {
    reported = true;
    FileOutcome failure = FailureOutcome(
        "bastidy", kDiskFull,
        std::string("cannot write standard output (") + std::strerror(errnoValue) + ")");
    std::cerr << RunReport::DiagnosticLine(failure) << '\n';
  }
  return kExitFileFailed;
}

int CheckStandardOutput(int status) {
  if (!StandardOutputFailed()) return status;
  return std::max(status, ReportOutputFailure(errno));
}

bool UseColor(ColorChoice choice) {
  if (choice != ColorChoice::kAuto) return choice == ColorChoice::kAlways;
  const char* noColor = std::getenv("NO_COLOR");
  return IsTerminal(kStandardOutput) && !(noColor && *noColor);
}

FileOutcome SameFileOutcome(const FileTask& task, const std::string& earlier) {
  FileOutcome outcome;
  outcome.path = task.display;
  outcome.message = "the same file as " + DisplayNameOf(earlier) + ", organized once";
  return outcome;
}

// Whether organizing `task` in place would write its file: not when it is
// organized already or has no procedures. A file that cannot be read is
// left to the job, which reports why.
bool WouldBeWritten(const FileTask& task) {
  try {
    return !SourceIsOrganized(ResolveSourceName(task.file), task.options);
  } catch (const BasicError&) {
    return true;
  } catch (const std::bad_alloc&) {
    return true;
  }
}

FileOutcome BackupTakenOutcome(const FileTask& task, const std::string& earlier) {
  return FailureOutcome(
      task.display, kPathFileAccessError,
      "its backup " + BackupNameOf(task.display, task.options.backupStyle) +
          " would replace that of " + DisplayNameOf(earlier) + std::string(NothingChangedText) +
          " Use --backup=append to give each file a backup of its own (or --no-backup), and "
          "run again",
      true);
}

// One command-line run over its list of files.
class CommandRun {
 public:
  CommandRun(const CommandLine& command, RunList list)
      : command_(command),
        list_(std::move(list)),
        settings_{command.mode, command.mode == CommandMode::kDiff && UseColor(command.color),
                  command.outputFormat, &listTotals_},
        report_(command, list_.tasks.size() + list_.failures.size()),
        outcomes_(list_.tasks.size()),
        sameAs_(list_.tasks.size()) {}

  int Run() {
    if (list_.tasks.empty() && list_.failures.empty()) {
      report_.NothingFound(command_.files, std::cerr);
      report_.Finish(std::cout, std::cerr);
      return CheckStandardOutput(kExitFine);
    }
    // A single file is the whole run: the exit that follows takes its
    // mapping down for less than unmapping it would cost the job.
    struct LeftToExit {
      explicit LeftToExit(bool leave) { LeaveMappingsToExit(leave); }
      ~LeftToExit() { LeaveMappingsToExit(false); }
    } leftToExit(list_.tasks.size() == 1);
    ChooseThreads();
    RunInOrder(
        list_.tasks.size(), threads_, [&](size_t i) { return Work(i); },
        [&](size_t i, TaskOutput& output) { Deliver(i, output); });
    ReportFailuresBefore(list_.tasks.size());
    report_.Finish(std::cout, std::cerr);
    // --list's totals; JSON is one object a file, nothing else.
    if (command_.mode == CommandMode::kList && command_.outputFormat != OutputFormat::kJson &&
        !command_.quiet) {
      std::cout << ListTotalsLine(listTotals_) << '\n';
    }
    return CheckStandardOutput(status_);
  }

 private:
  // --stdout writes each text straight to standard output, so its files go
  // one at a time; so does a single file, whose output then needs no copy.
  // In place, which files are the same is known before any runs. Whether a
  // backup name is taken depends on the earlier file having been written,
  // so files whose backup names meet go one at a time.
  void ChooseThreads() {
    threads_ = command_.mode == CommandMode::kStdout || list_.tasks.size() <= 1
                   ? 1
                   : (command_.jobs > 0 ? command_.jobs : UsableCores());
    if (command_.mode != CommandMode::kInPlace || threads_ == 1) return;
    CommandFiles probe;
    for (size_t i = 0; i < list_.tasks.size() && threads_ > 1; ++i) {
      const FileTask& task = list_.tasks[i];
      std::string earlier;
      switch (probe.Admit(task.file, task.options, earlier)) {
        case CommandFiles::Verdict::kOrganize:
          probe.Organized(task.file, task.options);
          break;
        case CommandFiles::Verdict::kSameFile:
          sameAs_[i] = earlier;
          break;
        case CommandFiles::Verdict::kBackupTaken:
          threads_ = 1;
          break;
      }
    }
  }

  // In place, one file at a time: a file is organized once however many
  // names the command gives it, and a backup name is taken by the first
  // file written under it; a later one whose backup would replace it is
  // refused only when it would be written itself.
  std::optional<FileOutcome> RefusedInPlace(const FileTask& task) {
    std::string earlier;
    switch (files_.Admit(task.file, task.options, earlier)) {
      case CommandFiles::Verdict::kOrganize:
        return std::nullopt;
      case CommandFiles::Verdict::kSameFile:
        return SameFileOutcome(task, earlier);
      case CommandFiles::Verdict::kBackupTaken:
        if (!WouldBeWritten(task)) return std::nullopt;
        return BackupTakenOutcome(task, earlier);
    }
    return std::nullopt;
  }

  int RunTask(size_t i, std::ostream& out) {
    const FileTask& task = list_.tasks[i];
    FileOutcome& outcome = outcomes_[i];
    const bool oneByOne = command_.mode == CommandMode::kInPlace && threads_ == 1;
    if (oneByOne) {
      if (auto refused = RefusedInPlace(task)) {
        outcome = *refused;
        return outcome.Failed() ? kExitFileFailed : kExitFine;
      }
    } else if (!sameAs_[i].empty()) {
      outcome = SameFileOutcome(task, sameAs_[i]);
      return kExitFine;
    }
    const int status = RunFileTask(task, settings_, out, outcome);
    if (oneByOne && outcome.kind == FileOutcome::Kind::kOrganized) {
      files_.Organized(task.file, task.options);
    }
    return status;
  }

  TaskOutput Work(size_t i) {
    TaskOutput output;
    if (threads_ == 1) {
      ReportFailuresBefore(i);
      output.status = RunTask(i, std::cout);
      return output;
    }
    std::ostringstream out;
    output.status = RunTask(i, out);
    output.out = out.str();
    return output;
  }

  void Deliver(size_t i, TaskOutput& output) {
    if (threads_ != 1) ReportFailuresBefore(i);
    std::cout << output.out;
    report_.Add(outcomes_[i], std::cout, std::cerr);
    status_ = CheckStandardOutput(std::max(status_, output.status));
  }

  // The links a walk left out (-v) and the directories that could not be
  // walked, where they come in the list.
  void ReportFailuresBefore(size_t task) {
    auto [firstNote, lastNote] = list_.notes.equal_range(task);
    for (auto note = firstNote; note != lastNote; ++note) std::cout << note->second << '\n';
    auto [first, last] = list_.failures.equal_range(task);
    for (auto failure = first; failure != last; ++failure) {
      const BasicError& error = failure->second.error;
      report_.Add(FailureOutcome(failure->second.directory, error.Number(), error.Explanation()),
                  std::cout, std::cerr);
      status_ = std::max(status_, static_cast<int>(kExitFileFailed));
    }
  }

  const CommandLine& command_;
  RunList list_;
  FileJobSettings settings_;
  ListTotals listTotals_;
  RunReport report_;
  std::vector<FileOutcome> outcomes_;
  std::vector<std::string> sameAs_;
  CommandFiles files_;
  int threads_ = 1;
  int status_ = kExitFine;
};

// What ends the run before any file: a usage error, --help, --version, the
// full-screen program. nullopt when the files are to be run.
std::optional<int> RunWithoutFiles(const CommandLine& command) {
  if (!command.usageError.empty()) {
    std::cerr << UsageErrorText(ShownName(command.usageError));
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
  if (command.fullScreen) return RunInteractive(true);
  if (command.lsp) return RunLanguageServer(command);
  return std::nullopt;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments) {
  const CommandLine command = ParseCommandLine(arguments);
  if (auto status = RunWithoutFiles(command)) return *status;
  RunList list;
  try {
    list = ListBuilder(command).Build();
  } catch (const ConfigError& error) {
    std::cerr << "bastidy: " << ShownName(error.what()) << '\n';
    return kExitUsage;
  }
  return CommandRun(command, std::move(list)).Run();
}

int FinishStandardOutput(int status) {
  status = CheckStandardOutput(status);
  if (std::fclose(stdout) != 0) status = std::max(status, ReportOutputFailure(errno));
  return status;
}

}  // namespace bastidy
