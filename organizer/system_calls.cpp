#include "organizer/system_calls.h"

namespace bastidy {

namespace {
constexpr SystemCallTable kRealCalls{WritePieces, SyncFile, RenameFile};
}  // namespace

SystemCallTable SystemCalls = kRealCalls;

void ResetSystemCalls() {
  SystemCalls = kRealCalls;
}

}  // namespace bastidy
