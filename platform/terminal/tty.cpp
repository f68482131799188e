#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bastidy {

Tty::~Tty() {
  if (owned_ && fd_ >= 0) close(fd_);
}

std::unique_ptr<Tty> Tty::OpenControlling(std::string* whyNot) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (whyNot) *whyNot = std::string("no terminal to run on (/dev/tty: ") + strerror(errno) + ")";
    return nullptr;
  }
  if (!isatty(fd)) {
    close(fd);
    if (whyNot) *whyNot = "no terminal to run on (/dev/tty is not a terminal)";
    return nullptr;
  }
  return std::make_unique<Tty>(fd, true);
}

bool Tty::SaveMode(std::string* whyNot) {
  if (tcgetattr(fd_, &saved_) != 0) {
    if (whyNot) *whyNot = std::string("cannot read the terminal mode: ") + strerror(errno);
    return false;
  }
  haveSaved_ = true;
  return true;
}

void Tty::EnterRawMode() {
  if (!haveSaved_) return;
  termios raw = saved_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;  // read returns at once, with whatever is there
  raw.c_cc[VTIME] = 0;
  while (tcsetattr(fd_, TCSANOW, &raw) != 0 && errno == EINTR) {
  }
  // And never waits in line mode either: after a stop the shell has had the
  // terminal, and it is in line mode until the continue is handled.
  int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

void Tty::RestoreMode() {
  if (!haveSaved_) return;
  while (tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
}

TerminalSize Tty::Size() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

bool Tty::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{fd_, POLLOUT, 0};
      poll(&out, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

bool Tty::ReadAvailable(std::string& into) {
  char buffer[4096];
  while (true) {
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      if (static_cast<std::size_t>(got) < sizeof buffer) return true;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN) {
      return true;
    } else if (got == 0) {
      // With VMIN 0 an empty read means nothing is waiting; a hang-up shows
      // as POLLHUP or EIO, and SIGHUP.
      return true;
    } else {
      return false;
    }
  }
}

}  // namespace bastidy
