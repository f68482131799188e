// Turns the bytes a terminal sends into PC keys and mouse driver states.
//
// Terminals encode the same key many ways (CSI and SS3 forms, "~" codes, the
// rxvt and Linux console variants) and start every sequence with the byte
// the Esc key sends alone, so the decoder holds an Esc until either the rest
// of a sequence or a short silence tells which it was. It is a pure function
// of the bytes and the times they were read: no tty, no clock of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_backend.h"

namespace bastidy {

struct InputEvent {
  enum class Kind { kKey, kMouse, kInterrupt };
  Kind kind = Kind::kKey;
  std::string key;    // kKey: one character, or NUL and a scan code
  MouseReport mouse;  // kMouse: pointer and buttons after the report, a wheel notch
  bool operator==(const InputEvent&) const = default;
};

class InputDecoder {
 public:
  // How long an Esc waits for the rest of a sequence; also how long an
  // unfinished sequence may pause before it is thrown away.
  static constexpr std::int64_t kEscTimeoutMs = 40;

  // utf8: input characters arrive as UTF-8; otherwise as Latin-1 bytes.
  explicit InputDecoder(bool utf8) : utf8_(utf8) {}

  // Decodes bytes read at now (milliseconds of a monotonic clock), after
  // settling whatever timed out before now.
  void Feed(std::string_view bytes, std::int64_t now, std::vector<InputEvent>& events);
  // Delivers a lone Esc, or drops an unfinished sequence, once its time is up.
  void Expire(std::int64_t now, std::vector<InputEvent>& events);
  // When Expire will next have something to do; none while nothing waits.
  std::optional<std::int64_t> Deadline() const;

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxFunction, kSs3, kX10Mouse, kUtf8 };

  void Step(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events);
  void Ground(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events);
  void AfterEscape(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events);
  void InCsi(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events);
  void InSs3(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events);
  void InUtf8(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events);
  void FinishCsi(char final, std::vector<InputEvent>& events);
  void Character(char32_t character, std::vector<InputEvent>& events);
  // A mouse report: tb the terminal's button byte (X10 form, without the
  // offset of 32), at a 1-based terminal cell; release for SGR's "m".
  void Mouse(int tb, int column, int row, bool release, std::vector<InputEvent>& events);

  bool utf8_;
  State state_ = State::kGround;
  std::int64_t lastByteAt_ = 0;  // when the pending sequence last grew
  std::string sequence_;         // parameter and intermediate bytes, or mouse bytes
  bool overlong_ = false;        // sequence_ hit its cap; the rest is dropped
  bool altPrefix_ = false;       // an Esc before a UTF-8 character (Alt + key)
  int utf8Missing_ = 0;
  char32_t utf8Character_ = 0;
  bool afterCr_ = false;  // LF (or NUL) right after CR is part of the same Enter
  std::int64_t crAt_ = 0;
  int buttons_ = 0;  // mouse driver button bits, kept across reports
};

}  // namespace bastidy
