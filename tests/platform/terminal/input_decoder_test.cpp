/*
 * Feeds raw terminal bytes to an InputDecoder and compares the key, mouse and interrupt events
 * that come out with tables of expected ones. A test lists its rows as Case values; RunTable hands
 * them to Decode, which builds a new decoder per row, feeds the chunks at their own times and then
 * lets pending input expire. Rows therefore share no state, while the chunks of one row share the
 * half-read sequence, the held buttons and a preceding CR. The last test drives the decoder by
 * hand, because it checks the exact millisecond of a timeout.
 */
#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <ostream>

namespace bastidy {

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of InputEvent and outside the unnamed one below. A failed comparison then shows readable events.
void PrintTo(const InputEvent& event, std::ostream* out) {
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      *out << "key";
      // Going through unsigned char keeps codes above 127 positive: the key 0x82 prints as 130,
      // and the Up key as "0 72".
      for (unsigned char c : event.key) *out << ' ' << static_cast<int>(c);
      break;
    case InputEvent::Kind::kMouse:
      *out << "mouse " << event.mouse.x << ',' << event.mouse.y << " b" << event.mouse.buttons;
      if (event.mouse.wheel != 0) *out << " wheel " << event.mouse.wheel;
      break;
    case InputEvent::Kind::kInterrupt:
      *out << "interrupt";
      break;
  }
}

namespace {

InputEvent K(std::string key) {
  return {InputEvent::Kind::kKey, std::move(key), {}};
}
InputEvent K(char c) {
  return K(std::string(1, c));
}
// An extended key is two bytes, NUL and then the scan code. The braces build the string from
// single characters, so the leading NUL is kept, where a plain literal would end at it.
InputEvent X(int scanCode) {
  return K(std::string{'\0', static_cast<char>(scanCode)});
}
// The pointer over a 1-based cell, as the mouse driver reports it, and the
// wheel's notches (negative away from the user).
InputEvent M(int column, int row, int buttons, int wheel = 0) {
  // A cell is 8 driver units wide and high and the first starts at 0, so M(10, 5, 1) expects x 72,
  // y 32 and the left button.
  return {InputEvent::Kind::kMouse, "", {(column - 1) * 8, (row - 1) * 8, buttons, wheel}};
}
const InputEvent kInterrupt{InputEvent::Kind::kInterrupt, "", {}};
const InputEvent kEsc = K('\x1b');

// What one read delivers, and when. The time may be left out for a row with a single chunk.
struct Chunk {
  // A literal converts up to its first NUL, so a row that feeds a NUL has to give the length
  // itself.
  std::string bytes;
  std::int64_t at = 0;  // ms
};

struct Case {
  const char* name;
  std::vector<Chunk> chunks;
  std::vector<InputEvent> expected;
  // Last and defaulted, so that just the rows for a Latin-1 terminal need to name it.
  bool utf8 = true;
};

// Feeds the chunks in order, then lets the clock run well past any timeout.
std::vector<InputEvent> Decode(const Case& c) {
  InputDecoder decoder(c.utf8);
  std::vector<InputEvent> events;
  std::int64_t last = 0;
  for (const Chunk& chunk : c.chunks) {
    // No Expire comes between chunks, so Feed itself has to notice that time has passed: Esc at 0
    // ms and "[A" at 40 ms must give three keys, not the Up arrow.
    decoder.Feed(chunk.bytes, chunk.at, events);
    last = chunk.at;
  }
  // Without this step a trailing Esc would stay pending and never reach the events. An unfinished
  // CSI adds nothing here, since the timeout drops it.
  decoder.Expire(last + 1000, events);
  return events;
}

void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A mismatch does not stop the loop, so the remaining rows still run, and the trace above
    // names the row that failed.
    EXPECT_EQ(Decode(c), c.expected);
  }
}

