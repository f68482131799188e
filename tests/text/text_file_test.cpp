#include "text/text_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/organizer_test_support.h"
#include "text/errors.h"
#include "text/system_calls.h"

namespace bastidy {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// Stores the bytes in a fresh file and reads lines until the reader is at its end. An error raised
// while opening or reading passes straight through to the caller, which the test of overlong lines
// depends on. The ending is taken after the last line has been read; a null pointer means that the
// caller does not want it.
std::vector<std::string> LinesOf(const std::string& bytes, LineEnd* ending = nullptr) {
  ScratchDir dir;
  WriteFile(dir.Path("f"), bytes);
  LineReader reader;
  reader.OpenForReading(dir.Path("f"));
  std::vector<std::string> lines;
  while (!reader.AtEndOfFile()) lines.push_back(reader.ReadLine());
  if (ending) *ending = reader.Ending();
  return lines;
}

struct ReadCase {
  // Becomes the last part of the test's name, so it has to be unique in the list and made of
  // letters and digits, as GoogleTest requires.
  std::string name;
  std::string bytes;
  std::vector<std::string> lines;
  LineEnd ending;
};

class LineReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LineReaderTest, SplitsLinesByTheFileKind) {
  LineEnd ending{};
  // The call fills ending as well, so it has to come before the check of ending.
  EXPECT_EQ(LinesOf(GetParam().bytes, &ending), GetParam().lines);
  EXPECT_EQ(ending, GetParam().ending);
}

// Literals such as "A\x1A" "B\r\n" are split because a hex escape takes in the hex digits that
// follow, and B is one. BinaryBytes gives its length, 6, because a plain literal would stop at the
// zero byte. In Mixed the ends after A, B, C and D are CR LF, CR, LF and CR LF, and the two empty
// lines are left out, so CR LF wins with two against one and one.
INSTANTIATE_TEST_SUITE_P(
    Files, LineReaderTest,
    ::testing::Values(ReadCase{"CrLf", "A\r\nB", {"A", "B"}, LineEnd::kCrLf},
                      ReadCase{"Cr", "A\rB", {"A", "B"}, LineEnd::kCr},
                      ReadCase{"CrLfTwice", "A\r\n\r\n", {"A", ""}, LineEnd::kCrLf},
                      ReadCase{"EndsWithCrLf", "A\r\nB\r\n", {"A", "B"}, LineEnd::kCrLf},
                      ReadCase{"CtrlZEnds",
                               "A\x1A"
                               "B\r\n",
                               {"A"},
                               LineEnd::kCrLf},
                      ReadCase{"CtrlZMidLine", "AB\x1A\r\nC", {"AB"}, LineEnd::kCrLf},
                      ReadCase{"Empty", "", {}, LineEnd::kCrLf},
                      ReadCase{"OnlyCtrlZ",
                               "\x1A"
                               "A\r\n",
                               {},
                               LineEnd::kCrLf},
                      ReadCase{"NoLineEnd", "A", {"A"}, LineEnd::kCrLf},
                      // CR LF, a lone CR and a lone LF each end a line wherever
                      // they stand; the file's line end is the most common one,
                      // CR LF on a tie.
                      ReadCase{"LoneLfAmongCrLf", "A\nB\r\nC", {"A", "B", "C"}, LineEnd::kCrLf},
                      ReadCase{"CrLate", "A\nB\nC\r", {"A", "B", "C"}, LineEnd::kLf},
                      ReadCase{"Mixed",
                               "A\r\nB\rC\nD\r\n\n\rE",
                               {"A", "B", "C", "D", "", "", "E"},
                               LineEnd::kCrLf},
                      ReadCase{"MostlyCr", "A\rB\rC\r\nD\n", {"A", "B", "C", "D"}, LineEnd::kCr},
                      // Empty lines do not count.
                      ReadCase{"LfCrIsTwoLineEnds", "A\n\rB", {"A", "", "B"}, LineEnd::kLf},
                      ReadCase{"Unix", "A\nB\n", {"A", "B"}, LineEnd::kLf},
                      ReadCase{"UnixEmptyLines", "A\n\n\nB", {"A", "", "", "B"}, LineEnd::kLf},
                      // A CR after the 1Ah mark is never read, so it does not count.
                      ReadCase{"UnixBeforeCtrlZ", "A\nB\x1A\r\n", {"A", "B"}, LineEnd::kLf},
                      ReadCase{"BinaryBytes",
                               std::string("A\0B\xFF\r\n", 6),
                               {std::string("A\0B\xFF", 4)},
                               LineEnd::kCrLf}),
    [](const auto& info) { return info.param.name; });

