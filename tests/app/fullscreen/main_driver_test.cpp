// The job loop driven on the in-memory console, in a scratch directory.
#include "app/fullscreen/main_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/video_memory.h"
#include "tests/support/files.h"
#include "tests/support/memory_console.h"
#include "tests/support/organizer_test_support.h"
#include "tests/support/program_state.h"
#include "tests/support/scratch_dir.h"
#include "text/errors.h"
#include "text/system_calls.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"

namespace bastidy {
namespace {

namespace fs = std::filesystem;

// The input is out of order in several ways: Zeta stands before Alpha, PRINT 1 follows the last
// procedure, and two blank lines separate the procedures. The comment inside Zeta holds the words
// END SUB, which must not end the procedure there.
const std::string kSource =
    "DECLARE SUB Zeta ()\r\nCLS\r\n\r\nSUB Zeta ()\r\n  BEEP ' END SUB comes later\r\nEND SUB\r\n"
    "\r\n\r\nFUNCTION Alpha% (x%)\r\n  Alpha% = x%\r\nEND FUNCTION\r\nPRINT 1\r\n";
// One apostrophe and 78 dashes make 79 characters. That is wider than the viewer's text area, so
// the viewer check below compares a shortened copy.
const std::string kDivider = "'" + std::string(78, '-');
// Module-level lines come first, so PRINT 1 moves up behind CLS. The procedures follow in name
// order, Alpha before Zeta, each with one blank line and a divider above it, whatever blank lines
// the source had there.
const std::string kOrganizedWithDividers =
    "DECLARE SUB Zeta ()\r\nCLS\r\n\r\nPRINT 1\r\n\r\n" + kDivider +
    "\r\nFUNCTION Alpha% (x%)\r\n  Alpha% = x%\r\nEND FUNCTION\r\n\r\n" + kDivider +
    "\r\nSUB Zeta ()\r\n  BEEP ' END SUB comes later\r\nEND SUB\r\n";

// A test first queues a script of keys and snapshots on the in-memory console and then calls
// RunJobs, which works through it. One key too many or too few therefore shows up later, as an
// answer given to the wrong dialog.
class MainDriverTest : public ::testing::Test {
 protected:
  // The scratch directory is entered before the state is reset, so that relative names such as
  // PROG.BAS resolve inside it in the tests.
  void SetUp() override {
    dir_.emplace(ScratchDir::kEnter);
    ResetProgramState();
    console->SetMouseAvailable(false);  // the chooser's list order is then keyboard-only
  }
  // Holding the directory in an optional lets it be given up here, before the program state is
  // reset, and not only when the fixture is destroyed.
  void TearDown() override {
    dir_.reset();
    ResetProgramState();
  }

  // In a directory holding one file, the chooser lists "..", the file, then
  // the drives: Down and Enter choose the file.
  void ChooseTheOnlyFile() { console->Settle().Extended(kScanDown).Key("\r"); }
  // The start of most jobs: `name` holds `text` and is the directory's only
  // file, the program starts, and the file is chosen.
  void StartOnTheOnlyFile(const std::string& name, const std::string& text) {
    // The file is chosen by its position and not by its name, so it has to be on disk, alone,
    // before the chooser reads the directory.
    WriteFile(name, text);
    StartUp();
    ChooseTheOnlyFile();
  }
  void Answer(const std::string& key) { console->Settle().Key(key); }
  // The divider question takes Tab from Yes to No to Cancel: 0 tabs answers Yes, 1 answers No and
  // 2 cancels. Enter then presses the button reached.
  void AnswerTab(int tabs) {
    console->Settle();
    for (int i = 0; i < tabs; ++i) console->Key("\t");
    console->Key("\r");
  }
  // Esc in the chooser is what makes RunJobs return, so it closes the script of a normal run.
  // Tests that expect RunJobs to throw leave it out.
  void LeaveChooser() { console->Settle().Key("\x1b"); }

