// What --diff prints about a source and its organized text.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace bastidy {

// Prints a unified diff of two file contents to `out` that `patch -p1` and
// `git apply` take: the files are named a/PATH and b/PATH (PATH as
// DiffPathOf gives it, then as messages show it), lines are split
// at LF and printed with every byte they hold (a CR too), and a last line
// without a line end is marked "\ No newline at end of file". Applied to
// the original, it gives the organized bytes exactly. With `color`, removed
// lines are red, added ones green and hunk headers cyan. Returns whether
// the contents differ.
bool PrintUnifiedDiff(std::string_view original, std::string_view organized,
                      const std::string& path, bool color, std::ostream& out);

// The name a diff gives PATH after its a/ or b/: without a leading "./",
// and an absolute path without its leading "/", as git names it.
std::string DiffPathOf(std::string_view path);

}  // namespace bastidy
