#pragma once

#include <cstdint>

// The enumerations of cost matrices. Their numbers are stored in rows and files.

namespace kovu {

enum class ODCostMatrixType : int32_t { kNone = 0, kFull = 1, kUpdate = 2 };

}  // namespace kovu