  ScopedMemoryConsole console;
  std::optional<ScratchDir> dir_;
};

TEST_F(MainDriverTest, WholeJobWithDividersRewritesBacksUpAndShowsResult) {
  StartOnTheOnlyFile("PROG.BAS", kSource);
  Answer("\r");                              // Yes: dividers
  console->Settle().Snapshot().Key("\r");    // the completion message
  console->Settle().Snapshot().Key("\x1b");  // the viewer
  // The third snapshot is of the chooser that opens for the next job once the viewer is closed; it
  // shows what the finished job left on the screen.
  console->Settle().Snapshot();
  LeaveChooser();
  RunJobs();

  EXPECT_EQ(ReadFile("PROG.BAS"), kOrganizedWithDividers);
  EXPECT_EQ(ReadFile("PROG.BAK"), kSource);
  EXPECT_TRUE(testing::RunFilesIn(".").empty());
  // A finished job leaves this flag true, while the cancelled job in
  // EscDuringWritingChangesNothing leaves it false.
  EXPECT_TRUE(IgnoreErrors);
  EXPECT_TRUE(JobOptions.useDividers);

  const auto& shots = console->Snapshots();
  ASSERT_EQ(shots.size(), 3u);
  const ScreenSnapshot& done = shots[0];
  EXPECT_EQ(done.Text(11, 24, 55), "Done! Original Saved as PROG.BAK");
  EXPECT_EQ(done.Text(25, 1, 8), "PROG.BAS");
  // The attribute byte is background * 16 + foreground: blue 1 and bright white 15 give 0x1F, the
  // colour display's pair checked in the last test.
  EXPECT_EQ(done.Attribute(25, 1), 0x1F);
  // The status boxes pile up under the message.
  EXPECT_EQ(done.Text(3, 10, 22), "Checking File");
  // kSource has 12 lines, three of them empty. Empty lines are not counted, which leaves 9.
  EXPECT_TRUE(done.Shows(" 9 lines and 2 Subs/Functions Found."));
  EXPECT_EQ(done.Text(19, 19, 25), "Loading");
  EXPECT_EQ(done.Text(21, 9, 33), "Sorting SUBs/FUNCTIONs...");
  EXPECT_TRUE(done.Shows("Writing File"));
  EXPECT_TRUE(done.Shows("   Press ESC to Abort."));

  const ScreenSnapshot& viewer = shots[1];
  EXPECT_EQ(viewer.Text(3, 3, 21), "DECLARE SUB Zeta ()");
  EXPECT_EQ(viewer.Text(8, 3, 77), kDivider.substr(0, 75));
  EXPECT_EQ(viewer.Text(9, 3, 22), "FUNCTION Alpha% (x%)");

  const ScreenSnapshot& next = shots[2];
  EXPECT_EQ(next.Char(2, 5), '\xFE') << "the chooser is up again";
  EXPECT_FALSE(next.Shows("Checking File")) << "the screen is cleared between jobs";
  EXPECT_EQ(next.Text(25, 1, 8), "        ") << "and the name on row 25 is gone";
}

TEST_F(MainDriverTest, WritingBoxLeavesBlinkingCursorAtRow22Column64) {
  StartOnTheOnlyFile("PROG.BAS", kSource);
  Answer("\r");
  // The first key poll after the prompt is the writing pass's Esc check.
  console->Snapshot().Key("\x1b");
  // The Esc above cancelled the writing, so this Enter closes the cancellation message. No viewer
  // opens after it, and the next Esc already belongs to the chooser.
  console->Settle().Key("\r");
  LeaveChooser();
  RunJobs();
  const ScreenSnapshot& writing = console->Snapshots().at(0);
  EXPECT_EQ(writing.display.cursorRow, 22);
  EXPECT_EQ(writing.display.cursorColumn, 64);
  EXPECT_TRUE(writing.display.cursorVisible);
  EXPECT_EQ(writing.Text(19, 48, 59), "Writing File");
}

TEST_F(MainDriverTest, EachStepIsOnTheDisplayBeforeItsWorkStarts) {
  // The display catches up on its own only when input is read; the scan, the
  // sort, the writing and the viewer's loading read none.
  StartOnTheOnlyFile("PROG.BAS", kSource);
  Answer("\r");
  console->Settle().Key("\r");
  console->Settle().Key("\x1b");
  LeaveChooser();
  RunJobs();
  const auto& shown = console->Presented();
  // True when some presented screen shows the step's text while the text of a later moment is
  // still absent. If the display were refreshed only after the work, no such screen would exist.
  auto before = [&](const std::string& text, const std::string& notYet) {
    return std::any_of(shown.begin(), shown.end(), [&](const ScreenSnapshot& shot) {
      return shot.Shows(text) && !shot.Shows(notYet);
    });
  };
  EXPECT_TRUE(before("Checking File", "Done Checking"));
  EXPECT_TRUE(before("Sorting SUBs/FUNCTIONs...", "Writing File"));
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const ScreenSnapshot& shot) {
    return shot.Shows("   Press ESC to Abort.") && !shot.Shows("Done! Original") &&
           shot.display.cursorVisible && shot.display.cursorRow == 22 &&
           shot.display.cursorColumn == 64;
  })) << "the writing box with its cursor";
  // The viewer has to draw its window and the reading line before it loads the file, so the source
  // text must still be missing. Columns 2 to 21 are exactly the 20 characters of the line, leading
  // blank included.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const ScreenSnapshot& shot) {
    return shot.Text(25, 2, 21) == " Reading PROG.BAS..." && shot.Char(2, 5) == '\xFE' &&
           !shot.Shows("DECLARE SUB Zeta");
  })) << "the viewer's window and reading line";
}

