#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The snap-to-roads object and its result.
std::vector<ClassEntry> SnapClasses();

}  // namespace kovu
