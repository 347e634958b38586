#pragma once

#include "platform/com/hresult.h"

namespace kovu {

class NetworkDescription;

/// A VRP solver plans in time, so it makes or changes a context only for a network with a cost attribute in seconds,
/// minutes, hours or days. S_OK for such a network and for none at all; otherwise the failure is reported as the
/// thread's error info and its code, solver_error::kNoTimeCostAttribute, returned.
HRESULT CheckTimeCostAttribute(const NetworkDescription* network);

}  // namespace kovu
