// A command-line run: the arguments become a list of files (directories
// walked, exclusions and ignored files left out, each file's settings
// found), then the files are organized on several threads with their
// output in the order of the list.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>

#include "organizer/command_line.h"
#include "organizer/config_file.h"
#include "organizer/exclude_rules.h"
#include "organizer/file_job.h"
#include "organizer/file_names.h"
#include "organizer/git_ignore.h"
#include "organizer/interactive.h"
#include "organizer/ordered_runner.h"
#include "organizer/source_tree.h"

namespace bastidy {

namespace {

constexpr const char* kStandardInputName = "(standard input)";

// A directory argument that could not be walked, reported in its place in
// the list.
struct TreeFailure {
  std::string directory;
  BasicError error;
};

struct RunList {
  std::vector<FileTask> tasks;
  std::map<size_t, TreeFailure> failures;  // by the task it comes before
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

// The work file is one name per directory, so two files of one directory
// are never replaced at the same time.
class DirectoryLocks {
 public:
  std::unique_lock<std::mutex> Lock(const std::string& file) {
    std::string directory = DirectoryOfName(TargetOf(SourceNameOf(file)));
    std::mutex* lock = nullptr;
    {
      std::lock_guard guard(mutex_);
      lock = &byDirectory_[directory];
    }
    return std::unique_lock(*lock);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::mutex> byDirectory_;
};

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
    return kExitFine;
  }
  if (command.showVersion) {
    std::cout << "bastidy " << BASTIDY_VERSION << '\n';
    return kExitFine;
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
    auto failure = list.failures.find(task);
    if (failure == list.failures.end()) return;
    std::cout.flush();
    ReportFileError(failure->second.error, failure->second.directory,
                    failure->second.error.Explanation(), std::cerr);
    status = std::max(status, static_cast<int>(kExitFileFailed));
  };

  // --stdout writes each text straight to standard output, so its files
  // go one at a time; so does a single file, whose output then needs no
  // copy.
  const int threads = command.mode == CommandMode::kStdout || list.tasks.size() <= 1
                          ? 1
                          : (command.jobs > 0 ? command.jobs : CoreCount());
  DirectoryLocks locks;
  RunInOrder(
      list.tasks.size(), threads,
      [&](size_t i) {
        TaskOutput output;
        if (threads == 1) {
          reportFailuresBefore(i);
          output.status = RunFileTask(list.tasks[i], settings, std::cout, std::cerr);
          return output;
        }
        std::ostringstream out;
        std::ostringstream err;
        std::unique_lock<std::mutex> inDirectory;
        if (command.mode == CommandMode::kInPlace) inDirectory = locks.Lock(list.tasks[i].file);
        output.status = RunFileTask(list.tasks[i], settings, out, err);
        output.out = out.str();
        output.err = err.str();
        return output;
      },
      [&](size_t i, TaskOutput& output) {
        if (threads != 1) reportFailuresBefore(i);
        std::cout << output.out;
        std::cout.flush();
        std::cerr << output.err;
        status = std::max(status, output.status);
      });
  reportFailuresBefore(list.tasks.size());
  return status;
}

}  // namespace bastidy
