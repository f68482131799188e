#include "text/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/mapping_faults.h"
#include "text/errors.h"
#include "text/gathered_write.h"
#include "text/system_calls.h"

namespace bastidy {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kWriteBufferSize = 256 * 1024;
constexpr size_t kMaxPieces = 1024;  // IOV_MAX on Linux
// A writer that gathers keeps the pieces of a whole pass, up to this many
// (4 MB of them), for one gathered write: the workers then start once, and
// the ring does not run dry between batches. A cap of 65,536 cut the
// 200 MB benchmark file's procedures into four batches.
constexpr size_t kMaxGatheredPieces = 256 * 1024;
// A batch is gathered from this size on, when its pieces are on average
// smaller than kScatteredPiece: larger ones the kernel copies as fast
// from where they are.
constexpr uint64_t kGatherFrom = 4 << 20;
constexpr uint64_t kScatteredPiece = 16 * 1024;
constexpr size_t kShortestBorrowed = 256;

const char* Find(std::string_view text, char c) {
  if (text.empty()) return nullptr;  // an empty file has no mapping at all
  return static_cast<const char*>(std::memchr(text.data(), c, text.size()));
}

}  // namespace

std::string_view LineEndBytes(LineEnd ending) {
  switch (ending) {
    case LineEnd::kLf:
      return "\n";
    case LineEnd::kCr:
      return "\r";
    case LineEnd::kCrLf:
      break;
  }
  return "\r\n";
}

LineEnd MostCommonLineEnd(const LineEndCounts& counts) {
  if (counts.lf > counts.crLf && counts.lf > counts.cr) return LineEnd::kLf;
  if (counts.cr > counts.crLf && counts.cr > counts.lf) return LineEnd::kCr;
  return LineEnd::kCrLf;
}

LineEndCounts CountLineEnds(std::string_view text) {
  LineEndCounts counts;
  bool empty = true;  // the line so far
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r') {
      if (at + 1 < text.size() && text[at + 1] == '\n') {
        counts.crLf += !empty;
        ++at;
      } else {
        counts.cr += !empty;
      }
      empty = true;
    } else if (text[at] == '\n') {
      counts.lf += !empty;
      empty = true;
    } else {
      empty = false;
    }
  }
  return counts;
}

std::string_view TextBeforeEndMark(std::string_view bytes) {
  const char* mark = Find(bytes, kCtrlZ);
  return mark ? bytes.substr(0, mark - bytes.data()) : bytes;
}

LineEnd LineEndOf(std::string_view text) {
  return MostCommonLineEnd(CountLineEnds(text));
}

std::string_view LineCursor::ReadLineView() {
  if (AtEnd()) RaiseError(kReadPastEnd, "read past the end of the file");
  const char* start = text_.data() + position_;
  const size_t remaining = text_.size() - position_;
  // Looking one byte past the longest line is enough to tell it is too long.
  const size_t window = std::min(remaining, kMaxLineLength + 1);
  const char* end =
      std::find_if(start, start + window, [](char c) { return c == '\r' || c == '\n'; });
  if (end == start + window) end = nullptr;
  const size_t length = end != nullptr ? static_cast<size_t>(end - start) : remaining;
  if (length > kMaxLineLength) {
    RaiseError(kStringTooLong, (lineNumberKnown_ ? "line " + std::to_string(linesRead_ + 1) + " is"
                                                 : std::string("a line is")) +
                                   " longer than 32750 bytes");
  }
  position_ += length;
  lastLineEnd_ = LineEndAt(text_, position_);
  position_ += lastLineEnd_.size();
  ++linesRead_;
  return {start, length};
}

void LineCursor::SeekTo(uint64_t offset) {
  position_ = offset < text_.size() ? offset : text_.size();
  lineNumberKnown_ = false;
}

void LineReader::OpenForReading(const std::string& name) {
  Close();
  file_.Open(name);
  text_ = TextBeforeEndMark(file_.Bytes());
  ending_ = LineEndOf(text_);
  cursor_ = LineCursor(text_);
}

void LineReader::Close() {
  file_.Close();
  text_ = {};
  cursor_ = LineCursor();
  ending_ = LineEnd::kCrLf;
}

LineWriter::LineWriter() {
  buffer_.reserve(kWriteBufferSize);
  pieces_.reserve(kMaxPieces);
}

void LineWriter::CreateForWriting(const std::string& name, unsigned mode) {
  Discard();
  int fd = CreateFileForWriting(name, mode);
  if (fd < 0) {
    if (errno == ELOOP)
      RaiseError(kPathNotFound, "cannot create " + name + ": it is a symbolic link");
    RaiseErrno(errno, "cannot create " + name);
  }
  UseDescriptor(fd, name);
  ownsDescriptor_ = true;
}

void LineWriter::UseDescriptor(int fd, const std::string& name) {
  Discard();
  fd_ = fd;
  ownsDescriptor_ = false;
  name_ = name;
  written_ = 0;
}

void LineWriter::AdoptDescriptor(int fd, const std::string& name) {
  UseDescriptor(fd, name);
  ownsDescriptor_ = true;
}

