#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

struct IRZLocation;

/// The costs between the origins and the destinations of a solve.
struct IRZODCostMatrix : virtual IUnknown {
  static constexpr Iid<IRZODCostMatrix> kIid{"{640F6408-3868-4990-8699-CDE0042F5D17}"};

  /// Both answer E_FAIL with -1 for a location that the matrix does not hold.
  virtual HRESULT get_OriginIndex(IRZLocation* location, CurbApproach curb_approach, int32_t* index) = 0;
  virtual HRESULT get_DestinationIndex(IRZLocation* location, CurbApproach curb_approach, int32_t* index) = 0;
  /// Attribute 0 is the impedance. A pair that was not reached has the matrix's value for "none", -1 after a solve.
  virtual HRESULT get_Value(int32_t origin, int32_t destination, int32_t attribute, double* value) = 0;
};

}  // namespace kovu
