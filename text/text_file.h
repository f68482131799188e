// Text files as the organizer and the viewer read and write them.
//
// Reading: a Ctrl-Z byte (1Ah) ends the text; it and every byte after it
// are the file's tail, which is no line. A line ends at CR LF, at a lone CR
// or at a lone LF, wherever it stands, so a file may mix them. A line holds
// at most 32750 bytes (error 15); reading at the end is error 62.
// Writing: bytes as they are given; the writing passes give every line the
// line end it had, and the lines they add, and a last line that had none,
// the file's line end: the one most of its lines end with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_service.h"
#include "text/mapped_file.h"
#include "text/output_sink.h"

namespace bastidy {

inline constexpr size_t kMaxLineLength = 32750;

enum class LineEnd { kCrLf, kLf, kCr };

std::string_view LineEndBytes(LineEnd ending);

// How many lines of a text end in each kind of line end. Empty lines do not
// count: the writer adds and drops them, and the choice must come out the
// same when an organized text is organized again.
struct LineEndCounts {
  int64_t crLf = 0;
  int64_t cr = 0;
  int64_t lf = 0;
};

// The line end most non-empty lines end with; CR LF on a tie, or when none
// has one.
LineEnd MostCommonLineEnd(const LineEndCounts& counts);

// The bytes before the 1Ah mark, and the line end most of their lines end
// with.
std::string_view TextBeforeEndMark(std::string_view bytes);
LineEnd LineEndOf(std::string_view text);
LineEndCounts CountLineEnds(std::string_view text);

// The line end that starts at `end` in `text` (where a line's bytes stop):
// CR LF, CR, LF, or nothing at the text's end.
inline std::string_view LineEndAt(std::string_view text, size_t end) {
  if (end >= text.size()) return {};
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
    return text.substr(end, 2);
  }
  return text.substr(end, 1);
}

// Splits a text held in memory into lines.
class LineCursor {
 public:
  LineCursor() = default;
  explicit LineCursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return position_ >= text_.size(); }
  // The next line without its line end, a view into the text.
  std::string_view ReadLineView();
  // The line end of the line read last: its bytes, empty for a last line
  // without one.
  std::string_view LastLineEnd() const { return lastLineEnd_; }
  // Byte offset of the next line to be read.
  uint64_t Offset() const { return position_; }
  // Moves to a line start found by an earlier read.
  void SeekTo(uint64_t offset);

 private:
  std::string_view text_;
  std::string_view lastLineEnd_;
  uint64_t position_ = 0;
  // Lines read since the start, while no seek has lost count.
  int64_t linesRead_ = 0;
  bool lineNumberKnown_ = true;
};

class LineReader {
 public:
  // Opens an existing regular file, read position at its first byte.
  void OpenForReading(const std::string& name);
  // True when no byte remains before the end of the file (or its 1Ah mark).
  bool AtEndOfFile() const { return cursor_.AtEnd(); }
  std::string ReadLine() { return std::string(cursor_.ReadLineView()); }
  // The next line without its line end; valid until the file is closed.
  std::string_view ReadLineView() { return cursor_.ReadLineView(); }
  void Close();

  bool IsOpen() const { return file_.IsOpen(); }
  LineEnd Ending() const { return ending_; }
  uint64_t Offset() const { return cursor_.Offset(); }
  void SeekTo(uint64_t offset) { cursor_.SeekTo(offset); }
  // The file's bytes before its end mark.
  std::string_view Text() const { return text_; }

 private:
  MappedFile file_;
  std::string_view text_;
  LineCursor cursor_;
  LineEnd ending_ = LineEnd::kCrLf;
};

// Writes a file's bytes: copied ones into a buffer, borrowed ones listed
// as they are, all handed to the system in one gathered write per batch.
// The line ends are the caller's bytes like any other.
class LineWriter final : public OutputSink {
 public:
  LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  // An open writer is dropped without flushing; Close() is the normal end.
  ~LineWriter() override { Discard(); }

  // Creates the file, or empties it when it exists. A symbolic link in its
  // place is not followed (error 76).
  void CreateForWriting(const std::string& name, unsigned mode = 0666);
  // Writes to a descriptor the caller owns (standard output); Close() leaves
  // it open.
  void UseDescriptor(int fd, const std::string& name);
  // Takes over the descriptor of a file the caller has just created (the
  // work file): Close() closes it, and CreatedFile() is true.
  void AdoptDescriptor(int fd, const std::string& name);

  void Write(std::string_view bytes) override;
  // Short pieces are copied all the same: they cost less to copy than to
  // list.
  void WriteBorrowed(std::string_view bytes) override;
  void Flush() override;
  // Discards the writer, and deletes the file when it made it.
  void Abandon() override;
  uint64_t BytesWritten() const override { return written_ + pendingBytes_; }

  // With more than one thread, a large batch of scattered pieces is copied
  // into buffers on worker threads and written from there (WriteGathered);
  // with one, the default, every piece is handed to the kernel as it is.
  void UseWorkerThreads(int threads) { gatherThreads_ = threads; }
  // Flushes and makes the written bytes durable (fsync).
  void Sync();
  // Flushes and closes; a failing flush is error 61 (disk full) or another
  // numbered error, and the file is closed either way.
  void Close();
  // Closes without writing what is still buffered; never raises.
  void Discard();

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // True when the file was made by CreateForWriting, not handed over.
  bool CreatedFile() const { return ownsDescriptor_; }
  const std::string& Name() const { return name_; }

 private:
  bool Gathers() const { return gatherThreads_ > 1; }
  void AddPiece(const char* bytes, size_t count);
  bool BatchFull() const;
  bool Gathering() const;
  void WritePiecesInTurn();
  void WriteGatheredPieces();
  [[noreturn]] void RaiseWriteFailure(int errnoValue) const;

  int fd_ = -1;
  bool ownsDescriptor_ = false;
  std::string name_;
  // What is still to be written, in order: runs of the buffer and borrowed
  // bytes, handed to one writev. The buffer never grows, so the pieces that
  // point into it stay valid.
  std::vector<char> buffer_;
  std::vector<WritePiece> pieces_;
  uint64_t pendingBytes_ = 0;
  uint64_t written_ = 0;
  int gatherThreads_ = 1;
};

}  // namespace bastidy
