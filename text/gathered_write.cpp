#include "text/gathered_write.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/worker_threads.h"
#include "text/system_calls.h"

namespace bastidy {

namespace {

// Eight buffers of 256 KB. The kernel takes them faster than buffers of
// 128 KB, and rings of larger or more buffers made the whole job slower
// (doc/performance.md has the figures).
constexpr size_t kBufferBytes = size_t{256} * 1024;
constexpr size_t kBuffers = 8;
constexpr size_t kNone = SIZE_MAX;
// How many pieces ahead a copying thread prefetches the bytes it will copy.
constexpr size_t kReadAhead = 8;
// How long a copying thread that finds the ring full sleeps before it
// looks again: less than the ring takes to write, so it is full again
// before the writer runs short.
constexpr std::chrono::microseconds kWhileFull{100};

// Where a buffer's bytes begin among the pieces.
struct BufferStart {
  size_t piece;
  size_t offset;  // into that piece
};

class Ring {
 public:
  Ring(int fd, const WritePiece* pieces, size_t count, const std::function<void(uint64_t)>& wrote)
      : fd_(fd), pieces_(pieces), count_(count), wrote_(wrote) {
    // Buffer b holds the bytes from b * kBufferBytes on.
    uint64_t at = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint64_t end = at + pieces[i].iov_len;
      for (uint64_t next = (at + kBufferBytes - 1) / kBufferBytes * kBufferBytes; next < end;
           next += kBufferBytes) {
        starts_.push_back({i, static_cast<size_t>(next - at)});
      }
      at = end;
    }
    total_ = at;
    memory_ = std::make_unique_for_overwrite<char[]>(kBufferBytes * kBuffers);
    for (std::atomic<size_t>& holds : holds_) holds.store(kNone);
  }

  // Run by the calling thread and each worker: the calling thread writes,
  // the workers copy.
  void Run(std::thread::id writer) {
    if (std::this_thread::get_id() == writer) {
      WriteAll();
    } else {
      CopyWhileWanted();
    }
  }

  GatheredWrite Outcome() const { return outcome_; }

 private:
  size_t Buffers() const { return starts_.size(); }
  char* Slot(size_t buffer) { return memory_.get() + buffer % kBuffers * kBufferBytes; }
  size_t BytesIn(size_t buffer) const {
    return static_cast<size_t>(std::min<uint64_t>(kBufferBytes, total_ - buffer * kBufferBytes));
  }

  void Copy(size_t buffer) {
    char* to = Slot(buffer);
    size_t left = BytesIn(buffer);
    size_t piece = starts_[buffer].piece;
    size_t offset = starts_[buffer].offset;
    while (left > 0) {
      if (piece + kReadAhead < count_) __builtin_prefetch(pieces_[piece + kReadAhead].iov_base);
      const size_t taken = std::min(left, pieces_[piece].iov_len - offset);
      std::memcpy(to, static_cast<const char*>(pieces_[piece].iov_base) + offset, taken);
      to += taken;
      left -= taken;
      offset = 0;
      ++piece;
    }
    holds_[buffer % kBuffers].store(buffer, std::memory_order_release);
  }

  // Takes `buffer` to copy when no thread has taken it yet.
  bool Take(size_t buffer) {
    size_t expected = buffer;
    return next_.compare_exchange_strong(expected, buffer + 1);
  }

  // The copying threads are mostly ahead of the writes, so they often find
  // the ring full. They sleep a little then and look again. Spinning there
  // keeps a core from the threads at work on a busy machine, the writer's
  // among them; being woken costs the writer a system call for every
  // buffer it writes, which on an idle machine made the whole job slower
  // than spinning did.
  void CopyWhileWanted() {
    for (;;) {
      const size_t buffer = next_.load();
      if (buffer >= Buffers() || stop_.load()) return;
      // The ring is full until the calling thread has written the buffer
      // that held this slot before.
      if (buffer >= done_.load(std::memory_order_acquire) + kBuffers) {
        std::this_thread::sleep_for(kWhileFull);
        continue;
      }
      if (Take(buffer)) Copy(buffer);
    }
  }

  void WriteAll() {
    for (size_t buffer = 0; buffer < Buffers(); ++buffer) {
      // A buffer no worker has come for yet is copied here.
      if (Take(buffer)) Copy(buffer);
      unsigned turns = 0;
      while (holds_[buffer % kBuffers].load(std::memory_order_acquire) != buffer)
        PauseWhileWaiting(turns);
      if (!WriteOut(Slot(buffer), BytesIn(buffer))) break;
      done_.store(buffer + 1, std::memory_order_release);
      if (wrote_) wrote_(outcome_.written);
    }
    stop_.store(true);
  }

  bool WriteOut(char* bytes, size_t size) {
    while (size > 0) {
      WritePiece piece{bytes, size};
      const ssize_t done = SystemCalls.writev(fd_, &piece, 1);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) {
        outcome_.error = errno;
        return false;
      }
      if (done == 0) {
        outcome_.stalled = true;
        return false;
      }
      outcome_.written += static_cast<uint64_t>(done);
      bytes += done;
      size -= static_cast<size_t>(done);
    }
    return true;
  }

  const int fd_;
  const WritePiece* const pieces_;
  const size_t count_;
  const std::function<void(uint64_t)>& wrote_;
  uint64_t total_ = 0;
  std::vector<BufferStart> starts_;
  std::unique_ptr<char[]> memory_;
  std::atomic<size_t> holds_[kBuffers];  // which buffer each slot holds, once copied
  std::atomic<size_t> next_{0};          // the first buffer no thread has taken
  std::atomic<size_t> done_{0};          // buffers written
  std::atomic<bool> stop_{false};
  GatheredWrite outcome_;
};

}  // namespace

GatheredWrite WriteGathered(int fd, const WritePiece* pieces, size_t count, int workers,
                            const std::function<void(uint64_t)>& wrote) {
  Ring ring(fd, pieces, count, wrote);
  const std::thread::id writer = std::this_thread::get_id();
  RunWithWorkers(workers, [&] { ring.Run(writer); });
  return ring.Outcome();
}

}  // namespace bastidy