void LineWriter::Write(std::string_view bytes) {
  if (bytes.size() > kWriteBufferSize / 4) {
    // Too long to copy: written at once, while the caller still holds it.
    if (BatchFull()) Flush();
    AddPiece(bytes.data(), bytes.size());
    return Flush();
  }
  if (buffer_.size() + bytes.size() > kWriteBufferSize || BatchFull()) Flush();
  // The buffer was reserved for kWriteBufferSize bytes and the check above
  // keeps it within that, so the insert never reallocates: the pieces that
  // point into it stay valid.
  const char* copy = buffer_.data() + buffer_.size();
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  AddPiece(copy, bytes.size());  // cppcheck-suppress invalidContainer
}

void LineWriter::WriteBorrowed(std::string_view bytes) {
  if (bytes.size() < kShortestBorrowed) return Write(bytes);
  if (BatchFull()) Flush();
  AddPiece(bytes.data(), bytes.size());
}

void LineWriter::Abandon() {
  const bool created = CreatedFile();
  Discard();
  if (created) RemoveFile(name_);
}

// Room for a new piece has been made by the caller.
void LineWriter::AddPiece(const char* bytes, size_t count) {
  if (count == 0) return;
  if (!pieces_.empty()) {
    WritePiece& last = pieces_.back();
    if (static_cast<const char*>(last.iov_base) + last.iov_len == bytes) {
      last.iov_len += count;
      pendingBytes_ += count;
      return;
    }
  }
  pieces_.push_back({const_cast<char*>(bytes), count});
  pendingBytes_ += count;
}

bool LineWriter::BatchFull() const {
  return pieces_.size() >= (Gathers() ? kMaxGatheredPieces : kMaxPieces);
}

bool LineWriter::Gathering() const {
  return Gathers() && pendingBytes_ >= kGatherFrom &&
         pieces_.size() * kScatteredPiece > pendingBytes_;
}

// A write that failed with `errnoValue`; 0 stands for one that stored
// nothing, which is a full disk.
void LineWriter::RaiseWriteFailure(int errnoValue) const {
  if (errnoValue != 0) RaiseErrno(errnoValue, "cannot write " + name_);
  RaiseError(kDiskFull, "cannot write " + name_ + ": the disk is full");
}

void LineWriter::Flush() {
  // Emptied even when the write fails: the next flush must not repeat it.
  try {
    if (Gathering()) {
      WriteGatheredPieces();
    } else {
      WritePiecesInTurn();
    }
  } catch (...) {
    pieces_.clear();
    buffer_.clear();
    pendingBytes_ = 0;
    throw;
  }
  pieces_.clear();
  buffer_.clear();
}

void LineWriter::WritePiecesInTurn() {
  size_t first = 0;
  bool touched = false;
  while (first < pieces_.size()) {
    int count = static_cast<int>(std::min(pieces_.size() - first, kMaxPieces));
    ssize_t done = SystemCalls.writev(fd_, &pieces_[first], count);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && errno == EFAULT && !touched) {
      // A borrowed piece of a source that another program has cut short:
      // reading it here puts zeros in place of the lost part, and the
      // source is then found changed before anything is replaced.
      for (size_t k = first; k < pieces_.size(); ++k) {
        TouchEveryPage(pieces_[k].iov_base, pieces_[k].iov_len);
      }
      touched = true;
      continue;
    }
    if (done <= 0) RaiseWriteFailure(done < 0 ? errno : 0);
    written_ += static_cast<uint64_t>(done);
    pendingBytes_ -= static_cast<uint64_t>(done);
    for (size_t left = static_cast<size_t>(done); left > 0;) {
      WritePiece& piece = pieces_[first];
      size_t taken = std::min(left, piece.iov_len);
      piece.iov_base = static_cast<char*>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      left -= taken;
      if (piece.iov_len == 0) ++first;
    }
  }
}

// The copying threads read the borrowed pieces themselves; a source cut
// short meanwhile reads as zeros there too (WatchMapping).
void LineWriter::WriteGatheredPieces() {
  const uint64_t before = written_;
  const GatheredWrite outcome =
      WriteGathered(fd_, pieces_.data(), pieces_.size(), gatherThreads_ - 1,
                    [&](uint64_t done) { written_ = before + done; });
  written_ = before + outcome.written;
  pendingBytes_ -= outcome.written;
  if (outcome.error != 0 || outcome.stalled) RaiseWriteFailure(outcome.error);
}

void LineWriter::Sync() {
  Flush();
  if (SystemCalls.fsync(fd_) != 0) RaiseErrno(errno, "cannot save " + name_ + " to disk");
}

void LineWriter::Close() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    Discard();
    throw;
  }
  int fd = fd_;
  bool owned = ownsDescriptor_;
  fd_ = -1;
  if (owned && CloseFile(fd) != 0 && errno != EINTR) RaiseErrno(errno, "cannot close " + name_);
}

void LineWriter::Discard() {
  buffer_.clear();
  pieces_.clear();
  pendingBytes_ = 0;
  if (fd_ >= 0 && ownsDescriptor_) CloseFile(fd_);
  fd_ = -1;
}

}  // namespace bastidy