TEST_F(MainDriverTest, EscDuringWritingChangesNothing) {
  StartOnTheOnlyFile("PROG.BAS", kSource);
  Answer("\r");
  // Queued without Settle, so that the writing pass's own key check takes the Esc. After a Settle
  // it would go to a later dialog, when the file is already replaced.
  console->Key("\x1b");
  console->Settle().Snapshot().Key("\r");
  LeaveChooser();
  RunJobs();
  EXPECT_EQ(ReadFile("PROG.BAS"), kSource);
  EXPECT_FALSE(fs::exists("PROG.BAK"));
  EXPECT_TRUE(testing::RunFilesIn(".").empty());
  EXPECT_TRUE(console->Snapshots().at(0).Shows("Cancelled - Changes NOT Saved!"));
  EXPECT_FALSE(IgnoreErrors);
}

TEST_F(MainDriverTest, AnswersSetDividersAndCancelGoesBackToChooser) {
  struct Case {
    int tabs;
    bool organized;
    bool dividers;
  } cases[] = {{0, true, true}, {1, true, false}, {2, false, false}};
  for (const Case& c : cases) {
    WriteFile("PROG.BAS", kSource);
    // An organized round leaves PROG.BAK behind. It would be a second file in the chooser, and in
    // the Cancel round it would look like a backup made by that round.
    fs::remove("PROG.BAK");
    StartUp();
    ChooseTheOnlyFile();
    AnswerTab(c.tabs);
    if (c.organized) {
      // Enter closes the completion message and Esc the viewer. A cancelled job has neither: it
      // goes straight back to the chooser, which the other branch photographs.
      console->Settle().Key("\r").Settle().Key("\x1b");
    } else {
      console->Settle().Snapshot();
    }
    LeaveChooser();
    RunJobs();
    EXPECT_EQ(fs::exists("PROG.BAK"), c.organized) << c.tabs;
    EXPECT_EQ(JobOptions.useDividers, c.dividers) << c.tabs;
    if (!c.organized) {
      EXPECT_EQ(ReadFile("PROG.BAS"), kSource);
      // The panel's last line: its title may lie under a chooser that lists
      // more drives than three.
      EXPECT_TRUE(console->Snapshots().back().Shows("FUNCTIONs.  File should be *.BAS."));
    }
    if (c.tabs == 1) {
      EXPECT_EQ(ReadFile("PROG.BAS").find(kDivider), std::string::npos);
    }
  }
}

TEST_F(MainDriverTest, FileWithoutProceduresShowsSummaryAndMessage) {
  // Four lines, of which the summary counts 3: the empty second line is left out, but the third,
  // holding two blanks, counts.
  StartOnTheOnlyFile("NOTES.BAS", "PRINT 1\r\n\r\n  \r\nEND\r\n");
  Answer("\r");
  console->Settle().Snapshot().Key("\r");
  LeaveChooser();
  RunJobs();
  const ScreenSnapshot& shot = console->Snapshots().at(0);
  EXPECT_TRUE(shot.Shows(" 3 lines and 0 Subs/Functions Found."));
  EXPECT_TRUE(shot.Shows("No SUBs/FUNCTIONs to Organize!"));
  EXPECT_TRUE(testing::RunFilesIn(".").empty());
  EXPECT_FALSE(fs::exists("NOTES.BAK"));
}

