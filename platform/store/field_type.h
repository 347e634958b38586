#pragma once

#include <cstdint>

namespace kovu {

/// The numbers are stored and shown. Beside each stands what its values are.
enum class FieldType : int32_t {
  kSmallInteger = 0,      ///< VT_I2
  kInteger = 1,           ///< VT_I4
  kSingle = 2,            ///< VT_R4
  kDouble = 3,            ///< VT_R8
  kString = 4,            ///< VT_BSTR
  kDate = 5,              ///< VT_DATE; a database keeps it to the millisecond.
  kOid = 6,               ///< VT_I4, or VT_I8 where that is too small.
  kGeometry = 7,          ///< A Geometry.
  kBlob = 8,              ///< VT_BYTES
  kGuid = 10,             ///< VT_BSTR, upper case in braces.
  kBigInteger = 13,       ///< VT_I8
  kDateOnly = 14,         ///< VT_DATE at midnight.
  kTimeOnly = 15,         ///< VT_DATE on day 0.
  kTimestampOffset = 16,  ///< A TimestampOffset.
};

}  // namespace kovu
