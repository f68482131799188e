#include "text/gathered_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/organizer_test_support.h"
#include "text/errors.h"
#include "text/system_calls.h"
#include "text/text_file.h"

namespace bastidy {
namespace {

constexpr size_t kBuffer = 256 * 1024;  // the ring's buffer size

// A text whose every byte tells where it came from, so a piece out of place
// or copied twice shows.
std::string Numbered(size_t bytes) {
  std::string text;
  text.reserve(bytes);
  for (size_t i = 0; text.size() < bytes; ++i) text += std::to_string(i) + ",";
  text.resize(bytes);
  return text;
}

// Equal texts, or where they part (the texts run to megabytes).
::testing::AssertionResult Same(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const size_t at = static_cast<size_t>(
      std::mismatch(actual.begin(), actual.begin() + std::min(actual.size(), expected.size()),
                    expected.begin())
          .first -
      actual.begin());
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, parting at byte " << at;
}

struct Layout {
  const char* name;
  std::vector<size_t> sizes;  // of the pieces, in written order
  bool shuffled;              // taken from all over the text
};

std::vector<Layout> Layouts() {
  std::vector<size_t> procedures;
  std::mt19937 random(7);
  for (int i = 0; i < 6000; ++i) procedures.push_back(1 + random() % 1800);
  return {
      {"nothing", {}, false},
      {"one byte", {1}, false},
      {"procedure-sized pieces from all over", procedures, true},
      {"pieces ending on buffer edges", {kBuffer, kBuffer - 1, 1, kBuffer, 2 * kBuffer}, false},
      {"empty pieces between", {0, 300, 0, 0, kBuffer + 5, 0, 77}, true},
      {"one piece over many buffers", {9 * kBuffer + 123}, false},
  };
}

// The pieces of `sizes` cut from `text`, in turn or shuffled, and what they
// make written one after another.
std::vector<WritePiece> PiecesOf(std::string& text, const Layout& layout, std::string& expected) {
  std::vector<size_t> at;
  size_t from = 0;
  for (size_t size : layout.sizes) {
    at.push_back(from);
    from += size;
  }
  text = Numbered(from);
  std::vector<size_t> order(layout.sizes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (layout.shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(11));
  std::vector<WritePiece> pieces;
  expected.clear();
  for (size_t i : order) {
    pieces.push_back({text.data() + at[i], layout.sizes[i]});
    expected.append(text, at[i], layout.sizes[i]);
  }
  return pieces;
}

class GatheredWriteTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetSystemCalls(); }
  int Create() {
    const int fd = CreateFileForWriting(dir.Path("out"), 0666);
    EXPECT_GE(fd, 0);
    return fd;
  }
  testing::ScratchDir dir;
};

TEST_F(GatheredWriteTest, WritesEveryPieceInOrder) {
  for (const Layout& layout : Layouts()) {
    for (int workers : {0, 1, 4}) {
      SCOPED_TRACE(std::string(layout.name) + ", workers " + std::to_string(workers));
      std::string text;
      std::string expected;
      const std::vector<WritePiece> pieces = PiecesOf(text, layout, expected);
      std::vector<uint64_t> told;
      const int fd = Create();
      const GatheredWrite outcome = WriteGathered(fd, pieces.data(), pieces.size(), workers,
                                                  [&](uint64_t done) { told.push_back(done); });
      CloseFile(fd);
      EXPECT_EQ(outcome.error, 0);
      EXPECT_FALSE(outcome.stalled);
      EXPECT_EQ(outcome.written, expected.size());
      EXPECT_TRUE(Same(testing::ReadFile(dir.Path("out")), expected));
      // Told after each buffer, the last time of all the bytes.
      EXPECT_EQ(told.size(), (expected.size() + kBuffer - 1) / kBuffer);
      EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
      if (!told.empty()) {
        EXPECT_EQ(told.back(), expected.size());
      }
    }
  }
}

// The fake disks below count what they have taken since the test began.
uint64_t gTaken = 0;
int gCalls = 0;

// Takes at most 50,000 bytes a call, and every third call is interrupted.
ssize_t ShortAndInterrupted(int fd, const WritePiece* pieces, int count) {
  if (++gCalls % 3 == 0) {
    errno = EINTR;
    return -1;
  }
  EXPECT_EQ(count, 1);
  WritePiece part{pieces[0].iov_base, std::min<size_t>(pieces[0].iov_len, 50000)};
  const ssize_t done = WritePieces(fd, &part, 1);
  if (done > 0) gTaken += static_cast<uint64_t>(done);
  return done;
}

// Full once 300,000 bytes are stored: ENOSPC, or a write that stores nothing.
// The failing write takes a while, so the workers have found the ring full
// and are waiting for room when it fails.
template <bool kStoresNothing>
ssize_t FullAfter300000(int fd, const WritePiece* pieces, int count) {
  const uint64_t room = 300000 - std::min<uint64_t>(gTaken, 300000);
  if (room == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (kStoresNothing) return 0;
    errno = ENOSPC;
    return -1;
  }
  WritePiece part{pieces[0].iov_base, std::min<size_t>(pieces[0].iov_len, room)};
  const ssize_t done = WritePieces(fd, &part, count > 0 ? 1 : 0);
  if (done > 0) gTaken += static_cast<uint64_t>(done);
  return done;
}

TEST_F(GatheredWriteTest, GoesOnAfterShortAndInterruptedWrites) {
  const Layout layout = Layouts()[2];
  std::string text;
  std::string expected;
  const std::vector<WritePiece> pieces = PiecesOf(text, layout, expected);
  gTaken = 0;
  gCalls = 0;
  SystemCalls.writev = ShortAndInterrupted;
  const int fd = Create();
  const GatheredWrite outcome = WriteGathered(fd, pieces.data(), pieces.size(), 4);
  CloseFile(fd);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.written, expected.size());
  EXPECT_TRUE(Same(testing::ReadFile(dir.Path("out")), expected));
}

