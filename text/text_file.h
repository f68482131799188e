// Text files as the organizer and the viewer read and write them.
//
// Reading: a Ctrl-Z byte (1Ah) ends the file. A file that holds a CR before
// that end follows the DOS rules: a line ends at CR or CR LF and a lone LF is
// part of the line. A file with no CR but at least one LF is a Unix file: a
// line ends at LF. A line holds at most 32750 bytes (error 15); reading at the
// end is error 62.
// Writing: every line gets the line end of the file it came from, CR LF for
// DOS files and LF for Unix files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_service.h"
#include "text/mapped_file.h"

namespace bastidy {

inline constexpr size_t kMaxLineLength = 32750;

enum class LineEnd { kCrLf, kLf };

std::string_view LineEndBytes(LineEnd ending);

// The bytes before the 1Ah mark, and the line end they follow.
std::string_view TextBeforeEndMark(std::string_view bytes);
LineEnd LineEndOf(std::string_view text);

// Splits a text held in memory into lines.
class LineCursor {
 public:
  LineCursor() = default;
  LineCursor(std::string_view text, LineEnd ending) : text_(text), ending_(ending) {}

  bool AtEnd() const { return position_ >= text_.size(); }
  // The next line without its line end, a view into the text.
  std::string_view ReadLineView();
  // Byte offset of the next line to be read.
  uint64_t Offset() const { return position_; }
  // Moves to a line start found by an earlier read.
  void SeekTo(uint64_t offset);

 private:
  std::string_view text_;
  LineEnd ending_ = LineEnd::kCrLf;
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

class LineWriter {
 public:
  LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  // An open writer is dropped without flushing; Close() is the normal end.
  ~LineWriter() { Discard(); }

  // Creates the file, or empties it when it exists. A symbolic link in its
  // place is not followed (error 76).
  void CreateForWriting(const std::string& name, LineEnd ending = LineEnd::kCrLf,
                        unsigned mode = 0666);
  // Writes to a descriptor the caller owns (standard output); Close() leaves
  // it open.
  void UseDescriptor(int fd, const std::string& name, LineEnd ending);
  // Takes over the descriptor of a file the caller has just created (the
  // work file): Close() closes it, and CreatedFile() is true.
  void AdoptDescriptor(int fd, const std::string& name, LineEnd ending);
  // Writes nowhere: what is written is compared with `expected` (which must
  // stay readable) as it comes, and MatchingBytes() tells how far the two
  // agree.
  void CompareWith(std::string_view expected, const std::string& name, LineEnd ending);
  // Writes nowhere but to the end of `text`, which must outlive the writing.
  void CollectInto(std::string& text, const std::string& name, LineEnd ending);

  // The line's bytes as they are, then the line end.
  void WriteLine(std::string_view line);
  void WriteBytes(std::string_view bytes);
  // Like WriteBytes, but the bytes are not copied: they must stay as they
  // are until the next Flush, Sync or Close (a mapped source does).
  void WriteBorrowed(std::string_view bytes);
  void Flush();
  // With more than one thread, a large batch of scattered pieces is copied
  // into buffers on helper threads and written from there (WriteGathered);
  // with one, the default, every piece is handed to the kernel as it is.
  void GatherOnThreads(int threads) { gatherThreads_ = threads; }
  bool Gathers() const { return gatherThreads_ > 1; }
  // About `count` bytes are coming. For a large text written at the end of
  // a Linux ext4 file, that much room is set aside on the disk first (the
  // file's size stays as it is): the kernel takes writes into set-aside
  // blocks in about two thirds of the time. Close gives back what was not
  // used. Elsewhere, or when it fails, nothing happens.
  void ExpectBytes(uint64_t count);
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
  LineEnd Ending() const { return ending_; }
  // Bytes written so far, pending ones included.
  uint64_t BytesWritten() const { return written_ + pendingBytes_; }
  // When comparing: how many of the bytes written first are the expected
  // text's first bytes; BytesWritten() while no byte has differed.
  uint64_t MatchingBytes() const { return matching_; }
  bool Comparing() const { return comparing_; }

 private:
  void AddPiece(const char* bytes, size_t count);
  bool BatchFull() const;
  bool Gathering() const;
  void WritePiecesInTurn();
  void WriteGatheredPieces();
  [[noreturn]] void RaiseWriteFailure(int errnoValue) const;
  void Compare(std::string_view bytes);
  void StartWriteback();
  void GiveBackUnusedRoom();

  int fd_ = -1;
  bool ownsDescriptor_ = false;
  std::string name_;
  LineEnd ending_ = LineEnd::kCrLf;
  std::string_view lineEnd_;
  // What is still to be written, in order: runs of the buffer and borrowed
  // bytes, handed to one writev. The buffer never grows, so the pieces that
  // point into it stay valid.
  std::vector<char> buffer_;
  std::vector<WritePiece> pieces_;
  uint64_t pendingBytes_ = 0;
  uint64_t written_ = 0;
  uint64_t writebackFrom_ = 0;  // what is written before has been handed to the disk
  int gatherThreads_ = 1;
  // Set aside by ExpectBytes: from where, and up to where; 0 and 0 when
  // nothing is.
  uint64_t roomFrom_ = 0;
  uint64_t roomEnd_ = 0;
  bool comparing_ = false;
  std::string_view expected_;
  uint64_t matching_ = 0;
  std::string* collected_ = nullptr;  // CollectInto
};

}  // namespace bastidy