// Enter comes out as CR whichever byte the terminal sends. An LF soon after a CR belongs to the
// same Enter (5 ms apart gives one key), but 500 ms later it is a second one, so the decoder has
// to remember when the CR came.
TEST(InputDecoderTest, PlainKeys) {
  RunTable({
      {"printable", {{"aZ ~"}}, {K('a'), K('Z'), K(' '), K('~')}},
      {"enter as CR", {{"\r"}}, {K('\r')}},
      {"enter as LF", {{"\n"}}, {K('\r')}},
      {"CR LF is one enter", {{"\r\n"}}, {K('\r')}},
      {"CR LF split", {{"\r", 0}, {"\n", 5}}, {K('\r')}},
      {"CR then LF much later", {{"\r", 0}, {"\n", 500}}, {K('\r'), K('\r')}},
      {"two CRs", {{"\r\r"}}, {K('\r'), K('\r')}},
      {"tab", {{"\t"}}, {K('\t')}},
      {"backspace as DEL", {{"\x7f"}}, {K('\b')}},
      {"backspace as BS", {{"\b"}}, {K('\b')}},
      {"other controls as themselves", {{"\x01\x1a"}}, {K('\x01'), K('\x1a')}},
      {"NUL dropped", {{std::string("a\0b", 3)}}, {K('a'), K('b')}},
      {"ctrl-c interrupts", {{"a\x03"}}, {K('a'), kInterrupt}},
  });
}

// Different encodings of a key must end in the same scan code, and modifiers are dropped:
// "\x1b[1;5A" is plain Up, 72. The expected keypad characters are the final byte less 0x40, so p
// (0x70) gives 0 (0x30) and k (0x6B) gives + (0x2B).
TEST(InputDecoderTest, CursorAndEditingKeysInEveryEncoding) {
  RunTable({
      {"CSI arrows", {{"\x1b[A\x1b[B\x1b[C\x1b[D"}}, {X(72), X(80), X(77), X(75)}},
      {"SS3 arrows", {{"\x1bOA\x1bOB\x1bOC\x1bOD"}}, {X(72), X(80), X(77), X(75)}},
      {"modified arrows", {{"\x1b[1;5A\x1b[1;2D"}}, {X(72), X(75)}},
      {"rxvt shift arrows", {{"\x1b[a\x1b[d"}}, {X(72), X(75)}},
      {"rxvt ctrl arrows", {{"\x1bOb\x1bOc"}}, {X(80), X(77)}},
      {"home end CSI", {{"\x1b[H\x1b[F"}}, {X(71), X(79)}},
      {"home end SS3", {{"\x1bOH\x1bOF"}}, {X(71), X(79)}},
      {"home end vt220", {{"\x1b[1~\x1b[4~"}}, {X(71), X(79)}},
      {"home end rxvt", {{"\x1b[7~\x1b[8~"}}, {X(71), X(79)}},
      {"insert delete pgup pgdn", {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}}, {X(82), X(83), X(73), X(81)}},
      {"modified tilde", {{"\x1b[3;5~\x1b[5;2~"}}, {X(83), X(73)}},
      {"rxvt ctrl and shift tilde", {{"\x1b[5^\x1b[6$\x1b[3@"}}, {X(73), X(81), X(83)}},
      {"shift tab", {{"\x1b[Z"}}, {X(15)}},
      {"keypad enter and digits",
       {{"\x1bOM\x1bOp\x1bOy\x1bOk"}},
       {K('\r'), K('0'), K('9'), K('+')}},
  });
}

