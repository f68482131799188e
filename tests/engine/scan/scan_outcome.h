// A scan's every field as text, or the error it stopped with: what the
// split scan is compared by, in the tests and in the organizer's fuzzer.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "engine/scan/internal/scan_walk.h"
#include "engine/scan/scan.h"
#include "engine/sort/ordering.h"
#include "text/errors.h"
#include "text/mapped_file.h"

namespace bastidy::testing {

// Every field of a scan as text, places in the text as offsets.
inline std::string Describe(const SourceScan& scan) {
  std::ostringstream out;
  // Places are counted from the start of the scan's own text, because two scans of one file may
  // hold it at different addresses and raw pointers would then differ.
  const char* base = scan.text.data();
  // The part must lie within scan.text, or the subtraction has no meaning. In "X\r\nSUB B" the
  // view of "SUB B" comes out as "3+5".
  auto place = [&](std::string_view part) {
    return std::to_string(part.data() - base) + "+" + std::to_string(part.size());
  };
  out << "lines " << scan.lineCount << " procedures " << scan.procedureCount << " kept "
      << scan.keptProcedureCount << " lineEnd " << static_cast<int>(scan.lineEnd) << " mark "
      << scan.byteOrderMark << " text " << scan.text.size() << " tail " << scan.tail.size()
      << " line ends " << scan.lineEndCounts.crLf << "/" << scan.lineEndCounts.cr << "/"
      << scan.lineEndCounts.lf << "\n";
  // The heads of the sort keys as the sort will take them, each against
  // the head read from its header line.
  if (scan.sortKeyHeads.size() != scan.procedures.size()) {
    out << scan.sortKeyHeads.size() << " key heads for " << scan.procedures.size()
        << " procedures\n";
  }
  for (size_t k = 0; k < scan.procedures.size(); ++k) {
    const Procedure& p = scan.procedures[k];
    const std::string_view header = p.HeaderLine();
    // The length runs from the header's first byte to the end of the procedure, so anything in
    // p.lines ahead of the header is left out. For "SUB B\r\nEND SUB\r\n" it is 7 + 9 = 16.
    const SortKeyHead read =
        SortKeyHeadOf(header, static_cast<size_t>(p.lines.data() + p.lines.size() - header.data()));
    // A missing head is replaced by the one just read, which keeps the index in range; the count
    // line above has already put the shortage into the text.
    const SortKeyHead head = k < scan.sortKeyHeads.size() ? scan.sortKeyHeads[k] : read;
    if (!(head == read)) out << "procedure " << k << " key head differs from its header line\n";
    out << "procedure " << place(p.lines) << " header " << p.headerLength << " verbatim "
        << p.verbatim << " lead " << int{p.leadBefore} << " comment " << p.commentLength
        << " defaults " << p.defaultsAtHeader << " key " << head.high << "/" << head.low << "/"
        << head.further << "\n";
  }
  for (std::string_view block : scan.keptBlocks) out << "block " << place(block) << "\n";
  const TypeDefaults& d = scan.typeDefaults;
  for (const DefaultSetting& s : d.statements) {
    out << "statement line " << s.lineNumber << " " << place(s.text) << " slots " << s.slots
        << " value " << s.value << " owner "
        << (s.owner == nullptr ? std::string("none") : std::to_string(s.owner - base)) << "\n";
  }
  for (uint32_t owned : d.ownedStatements) out << "owned " << owned << "\n";
  // Writes the values and closes the line, so the caller must write the label first.
  auto setters = [&](const DefaultSetters& state) {
    for (uint32_t setter : state) out << " " << setter;
    out << "\n";
  };
  for (const DefaultSetters& state : d.atHeaders) {
    out << "at header";
    setters(state);
  }
  out << "main section end";
  setters(d.mainSectionEnd);
  // The line appears only when there is a mismatch, so its presence is compared as well as its
  // fields.
  if (d.keptMismatch) {
    out << "kept mismatch " << place(d.keptMismatch->headerLine) << " slot " << d.keptMismatch->slot
        << " " << d.keptMismatch->originalSetter << " " << d.keptMismatch->organizedSetter << "\n";
  }
  const Settings& settings = scan.settings;
  auto owner = [&](const char* at) {
    return at == nullptr ? std::string("none") : std::to_string(at - base);
  };
  // The key is printed as its text, not its index, so two scans that number the same keys
  // differently still compare equal.
  for (const Setting& s : settings.statements) {
    out << "setting line " << s.lineNumber << " " << place(s.text) << " key "
        << settings.keys[s.key] << " value " << s.value << " owner " << owner(s.owner) << "\n";
  }
  for (const DataLine& data : settings.data) {
    out << "data line " << data.lineNumber << " owner " << owner(data.owner) << "\n";
  }
  for (const char* header : settings.conditionalBodies) {
    out << "conditional body " << owner(header) << "\n";
  }
  for (const KeptSettings& kept : settings.kept) {
    out << "kept " << place(kept.headerLine) << " after " << kept.settingsBefore
        << " conditional body " << kept.conditionalBody << "\n";
  }
  return out.str();
}

// The scan of the file `name` with `split`, described, or the error it
// stopped with.
inline std::string ScanOutcome(const std::string& name, bool keepComments, const ScanSplit& split) {
  auto file = std::make_unique<MappedFile>();
  // Opening stands outside the try: an error from it leaves this function as an exception and does
  // not become an outcome.
  file->Open(name);
  try {
    // The temporary scan lives until Describe returns, and the result is a string of its own, so
    // no view outlives the text.
    return Describe(ScanOpenedSource(name, std::move(file), keepComments, split));
  } catch (const BasicError& error) {
    // A described scan begins with "lines ", so the prefix "error " is enough to tell the two
    // kinds of outcome apart.
    return "error " + std::to_string(error.Number()) + (error.IsRefusal() ? " refused " : " ") +
           error.Explanation();
  }
}

}  // namespace bastidy::testing
