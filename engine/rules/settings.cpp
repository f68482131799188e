#include "engine/rules/settings.h"

namespace bastidy {

namespace {

// Values of statements that count as setting one of their own (every
// $SEGMENT, and those whose value cannot be read), so that two of them
// never agree.
constexpr uint32_t kOwnValue = uint32_t{1} << 31;

// What holds before any statement: OPTION BASE 0, $CHECKING:ON.
bool IsDefaultValue(const SettingStatement& statement) {
  return (statement.kind == SettingKind::kOptionBase && statement.value == "0") ||
         (statement.kind == SettingKind::kChecking && statement.value == "on");
}

}  // namespace

uint32_t SettingsRecorder::KeyId(const SettingStatement& statement) {
  auto [it, added] = keyIds_.emplace(statement.key, static_cast<uint32_t>(settings_.keys.size()));
  if (added) {
    settings_.keys.push_back(statement.key);
    settings_.onlyForConditionalBodies.push_back(statement.kind == SettingKind::kLet);
  }
  return it->second;
}

uint32_t SettingsRecorder::ValueId(const SettingStatement& statement) {
  if (statement.value.empty() || statement.kind == SettingKind::kSegment) {
    return kOwnValue | ownValues_++;
  }
  if (IsDefaultValue(statement)) return 0;
  auto [it, added] = valueIds_.emplace(statement.key + "=" + statement.value,
                                       static_cast<uint32_t>(valueIds_.size() + 1));
  return it->second;
}

void SettingsRecorder::Line(std::string_view line, int64_t lineNumber, const char* owner) {
  ForEachSettingStatement(line, [&](const SettingStatement& statement) {
    settings_.statements.push_back(
        {lineNumber, statement.text, KeyId(statement), ValueId(statement), owner});
  });
  if (HoldsDataStatement(line)) settings_.data.push_back({lineNumber, owner});
}

void SettingsRecorder::KeptHeader(std::string_view headerLine) {
  settings_.kept.push_back({headerLine, static_cast<uint32_t>(settings_.statements.size()), false});
}

void SettingsRecorder::ConditionalBody(const char* owner) {
  if (owner != nullptr) {
    settings_.conditionalBodies.push_back(owner);
  } else if (!settings_.kept.empty()) {
    settings_.kept.back().conditionalBody = true;
  }
}

}  // namespace bastidy
