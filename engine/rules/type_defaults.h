// What the default-type statements of a source leave in effect, as the scan
// meets them: for each letter A-Z its default type and the default for
// arrays, at the header line of every procedure.
//
// Organizing keeps every statement in the lines it belongs to, but changes
// their order: the main section (with every statement outside the moved
// procedures) comes first, then the moved procedures in sorted order. The
// scan records what each procedure sees in the file's own order; the check
// of default_reach.h compares it with what it would see after organizing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/rules/default_statements.h"

namespace bastidy {

// One statement as the scan found it. `owner` is the first byte of the
// header line of the moved procedure it stands in, null for a statement
// that stays in the main section (conditional blocks included).
struct DefaultSetting {
  int64_t lineNumber = 0;
  std::string_view text;
  uint32_t slots = 0;
  uint32_t value = 0;  // 0 is single precision for letters, static for arrays
  const char* owner = nullptr;
};

// Per slot, 1 + the index of the statement that set it last; 0 while none
// has.
using DefaultSetters = std::array<uint32_t, kSlotCount>;

// A procedure left in place whose defaults would change: what it sees in
// the file against what the main section alone leaves in effect.
struct KeptMismatch {
  std::string_view headerLine;
  int slot = 0;
  uint32_t originalSetter = 0;
  uint32_t organizedSetter = 0;
};

struct TypeDefaults {
  std::vector<DefaultSetting> statements;  // in file order
  // Indexes of the statements inside moved procedures, in file order (so
  // grouped by owner, owners ascending).
  std::vector<uint32_t> ownedStatements;
  // The states met at the headers of moved procedures, each differing in
  // some value from the one before it; entry 0 is the state before any
  // statement.
  std::vector<DefaultSetters> atHeaders{DefaultSetters{}};
  DefaultSetters mainSectionEnd{};  // what the main section leaves in effect
  std::optional<KeptMismatch> keptMismatch;

  // The value `setter` gives a slot (0 when no statement set it).
  uint32_t ValueOf(uint32_t setter) const { return setter == 0 ? 0 : statements[setter - 1].value; }
};

// Fed by the scan, line by line and header by header, in file order.
class TypeDefaultsRecorder {
 public:
  // The statements of a line; `owner` as in DefaultSetting.
  void Line(std::string_view line, int64_t lineNumber, const char* owner);
  // At the header line of a moved procedure (before its own statements):
  // the entry of `atHeaders` in effect there.
  uint32_t MovedHeader();
  // At the header line of a procedure left in place.
  void KeptHeader(std::string_view headerLine);
  TypeDefaults Finish();

 private:
  uint32_t ValueId(const DefaultStatement& statement);
  bool SameValues(const DefaultSetters& a, const DefaultSetters& b) const;

  TypeDefaults defaults_;
  DefaultSetters all_{};   // every statement so far
  DefaultSetters main_{};  // those that stay in the main section
  bool changed_ = false;   // all_ differs from the last entry of atHeaders
  std::unordered_map<std::string, uint32_t> valueIds_;
};

}  // namespace bastidy
