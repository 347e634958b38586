#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The creatable classes of the route index.
std::vector<ClassEntry> RouteIndexClasses();

}  // namespace kovu
