#include "engine/rules/type_defaults.h"

namespace bastidy {

namespace {

// Slot values of a statement whose letters cannot be read: its own, so that
// two such statements never agree.
constexpr uint32_t kUnreadable = uint32_t{1} << 31;

void Apply(DefaultSetters& setters, uint32_t slots, uint32_t setter) {
  for (; slots != 0; slots &= slots - 1) setters[__builtin_ctz(slots)] = setter;
}

}  // namespace

uint32_t TypeDefaultsRecorder::ValueId(const DefaultStatement& statement) {
  if (statement.value.empty()) {
    return kUnreadable | static_cast<uint32_t>(defaults_.statements.size());
  }
  if (statement.slots == uint32_t{1} << kArraySlot) return statement.value == "dynamic" ? 1 : 0;
  if (valueIds_.empty()) valueIds_.emplace("single", 0);
  auto [it, added] = valueIds_.emplace(statement.value, static_cast<uint32_t>(valueIds_.size()));
  return it->second;
}

void TypeDefaultsRecorder::Line(std::string_view line, int64_t lineNumber, const char* owner) {
  ForEachDefaultStatement(line, [&](const DefaultStatement& statement) {
    const uint32_t value = ValueId(statement);
    defaults_.statements.push_back({lineNumber, statement.text, statement.slots, value, owner});
    const auto setter = static_cast<uint32_t>(defaults_.statements.size());
    Apply(all_, statement.slots, setter);
    changed_ = true;
    if (owner == nullptr) {
      Apply(main_, statement.slots, setter);
    } else {
      defaults_.ownedStatements.push_back(setter - 1);
    }
  });
}

uint32_t TypeDefaultsRecorder::MovedHeader() {
  // Only values are compared, so a state that gives every slot the value it
  // had at the last header is not kept again: the same DEFINT A-Z before
  // every SUB costs one entry, not one per procedure.
  if (changed_ && !SameValues(all_, defaults_.atHeaders.back())) {
    defaults_.atHeaders.push_back(all_);
  }
  changed_ = false;
  return static_cast<uint32_t>(defaults_.atHeaders.size() - 1);
}

bool TypeDefaultsRecorder::SameValues(const DefaultSetters& a, const DefaultSetters& b) const {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (defaults_.ValueOf(a[slot]) != defaults_.ValueOf(b[slot])) return false;
  }
  return true;
}

void TypeDefaultsRecorder::KeptHeader(std::string_view headerLine) {
  if (defaults_.keptMismatch) return;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (defaults_.ValueOf(all_[slot]) != defaults_.ValueOf(main_[slot])) {
      defaults_.keptMismatch = KeptMismatch{headerLine, slot, all_[slot], main_[slot]};
      return;
    }
  }
}

TypeDefaults TypeDefaultsRecorder::Finish() {
  defaults_.mainSectionEnd = main_;
  return std::move(defaults_);
}

}  // namespace bastidy