// The closing CR LF ends the line "A" and does not begin an empty one, so the reader is at the end
// after a single line and the next read has to raise the error.
TEST(LineReaderTest, ReadingAtTheEndIsError62) {
  ScratchDir dir;
  WriteFile(dir.Path("f"), "A\r\n");
  LineReader reader;
  reader.OpenForReading(dir.Path("f"));
  EXPECT_EQ(reader.ReadLine(), "A");
  EXPECT_TRUE(reader.AtEndOfFile());
  try {
    reader.ReadLine();
    FAIL() << "no error";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), kReadPastEnd);
  }
}

TEST(LineReaderTest, TakesLinesUpTo32750BytesAndRaises15Beyond) {
  EXPECT_EQ(LinesOf(std::string(32750, 'x') + "\r\nA").at(0).size(), 32750u);
  // The third end is empty: there the overlong line is cut off by the end of the file, and it has
  // to raise the same error as one with a line end.
  for (std::string end : {"\r\n", "\n", ""}) {
    try {
      LinesOf("A\r\n" + std::string(32751, 'x') + end);
      FAIL() << "no error";
    } catch (const BasicError& error) {
      EXPECT_EQ(error.Number(), kStringTooLong);
      EXPECT_NE(error.Explanation().find("line 2"), std::string::npos) << error.Explanation();
    }
  }
}

TEST(LineReaderTest, ReportsOffsetsOfLineStartsAndSeeksBack) {
  ScratchDir dir;
  WriteFile(dir.Path("f"), "AB\r\nC\rD\r\n");
  LineReader reader;
  reader.OpenForReading(dir.Path("f"));
  std::vector<uint64_t> starts;
  while (!reader.AtEndOfFile()) {
    // The offset is taken before the line is read, so it is where that line starts. "AB" and CR LF
    // take four bytes, which puts "C" at 4; "C" and a lone CR take two more, which puts "D" at 6.
    starts.push_back(reader.Offset());
    reader.ReadLine();
  }
  EXPECT_EQ(starts, (std::vector<uint64_t>{0, 4, 6}));
  // The reader stands at the end of the file here, so seeking back also has to make it readable
  // again.
  reader.SeekTo(4);
  EXPECT_EQ(reader.ReadLine(), "C");
}

TEST(LineReaderTest, RefusesWhatIsNotARegularFileAtOnce) {
  ScratchDir dir;
#ifdef _WIN32
  std::vector<std::string> names = {dir.Path(), "NUL"};
#else
  // A plain open of a FIFO for reading waits until somebody opens it for writing. Nobody does so
  // here, so a reader that did not guard against this would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  std::vector<std::string> names = {dir.Path(), dir.Path("fifo"), "/dev/null"};
#endif
  for (const std::string& name : names) {
    LineReader reader;
    try {
      reader.OpenForReading(name);
      FAIL() << name << " was opened";
    } catch (const BasicError& error) {
      EXPECT_EQ(error.Number(), kPathFileAccessError) << name;
    }
  }
}

TEST(LineReaderTest, MissingFileIs53) {
  ScratchDir dir;
  LineReader reader;
  try {
    reader.OpenForReading(dir.Path("none.bas"));
    FAIL();
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), kFileNotFound);
  }
}

