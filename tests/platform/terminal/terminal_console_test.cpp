/*
 * Runs a TerminalConsole on the slave side of a pseudo-terminal while the test types and reads on
 * the master side. SetUp clears the shared display and records the slave's mode; a test may then
 * shrink the terminal before Open hands the slave to the console. Input goes from pty.Type through
 * the console to TakeKey or ReadMouse. Output goes from TheDisplay through Flush to the pty, whose
 * reader thread collects it, so tests wait for a known piece of text before they look at the rest.
 * Where the resulting screen matters, a ScreenEmulator replays the collected bytes.
 */
#include "platform/terminal/terminal_console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/video_memory.h"
#include "tests/platform/terminal/pseudo_terminal.h"
#include "tests/platform/terminal/screen_emulator.h"

namespace bastidy {
namespace {

// The last flag is the mouse, which the test without mouse reports turns off.
constexpr TerminalProfile kProfile{ColourDepth::kSixteen, true, true};
// Button reports, drag reports and SGR coordinates. The search is for this exact run, so the three
// must be sent together and in this order.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";

// Compares field by field, because a comparison of raw bytes would take in padding as well.
bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TheDisplay is shared by all tests in the process, so what an earlier one drew has to go
    // first.
    ResetDisplay();
    ASSERT_TRUE(pty.ok());
    // From here the pty no longer closes this descriptor. The number is kept so that tests can
    // still ask for the terminal's mode.
    slave = pty.TakeSlave();
    // Must be read before Open changes the mode; later tests compare with it or put it back.
    ASSERT_EQ(tcgetattr(slave, &before), 0);
  }
  void Open(const TerminalProfile& profile = kProfile) {
    auto tty = std::make_unique<Tty>(slave, true);
    // The mode is saved before the console gets the terminal, since after Open it is already raw
    // and the old one could not be read any more.
    ASSERT_TRUE(tty->SaveMode(nullptr));
    console = std::make_unique<TerminalConsole>(std::move(tty), profile, false);
  }
  // Waits until the console has a key (or gives up after a few seconds).
  std::string NextKey() {
    // Looks for a key before waiting, so one already queued returns at once. Mouse input can end a
    // wait without a key, hence the loop; 50 waits of 100 ms limit it to about five seconds, after
    // which the empty string means no key came.
    for (int i = 0; i < 50; ++i) {
      if (std::string key = console->TakeKey(); !key.empty()) return key;
      console->WaitForInput(100);
    }
    return "";
  }

  // Declared before the console and so destroyed after it: the master side is still open while the
  // console is torn down.
  PseudoTerminal pty{kScreenRows, kScreenColumns};
  int slave = -1;
  termios before{};
  std::unique_ptr<TerminalConsole> console;
};

TEST_F(TerminalConsoleTest, TakesTheTerminalOverAndGivesItBack) {
  Open();
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  // Without line mode, keys arrive one by one; without ISIG, Ctrl-C arrives as a byte instead of a
  // signal.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // ICRNL would turn Enter's CR into LF, and IXON would keep Ctrl-S and Ctrl-Q from the program.
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_TRUE(pty.WaitFor(kMouseOn));

  console->Close();
  ASSERT_TRUE(pty.WaitFor("\x1b[?1049l"));
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(SameMode(before, after));

  ScreenEmulator terminal(kScreenRows, kScreenColumns);
  terminal.Apply(pty.Output());
  EXPECT_EQ(terminal.problems, std::vector<std::string>{});
  // Looks at the state left after the whole output, so it does not matter where in the stream a
  // mode was switched off.
  for (int mode : {1049, 1000, 1002, 1006}) EXPECT_FALSE(terminal.privateModes[mode]) << mode;
  EXPECT_TRUE(terminal.privateModes[7]);  // autowrap back on
  EXPECT_TRUE(terminal.cursorVisible);

  // Closed: nothing more reaches the terminal.
  std::uint64_t written = console->Stats().bytesWritten;
  TheDisplay.memory[0] = 'x';
  console->Flush();
  // A second Close must write nothing either.
  console->Close();
  EXPECT_EQ(console->Stats().bytesWritten, written);
  EXPECT_EQ(console->TakeKey(), "");
}

