#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The creatable classes of the analysis model.
std::vector<ClassEntry> ContextClasses();

}  // namespace kovu
