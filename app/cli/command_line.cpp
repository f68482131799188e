// The options of the command line, read with CLI11. The messages for an
// unknown option or a bad value are our own, one plain line each.
#include "app/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "engine/tree/config_file.h"

namespace bastidy {

namespace {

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

std::optional<int> JobCount(const std::string& text) {
  int count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size() || count < 1) return std::nullopt;
  return count;
}

// The option CLI11 names at the start of its message («--exclude: 1
// required TEXT missing»).
std::string OptionNamedIn(const std::string& message) {
  size_t colon = message.find(':');
  return colon == std::string::npos ? message : message.substr(0, colon);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command;
  std::vector<CommandMode> modes;
  std::string jobs;
  std::string color;
  bool dividers = false;
  bool noDividers = false;
  bool backup = false;
  bool noBackup = false;
  bool keepComments = false;
  bool noKeepComments = false;

  CLI::App app("", "bastidy");
  app.set_help_flag();
  app.allow_extras();
  app.add_flag("-h,--help", command.showHelp);
  app.add_flag("-V,--version", command.showVersion);
  app.add_flag("--dividers", dividers);
  app.add_flag("--no-dividers", noDividers);
  app.add_flag("--backup", backup);
  app.add_flag("--no-backup", noBackup);
  app.add_flag("--keep-comments", keepComments);
  app.add_flag("--no-keep-comments", noKeepComments);
  app.add_flag_callback("--stdout", [&] { modes.push_back(CommandMode::kStdout); });
  app.add_flag_callback("--check", [&] { modes.push_back(CommandMode::kCheck); });
  app.add_flag_callback("--diff", [&] { modes.push_back(CommandMode::kDiff); });
  app.add_flag("-q,--quiet", command.quiet);
  app.add_option("-j,--jobs", jobs);
  app.add_option("--color", color);
  app.add_option("--stdin-filename", command.stdinFilename);
  app.add_option("--exclude", command.excludes)->allow_extra_args(false);
  app.add_option("files", command.files);

  // CLI11 wants the program name first, and the words last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    command.usageError = "option " + OptionNamedIn(error.what()) + " needs a value";
    return command;
  } catch (const CLI::ParseError& error) {
    command.usageError = error.what();
    return command;
  }
  bool optionsEnded = false;
  for (const std::string& extra : app.remaining()) {
    if (extra == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && extra.starts_with("-") && extra != "-") {
      command.usageError = "unknown option " + extra.substr(0, extra.find('='));
      return command;
    }
    command.files.push_back(extra);
  }

  if (dividers && noDividers) {
    command.usageError = "--dividers and --no-dividers cannot be used together";
  } else if (backup && noBackup) {
    command.usageError = "--backup and --no-backup cannot be used together";
  } else if (keepComments && noKeepComments) {
    command.usageError = "--keep-comments and --no-keep-comments cannot be used together";
  }
  if (dividers || noDividers) command.dividers = dividers;
  if (backup || noBackup) command.backup = backup;
  if (keepComments || noKeepComments) command.keepComments = keepComments;
  for (CommandMode mode : modes) {
    if (mode != modes.front()) {
      command.usageError =
          ModeOption(modes.front()) + " and " + ModeOption(mode) + " cannot be used together";
    }
  }
  if (!modes.empty()) command.mode = modes.front();
  if (!jobs.empty()) {
    std::optional<int> count = JobCount(jobs);
    if (!count) {
      command.usageError =
          "-j needs a number of files to organize at once, 1 or more, not \"" + jobs + "\"";
    }
    command.jobs = count.value_or(0);
  }
  if (color == "always") {
    command.color = ColorChoice::kAlways;
  } else if (color == "never") {
    command.color = ColorChoice::kNever;
  } else if (!color.empty() && color != "auto") {
    command.usageError = "--color needs auto, always or never, not \"" + color + "\"";
  }
  if (!command.usageError.empty() || command.showHelp || command.showVersion) return command;

  const size_t fromInput = std::count(command.files.begin(), command.files.end(), "-");
  if (command.files.empty() && std::all_of(arguments.begin(), arguments.end(),
                                           [](const auto& a) { return a == "--keep-comments"; })) {
    // "bastidy --keep-comments": the full-screen program, keeping comments.
    command.fullScreen = true;
  } else if (command.files.empty()) {
    command.usageError = "no FILE given";
  } else if (fromInput > 1) {
    command.usageError = "standard input (-) can be read only once";
  } else if (fromInput == 1 && command.mode == CommandMode::kInPlace) {
    command.usageError = "standard input (-) needs --stdout, --check or --diff";
  } else if (!command.stdinFilename.empty() && fromInput == 0) {
    command.usageError = "--stdin-filename names standard input; give - as the FILE";
  }
  return command;
}

std::string UsageText() {
  return "Usage: bastidy [options] FILE|DIRECTORY...\n"
         "       bastidy [--keep-comments] (no FILE: the full-screen program)\n"
         "\n"
         "Puts the code outside SUBs and FUNCTIONs first, then every procedure sorted\n"
         "by its header. The old text is kept as NAME.BAK; a FILE without \".\" gets\n"
         "\".bas\" appended. A DIRECTORY stands for every .bas, .bi, .bm and .inc file\n"
         "below it that git does not ignore. Settings come from the nearest\n"
         ".bastidy.toml; options given here win.\n"
         "\n"
         "Options:\n"
         "  --dividers            write a divider comment line before each procedure\n"
         "  --no-dividers         no divider lines\n"
         "  --keep-comments       move the comment lines directly above each procedure\n"
         "                        with it; without FILE, start the full-screen program\n"
         "                        with this\n"
         "  --no-keep-comments    leave comment lines where they are\n"
         "  --stdout              write the organized text to standard output, change\n"
         "                        no file; FILE - reads standard input\n"
         "  --check               change nothing; name each file that is not organized\n"
         "  --diff                change nothing; print a unified diff of what would\n"
         "                        change\n"
         "  --no-backup           replace the files without keeping a backup\n"
         "  --backup              keep NAME.BAK\n"
         "  --exclude GLOB        leave out files and directories that match\n"
         "  --stdin-filename NAME the name of standard input, for messages and for\n"
         "                        finding .bastidy.toml\n"
         "  --color WHEN          colour the diff: auto, always or never\n"
         "  -j, --jobs N          organize N files at once (default: one per core)\n"
         "  -q, --quiet           print nothing but errors\n"
         "  -h, --help            show this text\n"
         "  -V, --version         show the version\n"
         "\n"
         "Exit status: 0 all fine, 1 --check or --diff found files to change,\n"
         "2 usage error, 3 some file failed.\n";
}

OrganizeOptions OptionsFor(const CommandLine& command, const ConfigFile* config) {
  OrganizeOptions options;
  // A file already organized is not written again, so --check and a run in
  // place agree on every file.
  options.leaveOrganized = true;
  if (config) {
    options.useDividers = config->dividers.value_or(options.useDividers);
    options.keepBackup = config->backup.value_or(options.keepBackup);
    options.keepComments = config->keepComments.value_or(options.keepComments);
  }
  options.useDividers = command.dividers.value_or(options.useDividers);
  options.keepBackup = command.backup.value_or(options.keepBackup);
  options.keepComments = command.keepComments.value_or(options.keepComments);
  return options;
}

}  // namespace bastidy