// F1 to F10 are scan codes 59 to 68. The vt220 numbers skip 16, so one fixed offset cannot serve:
// 15 gives 63 (less 48 the other way), but 17 gives 64. In the Linux console form the second [
// must not end the sequence, or the letter after it would come out as a typed key.
TEST(InputDecoderTest, FunctionKeysInEveryEncoding) {
  RunTable({
      {"SS3 F1-F4", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {X(59), X(60), X(61), X(62)}},
      {"modified SS3", {{"\x1bO2P\x1bO1;5S"}}, {X(59), X(62)}},
      {"xterm modified CSI", {{"\x1b[1;2P\x1b[1;5R"}}, {X(59), X(61)}},
      {"vt220 F1-F5",
       {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}},
       {X(59), X(60), X(61), X(62), X(63)}},
      {"vt220 F6-F10",
       {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}},
       {X(64), X(65), X(66), X(67), X(68)}},
      {"modified F5", {{"\x1b[15;2~"}}, {X(63)}},
      {"linux console F1-F5", {{"\x1b[[A\x1b[[B\x1b[[E"}}, {X(59), X(60), X(63)}},
      {"F11 F12 have no key here", {{"\x1b[23~\x1b[24~x"}}, {K('x')}},
  });
}

// The plain letter after a swallowed sequence shows that the decoder stopped at the right byte:
// too early and parts of the sequence appear as keys, too late and the letter is lost. An Esc
// followed by another Esc is settled at once as a key, while one followed by Ctrl-C vanishes and
// leaves just the interrupt. The "1" stands in a literal of its own because it would otherwise be
// read as part of the hex escape.
TEST(InputDecoderTest, EscapeAndAltAndUnknownSequences) {
  RunTable({
      {"lone esc after the timeout", {{"\x1b"}}, {kEsc}},
      {"esc then key after the timeout", {{"\x1b", 0}, {"[A", 40}}, {kEsc, K('['), K('A')}},
      {"esc esc", {{"\x1b\x1b"}}, {kEsc, kEsc}},
      {"esc before a sequence", {{"\x1b\x1b[B"}}, {kEsc, X(80)}},
      {"alt letter and digit",
       {{"\x1bx\x1b"
         "1"}},
       {X(45), X(120)}},
      {"alt punctuation dropped", {{"\x1b.a"}}, {K('a')}},
      {"alt with a non-ASCII character dropped", {{"\x1b\xc3\xa9z"}}, {K('z')}},
      {"esc then ctrl-c", {{"\x1b\x03"}}, {kInterrupt}},
      {"unknown CSI swallowed whole", {{"\x1b[99;99;99qz"}}, {K('z')}},
      {"unknown private reply swallowed", {{"\x1b[?1;2cz"}}, {K('z')}},
      {"focus report swallowed", {{"\x1b[Iz\x1b[O"}}, {K('z')}},
      {"intermediate bytes swallowed", {{"\x1b[1 qz"}}, {K('z')}},
      {"unknown SS3 swallowed", {{"\x1bOzq"}}, {K('q')}},
      {"runaway sequence swallowed to its end",
       {{"\x1b[" + std::string(200, '1') + "Az"}},
       {K('z')}},
      {"unfinished CSI dropped at the timeout", {{"\x1b[1;5", 0}, {"A", 100}}, {K('A')}},
      {"control inside CSI ends it", {{"\x1b[1\r"}}, {K('\r')}},
      {"ctrl-c inside CSI still interrupts", {{"\x1b[1;\x03"}}, {kInterrupt}},
      {"esc inside CSI starts over", {{"\x1b[1\x1b[A"}}, {X(72)}},
      {"esc inside SS3 starts over", {{"\x1bO\x1bOB"}}, {X(80)}},
  });
}

