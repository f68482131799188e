#include "engine/rules/default_reach.h"

#include <algorithm>
#include <string>

#include "engine/rules/reach_text.h"
#include "text/errors.h"

namespace bastidy {

namespace {

// `organizedSetter` and `originalSetter` differ in value: the one in effect
// after organizing reaches the procedure anew, or, when none is, the one of
// the file's own order no longer does.
[[noreturn]] void Refuse(const TypeDefaults& defaults, std::string_view headerLine,
                         uint32_t originalSetter, uint32_t organizedSetter) {
  const bool reachesAnew = organizedSetter != 0;
  const DefaultSetting& statement =
      defaults.statements[(reachesAnew ? organizedSetter : originalSetter) - 1];
  RefuseSource(kTypeMismatch,
               ReachText(statement.lineNumber, statement.text, reachesAnew, headerLine));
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