TEST_F(MainDriverTest, UnterminatedSubEndsWithError62AndTouchesNothing) {
  const std::string text = "CLS\r\nSUB Open\r\n  PRINT\r\n";
  StartOnTheOnlyFile("BAD.BAS", text);
  Answer("\r");
  try {
    RunJobs();
    // Reached only when nothing was thrown. FAIL records the failure and returns from the test, so
    // the checks after the handler are skipped.
    FAIL() << "RunJobs returned";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), 62);
    EXPECT_NE(error.Explanation().find("line 2"), std::string::npos) << error.Explanation();
  }
  EXPECT_EQ(ReadFile("BAD.BAS"), text);
  EXPECT_TRUE(testing::RunFilesIn(".").empty());
}

TEST_F(MainDriverTest, NameWithoutDotOrganizesItsBasTwin) {
  // The chooser hands back "MAKEFILE"; the job works on "MAKEFILE.bas".
  fs::create_directory("sub");
  WriteFile("sub/MAKEFILE", "not basic\r\n");
  WriteFile("sub/MAKEFILE.bas", kSource);
  fs::current_path("sub");
  StartUp();
  // Entries: "..", then the two files in directory order; find MAKEFILE's row.
  console->Settle().Snapshot();
  // This first run only photographs the list and leaves, because the directory order decides which
  // of the two files comes first. The second run uses the row found here.
  console->Key("\x1b");
  RunJobs();
  const ScreenSnapshot& list = console->Snapshots().at(0);
  // Both names share the eight letters in columns 3 to 10, so the blank in column 11 is what tells
  // MAKEFILE from MAKEFILE.bas. The entry \"..\" takes row 3, which leaves rows 4 and 5.
  int row = list.Text(4, 3, 10) == "MAKEFILE" && list.Char(4, 11) == ' ' ? 4 : 5;
  ASSERT_EQ(list.Text(row, 3, 11), "MAKEFILE ");

  ResetDriverState();
  console->Settle();
  // The highlight starts on row 3, so a name on row 5 takes two Downs.
  for (int i = 3; i < row; ++i) console->Extended(kScanDown);
  console->Key("\r");
  Answer("\r");
  console->Settle().Snapshot().Key("\r").Settle().Key("\x1b");
  LeaveChooser();
  StartUp();
  RunJobs();
  EXPECT_EQ(ReadFile("MAKEFILE.bas"), kOrganizedWithDividers);
  EXPECT_EQ(ReadFile("MAKEFILE.BAK"), kSource);
  EXPECT_EQ(ReadFile("MAKEFILE"), "not basic\r\n");
  EXPECT_EQ(console->Snapshots().back().Text(25, 1, 12), "MAKEFILE.bas");
}

