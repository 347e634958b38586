#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The creatable classes of locating and loading.
std::vector<ClassEntry> LocatingClasses();

}  // namespace kovu
