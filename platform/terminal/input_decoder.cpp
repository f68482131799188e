#include "platform/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/video_memory.h"

namespace bastidy {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kSequenceCap = 32;

InputEvent Key(std::string key) {
  return {InputEvent::Kind::kKey, std::move(key), {}};
}
InputEvent Key(char character) {
  return Key(std::string(1, character));
}
InputEvent Extended(unsigned char scanCode) {
  return Key(ExtendedKey(scanCode));
}

// Alt + letter or digit: the BIOS gives NUL and the key's scan code.
std::optional<unsigned char> AltScanCode(std::uint8_t byte) {
  static constexpr std::array<unsigned char, 26> kLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                             36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                             31, 20, 22, 47, 17, 45, 21, 44};
  if (byte >= 'a' && byte <= 'z') return kLetters[byte - 'a'];
  if (byte >= 'A' && byte <= 'Z') return kLetters[byte - 'A'];
  if (byte >= '1' && byte <= '9') return static_cast<unsigned char>(120 + byte - '1');
  if (byte == '0') return 129;
  return std::nullopt;
}

// The final letter of "CSI A", "CSI 1;5A", "SS3 A" and the rxvt forms.
std::optional<unsigned char> LetterKey(char final) {
  switch (final) {
    case 'A':
    case 'a':  // rxvt: Shift+Up (CSI), Ctrl+Up (SS3)
      return kScanUp;
    case 'B':
    case 'b':
      return kScanDown;
    case 'C':
    case 'c':
      return kScanRight;
    case 'D':
    case 'd':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'Z':
      return kScanShiftTab;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<unsigned char>(kScanF1 + (final - 'P'));
    default:
      return std::nullopt;
  }
}

// "CSI n ~" (xterm, VT220, Linux console) and rxvt's "^", "$", "@" finals
// for the same keys with Ctrl and Shift.
std::optional<unsigned char> TildeKey(int code) {
  switch (code) {
    case 1:
    case 7:  // rxvt
      return kScanHome;
    case 2:
      return kScanInsert;
    case 3:
      return kScanDelete;
    case 4:
    case 8:  // rxvt
      return kScanEnd;
    case 5:
      return kScanPgUp;
    case 6:
      return kScanPgDn;
    default:
      break;
  }
  if (code >= 11 && code <= 15) return static_cast<unsigned char>(kScanF1 + code - 11);
  if (code >= 17 && code <= 21) return static_cast<unsigned char>(kScanF1 + 5 + code - 17);
  return std::nullopt;
}

// The application keypad (SS3 j-y, X, M): the keys' own characters.
std::optional<char> KeypadCharacter(char final) {
  if (final == 'M') return kKeyEnter;
  if (final == 'X') return '=';
  if (final >= 'j' && final <= 'y') return "*+,-./0123456789"[final - 'j'];
  return std::nullopt;
}