#ifndef _WIN32
// Twins that differ only in letter case need a file system where case counts.
TEST_F(MainDriverTest, NameWithoutDotTakesItsTwinInAnyCaseOrAsksForOne) {
  // The chooser hands back "MAKEFILE"; the source is its one twin, whatever
  // the case of its extension. With two twins the user is asked to choose.
  fs::create_directory("one");
  WriteFile("one/MAKEFILE", "all:\n");
  WriteFile("one/MAKEFILE.BAS", kSource);
  fs::create_directory("two");
  WriteFile("two/MAKEFILE", "all:\n");
  WriteFile("two/MAKEFILE.BAS", kSource);
  WriteFile("two/MAKEFILE.Bas", kSource);
  for (const char* where : {"one", "two"}) {
    // The path is absolute because the round before has already changed the working directory.
    fs::current_path(dir_->Path(where));
    ResetDriverState();
    StartUp();
    console->Settle().Snapshot().Key("\x1b");
    RunJobs();
    // Entries: "..", then the files in directory order.
    const ScreenSnapshot& list = console->Snapshots().back();
    // The trailing blank in the compared text rules out the two longer names. Files start on row 4
    // and there are at most three, so reaching row 8 means the name was not listed.
    int row = 4;
    while (row < 8 && list.Text(row, 3, 11) != "MAKEFILE ") ++row;
    ASSERT_LT(row, 8) << where;

    ResetDriverState();
    console->Settle();
    for (int i = 3; i < row; ++i) console->Extended(kScanDown);
    console->Key("\r");
    // With one twin the job runs through: divider question, completion message, viewer. With two,
    // a message takes the place of the divider question, and one Enter closes it.
    if (std::string(where) == "one") {
      Answer("\r");
      console->Settle().Snapshot().Key("\r").Settle().Key("\x1b");
    } else {
      console->Settle().Snapshot().Key("\r");
    }
    LeaveChooser();
    StartUp();
    RunJobs();
  }
  const auto& shots = console->Snapshots();
  // Two runs per directory with one snapshot each: 0 and 2 are the lists, 1 and 3 the messages.
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[1].Text(25, 1, 12), "MAKEFILE.BAS");
  EXPECT_TRUE(shots[1].Shows("Done! Original Saved as MAKEFILE.BAK"));
  EXPECT_EQ(ReadFile(dir_->Path("one/MAKEFILE.BAS")), kOrganizedWithDividers);
  EXPECT_EQ(ReadFile(dir_->Path("one/MAKEFILE.BAK")), kSource);
  EXPECT_EQ(ReadFile(dir_->Path("one/MAKEFILE")), "all:\n");

  EXPECT_TRUE(shots[3].Shows("Choose one of MAKEFILE.BAS, MAKEFILE.Bas!"));
  EXPECT_FALSE(shots[3].Shows("Use Dividers")) << "asked before the divider question";
  EXPECT_EQ(ReadFile(dir_->Path("two/MAKEFILE.BAS")), kSource);
  EXPECT_EQ(ReadFile(dir_->Path("two/MAKEFILE.Bas")), kSource);
  EXPECT_FALSE(fs::exists(dir_->Path("two/MAKEFILE.BAK")));
  EXPECT_TRUE(testing::RunFilesIn(dir_->Path("two")).empty());
}
#endif

TEST_F(MainDriverTest, OwnBackupNameIsRefusedAndLeftAlone) {
  // A backup takes the source's name with the extension BAK, so X.BAK would be its own backup, and
  // saving the original would collide with the file being organized.
  StartOnTheOnlyFile("X.BAK", kSource);
  Answer("\r");
  console->Settle().Snapshot().Key("\r");
  LeaveChooser();
  RunJobs();
  EXPECT_EQ(ReadFile("X.BAK"), kSource);
  EXPECT_TRUE(testing::RunFilesIn(".").empty());
  EXPECT_TRUE(console->Snapshots().at(0).Shows("Refused: X.BAK cannot be organized!"));
}

TEST_F(MainDriverTest, SourceThatWouldChangeMeaningIsRefusedWithItsReason) {
  struct Case {
    std::string text;
    std::string reason;  // the start of the refusal's explanation
  };
  // In the first text, module-level lines would move above the procedures, which puts DEFSTR
  // before Alpha and changes the types there. In the second, the open $IF leaves it undecided
  // which lines belong to the block.
  const Case cases[] = {
      {"SUB Alpha\r\nEND SUB\r\nDEFSTR A-Z\r\nSUB Beta\r\nEND SUB\r\n",
       "line 3: DEFSTR A-Z would also apply to SUB Alpha after"},
      {"CLS\r\n$IF WIN THEN\r\nSUB A\r\nEND SUB\r\n", "line 2: $IF without $END IF"},
  };
  for (const Case& c : cases) {
    ResetDriverState();
    // Snapshots pile up over the rounds, so this round's two are found from the count before it:
    // the refusal at first, the chooser at first + 1.
    const size_t first = console->Snapshots().size();
    StartOnTheOnlyFile("PROG.BAS", c.text);
    Answer("\r");
    console->Settle().Snapshot().Key("\r");  // the refusal
    console->Settle().Snapshot();            // the chooser again
    LeaveChooser();
    RunJobs();
    EXPECT_EQ(ReadFile("PROG.BAS"), c.text);
    EXPECT_FALSE(fs::exists("PROG.BAK"));
    EXPECT_TRUE(testing::RunFilesIn(".").empty());
    const auto& shots = console->Snapshots();
    ASSERT_EQ(shots.size(), first + 2);
    EXPECT_TRUE(shots[first].Shows("Refused: PROG.BAS cannot be organized!"));
    EXPECT_TRUE(shots[first].Shows(c.reason)) << c.reason;
    EXPECT_EQ(shots[first + 1].Char(2, 5), '\xFE') << "back in the chooser";
  }
}

