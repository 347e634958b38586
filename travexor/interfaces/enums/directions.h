#pragma once

#include <cstdint>

// The enumerations of street directions. Their numbers are stored in rows and files.

namespace kovu {

enum class DirectionsOutputType : int32_t {
  kStandard = 0,
  kComplete = 1,
  kCompleteNoEvents = 2,
  kInstructionsOnly = 3,
  kSummaryOnly = 4,
};

}  // namespace kovu