// Numbers separated by ';' (empty ones read as 0); none when anything else
// is in the way.
std::optional<std::vector<int>> Numbers(std::string_view text) {
  std::vector<int> numbers;
  while (true) {
    std::size_t end = std::min(text.find(';'), text.size());
    int value = 0;
    if (end > 0) {
      auto [next, error] = std::from_chars(text.data(), text.data() + end, value);
      if (error != std::errc() || next != text.data() + end) return std::nullopt;
    }
    numbers.push_back(value);
    if (end == text.size()) return numbers;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

void InputDecoder::Feed(std::string_view bytes, std::int64_t now, std::vector<InputEvent>& events) {
  Expire(now, events);
  for (char byte : bytes) Step(static_cast<std::uint8_t>(byte), now, events);
}

void InputDecoder::Expire(std::int64_t now, std::vector<InputEvent>& events) {
  if (state_ == State::kGround || now < lastByteAt_ + kEscTimeoutMs) return;
  if (state_ == State::kEscape) events.push_back(Key(kKeyEsc));
  state_ = State::kGround;
}

std::optional<std::int64_t> InputDecoder::Deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return lastByteAt_ + kEscTimeoutMs;
}

void InputDecoder::Step(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events) {
  if (state_ != State::kGround) lastByteAt_ = now;
  switch (state_) {
    case State::kGround:
      Ground(byte, now, events);
      break;
    case State::kEscape:
      AfterEscape(byte, now, events);
      break;
    case State::kCsi:
      InCsi(byte, now, events);
      break;
    case State::kLinuxFunction:
      // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
      state_ = State::kGround;
      if (byte >= 'A' && byte <= 'E') {
        events.push_back(Extended(static_cast<unsigned char>(kScanF1 + byte - 'A')));
      } else if (byte < 0x20 || byte >= 0x7F) {
        Ground(byte, now, events);
      }
      break;
    case State::kSs3:
      InSs3(byte, now, events);
      break;
    case State::kX10Mouse:
      // ESC [ M and three raw bytes, each offset by 32: buttons, column, row.
      sequence_ += static_cast<char>(byte);
      if (sequence_.size() == 3) {
        state_ = State::kGround;
        auto raw = [&](int i) { return static_cast<std::uint8_t>(sequence_[i]) - 32; };
        Mouse(raw(0), raw(1), raw(2), false, events);
      }
      break;
    case State::kUtf8:
      InUtf8(byte, now, events);
      break;
  }
}

void InputDecoder::Ground(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events) {
  bool afterCr = afterCr_ && now - crAt_ < kEscTimeoutMs;
  afterCr_ = false;
  if (byte == kEsc) {
    state_ = State::kEscape;
    lastByteAt_ = now;
  } else if (byte == 0x03) {
    // Ctrl-C: raw mode keeps the terminal from turning it into SIGINT.
    events.push_back({InputEvent::Kind::kInterrupt, "", {}});
  } else if (byte == '\r' || byte == '\n') {
    // Enter sends CR, some terminals LF, a few CR LF or CR NUL.
    if (byte == '\r' || !afterCr) events.push_back(Key(kKeyEnter));
    afterCr_ = byte == '\r';
    crAt_ = now;
  } else if (byte == 0x00) {
    // Ctrl-Space: no character the PC would deliver.
  } else if (byte == 0x7F || byte == 0x08) {
    events.push_back(Key('\b'));
  } else if (byte < 0x80) {
    events.push_back(Key(static_cast<char>(byte)));
  } else if (!utf8_) {
    Character(byte, events);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::kUtf8;
    lastByteAt_ = now;
    utf8Missing_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    utf8Character_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
  }
  // Any other byte is no start of a UTF-8 character: dropped.
}

void InputDecoder::AfterEscape(std::uint8_t byte, std::int64_t now,
                               std::vector<InputEvent>& events) {
  state_ = State::kGround;
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    sequence_.clear();
    overlong_ = false;
  } else if (byte == kEsc) {
    // Esc pressed twice: the first one is complete.
    events.push_back(Key(kKeyEsc));
    state_ = State::kEscape;
  } else if (byte == 0x03) {
    Ground(byte, now, events);
  } else if (auto scanCode = AltScanCode(byte)) {
    events.push_back(Extended(*scanCode));
  } else if (byte >= 0x80 && utf8_) {
    // Alt with a non-ASCII character: read the character, then drop it.
    Ground(byte, now, events);
    altPrefix_ = state_ == State::kUtf8;
  }
  // Alt with any other key has no PC meaning: dropped with the Esc.
}