// The writer knows no line ends: the lines and their ends are bytes, and a
// 1Ah among them is written like any other.
TEST(LineWriterTest, WritesLinesAndLineEndsAsGiven) {
  ScratchDir dir;
  for (auto [ending, expected] :
       {std::pair{LineEnd::kCrLf, "A\r\n\r\nB\x1A\r\n"}, std::pair{LineEnd::kLf, "A\n\nB\x1A\n"}}) {
    // Both rounds write to the same name. The second text is six bytes and the first nine, so
    // bytes left over from the first round would show in the comparison.
    LineWriter writer;
    writer.CreateForWriting(dir.Path("out"));
    for (std::string_view line : {"A", "", "B\x1A"}) {
      writer.Write(line);
      writer.Write(LineEndBytes(ending));
    }
    writer.Close();
    EXPECT_EQ(testing::ReadFile(dir.Path("out")), expected);
  }
}

// The second Write alone is 716,800 bytes. It has to follow the three small bytes in order and in
// full, with nothing of the old text left.
TEST(LineWriterTest, EmptiesAnExistingFileAndWritesLongTextsWhole) {
  ScratchDir dir;
  WriteFile(dir.Path("out"), "old text that is longer");
  LineWriter writer;
  writer.CreateForWriting(dir.Path("out"));
  std::string big(700 * 1024, 'x');
  writer.Write("A\r\n");
  writer.Write(big);
  writer.Close();
  EXPECT_EQ(testing::ReadFile(dir.Path("out")), "A\r\n" + big);
}

#ifndef _WIN32
TEST(LineWriterTest, DoesNotWriteThroughASymbolicLink) {
  ScratchDir dir;
  WriteFile(dir.Path("victim"), "keep");
  // The link's target is relative and is therefore looked up in the link's own directory, where it
  // names the file written above. That file's text shows whether it was emptied or written to
  // through the link.
  ASSERT_EQ(::symlink("victim", dir.Path("out").c_str()), 0);
  LineWriter writer;
  EXPECT_THROW(writer.CreateForWriting(dir.Path("out")), BasicError);
  EXPECT_EQ(testing::ReadFile(dir.Path("victim")), "keep");
}
#endif

#if defined(__linux__)
// Also false when statfs fails, so that the check of the block count is skipped rather than
// failed.
bool OnExt4(const std::string& name) {
  struct statfs system {};
  return ::statfs(name.c_str(), &system) == 0 && system.f_type == 0xEF53;
}

// A writer on a descriptor handed over writes where the descriptor stands
// and leaves the rest of the file alone: at its end, after an error that
// discards what is pending, and within an existing file, where the bytes
// after what is written stay. The file takes no more blocks than its bytes.
TEST(LineWriterTest, AHandedOverDescriptorHoldsWhatWasWrittenThere) {
  const std::string big(3 << 20, 'b');
  const std::string before(1 << 20, 'o');
  struct Case {
    const char* name;
    size_t writes;
    // Flush puts the text into the file first, so the Discard after it has to leave that text
    // there.
    bool discard;
    bool fromStart;  // of an existing file, not at its end
  };
  // The last case writes 524,288 bytes over the start of a file of 1,048,576, so the second half
  // has to keep its old bytes. The write must not be longer than the old file, since the expected
  // text is built with before.substr(text.size()).
  const Case cases[] = {
      {"two megabytes at the end", 2 << 20, false, false},
      {"three megabytes at the end", 3 << 20, false, false},
      {"discarded after an error", 1 << 20, true, false},
      {"within an existing file", 512 << 10, false, true},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = dir.Path("out");
    WriteFile(name, before);
    const int fd = ::open(name.c_str(), c.fromStart ? O_WRONLY : O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    if (!c.fromStart) {
      // Opening with O_APPEND still leaves the position at 0. The writer is meant to go on from
      // where the descriptor stands, so it is moved to the end first; the result also confirms the
      // old length.
      ASSERT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(before.size()));
    }
    LineWriter writer;
    writer.UseDescriptor(fd, name);
    const std::string text = big.substr(0, c.writes);
    writer.Write(text);
    if (c.discard) {
      writer.Flush();
      writer.Discard();
    } else {
      writer.Close();
    }
    struct stat info {};
    // The descriptor still belongs to the test after Close or Discard: fstat has to work on it,
    // and the test closes it itself.
    ASSERT_EQ(::fstat(fd, &info), 0);
    ::close(fd);
    const std::string expected = c.fromStart ? text + before.substr(text.size()) : before + text;
    // Comparing inside EXPECT_TRUE keeps megabytes of text out of the failure message.
    EXPECT_TRUE(testing::ReadFile(name) == expected);
    // st_blocks counts units of 512 bytes. The allowance is 65,536 bytes, so the first case, with
    // 3,145,728 bytes in the file, may occupy up to 3,211,264.
    if (OnExt4(name)) {
      // The blocks hold the file's bytes and little more.
      EXPECT_LE(static_cast<uint64_t>(info.st_blocks) * 512, expected.size() + (64 << 10));
    }
  }
}
#endif

