#include "engine/write/job_output.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/thread_budget.h"
#include "platform/file_service.h"
#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::ReadFile;
using testing::ScratchDir;

class JobOutputTest : public ::testing::Test {
 protected:
  void TearDown() override { SetThreadBudget(0); }
  ScratchDir dir;
};

// A job with threads to spare writes through a gathering sink, one without
// through the file as it is; either way the file holds what was written,
// copied and borrowed bytes in order.
TEST_F(JobOutputTest, PicksAFileOrAGatheringSinkByTheJobsThreads) {
  const std::string borrowed(1000, 'b');
  for (auto [threads, kind] : {std::pair{1, SinkKind::kFile}, std::pair{2, SinkKind::kGathering},
                               std::pair{16, SinkKind::kGathering}}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SetThreadBudget(threads);
    LineWriter file;
    file.CreateForWriting(dir.Path("out"));
    JobOutput output = JobOutput::ToFile(file);
    EXPECT_EQ(output.Kind(), kind);
    output.Sink().Write("A\r\n");
    output.Sink().WriteBorrowed(borrowed);
    output.Sink().Flush();
    EXPECT_EQ(output.Sink().BytesWritten(), 3 + borrowed.size());
    EXPECT_EQ(output.MatchingBytes(), output.Sink().BytesWritten());
    file.Close();
    EXPECT_EQ(ReadFile(dir.Path("out")), "A\r\n" + borrowed);
  }
}

// A comparing sink writes no file and tells how far the text agrees.
TEST_F(JobOutputTest, AComparisonWritesNothingAndCountsWhatAgrees) {
  const std::string expected = "A\r\nB\r\n";
  JobOutput output = JobOutput::ComparedWith(expected);
  EXPECT_EQ(output.Kind(), SinkKind::kComparing);
  output.Sink().Write("A\r\n");
  EXPECT_TRUE(output.StillMatching());
  output.Sink().Write("C\r\n");
  EXPECT_FALSE(output.StillMatching());
  EXPECT_EQ(output.MatchingBytes(), 3u);
  EXPECT_EQ(output.Sink().BytesWritten(), 6u);
}

// Abandoning a file sink deletes the file the writer made; one handed a
// descriptor it did not make is left in place.
TEST_F(JobOutputTest, AbandoningDeletesOnlyAFileTheWriterMade) {
  LineWriter made;
  made.CreateForWriting(dir.Path("made"));
  JobOutput output = JobOutput::ToFile(made);
  output.Sink().Write("x");
  output.Sink().Abandon();
  EXPECT_FALSE(made.IsOpen());
  EXPECT_FALSE(testing::Exists(dir.Path("made")));

  const int fd = CreateFileForWriting(dir.Path("handed"), 0600);
  ASSERT_GE(fd, 0);
  LineWriter handed;
  handed.UseDescriptor(fd, dir.Path("handed"));
  JobOutput other = JobOutput::ToFile(handed);
  other.Sink().Write("x");
  other.Sink().Abandon();
  EXPECT_TRUE(testing::Exists(dir.Path("handed")));
  EXPECT_EQ(CloseFile(fd), 0) << "the descriptor is still the caller's";
}

}  // namespace
}  // namespace bastidy