// The timeout runs from the latest byte, not from the first: four bytes 35 ms apart take 105 ms in
// all and still make one Home-block key, PgUp. In the X10 form the M does not finish the report,
// since three raw bytes follow it and may come in later reads.
TEST(InputDecoderTest, SequencesSplitAcrossReads) {
  RunTable({
      {"CSI byte by byte", {{"\x1b", 0}, {"[", 10}, {"1", 20}, {"~", 30}}, {X(71)}},
      {"SS3 split", {{"\x1bO", 0}, {"P", 30}}, {X(59)}},
      {"each byte may wait a while", {{"\x1b", 0}, {"[", 35}, {"5", 70}, {"~", 105}}, {X(73)}},
      {"sequence then text in one read", {{"\x1b[Bab"}}, {X(80), K('a'), K('b')}},
      {"SGR mouse split", {{"\x1b[<0;1", 0}, {"0;5M", 5}}, {M(10, 5, 1)}},
      {"X10 mouse split", {{"\x1b[M", 0}, {" !", 5}, {"!", 6}}, {M(1, 1, 1)}},
      {"UTF-8 split", {{"\xc3", 0}, {"\xa9", 5}}, {K('\x82')}},
  });
}

// A character without a code page 437 code gives no key, and a broken one must not take the next
// letter with it. The smiley does have a code, 1, but as a key that would be Ctrl-A, so it is
// dropped as well.
TEST(InputDecoderTest, TypedCharactersBecomeCodePage437) {
  RunTable({
      {"accented letters", {{"\xc3\xa9\xc3\x87\xc3\xbc"}}, {K('\x82'), K('\x80'), K('\x81')}},
      {"box drawing and sterling", {{"\xe2\x94\x80\xc2\xa3"}}, {K('\xc4'), K('\x9c')}},
      {"no-break space as space", {{"\xc2\xa0"}}, {K(' ')}},
      {"not in the code page",
       {{"\xe2\x82\xac"
         "a"}},
       {K('a')}},
      {"four-byte character dropped",
       {{"\xf0\x9f\x98\x80"
         "a"}},
       {K('a')}},
      {"broken character dropped",
       {{"\xc3"
         "a"}},
       {K('a')}},
      {"stray continuation byte dropped",
       {{"\xa9"
         "a"}},
       {K('a')}},
      {"smiley is not Ctrl-A", {{"\xe2\x98\xba"}}, {}},
      {"latin-1 terminal", {{"\xe9\xa3"}}, {K('\x82'), K('\x9c')}, false},
  });
}

// The report numbers left, middle and right 0, 1 and 2, while the driver's bits are 1, 4 and 2;
// right and then middle therefore give 2 and 6, and releasing right leaves 4. Motion adds 32 and a
// Ctrl key 16, so 48 is a left drag. X10 adds 32 to each byte: " *%" is button 0, column 10, row
// 5. Its release code 3 names no button, so it clears the held one.
TEST(InputDecoderTest, MouseReportsKeepTheButtonState) {
  RunTable({
      {"SGR left press and release", {{"\x1b[<0;10;5M\x1b[<0;10;5m"}}, {M(10, 5, 1), M(10, 5, 0)}},
      {"SGR right and middle",
       {{"\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m"}},
       {M(1, 1, 2), M(1, 1, 6), M(1, 1, 4)}},
      {"SGR drag keeps the button",
       {{"\x1b[<0;3;3M\x1b[<32;4;3M\x1b[<32;5;3M"}},
       {M(3, 3, 1), M(4, 3, 1), M(5, 3, 1)}},
      {"drag with a modifier", {{"\x1b[<48;2;2M"}}, {M(2, 2, 1)}},
      {"motion with no button is a release",
       {{"\x1b[<0;1;1M\x1b[<35;2;1M"}},
       {M(1, 1, 1), M(2, 1, 0)}},
      {"the wheel keeps the buttons",
       {{"\x1b[<0;1;1M\x1b[<64;7;7M\x1b[<65;8;8M"}},
       {M(1, 1, 1), M(7, 7, 1, -1), M(8, 8, 1, 1)}},
      {"clamped to 80 x 25", {{"\x1b[<0;200;60M"}}, {M(80, 25, 1)}},
      {"corners", {{"\x1b[<0;80;25m\x1b[<0;1;1m"}}, {M(80, 25, 0), M(1, 1, 0)}},
      {"X10 press and release", {{"\x1b[M *%\x1b[M#*%"}}, {M(10, 5, 1), M(10, 5, 0)}},
      {"X10 right button", {{"\x1b[M\"!!"}}, {M(1, 1, 2)}},
      {"X10 drag", {{"\x1b[M !!\x1b[M@\"!"}}, {M(1, 1, 1), M(2, 1, 1)}},
      {"X10 far column clamps", {{"\x1b[M \xff!"}}, {M(80, 1, 1)}},
      {"urxvt decimal form", {{"\x1b[32;10;5M\x1b[35;10;5M"}}, {M(10, 5, 1), M(10, 5, 0)}},
      {"malformed SGR swallowed", {{"\x1b[<0;1Mz"}}, {K('z')}},
  });
}

