/*
 * Holds the call table that file writing goes through; a reset copies the real calls back whole.
 */
#include "organizer/system_calls.h"

#include <stdio.h>
#include <sys/uio.h>
#include <unistd.h>

namespace bastidy {

namespace {
constexpr SystemCallTable kRealCalls{::read, ::writev, ::fsync, ::fchown, ::link, ::rename};
}  // namespace

SystemCallTable SystemCalls = kRealCalls;

void ResetSystemCalls() {
  SystemCalls = kRealCalls;
}

}  // namespace bastidy
