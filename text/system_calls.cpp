/*
 * Holds the platform's calls in a constant that initializes the live table and restores it whole.
 */
#include "text/system_calls.h"

namespace bastidy {

namespace {
// Follows the members' order; LinkFile and RenameFile swapped would still compile.
constexpr SystemCallTable kRealCalls{ReadFromFile, WritePieces, SyncFile,
                                     ChangeOwner,  LinkFile,    RenameFile};
}  // namespace

SystemCallTable SystemCalls = kRealCalls;

void ResetSystemCalls() {
  SystemCalls = kRealCalls;
}

}  // namespace bastidy