TEST_F(MainDriverTest, GuardedFileHasNothingToOrganize) {
  // B stands before A, yet both lie inside the $IF block. Procedures in a conditional block stay
  // where they are, so none is left to sort and the file is not rewritten.
  const std::string text =
      "$IF LIB_BI = UNDEFINED THEN\r\nSUB B\r\nEND SUB\r\n"
      "SUB A\r\nEND SUB\r\n$END IF\r\n";
  StartOnTheOnlyFile("LIB.BI", text);
  Answer("\r");
  console->Settle().Snapshot().Key("\r");
  LeaveChooser();
  RunJobs();
  EXPECT_EQ(ReadFile("LIB.BI"), text);
  EXPECT_FALSE(fs::exists("LIB.BAK"));
  EXPECT_TRUE(console->Snapshots().at(0).Shows("No SUBs/FUNCTIONs to Organize!"));
}

TEST_F(MainDriverTest, KeptCommentsOptionReachesEveryJob) {
  WriteFile("PROG.BAS", "' about B\r\nSUB B\r\nEND SUB\r\n' about A\r\nSUB A\r\nEND SUB\r\n");
  StartUp();
  // Set once after StartUp and not as an answer in the dialogs, so the job has to take it over
  // from the program's options.
  JobOptions.keepComments = true;
  ChooseTheOnlyFile();
  AnswerTab(1);  // No dividers
  console->Settle().Key("\r").Settle().Key("\x1b");
  LeaveChooser();
  RunJobs();
  // Each comment travels with the procedure below it: A's comes first together with A, and a blank
  // line goes above the comment of B, not between it and SUB B.
  EXPECT_EQ(ReadFile("PROG.BAS"),
            "' about A\r\nSUB A\r\nEND SUB\r\n\r\n' about B\r\nSUB B\r\nEND SUB\r\n");
}

TEST_F(MainDriverTest, SecondJobBehavesLikeTheFirst) {
  WriteFile("PROG.BAS", kSource);
  StartUp();
  for (int job = 0; job < 2; ++job) {
    ChooseTheOnlyFile();
    if (job == 1) console->Extended(kScanDown);  // PROG.BAK now lists too
    Answer("\r");
    console->Settle().Snapshot().Key("\r").Settle().Key("\x1b");
  }
  LeaveChooser();
  // The second job sees "..", PROG.BAS and PROG.BAK in directory order;
  // whichever it picks, a backup of an organized file is itself organized.
  RunJobs();
  EXPECT_TRUE(IgnoreErrors);
  for (const ScreenSnapshot& shot : console->Snapshots()) {
    EXPECT_TRUE(shot.Shows("Done! Original Saved as PROG.BAK") ||
                shot.Shows("Refused: PROG.BAK cannot be organized!"));
  }
}

TEST_F(MainDriverTest, ExitPathClearsInGreyAndReturnsToStartDirectory) {
  fs::create_directory("deeper");
  StartUp();
  const std::string start = StartDirectory;
  // Enter "deeper" (listed after ".."), then leave the chooser there.
  console->Settle().Extended(kScanDown).Key("\r");
  LeaveChooser();
  RunJobs();
  // The chooser changed into \"deeper\", so the program has to go back by itself before it
  // returns.
  EXPECT_EQ(WorkingDirectory(), dir_->Root());
  // 0x07 is grey on black. Two opposite corners and a cell in the middle stand for the whole
  // screen.
  EXPECT_EQ(CellAttribute(1, 1), 0x07);
  EXPECT_EQ(CellAttribute(25, 80), 0x07);
  EXPECT_EQ(CellChar(12, 40), ' ');
  EXPECT_EQ(StartDirectory, start);
}

