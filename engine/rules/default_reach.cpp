#include "engine/rules/default_reach.h"

#include <algorithm>
#include <string>

#include "engine/rules/line_rules.h"
#include "text/errors.h"

namespace bastidy {

namespace {

// "SUB Alpha" or "FUNCTION Area#": the keyword and the name the header gives.
std::string ProcedureNameOf(std::string_view headerLine) {
  std::string_view rest = KeyTextOf(headerLine);
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  rest = rest.substr(0, rest.find_first_of(" \t(:'"));
  if (rest.size() > 40) rest = rest.substr(0, 40);
  return HeaderKeyword(headerLine) + " " + std::string(rest);
}

std::string StatementText(std::string_view text) {
  constexpr size_t kLongest = 40;
  if (text.size() <= kLongest) return std::string(text);
  return std::string(text.substr(0, kLongest)) + "...";
}

// `organizedSetter` and `originalSetter` differ in value: the one in effect
// after organizing reaches the procedure anew, or, when none is, the one of
// the file's own order no longer does.
[[noreturn]] void Refuse(const TypeDefaults& defaults, std::string_view headerLine,
                         uint32_t originalSetter, uint32_t organizedSetter) {
  const bool reachesAnew = organizedSetter != 0;
  const DefaultSetting& statement =
      defaults.statements[(reachesAnew ? organizedSetter : originalSetter) - 1];
  RefuseSource(kTypeMismatch,
               "line " + std::to_string(statement.lineNumber) + ": " +
                   StatementText(statement.text) +
                   (reachesAnew ? " would also apply to " : " would no longer apply to ") +
                   ProcedureNameOf(headerLine) +
                   " after organizing; move it above the first SUB or FUNCTION "
                   "and run again");
}

}  // namespace

void CheckDefaultReach(const SourceScan& scan, const std::vector<Procedure>& headerLines) {
  const TypeDefaults& defaults = scan.typeDefaults;
  if (defaults.statements.empty()) return;
  if (const auto& kept = defaults.keptMismatch) {
    Refuse(defaults, kept->headerLine, kept->originalSetter, kept->organizedSetter);
  }
  DefaultSetters state = defaults.mainSectionEnd;
  const auto byOwner = [&](uint32_t index, const char* owner) {
    return defaults.statements[index].owner < owner;
  };
  for (const Procedure& procedure : headerLines) {
    const std::string_view header = procedure.HeaderLine();
    const DefaultSetters& before = defaults.atHeaders[procedure.defaultsAtHeader];
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (defaults.ValueOf(state[slot]) != defaults.ValueOf(before[slot])) {
        Refuse(defaults, header, before[slot], state[slot]);
      }
    }
    // Its own statements act on the procedures written after it.
    auto own = std::lower_bound(defaults.ownedStatements.begin(), defaults.ownedStatements.end(),
                                header.data(), byOwner);
    for (;
         own != defaults.ownedStatements.end() && defaults.statements[*own].owner == header.data();
         ++own) {
      for (uint32_t slots = defaults.statements[*own].slots; slots != 0; slots &= slots - 1) {
        state[__builtin_ctz(slots)] = *own + 1;
      }
    }
  }
}

}  // namespace bastidy
