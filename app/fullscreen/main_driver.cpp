#include "app/fullscreen/main_driver.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "engine/job/file_names.h"
#include "engine/job/organize.h"
#include "platform/console_backend.h"
#include "platform/drives.h"
#include "platform/file_service.h"
#include "platform/video_memory.h"
#include "text/errors.h"
#include "ui/chooser/choose_file.h"
#include "ui/chooser/screen_names.h"
#include "ui/console/console.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/status_box.h"
#include "ui/dialogs/yes_no_cancel.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"
#include "ui/viewer/view_text_file.h"

namespace bastidy {

std::string StartDirectory;
std::string SourceName;
OrganizeOptions JobOptions;

namespace {

enum class JobEnd { kNextJob, kExit };

// The start directory as the file system spells it: a directory name may
// hold a "\", which the DOS-form text cannot carry back.
std::string StartPath;

// A step outside the scanning and writing passes. Once IgnoreErrors is on, a
// failing step is skipped and the job goes on with the next one; before
// that, its error ends the program.
template <typename Step>
void Attempt(Step&& step) {
  if (!IgnoreErrors) {
    step();
    return;
  }
  try {
    step();
  } catch (const BasicError&) {
  }
}

void ClearForNextJob() {
  Attempt([] {
    MouseHide();
    ClearScreen();
    MouseShow();
  });
}

void ExitPath() {
  Attempt([] {
    SetColors(7, 0);
    MouseHide();
    ClearScreen();
  });
  // Back to the start directory on its drive; the drive the chooser left
  // current stays current.
  Attempt([] {
    if (!ReturnToStartDirectory()) RaiseErrno(errno, "cannot return to " + StartDirectory);
  });
}

// The one line of the completion box. A failed replacement says what it left
// where; the rewritten text is never announced when it is not in place.
std::string CompletionText(const JobResult& result) {
  if (result.status == JobStatus::kOrganized) return result.message;
  if (result.changedMeanwhile) return "Changed by another program - Run again!";
  if (!result.originalIn.empty()) return "Failed! Original is now " + ScreenName(result.originalIn);
  std::string number = result.error ? std::to_string(result.error->Number()) : "?";
  return "Failed (error " + number + ") - Original NOT changed!";
}

// `text` broken at blanks into lines of at most `width` bytes (a longer word
// is cut).
std::vector<std::string> WrappedLines(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t cut = rest.size() <= width ? rest.size() : rest.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = std::min(width, rest.size());
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return lines;
}

// Why the engine turned the source down (the line and what to do), in a
// status box below the counts; the message box that follows says no more
// than the refusal of a backup file does.
void ShowRefusalReason(const std::string& explanation) {
  Attempt([&] {
    MoveCursor(18, 8);
    StatusBox("Refused", WrappedLines(explanation, 60));
  });
}

// The message for a name without "." whose ".bas" file is missing while
// several files differ from it only in the extension's letter case.
std::string ChooseOneText(const std::vector<std::string>& twins) {
  std::string text = "Choose one of ";
  for (std::size_t i = 0; i < twins.size(); ++i) {
    text += (i > 0 ? ", " : "") + ScreenName(twins[i]);
  }
  return CutToCells(text + "!", kLongestMessage);
}

// Status boxes pile up while the job checks, sorts and writes; Esc during
// the writing abandons it.
JobHooks ScreenHooks() {
  JobHooks hooks;
  hooks.scanning = [] {
    MoveCursor(2, 8);
    StatusBox("Checking File", {"Please Wait..."});
  };
  hooks.scanned = [](const std::string& summary) {
    MoveCursor(2, 28);
    StatusBox("Done Checking", {summary});
  };
  hooks.sorting = [] {
    MoveCursor(18, 8);
    StatusBox("Loading", {"Sorting SUBs/FUNCTIONs..."});
  };
  hooks.writing = [] {
    MoveCursor(18, 40);
    StatusBox("Writing File", {"This could take awhile...", "   Press ESC to Abort."});
    MoveCursor(CursorRow() + 4, CursorColumn() + 24);
    ShowCursor();
    PresentScreen();
  };
  hooks.shouldAbandon = EscPressed;
  return hooks;
}

// The job itself; everything from the first scan to the end of the writing
// passes ends the program on any error.
JobEnd OrganizeSource() {
  JobResult result = RunOrganizeJob(SourceName, JobOptions, ScreenHooks());
  switch (result.status) {
    case JobStatus::kRefused:
      if (result.error && result.error->IsRefusal()) ShowRefusalReason(result.error->Explanation());
      Attempt([] { MessageBox("Refused: " + ScreenName(SourceName) + " cannot be organized!"); });
      break;
    case JobStatus::kNothingToOrganize:
    case JobStatus::kUnchanged:  // not asked for here
    case JobStatus::kCancelled:
      Attempt([&] { MessageBox(result.message); });
      break;
    case JobStatus::kOrganized:
    case JobStatus::kFailed:
      Attempt([&] { MessageBox(CompletionText(result)); });
      if (result.status == JobStatus::kOrganized) Attempt([] { ViewTextFile(SourceName, 0); });
      break;
  }
  return JobEnd::kNextJob;
}

JobEnd RunOneJob() {
  Attempt([] {
    MoveCursor(8, 35);
    StatusBox("Choose a PowerBASIC Source File",
              {"This program can include a main section", "as well as a collection of SUBs and",
               "FUNCTIONs.  File should be *.BAS."});
  });
  std::string chosen;
  Attempt([&] { ChooseFile("*.*", chosen); });
  if (chosen.empty()) return JobEnd::kExit;

  SourceChoice source = FindSource(chosen);
  if (source.name.empty()) {
    Attempt([&] { MessageBox(ChooseOneText(source.twins)); });
    return JobEnd::kNextJob;
  }
  SourceName = source.name;
  Attempt([] {
    MouseHide();
    ClearScreen();
    MouseShow();
    MoveCursor(25, 1);
    HideCursor();
    // At most the 80 cells of the bottom row, so nothing scrolls.
    WriteText(CutToCells(ScreenName(SourceName), kScreenColumns));
  });

  int answer = -1;
  Attempt([&] { AskYesNoCancel("Use Dividers between SUB/Functions?", answer); });
  JobOptions.useDividers = answer == 1;
  if (answer == -1) return JobEnd::kNextJob;

  return OrganizeSource();
}

}  // namespace

bool EscPressed() {
  std::string key = PollKey();
  return key.size() == 1 && key[0] == kKeyEsc;
}

void StartUp() {
  ClearScreen();
  int status = 0;
  int buttons = 0;
  MouseReset(status, buttons);
  MousePresent = status != 0 ? 1 : 0;
  VideoSegment = VideoSegmentOf();
  if (VideoSegment == kSegmentMonochrome) {
    ScreenFg = 7;
    ScreenBg = 0;
  } else {
    ScreenFg = 15;
    ScreenBg = 1;
  }
  DialogFg = 0;
  DialogBg = 7;
  SetColors(ScreenFg, ScreenBg);
  MouseHide();
  ClearScreen();
  MouseShow();
  StartDirectory = CurrentDirectoryText();
  if (!WorkingDirectory(StartPath)) StartPath.clear();
}

bool ReturnToStartDirectory() {
  return StartPath.empty() || ChangeWorkingDirectory(StartPath);
}

void RunJobs() {
  for (;;) {
    JobEnd end = RunOneJob();
    if (end == JobEnd::kExit) break;
    ClearForNextJob();
  }
  ExitPath();
}

void ResetDriverState() {
  StartDirectory.clear();
  SourceName.clear();
  StartPath.clear();
  JobOptions = {};
  IgnoreErrors = false;
}

}  // namespace bastidy
