// A source that another program appends to, replaces, rewrites or cuts
// short while it is being organized: nothing is replaced, nothing crashes,
// and the message says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/job/organize.h"
#include "engine/scan/internal/scan_walk.h"
#include "engine/scan/scan.h"
#include "tests/support/organizer_test_support.h"
#include "text/mapped_file.h"
#include "text/system_calls.h"

namespace bastidy {
namespace {

using testing::ReadFile;
using testing::RunFilesIn;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

const std::string& kSource = testing::kTwoProcedures;

// What the other program does, and where the run is when it does it.
std::function<void()> gChange;
bool gChanged = false;

void ChangeOnce() {
  if (gChanged) return;
  gChanged = true;
  gChange();
}

int ChangingFsync(int fd) {
  ChangeOnce();
  return ::fsync(fd);
}

ssize_t ChangingWritev(int fd, const iovec* pieces, int count) {
  ChangeOnce();
  return ::writev(fd, pieces, count);
}

void SetOldTimes(const std::string& name) {
  struct timespec times[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

class ChangedSourceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetSystemCalls();
    IgnoreErrors = false;
    gChange = nullptr;
    gChanged = false;
  }
  ScratchDir dir;
};

TEST_F(ChangedSourceTest, AChangeBeforeTheReplacementIsKeptAndNothingIsReplaced) {
  const std::string source = dir.Path("p.bas");
  const std::string appended = kSource + "PRINT 2\r\n";
  const std::string rewritten = Text({"PRINT 9", "SUB Z", "END SUB", "SUB Y", "END SUB"});
  ASSERT_EQ(rewritten.size(), kSource.size());
  struct Case {
    std::string change;
    std::function<void()> act;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"appended",
       [&] { std::ofstream(source, std::ios::binary | std::ios::app) << "PRINT 2\r\n"; }, appended},
      {"replaced by a new file",
       [&] {
         WriteFile(source + ".new", "PRINT 3\r\n");
         std::rename((source + ".new").c_str(), source.c_str());
       },
       "PRINT 3\r\n"},
      // Same size, same file: only the times tell.
      {"rewritten in place", [&] { WriteFile(source, rewritten); }, rewritten},
      {"cut short", [&] { ::truncate(source.c_str(), 7); }, kSource.substr(0, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    WriteFile(source, kSource);
    WriteFile(dir.Path("p.BAK"), "old backup");
    SetOldTimes(source);
    gChanged = false;
    gChange = c.act;
    SystemCalls.fsync = ChangingFsync;
    JobResult result = OrganizeInPlace(source, {});
    ASSERT_TRUE(gChanged);
    EXPECT_EQ(result.status, JobStatus::kFailed);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->Number(), kChangedMeanwhile);
    EXPECT_NE(result.message.find("changed by another program"), std::string::npos)
        << result.message;
    EXPECT_EQ(ReadFile(source), c.after);
    EXPECT_EQ(ReadFile(dir.Path("p.BAK")), "old backup");
    EXPECT_TRUE(RunFilesIn(dir.Path()).empty());
  }
}

// Procedures long enough to be written straight from the mapped source,
// which is then cut off under them.
TEST_F(ChangedSourceTest, ASourceCutShortDuringTheWritingIsAChangeNotACrash) {
  const std::string body = "  PRINT \"" + std::string(20000, '.') + "\"\r\n";
  std::string source = "PRINT 1\r\n";
  for (char name : std::string("DCBA"))
    source += "SUB " + std::string(1, name) + "\r\n" + body + body + "END SUB\r\n";
  const std::string name = dir.Path("p.bas");
  WriteFile(name, source);
  gChange = [&] { ::truncate(name.c_str(), 100); };
  SystemCalls.writev = ChangingWritev;
  JobResult result = OrganizeInPlace(name, {});
  ASSERT_TRUE(gChanged);
  EXPECT_EQ(result.status, JobStatus::kFailed);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->Number(), kChangedMeanwhile);
  EXPECT_NE(result.message.find("changed by another program"), std::string::npos) << result.message;
  EXPECT_EQ(result.message.find("temp-"), std::string::npos) << result.message;
  EXPECT_EQ(ReadFile(name), source.substr(0, 100));
  EXPECT_FALSE(testing::Exists(dir.Path("p.BAK")));
  EXPECT_TRUE(RunFilesIn(dir.Path()).empty());
}

// Cut off after the first write: a main section longer than the work
// file's buffer, whose rest reads as zeros, which look like one endless
// line; and thousands of procedures in reverse order, which the writer
// copies on worker threads (LineWriter::UseWorkerThreads) from a source that
// is no longer there. The error is still that the file changed.
TEST_F(ChangedSourceTest, ASourceCutShortDuringTheWritingPassesIsAChange) {
  std::string longMainSection;
  for (int k = 0; k < 30000; ++k) longMainSection += "PRINT " + std::to_string(k) + "\r\n";
  longMainSection += Text({"SUB B", "END SUB", "SUB A", "END SUB"});
  std::string scatteredProcedures = "PRINT 1\r\n";
  const std::string body = "  PRINT \"" + std::string(1200, '.') + "\"\r\n";
  for (int k = 6000; k > 0; --k) {
    scatteredProcedures += "SUB P" + std::to_string(k) + "\r\n" + body + "END SUB\r\n";
  }
  const std::string name = dir.Path("p.bas");
  struct Case {
    std::string face;
    std::function<std::optional<BasicError>()> run;
  };
  const std::vector<Case> cases = {
      {"in place", [&] { return OrganizeInPlace(name, {}).error; }},
      {"to a descriptor",
       [&]() -> std::optional<BasicError> {
         ScratchDir out;
         int fd = ::open(out.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         try {
           WriteOrganizedText(name, {}, fd, "out");
         } catch (const BasicError& error) {
           ::close(fd);
           return error;
         }
         ::close(fd);
         return std::nullopt;
       }},
  };
  for (const std::string* source : {&longMainSection, &scatteredProcedures}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.face + (source == &longMainSection ? ", long main section" : ", scattered"));
      WriteFile(name, *source);
      gChanged = false;
      gChange = [&] { ::truncate(name.c_str(), 100); };
      SystemCalls.writev = ChangingWritev;
      std::optional<BasicError> error = c.run();
      ResetSystemCalls();
      ASSERT_TRUE(gChanged);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->Number(), kChangedMeanwhile) << error->Explanation();
      EXPECT_NE(error->Explanation().find("changed by another program"), std::string::npos)
          << error->Explanation();
      EXPECT_EQ(ReadFile(name), source->substr(0, 100));
      EXPECT_TRUE(RunFilesIn(dir.Path()).empty());
    }
  }
}

