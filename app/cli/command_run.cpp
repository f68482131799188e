// A command-line run: the arguments become a list of files (directories
// walked, exclusions and ignored files left out, each file's settings
// found), then the files are organized on several threads with their
// output in the order of the list.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <source_location>
#include <sstream>

#include "app/cli/command_files.h"
#include "app/cli/command_line.h"
#include "app/cli/file_job.h"
#include "app/cli/ordered_runner.h"
#include "app/fullscreen/interactive.h"
#include "engine/job/file_names.h"
#include "engine/tree/config_file.h"
#include "engine/tree/exclude_rules.h"
#include "engine/tree/git_ignore.h"
#include "engine/tree/source_tree.h"
#include "platform/file_service.h"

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
};

// The name a file is reported under: the file it stands for, or with no
// single one, the name with ".bas" appended.
std::string DisplayNameOf(const std::string& file) {
  SourceChoice choice = FindSource(file);
  return choice.name.empty() ? SourceNameOf(file) : choice.name;
}

bool IsDirectory(const std::string& name) {
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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
      std::vector<std::string> found = SourcesUnder(directory, [&](const std::string& path) {
        auto config = configs_.ForDirectory(DirectoryOfName(path));
        return Excluded(path, config.get()) || ignore_.Ignores(directory, path);
      });
      for (std::string& file : found) {
        auto config = configs_.ForDirectory(DirectoryOfName(file));
        list.tasks.push_back({file, file, OptionsFor(command_, config.get())});
      }
    } catch (const BasicError& error) {
      list.failures.emplace(list.tasks.size(), TreeFailure{directory, error});
    }
  }

  const CommandLine& command_;
  ConfigFinder configs_;
  GitIgnore ignore_;
  ExcludeRules commandExcludes_;
  std::map<const ConfigFile*, ExcludeRules> configExcludes_;
};

// The numbered error for a failure found here, not raised by a call.
BasicError ErrorHere(int number, std::string explanation,
                     std::source_location where = std::source_location::current()) {
  try {
    RaiseError(number, std::move(explanation), where);
  } catch (const BasicError& error) {
    return error;
  }
}

