#include "text/text_file.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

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
// (4 MB of them), for one gathered write: the helpers then start once, and
// the ring does not run dry between batches. A cap of 65,536 cut the
// 200 MB benchmark file's procedures into four batches.
constexpr size_t kMaxGatheredPieces = 256 * 1024;
// A batch is gathered from this size on, when its pieces are on average
// smaller than kScatteredPiece: larger ones the kernel copies as fast
// from where they are.
constexpr uint64_t kGatherFrom = 4 << 20;
constexpr uint64_t kScatteredPiece = 16 * 1024;
constexpr size_t kShortestBorrowed = 256;
constexpr uint64_t kWritebackStep = 4 << 20;
// Texts from this size on have room set aside before they are written: for
// small ones the calls cost more than they save.
constexpr uint64_t kSetAsideFrom = 1 << 20;
#if defined(__linux__)
constexpr decltype(statfs::f_type) kExt4Magic = 0xEF53;  // ext2, ext3 and ext4
#endif

const char* Find(std::string_view text, char c) {
  if (text.empty()) return nullptr;  // an empty file has no mapping at all
  return static_cast<const char*>(std::memchr(text.data(), c, text.size()));
}

}  // namespace

std::string_view LineEndBytes(LineEnd ending) {
  return ending == LineEnd::kLf ? std::string_view("\n") : std::string_view("\r\n");
}

std::string_view TextBeforeEndMark(std::string_view bytes) {
  const char* mark = Find(bytes, kCtrlZ);
  return mark ? bytes.substr(0, mark - bytes.data()) : bytes;
}

// A CR anywhere before the end mark keeps the DOS rules; otherwise an LF
// makes it a Unix file.
LineEnd LineEndOf(std::string_view text) {
  if (Find(text, '\r') != nullptr) return LineEnd::kCrLf;
  if (Find(text, '\n') != nullptr) return LineEnd::kLf;
  return LineEnd::kCrLf;
}

std::string_view LineCursor::ReadLineView() {
  if (AtEnd()) RaiseError(kReadPastEnd, "read past the end of the file");
  const char* start = text_.data() + position_;
  const size_t remaining = text_.size() - position_;
  // Looking one byte past the longest line is enough to tell it is too long.
  const size_t window = std::min(remaining, kMaxLineLength + 1);
  const char* end =
      static_cast<const char*>(std::memchr(start, ending_ == LineEnd::kLf ? '\n' : '\r', window));
  const size_t length = end != nullptr ? static_cast<size_t>(end - start) : remaining;
  if (length > kMaxLineLength) {
    RaiseError(kStringTooLong, (lineNumberKnown_ ? "line " + std::to_string(linesRead_ + 1) + " is"
                                                 : std::string("a line is")) +
                                   " longer than 32750 bytes");
  }
  position_ += length;
  if (end != nullptr) {
    ++position_;
    if (ending_ == LineEnd::kCrLf && position_ < text_.size() && text_[position_] == '\n') {
      ++position_;
    }
  }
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
  cursor_ = LineCursor(text_, ending_);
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

void LineWriter::CreateForWriting(const std::string& name, LineEnd ending, unsigned mode) {
  Discard();
  int fd = CreateFileForWriting(name, mode);
  if (fd < 0) {
    if (errno == ELOOP)
      RaiseError(kPathNotFound, "cannot create " + name + ": it is a symbolic link");
    RaiseErrno(errno, "cannot create " + name);
  }
  UseDescriptor(fd, name, ending);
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
  writebackFrom_ = 0;
}

void LineWriter::CompareWith(std::string_view expected, const std::string& name, LineEnd ending) {
  UseDescriptor(-1, name, ending);
  comparing_ = true;
  expected_ = expected;
  matching_ = 0;
}

void LineWriter::CollectInto(std::string& text, const std::string& name, LineEnd ending) {
  CompareWith({}, name, ending);
  collected_ = &text;
}

void LineWriter::Compare(std::string_view bytes) {
  if (collected_ != nullptr) collected_->append(bytes);
  if (matching_ == written_) {
    // The bytes the expected text still has where these go.
    const std::string_view there =
        written_ < expected_.size() ? expected_.substr(written_, bytes.size()) : std::string_view();
    // A piece copied from the very place it would be compared with (in an
    // organized file, every procedure) is equal without reading it.
    if ((there.data() == bytes.data() && there.size() == bytes.size()) || there == bytes) {
      matching_ += bytes.size();
    } else {
      const auto parted = std::mismatch(there.begin(), there.end(), bytes.begin());
      matching_ += static_cast<uint64_t>(parted.first - there.begin());
    }
  }
  written_ += bytes.size();
}

void LineWriter::AdoptDescriptor(int fd, const std::string& name, LineEnd ending) {
  UseDescriptor(fd, name, ending);
  ownsDescriptor_ = true;
}

void LineWriter::WriteLine(std::string_view line) {
  WriteBytes(line);
  WriteBytes(lineEnd_);
}

void LineWriter::WriteBytes(std::string_view bytes) {
  if (comparing_) return Compare(bytes);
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
  if (comparing_) return Compare(bytes);
  // Short texts cost less to copy than to list.
  if (bytes.size() < kShortestBorrowed) return WriteBytes(bytes);
  if (BatchFull()) Flush();
  AddPiece(bytes.data(), bytes.size());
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
    StartWriteback();
  }
}

