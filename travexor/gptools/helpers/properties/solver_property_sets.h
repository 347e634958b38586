#pragma once

#include "platform/framework/property_set.h"
#include "travexor/interfaces/solver.h"

// A solver's settings as the value of its layer shows them to scripts: no objects, only texts and numbers.

namespace kovu {

/// Those that every solver has.
Ref<PropertySet> CommonPropertySet(IRZSolver& solver);
/// Those of its kind, and its time settings.
Ref<PropertySet> KindPropertySet(IRZSolver& solver);

}  // namespace kovu