TEST_F(ChangedSourceTest, AMappedFileCutShortReadsAsZerosAndSaysSo) {
  const std::string name = dir.Path("p.bas");
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // Large enough to be mapped rather than read.
  const size_t size = (1 << 20) + 4 * page;
  WriteFile(name, std::string(size, 'x'));
  MappedFile file;
  file.Open(name);
  EXPECT_NO_THROW(file.CheckUnchanged());
  ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(page)), 0);
  std::string_view bytes = file.Bytes();
  EXPECT_EQ(bytes[0], 'x');
  EXPECT_EQ(bytes[size - page + 5], '\0');
  try {
    file.CheckNotCutShort();
    ADD_FAILURE() << "a file cut short is a change";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), kChangedMeanwhile);
  }
  // A mapping opened afterwards is whole again.
  file.Open(name);
  EXPECT_EQ(file.Bytes().size(), page);
  EXPECT_NO_THROW(file.CheckUnchanged());
}

// Cut short while it is scanned, a mapped source reads as zeros from the
// cut on, its last procedure then seemingly without an end line; the error
// is still that the file changed. Within the last page nothing faults, and
// only the file's size tells.
TEST_F(ChangedSourceTest, ASourceCutShortDuringTheScanIsAChange) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::string source;
  while (source.size() < (1 << 20) + 2 * page) source += "PRINT 1\r\n";
  source += Text({"SUB B", "END SUB", "SUB A", "x = 1", "END SUB"});
  const std::string name = dir.Path("p.bas");
  struct Case {
    std::string cut;
    size_t kept;
  };
  const std::vector<Case> cases = {
      {"inside its last page", source.size() - 5},
      {"pages before its end", source.size() - 2 * page - 5},
  };
  for (const Case& c : cases) {
    for (const ScanSplit& split : {ScanSplit{}, ScanSplit{4, 100000}}) {
      SCOPED_TRACE(c.cut + ", " + std::to_string(split.threads) + " threads");
      WriteFile(name, source);
      auto file = std::make_unique<MappedFile>();
      file->Open(name);
      ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(c.kept)), 0);
      try {
        ScanOpenedSource(name, std::move(file), false, split);
        ADD_FAILURE() << "a source cut short while it is scanned is a change";
      } catch (const BasicError& error) {
        EXPECT_EQ(error.Number(), kChangedMeanwhile) << error.Explanation();
        EXPECT_EQ(error.Explanation(), kChangedMeanwhileText);
      }
    }
  }
}

// A small file is read whole when it is opened: cut short afterwards, it
// keeps the bytes it had, and CheckUnchanged sees the change.
TEST_F(ChangedSourceTest, ASmallFileCutShortKeepsItsBytesAndIsAChange) {
  const std::string name = dir.Path("p.bas");
  WriteFile(name, std::string(8192, 'x'));
  MappedFile file;
  file.Open(name);
  ASSERT_EQ(::truncate(name.c_str(), 100), 0);
  EXPECT_EQ(file.Bytes(), std::string(8192, 'x'));
  EXPECT_NO_THROW(file.CheckNotCutShort());
  try {
    file.CheckUnchanged();
    ADD_FAILURE() << "a file cut short is a change";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), kChangedMeanwhile);
  }
}

TEST_F(ChangedSourceTest, TheOrganizedTextOnStandardOutputIsOfOneMoment) {
  const std::string name = dir.Path("p.bas");
  WriteFile(name, kSource);
  SetOldTimes(name);
  gChange = [&] { WriteFile(name, kSource + "PRINT 2\r\n"); };
  SystemCalls.writev = ChangingWritev;
  ScratchDir out;
  int fd = ::open(out.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  try {
    WriteOrganizedText(name, {}, fd, "out");
    ADD_FAILURE() << "a text written while the source changed is not reported as fine";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), kChangedMeanwhile);
  }
  ::close(fd);
}

}  // namespace
}  // namespace bastidy
