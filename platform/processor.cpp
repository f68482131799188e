#include "platform/processor.h"

// The C library's header is written for C compilers and GCC's C++; clang's
// C++ does not take its _Bool, so a clang build (the fuzz targets) asks as
// the compiler does.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define BASTIDY_SYSTEM_CPU_FEATURES 1
#endif

namespace bastidy {

// The GNU C library has asked the processor at start-up already, and tells.
// The compiler's __builtin_cpu_supports would have its run-time library ask
// again, in a constructor that every run pays for, the scan or not; on a
// virtual machine each of its questions is a trip to the host.
bool ProcessorHas(ProcessorFeature feature) {
#if defined(BASTIDY_SYSTEM_CPU_FEATURES)
  switch (feature) {
    case ProcessorFeature::kPopcount:
      return CPU_FEATURE_ACTIVE(POPCNT);
    case ProcessorFeature::kAvx2:
      return CPU_FEATURE_ACTIVE(AVX2);
    case ProcessorFeature::kAvx512:
      return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW);
  }
#elif (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  switch (feature) {
    case ProcessorFeature::kPopcount:
      return __builtin_cpu_supports("popcnt");
    case ProcessorFeature::kAvx2:
      return __builtin_cpu_supports("avx2");
    case ProcessorFeature::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
#else
  (void)feature;
#endif
  return false;
}

}  // namespace bastidy
