// Names as the program's messages write them. A name from a tree of files
// may hold any bytes, and a terminal takes some of them for commands (ESC
// starts sequences that set the window's title or clear the screen), so
// every text message writes the names it holds through ShownName.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bastidy {

// `name` with every byte that a terminal could take for a control written
// as \xHH (two lower-case hex digits): 00h-1Fh and 7Fh always; where the
// standard streams show UTF-8, also the C1 controls U+0080-U+009F and every
// byte that is not part of a well-formed UTF-8 character; where they show
// an eight-bit character set, the bytes 80h-9Fh, which are its C1 controls.
// A backslash is written \\, so that the form reads back in one way only,
// except where it separates directories (Windows). Everything else stays
// as it is, so a whole message holding names may be given.
std::string ShownName(std::string_view name);

enum class ShownCharacters { kUtf8, kEightBit };

// The length of the well-formed UTF-8 character of two or more bytes that
// starts `text`; 0 when none does (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a cut-off character).
size_t Utf8CharacterLength(std::string_view text);

// The same for streams that show `characters`.
std::string ShownNameIn(std::string_view name, ShownCharacters characters);

}  // namespace bastidy
