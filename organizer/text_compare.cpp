#include "organizer/text_compare.h"

#include <dtl/dtl.hpp>
#include <sstream>
#include <vector>

#include "organizer/scan.h"

namespace bastidy {

namespace {

std::vector<std::string> LinesOf(const std::string& name) {
  std::vector<std::string> lines;
  LineReader reader;
  reader.OpenForReading(name);
  while (!reader.AtEndOfFile()) lines.push_back(reader.ReadLine());
  return lines;
}

}  // namespace

bool IsOrganized(std::string_view original, std::string_view organized, uint64_t mainSectionBytes,
                 LineEnd ending) {
  if (original == organized) return true;
  // The re-run line: the main section's last line, and empty. Lines hold no
  // line end of their own, so that is a section of just one line end, or
  // one that ends in two.
  std::string_view lineEnd = LineEndBytes(ending);
  std::string_view mainSection = organized.substr(0, mainSectionBytes);
  std::string twoLineEnds = std::string(lineEnd) + std::string(lineEnd);
  // A byte-order mark stands in front of the section's lines.
  std::string_view sectionLines = mainSection;
  if (sectionLines.starts_with(ByteOrderMark)) sectionLines.remove_prefix(ByteOrderMark.size());
  if (sectionLines != lineEnd && !sectionLines.ends_with(twoLineEnds)) return false;
  size_t cut = mainSection.size() - lineEnd.size();
  return original.size() + lineEnd.size() == organized.size() &&
         original.substr(0, cut) == organized.substr(0, cut) &&
         original.substr(cut) == organized.substr(mainSection.size());
}

bool PrintUnifiedDiff(const std::string& originalName, const std::string& organizedName,
                      const std::string& originalLabel, const std::string& organizedLabel,
                      std::ostream& out) {
  std::vector<std::string> before = LinesOf(originalName);
  std::vector<std::string> after = LinesOf(organizedName);
  dtl::Diff<std::string, std::vector<std::string>> diff(before, after);
  diff.onHuge();
  diff.compose();
  if (diff.getEditDistance() == 0) return false;
  diff.composeUnifiedHunks();
  // dtl ends every line with std::endl; collecting the hunks first keeps
  // that from flushing the output once per line.
  std::ostringstream hunks;
  diff.printUnifiedFormat(hunks);
  out << "--- " << originalLabel << "\n+++ " << organizedLabel << "\n" << hunks.str();
  return true;
}

}  // namespace bastidy