TEST_F(GatheredWriteTest, StopsAtTheFirstWriteThatFails) {
  const Layout layout = Layouts()[2];
  std::string text;
  std::string expected;
  const std::vector<WritePiece> pieces = PiecesOf(text, layout, expected);
  ASSERT_GT(expected.size(), 300000u + 8 * kBuffer);
  for (bool storesNothing : {false, true}) {
    SCOPED_TRACE(storesNothing ? "stores nothing" : "ENOSPC");
    gTaken = 0;
    SystemCalls.writev = storesNothing ? FullAfter300000<true> : FullAfter300000<false>;
    const int fd = Create();
    // Returns although the workers had filled every buffer of the ring.
    const GatheredWrite outcome = WriteGathered(fd, pieces.data(), pieces.size(), 4);
    CloseFile(fd);
    EXPECT_EQ(outcome.written, 300000u);
    EXPECT_EQ(outcome.stalled, storesNothing);
    EXPECT_EQ(outcome.error, storesNothing ? 0 : ENOSPC);
    EXPECT_TRUE(Same(testing::ReadFile(dir.Path("out")), expected.substr(0, 300000)));
  }
}

// The writer gathers a large batch of small borrowed pieces, and writes the
// same bytes it writes piece by piece; a full disk is still error 61.
TEST_F(GatheredWriteTest, ALineWriterGathersWhatItWouldWriteAsItIs) {
  const std::string text = Numbered(8 << 20);
  std::vector<size_t> starts;
  for (size_t at = 0; at + 1000 <= text.size(); at += 1000) starts.push_back(at);
  std::shuffle(starts.begin(), starts.end(), std::mt19937(3));
  auto writeAll = [&](LineWriter& writer) {
    for (size_t k = 0; k < starts.size(); ++k) {
      writer.WriteBorrowed(std::string_view(text).substr(starts[k], 1000));
      if (k % 50 == 0) writer.Write("line " + std::to_string(k) + "\n");
    }
  };
  for (int threads : {1, 5}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    LineWriter writer;
    writer.CreateForWriting(dir.Path(std::to_string(threads)));
    writer.UseWorkerThreads(threads);
    writeAll(writer);
    const uint64_t pending = writer.BytesWritten();
    writer.Close();
    EXPECT_EQ(testing::ReadFile(dir.Path(std::to_string(threads))).size(), pending);
  }
  EXPECT_TRUE(Same(testing::ReadFile(dir.Path("5")), testing::ReadFile(dir.Path("1"))));

  gTaken = 0;
  SystemCalls.writev = FullAfter300000<false>;
  LineWriter full;
  full.CreateForWriting(dir.Path("full"));
  full.UseWorkerThreads(5);
  writeAll(full);
  try {
    full.Close();
    FAIL() << "no error";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), kDiskFull);
  }
  EXPECT_FALSE(full.IsOpen());
}

}  // namespace
}  // namespace bastidy
