// The hunks through the dtl library's shortest edit script, for builds
// without libgit2 (Windows: Debian has no MinGW build of it). The hunks are
// a correct unified diff, though not always the patience diff's choice of
// which lines moved.
#include <dtl/dtl.hpp>
#include <string>
#include <vector>

#include "engine/diff/line_diff.h"

namespace bastidy {

namespace {

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

// "a,b" as unified diffs write a range, "a" alone for one line.
std::string Range(long long start, long long count) {
  return count == 1 ? std::to_string(start) : std::to_string(start) + "," + std::to_string(count);
}

char OriginOf(long long type) {
  return type == dtl::SES_ADD ? '+' : type == dtl::SES_DELETE ? '-' : ' ';
}

}  // namespace

void DiffLines(std::string_view before, std::string_view after, LineDiffSink& sink) {
  std::vector<std::string_view> a = LinesOf(before), b = LinesOf(after);
  dtl::Diff<std::string_view, std::vector<std::string_view>> diff(a, b);
  diff.compose();
  diff.composeUnifiedHunks();
  for (const auto& hunk : diff.getUniHunks()) {
    sink.Hunk("@@ -" + Range(hunk.a, hunk.b) + " +" + Range(hunk.c, hunk.d) + " @@");
    for (const auto& line : hunk.common[0]) sink.Line(' ', line.first);
    for (const auto& line : hunk.change) sink.Line(OriginOf(line.second.type), line.first);
    for (const auto& line : hunk.common[1]) sink.Line(' ', line.first);
  }
}

}  // namespace bastidy