void InputDecoder::InCsi(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events) {
  if (sequence_.empty() && byte == '[') {
    state_ = State::kLinuxFunction;
  } else if (sequence_.empty() && byte == 'M') {
    state_ = State::kX10Mouse;
  } else if (byte >= 0x20 && byte <= 0x3F && byte != '$') {
    // Parameter and intermediate bytes; a runaway sequence keeps being
    // swallowed up to its final byte.
    if (sequence_.size() < kSequenceCap) {
      sequence_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
  } else if ((byte >= 0x40 && byte <= 0x7E) || byte == '$') {
    // '$' ends rxvt's Shift forms (ESC [ 2 $), though it is an intermediate
    // byte elsewhere.
    state_ = State::kGround;
    if (!overlong_) FinishCsi(static_cast<char>(byte), events);
  } else {
    // A control or a non-ASCII byte cannot be part of the sequence: the
    // sequence so far is dropped and the byte counts on its own.
    state_ = State::kGround;
    Ground(byte, now, events);
  }
}

void InputDecoder::FinishCsi(char final, std::vector<InputEvent>& events) {
  std::string_view text = sequence_;
  if (!text.empty() && text.front() == '<') {
    // SGR mouse report: CSI < b ; column ; row M (press, motion) or m (release).
    auto numbers = Numbers(text.substr(1));
    if ((final == 'M' || final == 'm') && numbers && numbers->size() == 3) {
      Mouse((*numbers)[0], (*numbers)[1], (*numbers)[2], final == 'm', events);
    }
    return;
  }
  auto numbers = Numbers(text);
  if (!numbers) return;  // private replies and anything else with odd bytes
  if (final == 'M' && numbers->size() == 3) {
    // urxvt's decimal form of the X10 report: CSI b ; column ; row M.
    Mouse((*numbers)[0] - 32, (*numbers)[1], (*numbers)[2], false, events);
  } else if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (auto scanCode = TildeKey(numbers->front())) events.push_back(Extended(*scanCode));
  } else if (auto scanCode = LetterKey(final)) {
    events.push_back(Extended(*scanCode));
  }
}

void InputDecoder::InSs3(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    // Some terminals put a modifier here: ESC O 5 P, ESC O 1;2 P.
    if (sequence_.size() < kSequenceCap) sequence_ += static_cast<char>(byte);
    return;
  }
  state_ = State::kGround;
  if (byte >= 0x40 && byte <= 0x7E) {
    if (auto scanCode = LetterKey(static_cast<char>(byte)); scanCode && byte != 'Z') {
      events.push_back(Extended(*scanCode));
    } else if (auto character = KeypadCharacter(static_cast<char>(byte))) {
      events.push_back(Key(*character));
    }
  } else if (byte < 0x20 || byte >= 0x7F) {
    Ground(byte, now, events);
  }
}

void InputDecoder::InUtf8(std::uint8_t byte, std::int64_t now, std::vector<InputEvent>& events) {
  if ((byte & 0xC0) != 0x80) {
    // The character broke off: dropped; the byte counts on its own.
    state_ = State::kGround;
    altPrefix_ = false;
    Ground(byte, now, events);
    return;
  }
  utf8Character_ = (utf8Character_ << 6) | (byte & 0x3F);
  if (--utf8Missing_ > 0) return;
  state_ = State::kGround;
  if (!altPrefix_) Character(utf8Character_, events);
  altPrefix_ = false;
}

void InputDecoder::Character(char32_t character, std::vector<InputEvent>& events) {
  if (auto code = UnicodeToCp437(character)) events.push_back(Key(static_cast<char>(*code)));
}

void InputDecoder::Mouse(int tb, int column, int row, bool release,
                         std::vector<InputEvent>& events) {
  int wheel = 0;
  if (tb & 128) {
    // Buttons 8 to 11 (back, forward): nothing the driver knows.
  } else if (tb & 64) {
    // The wheel: 64 a notch away from the user, 65 toward; 66 and 67, the
    // sideways wheel, and a release of a wheel button only move the pointer.
    if ((tb & 3) == 0 && !release) wheel = -1;
    if ((tb & 3) == 1 && !release) wheel = 1;
  } else {
    // The terminal numbers left, middle, right 0, 1, 2 and uses 3 for "no
    // button"; the driver's bits are left 1, right 2, middle 4.
    static constexpr std::array<int, 4> kBit = {1, 4, 2, 0};
    int bit = kBit[tb & 3];
    if (bit == 0) {
      buttons_ = 0;  // a report with no button held: everything is up
    } else if (release) {
      buttons_ &= ~bit;
    } else {
      buttons_ |= bit;  // a press, or motion with the button held
    }
  }
  column = std::clamp(column, 1, kScreenColumns);
  row = std::clamp(row, 1, kScreenRows);
  events.push_back(
      {InputEvent::Kind::kMouse, "", {(column - 1) * 8, (row - 1) * 8, buttons_, wheel}});
}

}  // namespace bastidy
