#pragma once

#include "platform/com/hresult.h"
#include "platform/store/errors.h"

/// The failure codes of locating.
namespace kovu::locating_error {

inline constexpr HRESULT kSourceNotBound = MakeHResult(0x80045021);
inline constexpr HRESULT kUnlocated = MakeHResult(0x8004502C);
inline constexpr HRESULT kInvalidFieldValue = MakeHResult(0x80045022);
inline constexpr HRESULT kWrongInputGeometry = MakeHResult(0x80045031);
inline constexpr HRESULT kLocationFieldNotFound = MakeHResult(0x80045118);
inline constexpr HRESULT kInvalidElement = MakeHResult(0x80045119);
inline constexpr HRESULT kInvalidDirection = MakeHResult(0x8004511A);
inline constexpr HRESULT kInvalidRange = MakeHResult(0x8004511B);

}  // namespace kovu::locating_error

namespace kovu {

/// A where clause that is wrong, or a network that cannot be read.
constexpr bool ConcernsEveryRow(HRESULT failure) {
  return failure == store_error::kInvalidSql || failure == store_error::kFieldNotFound ||
         failure == store_error::kStorage;
}

}  // namespace kovu
