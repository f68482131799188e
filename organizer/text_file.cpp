/*
 * Reads a text line by line from its mapped bytes, and writes text through a buffer. Opening
 * settles where the text ends and which line end it uses; each read then returns a view into those
 * bytes, not a copy, and moves past the line end. Written bytes gather in the buffer until it
 * would overflow or until Sync or Close flushes it, so a writer needs one of those two after its
 * last write.
 */
#include "organizer/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "organizer/errors.h"
#include "organizer/system_calls.h"

namespace bastidy {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kWriteBufferSize = 256 * 1024;

const char* Find(std::string_view text, char c) {
  if (text.empty()) return nullptr;  // an empty file has no mapping at all
  return static_cast<const char*>(std::memchr(text.data(), c, text.size()));
}

// A CR anywhere before the end mark keeps the DOS rules; otherwise an LF
// makes it a Unix file.
LineEnd LineEndOf(std::string_view text) {
  if (Find(text, '\r') != nullptr) return LineEnd::kCrLf;
  if (Find(text, '\n') != nullptr) return LineEnd::kLf;
  return LineEnd::kCrLf;
}

}  // namespace

std::string_view LineEndBytes(LineEnd ending) {
  return ending == LineEnd::kLf ? std::string_view("\n") : std::string_view("\r\n");
}

void LineReader::OpenForReading(const std::string& name) {
  Close();
  file_.Open(name);
  text_ = file_.Bytes();
  // Cut before the line end is chosen, so that a CR behind the end mark has no say in it.
  if (const char* mark = Find(text_, kCtrlZ)) text_ = text_.substr(0, mark - text_.data());
  ending_ = LineEndOf(text_);
}

std::string_view LineReader::ReadLineView() {
  if (AtEndOfFile()) RaiseError(kReadPastEnd, "read past the end of the file");
  std::string_view rest = text_.substr(position_);
  // Looking one byte past the longest line is enough to tell it is too long.
  std::string_view window = rest.substr(0, kMaxLineLength + 1);
  const char* end = Find(window, ending_ == LineEnd::kLf ? '\n' : '\r');
  // With no line end in the window, the rest is either an unended last line or too long: 10 bytes
  // left make a line of 10, 40000 left give a length over the limit and raise.
  size_t length = end != nullptr ? static_cast<size_t>(end - rest.data()) : rest.size();
  if (length > kMaxLineLength) {
    RaiseError(kStringTooLong, (lineNumberKnown_ ? "line " + std::to_string(linesRead_ + 1) + " is"
                                                 : std::string("a line is")) +
                                   " longer than 32750 bytes");
  }
  std::string_view line = rest.substr(0, length);
  position_ += length;
  if (end != nullptr) {
    ++position_;
    // In a DOS file a CR ends the line with or without an LF after it; an LF on its own stays
    // inside the line.
    if (ending_ == LineEnd::kCrLf && position_ < text_.size() && text_[position_] == '\n') {
      ++position_;
    }
  }
  ++linesRead_;
  return line;
}

void LineReader::SeekTo(uint64_t offset) {
  position_ = offset < text_.size() ? offset : text_.size();
  // The count of lines read no longer tells where in the file a line stands, so errors leave the
  // number out.
  lineNumberKnown_ = false;
}

void LineReader::Close() {
  file_.Close();
  text_ = {};
  position_ = 0;
  ending_ = LineEnd::kCrLf;
  linesRead_ = 0;
  lineNumberKnown_ = true;
}

LineWriter::LineWriter() {
  buffer_.reserve(kWriteBufferSize);
}

void LineWriter::CreateForWriting(const std::string& name, LineEnd ending, mode_t mode) {
  Discard();
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == ELOOP)
      RaiseError(kPathNotFound, "cannot create " + name + ": it is a symbolic link");
    RaiseErrno(errno, "cannot create " + name);
  }
  UseDescriptor(fd, name, ending);
  // Set last, because UseDescriptor marks every descriptor as borrowed.
  ownsDescriptor_ = true;
}

void LineWriter::UseDescriptor(int fd, const std::string& name, LineEnd ending) {
  Discard();
  fd_ = fd;
  ownsDescriptor_ = false;
  name_ = name;
  ending_ = ending;
  lineEnd_ = LineEndBytes(ending);
  written_ = 0;
}

void LineWriter::WriteLine(std::string_view line) {
  WriteBytes(line);
  WriteBytes(lineEnd_);
}

void LineWriter::WriteBytes(std::string_view bytes) {
  // With 200000 bytes held, 100000 more would pass 262144, so the held ones go out first. A piece
  // larger than the whole buffer then skips it, still in order.
  if (buffer_.size() + bytes.size() > kWriteBufferSize) {
    Flush();
    if (bytes.size() > kWriteBufferSize) {
      WriteOut(bytes.data(), bytes.size());
      return;
    }
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void LineWriter::Flush() {
  // Emptied even when the write fails: the next flush must not repeat it.
  try {
    WriteOut(buffer_.data(), buffer_.size());
  } catch (...) {
    buffer_.clear();
    throw;
  }
  buffer_.clear();
}

void LineWriter::WriteOut(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t done = SystemCalls.write(fd_, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) RaiseErrno(errno, "cannot write " + name_);
    // A write that stores nothing is a full disk.
    if (done == 0) RaiseError(kDiskFull, "cannot write " + name_ + ": the disk is full");
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes += done;
    count -= static_cast<size_t>(done);
    written_ += static_cast<uint64_t>(done);
  }
}

void LineWriter::Sync() {
  // fsync knows nothing of bytes still in the buffer.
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
  // Forgotten before closing, so that a failed close is not followed by a second one on a number
  // that may be in use again.
  fd_ = -1;
  if (owned && ::close(fd) != 0 && errno != EINTR) RaiseErrno(errno, "cannot close " + name_);
}

// Drops unflushed bytes without an error; a borrowed descriptor stays open for its owner.
void LineWriter::Discard() {
  buffer_.clear();
  if (fd_ >= 0 && ownsDescriptor_) ::close(fd_);
  fd_ = -1;
}

}  // namespace bastidy