// The copying threads read the borrowed pieces themselves; a source cut
// short meanwhile reads as zeros there too (WatchMapping).
void LineWriter::WriteGatheredPieces() {
  const uint64_t before = written_;
  const GatheredWrite outcome =
      WriteGathered(fd_, pieces_.data(), pieces_.size(), gatherThreads_ - 1, [&](uint64_t done) {
        written_ = before + done;
        StartWriteback();
      });
  written_ = before + outcome.written;
  pendingBytes_ -= outcome.written;
  if (outcome.error != 0 || outcome.stalled) RaiseWriteFailure(outcome.error);
}

// A file of our own is synced at its end, so the disk may as well start on
// what is written while the rest is still being made: the final sync then
// waits for less. Only the start is asked for; nothing waits here.
void LineWriter::StartWriteback() {
#if defined(__linux__)
  if (!ownsDescriptor_ || written_ - writebackFrom_ < kWritebackStep) return;
  ::sync_file_range(fd_, static_cast<off64_t>(writebackFrom_),
                    static_cast<off64_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = written_;
#endif
}

// Only at the file's end, so that nothing past what is written here can be
// in the room set aside, and only on ext4, where it costs a few
// microseconds; tmpfs, for one, fills the room with zeroed pages at once.
void LineWriter::ExpectBytes(uint64_t count) {
#if defined(__linux__)
  if (fd_ < 0 || comparing_ || count < kSetAsideFrom || roomEnd_ != 0 || BytesWritten() != 0) {
    return;
  }
  struct stat info {};
  struct statfs system {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (::fstatfs(fd_, &system) != 0 || system.f_type != kExt4Magic) return;
  if (::lseek(fd_, 0, SEEK_CUR) != info.st_size) return;
  const auto at = static_cast<uint64_t>(info.st_size);
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at), static_cast<off_t>(count)) !=
      0) {
    return;
  }
  roomFrom_ = at;
  roomEnd_ = at + count;
#else
  (void)count;
#endif
}

// The room past the file's end, where fewer bytes came than were expected:
// cutting the file at its own size gives it back. Not when the file has
// grown past what this writer wrote (another writer at its end).
void LineWriter::GiveBackUnusedRoom() {
#if defined(__linux__)
  const uint64_t end = roomFrom_ + written_;
  const uint64_t roomEnd = std::exchange(roomEnd_, 0);
  roomFrom_ = 0;
  struct stat info {};
  if (end >= roomEnd || fd_ < 0 || ::fstat(fd_, &info) != 0) return;
  if (static_cast<uint64_t>(info.st_size) == end) {
    [[maybe_unused]] const int ignored = ::ftruncate(fd_, info.st_size);
  }
#endif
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
  GiveBackUnusedRoom();
  int fd = fd_;
  bool owned = ownsDescriptor_;
  fd_ = -1;
  if (owned && CloseFile(fd) != 0 && errno != EINTR) RaiseErrno(errno, "cannot close " + name_);
}

void LineWriter::Discard() {
  buffer_.clear();
  pieces_.clear();
  pendingBytes_ = 0;
  comparing_ = false;
  expected_ = {};
  collected_ = nullptr;
  GiveBackUnusedRoom();
  if (fd_ >= 0 && ownsDescriptor_) CloseFile(fd_);
  fd_ = -1;
}

}  // namespace bastidy
