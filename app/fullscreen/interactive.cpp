// The full-screen program on the controlling terminal or console, and the error report
// that ends it when the error policy does not skip an error.
#include "app/fullscreen/interactive.h"

#include <cstdio>
#include <iostream>
#include <new>

#include "app/fullscreen/main_driver.h"
#include "engine/job/organize.h"
#include "engine/tree/config_file.h"
#include "platform/system_console.h"
#include "text/errors.h"
#include "text/shown_name.h"
#include "ui/console/console.h"

namespace bastidy {

namespace {

void PrintErrorReport(const BasicError& error) {
  // On the normal screen, after the terminal is given back, so the report
  // stays visible once the program has ended.
  std::cerr << ErrorReportText(error);
}

}  // namespace

std::string ErrorReportText(const BasicError& error) {
  std::string text = ErrorReportLine(error) + "\n";
  if (!error.Explanation().empty()) {
    // Shown on the normal screen, where a name's bytes are no glyphs.
    std::string name = SourceName.empty() ? std::string() : ShownName(SourceName) + ": ";
    text += name + ShownName(error.Explanation()) + std::string(NothingChangedText) + "\n";
  }
  return text;
}

OrganizeOptions StartOptions(const std::string& directory) {
  OrganizeOptions options;
  if (auto config = ConfigFinder().ForDirectory(directory)) {
    // Dividers stay the user's answer to the question on the screen.
    options.keepBackup = config->backup.value_or(options.keepBackup);
    if (config->appendBackupName.value_or(false)) options.backupStyle = BackupStyle::kAppend;
    options.keepComments = config->keepComments.value_or(options.keepComments);
  }
  return options;
}

int RunInteractive(std::optional<bool> keepComments) {
  try {
    JobOptions = StartOptions(".");
    JobOptions.keepComments = keepComments.value_or(JobOptions.keepComments);
  } catch (const ConfigError& error) {
    std::cerr << "bastidy: " << ShownName(error.what()) << '\n';
    return 2;
  }
  std::string whyNot;
  std::unique_ptr<SystemConsole> console = OpenSystemConsole(&whyNot);
  if (!console) {
    std::cerr << "bastidy: the full-screen program needs a terminal: " << whyNot << "\n"
              << "To organize files without the screen: bastidy [options] FILE... (see --help)\n";
    return 2;
  }
  SetBackend(console.get());
  int status = 0;
  try {
    StartUp();
    RunJobs();
    console->Close();
  } catch (const BasicError& error) {
    console->Close();
    PrintErrorReport(error);
    status = 1;
  } catch (const std::bad_alloc&) {
    console->Close();
    PrintErrorReport(BasicError(kOutOfMemory, 0, "out of memory"));
    status = 1;
  } catch (const ProgramInterrupted&) {
    // Like the exit path: a clear screen in light grey on black, back in
    // the start directory, the terminal restored.
    int signalNumber = console->InterruptSignal();
    SetColors(7, 0);
    ClearScreen();
    console->Flush();
    ReturnToStartDirectory();  // the program ends whether or not this works
    console->Close();
    status = 128 + (signalNumber > 0 ? signalNumber : 2);
  }
  SetBackend(nullptr);
  return status;
}

}  // namespace bastidy