// Code 64 is one notch up and 65 one down; Shift, Alt and Ctrl add 4, 8 and 16, so 68 is still up
// and 73 and 81 are down. Codes 66 and 67 just move the pointer. Code 128 has the same low bits as
// a left press, so the decoder must look at the higher bits before it takes a button from them.
TEST(InputDecoderTest, WheelReportsGiveOneNotchEach) {
  RunTable({
      {"SGR up and down", {{"\x1b[<64;10;5M\x1b[<65;10;5M"}}, {M(10, 5, 0, -1), M(10, 5, 0, 1)}},
      {"with Shift, Alt or Ctrl",
       {{"\x1b[<68;2;2M\x1b[<73;2;2M\x1b[<81;2;2M"}},
       {M(2, 2, 0, -1), M(2, 2, 0, 1), M(2, 2, 0, 1)}},
      {"sideways wheel only moves", {{"\x1b[<66;3;3M\x1b[<67;4;4M"}}, {M(3, 3, 0), M(4, 4, 0)}},
      {"a release of the wheel is no notch", {{"\x1b[<64;5;5m"}}, {M(5, 5, 0)}},
      {"X10 form", {{"\x1b[M`%%\x1b[Ma%%"}}, {M(5, 5, 0, -1), M(5, 5, 0, 1)}},
      {"urxvt decimal form", {{"\x1b[96;6;6M\x1b[97;6;6M"}}, {M(6, 6, 0, -1), M(6, 6, 0, 1)}},
      {"split across reads", {{"\x1b[<6", 0}, {"5;9;9M", 5}}, {M(9, 9, 0, 1)}},
      {"a held button stays held",
       {{"\x1b[<0;1;1M\x1b[<65;1;1M\x1b[<0;1;1m"}},
       {M(1, 1, 1), M(1, 1, 1, 1), M(1, 1, 0)}},
      // Buttons 8 to 11 (back, forward) are none of the driver's.
      {"back button is no left press",
       {{"\x1b[<128;4;4M\x1b[<128;4;4m"}},
       {M(4, 4, 0), M(4, 4, 0)}},
  });
}

// The deadline is a point on the caller's clock, not a duration, which is why the Esc arrives at
// 1000 and not at 0. One millisecond before it nothing may come out; at the deadline itself the
// key is due, and then no deadline remains.
TEST(InputDecoderTest, LoneEscWaitsForItsTimeoutOnly) {
  InputDecoder decoder(true);
  std::vector<InputEvent> events;
  decoder.Feed("\x1b", 1000, events);
  ASSERT_EQ(decoder.Deadline(), 1000 + InputDecoder::kEscTimeoutMs);
  decoder.Expire(1000 + InputDecoder::kEscTimeoutMs - 1, events);
  EXPECT_TRUE(events.empty());
  decoder.Expire(1000 + InputDecoder::kEscTimeoutMs, events);
  EXPECT_EQ(events, std::vector<InputEvent>{kEsc});
  EXPECT_FALSE(decoder.Deadline().has_value());
  static_assert(InputDecoder::kEscTimeoutMs < 50, "a lone Esc must arrive within 50 ms");
}

}  // namespace
}  // namespace bastidy
