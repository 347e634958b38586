#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The creatable classes of directions.
std::vector<ClassEntry> DirectionsClasses();

}  // namespace kovu
