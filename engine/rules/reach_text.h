// The words of the refusals that say what organizing would change for a
// procedure: its name, and the statement as written.
#pragma once

#include <string>
#include <string_view>

namespace bastidy {

// "SUB Alpha" or "CALLBACK FUNCTION DlgProc": the keyword and the name the
// header gives.
std::string ProcedureNameOf(std::string_view headerLine);

// The statement, cut after 40 bytes.
std::string StatementText(std::string_view text);

// "line 40: DEFSTR A-Z would also apply to SUB Alpha after organizing", or
// "would no longer apply to" when `reachesAnew` is false.
std::string ReachText(int64_t lineNumber, std::string_view statement, bool reachesAnew,
                      std::string_view headerLine);

}  // namespace bastidy