TEST_F(TerminalConsoleTest, NoMouseReportsWhereTheTerminalHasNone) {
  Open({ColourDepth::kEight, true, false});
  console->Flush();
  console->Close();
  // The sequence that leaves the alternate screen marks the end of the output; without waiting for
  // it, the search below could pass just because the bytes had not arrived yet.
  ASSERT_TRUE(pty.WaitFor("\x1b[?1049l"));
  EXPECT_EQ(pty.Output().find("\x1b[?1000h"), std::string::npos);
  EXPECT_FALSE(console->MouseAvailable());
  EXPECT_EQ(console->VideoMode(), 3);
}

TEST_F(TerminalConsoleTest, MonochromeTerminalIsVideoModeSeven) {
  Open({ColourDepth::kMonochrome, false, false});
  EXPECT_EQ(console->VideoMode(), 7);
}

TEST_F(TerminalConsoleTest, TypedKeysArriveInOrder) {
  Open();
  pty.Type("a\x1b[A\r\x1b[<0;1;1M\x1b[21~");
  EXPECT_EQ(NextKey(), "a");
  // The length is given because the key starts with a NUL. 0x48 is 72, Up, and 0x44 further down
  // is 68, F10.
  EXPECT_EQ(NextKey(), std::string("\0\x48", 2));
  EXPECT_EQ(NextKey(), "\r");
  EXPECT_EQ(NextKey(), std::string("\0\x44", 2));
  // The press was typed between Enter and F10, yet it did not disturb the keys: mouse state is
  // kept apart from the key queue.
  EXPECT_EQ(console->ReadMouse(), (MouseReport{0, 0, 1}));
}

// The Esc is held until the decoder's timeout has passed, so it is NextKey's repeated waiting that
// brings it out.
TEST_F(TerminalConsoleTest, LoneEscArrivesOnItsOwn) {
  Open();
  pty.Type("\x1b");
  EXPECT_EQ(NextKey(), "\x1b");
  EXPECT_EQ(console->TakeKey(), "");
}

TEST_F(TerminalConsoleTest, CtrlCRequestsAnInterruptAndIsNoKey) {
  Open();
  EXPECT_FALSE(console->InterruptRequested());
  pty.Type("\x03");
  // A wait may end before the byte has been handled, so the flag is polled, for about five seconds
  // at most.
  for (int i = 0; i < 50 && !console->InterruptRequested(); ++i) console->WaitForInput(100);
  EXPECT_TRUE(console->InterruptRequested());
  EXPECT_EQ(console->InterruptSignal(), SIGINT);
  EXPECT_EQ(console->TakeKey(), "");
}

