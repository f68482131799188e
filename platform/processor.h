// The instructions the processor offers beyond those the program is built
// for, so that the scan may pick its widest way.
#pragma once

namespace bastidy {

enum class ProcessorFeature {
  kPopcount,
  kAvx2,
  kAvx512,  // the foundation and the byte and word instructions
};

// Whether the processor has the feature and the system lets it be used.
bool ProcessorHas(ProcessorFeature feature);

}  // namespace bastidy
