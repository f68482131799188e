#include "engine/rules/setting_reach.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/rules/reach_text.h"
#include "text/errors.h"

namespace bastidy {

namespace {

// Per key, 1 + the index of the statement that set it last; 0 while none
// has.
using SettingState = std::vector<uint32_t>;

class SettingCompare {
 public:
  explicit SettingCompare(const Settings& settings) : settings_(settings) {}

  SettingState Empty() const { return SettingState(settings_.keys.size(), 0); }

  void Apply(SettingState& state, uint32_t index) const {
    state[settings_.statements[index].key] = index + 1;
  }

  // Refuses when `original` and `organized` give a key that counts at
  // `headerLine` different values.
  void Compare(const SettingState& original, const SettingState& organized,
               std::string_view headerLine, bool conditionalBody) const {
    for (size_t key = 0; key < original.size(); ++key) {
      if (settings_.onlyForConditionalBodies[key] && !conditionalBody) continue;
      if (ValueOf(original[key]) == ValueOf(organized[key])) continue;
      const bool reachesAnew = organized[key] != 0;
      const Setting& statement =
          settings_.statements[(reachesAnew ? organized[key] : original[key]) - 1];
      RefuseSource(kTypeMismatch,
                   ReachText(statement.lineNumber, statement.text, reachesAnew, headerLine));
    }
  }

 private:
  uint32_t ValueOf(uint32_t setter) const {
    return setter == 0 ? 0 : settings_.statements[setter - 1].value;
  }

  const Settings& settings_;
};

// The procedures left in place see the main section's statements above
// them, and no longer those of the moved procedures above them.
void CheckKept(const Settings& settings, const SettingCompare& compare) {
  SettingState original = compare.Empty();
  SettingState organized = compare.Empty();
  uint32_t applied = 0;
  for (const KeptSettings& kept : settings.kept) {
    for (; applied < kept.settingsBefore; ++applied) {
      compare.Apply(original, applied);
      if (settings.statements[applied].owner == nullptr) compare.Apply(organized, applied);
    }
    compare.Compare(original, organized, kept.headerLine, kept.conditionalBody);
  }
}

// The indexes of the statements inside moved procedures, grouped by owner
// in file order.
std::vector<uint32_t> OwnedStatements(const Settings& settings) {
  std::vector<uint32_t> owned;
  for (uint32_t i = 0; i < settings.statements.size(); ++i) {
    if (settings.statements[i].owner != nullptr) owned.push_back(i);
  }
  return owned;
}

}  // namespace

void CheckSettingReach(const SourceScan& scan, const std::vector<Procedure>& headerLines) {
  const Settings& settings = scan.settings;
  if (settings.statements.empty()) return;
  const SettingCompare compare(settings);
  CheckKept(settings, compare);
  // What each moved procedure sees in the file: the statements above its
  // header line, in the file's order.
  std::vector<const char*> inFileOrder;
  inFileOrder.reserve(headerLines.size());
  for (const Procedure& procedure : headerLines)
    inFileOrder.push_back(procedure.HeaderLine().data());
  std::sort(inFileOrder.begin(), inFileOrder.end());
  std::unordered_map<const char*, SettingState> original;
  SettingState state = compare.Empty();
  uint32_t applied = 0;
  for (const char* header : inFileOrder) {
    for (;
         applied < settings.statements.size() && settings.statements[applied].text.data() < header;
         ++applied) {
      compare.Apply(state, applied);
    }
    original.emplace(header, state);
  }
  // After organizing: the main section's statements, then each procedure's
  // own ones after it, in the written order.
  SettingState organized = compare.Empty();
  for (uint32_t i = 0; i < settings.statements.size(); ++i) {
    if (settings.statements[i].owner == nullptr) compare.Apply(organized, i);
  }
  const std::vector<uint32_t> owned = OwnedStatements(settings);
  const auto byOwner = [&](uint32_t index, const char* owner) {
    return settings.statements[index].owner < owner;
  };
  for (const Procedure& procedure : headerLines) {
    const std::string_view header = procedure.HeaderLine();
    const bool conditionalBody = std::binary_search(
        settings.conditionalBodies.begin(), settings.conditionalBodies.end(), header.data());
    compare.Compare(original.at(header.data()), organized, header, conditionalBody);
    for (auto own = std::lower_bound(owned.begin(), owned.end(), header.data(), byOwner);
         own != owned.end() && settings.statements[*own].owner == header.data(); ++own) {
      compare.Apply(organized, *own);
    }
  }
}

void CheckDataOrder(const SourceScan& scan, const std::vector<Procedure>& headerLines) {
  const std::vector<DataLine>& data = scan.settings.data;
  if (data.empty()) return;
  // The organized order: the main section's DATA lines, then each moved
  // procedure's in the written order.
  std::vector<uint32_t> owned;
  // Each DATA line in the organized order, with the header line of the
  // procedure it moves with (empty in the main section).
  std::vector<std::pair<const DataLine*, std::string_view>> organized;
  organized.reserve(data.size());
  for (uint32_t i = 0; i < data.size(); ++i) {
    if (data[i].owner == nullptr) {
      organized.push_back({&data[i], {}});
    } else {
      owned.push_back(i);
    }
  }
  if (owned.empty()) return;
  const auto byOwner = [&](uint32_t index, const char* owner) { return data[index].owner < owner; };
  for (const Procedure& procedure : headerLines) {
    const std::string_view header = procedure.HeaderLine();
    for (auto own = std::lower_bound(owned.begin(), owned.end(), header.data(), byOwner);
         own != owned.end() && data[*own].owner == header.data(); ++own) {
      organized.push_back({&data[*own], header});
    }
  }
  for (size_t k = 0; k < organized.size(); ++k) {
    const auto [early, header] = organized[k];
    if (early == &data[k]) continue;
    const std::string where = header.empty() ? "" : " in " + ProcedureNameOf(header);
    RefuseSource(kTypeMismatch, "line " + std::to_string(early->lineNumber) + ": DATA" + where +
                                    " would be read before the DATA at line " +
                                    std::to_string(data[k].lineNumber) + " after organizing");
  }
}

}  // namespace bastidy