TEST_F(MainDriverTest, InterruptDuringWritingRemovesWorkFile) {
  StartOnTheOnlyFile("PROG.BAS", kSource);
  Answer("\r");
  // The interrupt takes the place of the Esc in the cancel test. It leaves RunJobs as an
  // exception, and the work file has to be removed while that unwinds.
  console->Interrupt();
  EXPECT_THROW(RunJobs(), ProgramInterrupted);
  EXPECT_EQ(ReadFile("PROG.BAS"), kSource);
  EXPECT_TRUE(testing::RunFilesIn(".").empty());
}

// What the completion box says when the replacement fails: the texts stay
// where they are, and no viewer opens on a text that is not in place.
TEST_F(MainDriverTest, AFailedReplacementSaysWhereTheOriginalIs) {
  struct Case {
    std::string failure;
    SystemCallTable calls;
    std::string shown;
    std::string sourceAfter;
  };
  SystemCallTable real = SystemCalls;
  SystemCallTable changing = real;
  // Another program appends to the file while it is being written.
  changing.fsync = [](int fd) {
    std::ofstream("PROG.BAS", std::ios::binary | std::ios::app) << "PRINT 2\r\n";
    return SyncFile(fd);
  };
  SystemCallTable refusing = real;
  // Only the rename onto PROG.BAS fails; other renames go through to the real call. EACCES is
  // reported as BASIC error 75.
  refusing.rename = [](const char* from, const char* to) {
    errno = EACCES;
    return std::string(to) == "PROG.BAS" ? -1 : RenameFile(from, to);
  };
  for (const Case& c : {Case{"changed meanwhile", changing,
                             "Changed by another program - Run again!", kSource + "PRINT 2\r\n"},
                        Case{"new text not put in place", refusing,
                             "Failed (error 75) - Original NOT changed!", kSource}}) {
    SCOPED_TRACE(c.failure);
    WriteFile("PROG.BAS", kSource);
    SystemCalls = c.calls;
    StartUp();
    ChooseTheOnlyFile();
    Answer("\r");
    console->Settle().Snapshot().Key("\r");  // the completion message
    console->Settle().Snapshot();
    LeaveChooser();
    RunJobs();
    // The call table is global, so the real one is put back before the checks, where a failed
    // ASSERT could leave the test early.
    SystemCalls = real;
    const auto& shots = console->Snapshots();
    ASSERT_GE(shots.size(), 2u);
    // The snapshots of both rounds are in one list; the last two belong to this round, first the
    // message and then the screen after it.
    EXPECT_TRUE(shots[shots.size() - 2].Shows(c.shown));
    EXPECT_EQ(shots.back().Char(2, 5), '\xFE') << "back at the chooser, no viewer";
    // In the first case the line added by the other program must survive, so the job may not
    // overwrite the file with its own result.
    EXPECT_EQ(ReadFile("PROG.BAS"), c.sourceAfter);
    EXPECT_FALSE(fs::exists("PROG.BAK"));
    EXPECT_TRUE(testing::RunFilesIn(".").empty());
  }
}

TEST_F(MainDriverTest, MonochromeDisplayPicksGreyOnBlack) {
  // Mode 7 is the monochrome text mode and mode 3 the 80-column colour one. StartUp picks the
  // colours anew at each call: 0 * 16 + 7 gives 0x07, then 1 * 16 + 15 gives 0x1F.
  console->SetVideoMode(7);
  StartUp();
  EXPECT_EQ(ScreenFg, 7);
  EXPECT_EQ(ScreenBg, 0);
  EXPECT_EQ(DialogFg, 0);
  EXPECT_EQ(DialogBg, 7);
  EXPECT_EQ(CellAttribute(10, 10), 0x07);
  console->SetVideoMode(3);
  StartUp();
  EXPECT_EQ(ScreenFg, 15);
  EXPECT_EQ(ScreenBg, 1);
  EXPECT_EQ(CellAttribute(10, 10), 0x1F);
}

}  // namespace
}  // namespace bastidy