// Press, drag and release are all in before the first read, so a console that kept just the latest
// state would never show the click. The first read reports the button as held, at the newest
// position: column 11 gives (11 - 1) * 8 = 80 and row 5 gives 32. The release follows in the
// second read.
TEST_F(TerminalConsoleTest, AClickBetweenTwoPollsIsSeenHeldThenReleased) {
  Open();
  pty.Type("\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<0;11;5m");
  console->WaitForInput(2000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // all three reports in
  EXPECT_EQ(console->ReadMouse(), (MouseReport{80, 32, 1}));
  EXPECT_EQ(console->ReadMouse(), (MouseReport{80, 32, 0}));
  EXPECT_EQ(console->ReadMouse(), (MouseReport{80, 32, 0}));
}

TEST_F(TerminalConsoleTest, WheelNotchesAddUpUntilTheNextRead) {
  Open();
  // Three notches down and one up between two polls, the pointer moving.
  pty.Type("\x1b[<65;10;5M\x1b[<65;11;5M\x1b[<64;12;5M\x1b[<65;12;6M");
  console->WaitForInput(2000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // all four reports in
  // Notches sum to 1 + 1 - 1 + 1 = 2, and the pointer is at the last report's cell, column 12 and
  // row 6, so 88 and 40. Reading takes the sum, which is why the next read has 0.
  EXPECT_EQ(console->ReadMouse(), (MouseReport{88, 40, 0, 2}));
  EXPECT_EQ(console->ReadMouse(), (MouseReport{88, 40, 0, 0}));
  // A turn alone ends a wait for input; a settle forgets the turns not read.
  pty.Type("\x1b[<64;12;6M");
  auto start = std::chrono::steady_clock::now();
  console->WaitForInput(5000);
  // The limit lies below the 5 seconds asked for, so passing means that the wheel ended the wait
  // and not the time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(console->SettleMouse(), (MouseReport{88, 40, 0, 0}));
  EXPECT_EQ(console->ReadMouse(), (MouseReport{88, 40, 0, 0}));
}

TEST_F(TerminalConsoleTest, FlushSendsOnlyWhatChanged) {
  Open();
  // The first flush may send the whole screen, so the count starts after it.
  console->Flush();
  std::uint64_t written = console->Stats().bytesWritten;
  TheDisplay.memory[CellOffset(10, 20)] = 0xFE;
  TheDisplay.cursorVisible = false;
  console->Flush();
  // One cell and the cursor have changed. Redrawing the page would take at least 2000 bytes, one
  // for each cell.
  EXPECT_LT(console->Stats().bytesWritten - written, 40u);
  written = console->Stats().bytesWritten;
  console->Flush();
  EXPECT_EQ(console->Stats().bytesWritten, written);

  ASSERT_TRUE(pty.WaitFor("\xe2\x96\xa0"));
  ScreenEmulator terminal(kScreenRows, kScreenColumns);
  terminal.Apply(pty.Output());
  EXPECT_EQ(terminal.problems, std::vector<std::string>{});
  EXPECT_EQ(terminal.At(10, 20).glyph, U'\u25A0');
  EXPECT_FALSE(terminal.cursorVisible);
}

TEST_F(TerminalConsoleTest, TooSmallTerminalShowsANoticeAndWaitsUntilItGrows) {
  pty.Resize(20, 70);
  Open();
  // A thread of its own, because the main one is held inside WaitForInput until the terminal has
  // grown.
  std::thread grow([&] {
    if (pty.WaitFor("at least 80")) pty.Resize(25, 80);
  });
  // The bottom right cell, which a 20 by 70 terminal cannot show.
  TheDisplay.memory[CellOffset(25, 80)] = 'Z';
  console->WaitForInput(10);  // returns once the screen fits
  grow.join();
  std::size_t notice = pty.Output().find("at least 80");
  ASSERT_NE(notice, std::string::npos);
  EXPECT_TRUE(pty.WaitFor("Z", notice));  // the screen, after the notice
}

TEST_F(TerminalConsoleTest, SmallTerminalDoesNotHoldUpKeyPollsOrFlushes) {
  pty.Resize(20, 70);
  Open();
  console->Flush();
  ASSERT_TRUE(pty.WaitFor("at least 80"));
  pty.Type("q");
  std::string key;
  // Calls TakeKey directly, as NextKey would go through WaitForInput, which stays until the screen
  // fits. 500 tries 5 ms apart allow 2.5 seconds or more.
  for (int i = 0; i < 500 && key.empty(); ++i) {
    key = console->TakeKey();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(key, "q");
}

// After a stop the terminal is back in line mode until the continue is
// handled; a key check then must not wait for a whole line.
TEST_F(TerminalConsoleTest, AKeyCheckNeverWaitsEvenInLineMode) {
  Open();
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
  // If the starting mode were not line mode, the test would prove nothing.
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  std::atomic<bool> returned{false};
  // Runs in a thread so that a blocked key check fails the test instead of hanging it. Nothing has
  // been typed, so a read that waits for a line would stay there.
  std::thread check([&] {
    for (int i = 0; i < 20; ++i) {
      console->TakeKey();
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    returned = true;
  });
  // The 20 checks need some 60 ms; the loop allows two seconds.
  for (int i = 0; i < 200 && !returned; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(returned) << "the key check waited for a line";
  // A finished line ends the blocked read, without which join would never return.
  if (!returned) pty.Type("\n");  // let it go
  check.join();
  console->Close();
}

TEST_F(TerminalConsoleTest, HangupEndsTheWaitAndAsksToStop) {
  Open();
  pty.Hangup();
  auto start = std::chrono::steady_clock::now();
  console->WaitForInput(10000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(console->InterruptRequested());
  // The signal tells a lost terminal from a typed Ctrl-C, which gives SIGINT.
  EXPECT_EQ(console->InterruptSignal(), SIGHUP);
  console->Close();
}

TEST_F(TerminalConsoleTest, TicksCountAtTheBiosRate) {
  Open();
  auto start = std::chrono::steady_clock::now();
  std::uint32_t first = console->Ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::uint32_t last = console->Ticks();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // At most the ticks of the time measured around both readings, at least
  // those of the sleep, give or take the tick each end may fall into.
  EXPECT_LE(last - first, std::ceil(seconds * 18.20648193359375) + 1);
  // For 0.3 s the product is about 5.46, so at least 4 ticks are needed. The upper limit uses the
  // measured time, because a busy machine may sleep longer than asked.
  EXPECT_GE(last - first, std::floor(0.3 * 18.20648193359375) - 1);
}

}  // namespace
}  // namespace bastidy
