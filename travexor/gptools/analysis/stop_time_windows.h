#pragma once

#include "travexor/interfaces/context.h"

namespace kovu {

/// Whether a row of the class "Stops" has a start or an end of a time window. False when the context is null, or lacks
/// the class or either of the two fields.
bool StopsHaveTimeWindows(IRZContext* context);

}  // namespace kovu
