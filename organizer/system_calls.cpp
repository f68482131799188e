#include "organizer/system_calls.h"

#include <stdio.h>
#include <unistd.h>

namespace bastidy {

namespace {
constexpr SystemCallTable kRealCalls{::write, ::fsync, ::rename};
}  // namespace

SystemCallTable SystemCalls = kRealCalls;

void ResetSystemCalls() {
  SystemCalls = kRealCalls;
}

}  // namespace bastidy
