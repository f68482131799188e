// What the statements of setting_statements.h leave in effect, and where
// the DATA statements stand, as the scan meets them in file order.
//
// The scan records each setting statement with the procedure it stands in
// (if it moves), which procedures hold a conditional line in their body,
// and what the procedures left in place in conditional blocks see; the
// checks of setting_reach.h compare the state at every procedure header in
// the file's order and in the written order, and the order in which DATA
// statements would be read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/rules/setting_statements.h"

namespace bastidy {

// One statement as the scan found it. `owner` is the first byte of the
// header line of the moved procedure it stands in, null for a statement
// that stays in the main section (conditional blocks included).
struct Setting {
  int64_t lineNumber = 0;
  std::string_view text;
  uint32_t key = 0;    // index into Settings::keys
  uint32_t value = 0;  // 0 is what holds before any statement sets the key
  const char* owner = nullptr;
};

// A line holding a DATA statement; `owner` as above.
struct DataLine {
  int64_t lineNumber = 0;
  const char* owner = nullptr;
};

// A procedure left in place in a conditional block: how many setting
// statements stand above its header.
struct KeptSettings {
  std::string_view headerLine;
  uint32_t settingsBefore = 0;
  bool conditionalBody = false;
};

struct Settings {
  std::vector<Setting> statements;  // in file order
  std::vector<std::string> keys;
  // Per key: only what a $IF sees depends on it ($LET), so it counts only at
  // procedures whose body holds a conditional line.
  std::vector<bool> onlyForConditionalBodies;
  std::vector<DataLine> data;  // in file order
  // The header lines of moved procedures whose body holds a conditional
  // line, in file order.
  std::vector<const char*> conditionalBodies;
  std::vector<KeptSettings> kept;  // in file order
};

// Fed by the scan, line by line and header by header, in file order.
class SettingsRecorder {
 public:
  // The statements of a line; `owner` as in Setting.
  void Line(std::string_view line, int64_t lineNumber, const char* owner);
  // At the header line of a procedure left in place (before its own
  // statements).
  void KeptHeader(std::string_view headerLine);
  // The body of the procedure now open holds a conditional line; `owner`
  // is its header line when it moves, null when it is left in place.
  void ConditionalBody(const char* owner);
  Settings Finish() { return std::move(settings_); }

 private:
  uint32_t KeyId(const SettingStatement& statement);
  uint32_t ValueId(const SettingStatement& statement);

  Settings settings_;
  std::unordered_map<std::string, uint32_t> keyIds_;
  std::unordered_map<std::string, uint32_t> valueIds_;
  uint32_t ownValues_ = 0;
};

}  // namespace bastidy
