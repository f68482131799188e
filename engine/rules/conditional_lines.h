// Conditional-compilation lines: the metacommands of QB64 and PowerBASIC for
// DOS ($IF ... THEN, $ELSEIF ... THEN, $ELSE, $END IF, $ENDIF) and the
// directives of PowerBASIC for Windows and FreeBASIC (#IF, #IFDEF, #IFNDEF,
// #ELSEIF, #ELSE, #ENDIF), at the start of a line after blanks and tabs, in
// any letter case.
//
// The organizer only needs to know how deep such blocks are open: a branch
// line inside a block changes nothing about where the block ends.
#pragma once

#include <cstdint>
#include <string_view>

namespace bastidy {

enum class ConditionalLine : uint8_t {
  kNone,    // not a conditional line
  kOpen,    // $IF, #IF, #IFDEF, #IFNDEF
  kBranch,  // $ELSEIF, $ELSE, #ELSEIF, #ELSE
  kClose,   // $END IF, $ENDIF, #ENDIF
};

// What the line is; a keyword followed by a letter, a digit or "_" is part of
// a longer word ("$IFX", "#ELSEWHERE") and makes no conditional line.
ConditionalLine ConditionalLineOf(std::string_view line);

}  // namespace bastidy