class LineWriterFaultTest : public ::testing::Test {
 protected:
  // Runs even when a test leaves early through FAIL, so a replaced writev does not reach the next
  // test.
  void TearDown() override { ResetSystemCalls(); }
};

// The plus sign turns each lambda into a plain function pointer. Both then have one type, which
// the braced list needs, and fit into SystemCalls.writev.
TEST_F(LineWriterFaultTest, FullDiskIsError61) {
  // Once the first bytes are stored the disk is full: either a short write
  // that stores nothing or ENOSPC.
  for (auto fault : {+[](int, const WritePiece*, int) -> ssize_t { return 0; },
                     +[](int, const WritePiece*, int) -> ssize_t {
                       errno = ENOSPC;
                       return -1;
                     }}) {
    ScratchDir dir;
    LineWriter writer;
    writer.CreateForWriting(dir.Path("out"));
    writer.Write("A\r\n");
    // The fault goes in after Write, so it is Close, storing the pending three bytes, that meets
    // the full disk and has to report it.
    SystemCalls.writev = fault;
    try {
      writer.Close();
      FAIL() << "no error";
    } catch (const BasicError& error) {
      EXPECT_EQ(error.Number(), kDiskFull);
    }
    // A Close that fails still has to leave the writer closed.
    EXPECT_FALSE(writer.IsOpen());
    ResetSystemCalls();
  }
}

// A disk that takes at most seven bytes per call.
ssize_t WriteSevenBytes(int fd, const WritePiece* pieces, int count) {
  size_t room = 7;
  ssize_t done = 0;
  for (int i = 0; i < count && room > 0; ++i) {
    // With pieces of 3, 1 and 5 bytes this stores 3, 1 and 3 and returns 7. The caller has to go
    // on in the middle of the third piece.
    size_t n = std::min(room, pieces[i].iov_len);
    WritePiece part{pieces[i].iov_base, n};
    if (WritePieces(fd, &part, 1) != static_cast<ssize_t>(n)) return -1;
    done += static_cast<ssize_t>(n);
    room -= n;
  }
  return done;
}

TEST_F(LineWriterFaultTest, ShortWritesGoOnWhereTheyStopped) {
  ScratchDir dir;
  // Has to stay alive and unchanged until Close, because WriteBorrowed may keep referring to it.
  // The strings from std::to_string below are gone after their statement, so Write has to copy
  // them.
  std::string borrowed(3000, 'b');
  std::string expected;
  SystemCalls.writev = WriteSevenBytes;
  LineWriter writer;
  writer.CreateForWriting(dir.Path("out"));
  // More pieces than one writev takes, copied and borrowed ones mixed.
  for (int i = 0; i < 1500; ++i) {
    writer.Write(std::to_string(i));
    writer.Write("\n");
    expected += std::to_string(i) + "\n";
    if (i % 100 == 0) {
      writer.WriteBorrowed(borrowed);
      expected += borrowed;
    }
  }
  // Checked before Close: the count covers what has been handed over, whether or not it is on the
  // disk yet. That is 51,390 bytes here, which takes at least 7,342 calls at seven bytes each.
  EXPECT_EQ(writer.BytesWritten(), expected.size());
  writer.Close();
  EXPECT_EQ(testing::ReadFile(dir.Path("out")), expected);
}

}  // namespace
}  // namespace bastidy
