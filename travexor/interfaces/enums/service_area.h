#pragma once

#include <cstdint>

// The enumerations of service areas. Their numbers are stored in rows and files.

namespace kovu {

enum class OutputPolygonType : int32_t { kNone = 0, kSimplified = 1, kDetailed = 2 };

}  // namespace kovu