// Flushes standard output; true, with errno set, when a write to it has
// failed since the start (a full disk, a closed file).
bool StandardOutputFailed() {
  errno = 0;
  std::cout.flush();
  if (std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return false;
  if (errno == 0) errno = EIO;
  return true;
}

// A failed standard output is error 61 in every mode, reported once.
int ReportOutputFailure(int errnoValue) {
  static bool reported = false;
  if (!reported) {
    reported = true;
    ReportFileError(ErrorHere(kDiskFull, ""), "bastidy",
                    std::string("cannot write standard output (") + std::strerror(errnoValue) + ")",
                    std::cerr);
  }
  return kExitFileFailed;
}

int CheckStandardOutput(int status) {
  if (!StandardOutputFailed()) return status;
  return std::max(status, ReportOutputFailure(errno));
}

int SayOrganizedOnce(const FileTask& task, const std::string& earlier, bool quiet,
                     std::ostream& out) {
  if (!quiet) {
    out << task.display << ": the same file as " << DisplayNameOf(earlier) << ", organized once\n";
  }
  return kExitFine;
}

// In place, a file is organized once however many names the command gives
// it, and a backup name is taken by the first file organized under it.
// Says so and returns the file's status when `task` is not to be organized.
std::optional<int> RefusedInPlace(const FileTask& task, CommandFiles& files, bool quiet,
                                  std::ostream& out, std::ostream& err) {
  std::string earlier;
  switch (files.Admit(task.file, earlier)) {
    case CommandFiles::Verdict::kOrganize:
      return std::nullopt;
    case CommandFiles::Verdict::kSameFile:
      return SayOrganizedOnce(task, earlier, quiet, out);
    case CommandFiles::Verdict::kBackupTaken:
      out.flush();
      ReportFileError(ErrorHere(kPathFileAccessError, ""), task.display,
                      "its backup " + BackupNameOf(task.display) + " would replace that of " +
                          DisplayNameOf(earlier) + std::string(NothingChangedText) +
                          " Rename one of them and run again.",
                      err);
      return kExitFileFailed;
  }
  return std::nullopt;
}

bool UseColor(ColorChoice choice) {
  if (choice != ColorChoice::kAuto) return choice == ColorChoice::kAlways;
  const char* noColor = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) && !(noColor && *noColor);
}

}  // namespace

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

  if (command.fullScreen) return RunInteractive(true);

  RunList list;
  try {
    list = ListBuilder(command).Build();
  } catch (const ConfigError& error) {
    std::cerr << "bastidy: " << error.what() << '\n';
    return kExitUsage;
  }

  FileJobSettings settings{command.mode, command.quiet,
                           command.mode == CommandMode::kDiff && UseColor(command.color)};
  int status = kExitFine;
  auto reportFailuresBefore = [&](size_t task) {
    auto [first, last] = list.failures.equal_range(task);
    for (auto failure = first; failure != last; ++failure) {
      std::cout.flush();
      ReportFileError(failure->second.error, failure->second.directory,
                      failure->second.error.Explanation(), std::cerr);
      status = std::max(status, static_cast<int>(kExitFileFailed));
    }
  };

  // A single file is the whole run: the exit that follows takes its
  // mapping down for less than unmapping it would cost the job.
  struct LeftToExit {
    explicit LeftToExit(bool leave) { LeaveMappingsToExit(leave); }
    ~LeftToExit() { LeaveMappingsToExit(false); }
  } leftToExit(list.tasks.size() == 1);

  // --stdout writes each text straight to standard output, so its files
  // go one at a time; so does a single file, whose output then needs no
  // copy.
  int threads = command.mode == CommandMode::kStdout || list.tasks.size() <= 1
                    ? 1
                    : (command.jobs > 0 ? command.jobs : UsableCores());

  // In place, which files are the same is known before any runs. Whether a
  // backup name is taken depends on the earlier file having been organized,
  // so files whose backup names meet go one at a time.
  const bool inPlace = command.mode == CommandMode::kInPlace;
  const bool keepBackups = OptionsFor(command, nullptr).keepBackup;
  std::vector<std::string> sameAs(list.tasks.size());
  if (inPlace && threads > 1) {
    CommandFiles probe(keepBackups);
    for (size_t i = 0; i < list.tasks.size() && threads > 1; ++i) {
      std::string earlier;
      switch (probe.Admit(list.tasks[i].file, earlier)) {
        case CommandFiles::Verdict::kOrganize:
          if (list.tasks[i].options.keepBackup) probe.Organized(list.tasks[i].file);
          break;
        case CommandFiles::Verdict::kSameFile:
          sameAs[i] = earlier;
          break;
        case CommandFiles::Verdict::kBackupTaken:
          threads = 1;
          break;
      }
    }
  }
  CommandFiles files(keepBackups);

  auto runTask = [&](size_t i, std::ostream& out, std::ostream& err) {
    const FileTask& task = list.tasks[i];
    if (inPlace && threads == 1) {
      if (auto refused = RefusedInPlace(task, files, command.quiet, out, err)) return *refused;
    } else if (!sameAs[i].empty()) {
      return SayOrganizedOnce(task, sameAs[i], command.quiet, out);
    }
    bool organized = false;
    int fileStatus = RunFileTask(task, settings, out, err, &organized);
    if (inPlace && threads == 1 && organized && task.options.keepBackup) files.Organized(task.file);
    return fileStatus;
  };

  RunInOrder(
      list.tasks.size(), threads,
      [&](size_t i) {
        TaskOutput output;
        if (threads == 1) {
          reportFailuresBefore(i);
          output.status = runTask(i, std::cout, std::cerr);
          return output;
        }
        std::ostringstream out;
        std::ostringstream err;
        output.status = runTask(i, out, err);
        output.out = out.str();
        output.err = err.str();
        return output;
      },
      [&](size_t i, TaskOutput& output) {
        if (threads != 1) reportFailuresBefore(i);
        std::cout << output.out;
        std::cout.flush();
        std::cerr << output.err;
        status = CheckStandardOutput(std::max(status, output.status));
      });
  reportFailuresBefore(list.tasks.size());
  return status;
}

int FinishStandardOutput(int status) {
  status = CheckStandardOutput(status);
  if (std::fclose(stdout) != 0) status = std::max(status, ReportOutputFailure(errno));
  return status;
}

}  // namespace bastidy
