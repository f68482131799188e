#include "organizer/text_compare.h"

#include <dtl/dtl.hpp>
#include <sstream>
#include <vector>

#include "organizer/ordering.h"
#include "organizer/output_writer.h"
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
  if (mainSection != lineEnd && !mainSection.ends_with(twoLineEnds)) return false;
  size_t cut = mainSection.size() - lineEnd.size();
  return original.size() + lineEnd.size() == organized.size() &&
         original.substr(0, cut) == organized.substr(0, cut) &&
         original.substr(cut) == organized.substr(mainSection.size());
}

bool SourceIsOrganized(const std::string& sourceName, bool useDividers) {
  SourceScan scan = ScanSource(sourceName);
  // Without procedures the text passes through as it is.
  if (scan.procedureCount == 0) return true;
  std::vector<Procedure> headerLines = CollectHeaders(scan);
  SortProcedures(headerLines);
  const std::string_view original = scan.file->Bytes();
  const std::string_view lineEnd = LineEndBytes(scan.lineEnd);

  // Either way the main section is the source's first bytes: the re-run
  // line is its last line, and the procedures begin with an empty line.
  LineWriter main;
  main.CompareWith(original, sourceName, scan.lineEnd);
  const bool mainDone = WriteMainSection(scan, headerLines, main, [&] {
                          return main.MatchingBytes() < main.BytesWritten();
                        }) == PassResult::kDone;
  const uint64_t mainBytes = main.BytesWritten();
  if (!mainDone || main.MatchingBytes() < mainBytes) return false;

  // Where the procedures start in the source: right after the main section
  // when the two texts are the same, one line end earlier when the
  // organized text holds the re-run line (the main section is that line
  // alone, or ends in an empty line).
  std::vector<uint64_t> starts{mainBytes};
  const size_t n = lineEnd.size();
  if (mainBytes == n || (mainBytes >= 2 * n && original.substr(mainBytes - 2 * n, n) == lineEnd)) {
    starts.push_back(mainBytes - n);
  }
  for (uint64_t start : starts) {
    const std::string_view rest = original.substr(start);
    LineWriter procedures;
    procedures.CompareWith(rest, sourceName, scan.lineEnd);
    const bool done = WriteProcedures(scan, headerLines, useDividers, procedures, [&] {
                        return procedures.MatchingBytes() < procedures.BytesWritten();
                      }) == PassResult::kDone;
    if (done && procedures.MatchingBytes() == rest.size() &&
        procedures.BytesWritten() == rest.size()) {
      return true;
    }
  }
  return false;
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
