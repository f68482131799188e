// The terminal device itself: raw mode and back, its size, and reads and
// writes that cope with signals and a terminal that has gone away.
#pragma once

#include <termios.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace bastidy {

struct TerminalSize {
  int rows = 0;  // 0 when the terminal does not say
  int columns = 0;
};

class Tty {
 public:
  // Adopts fd, a terminal; owned: close it at the end.
  Tty(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // The controlling terminal (/dev/tty), whatever stdin and stdout are;
  // null and the reason when there is none.
  static std::unique_ptr<Tty> OpenControlling(std::string* whyNot);

  int fd() const { return fd_; }

  // Remembers the terminal's mode so that RestoreMode can put it back.
  bool SaveMode(std::string* whyNot);
  const termios& SavedMode() const { return saved_; }
  // Raw mode: bytes arrive one by one, unechoed, with no signal keys, no
  // flow control and no CR/LF translation; reads never wait, whatever mode
  // the terminal is put in afterwards.
  void EnterRawMode();
  void RestoreMode();

  TerminalSize Size() const;

  // Writes all of bytes; false once the terminal is gone.
  bool Write(std::string_view bytes);
  // Appends what is waiting to be read, without waiting; false once the
  // terminal is gone (hung up).
  bool ReadAvailable(std::string& into);

 private:
  int fd_;
  bool owned_;
  termios saved_{};
  bool haveSaved_ = false;
};

}  // namespace bastidy
