// A pseudo-terminal pair for tests: the console runs on the slave side, the
// test types on the master side and collects what the console draws.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace bastidy {

class PseudoTerminal {
 public:
  PseudoTerminal(int rows, int columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    Resize(rows, columns);
    reader_ = std::thread([this] { ReadLoop(); });
  }
  ~PseudoTerminal() {
    Hangup();
    if (slave_ >= 0) close(slave_);
  }

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  // The slave end, for the console to take over (it closes it then).
  int TakeSlave() {
    int fd = slave_;
    slave_ = -1;
    return fd;
  }

  void Type(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::abort();
  }
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Closes the master side, which hangs the slave side up.
  void Hangup() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Everything the console has written so far.
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // Waits (up to a few seconds) until the output contains needle.
  bool WaitFor(std::string_view needle, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
      return output_.size() > from && output_.find(needle, from) != std::string::npos;
    });
  }

 private:
  void ReadLoop() {
    char buffer[4096];
    while (!stop_) {
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, 10) <= 0) continue;
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) continue;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(got));
      changed_.notify_all();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
};

}  // namespace bastidy
