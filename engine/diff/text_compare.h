// What --check and --diff say about a source and its organized text.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "text/text_file.h"

namespace bastidy {

// Prints a unified diff of the lines of two file contents to `out`, under the
// given labels; lines are split by the text-file rules and printed without
// their line ends. With `color`, removed lines are red, added ones green and
// hunk headers cyan. Returns whether any line differs.
bool PrintUnifiedDiff(std::string_view original, std::string_view organized,
                      const std::string& originalLabel, const std::string& organizedLabel,
                      bool color, std::ostream& out);

}  // namespace bastidy
