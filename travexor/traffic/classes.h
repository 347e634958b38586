#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The reader of live traffic feeds, which networks create by class ID.
std::vector<ClassEntry> TrafficClasses();

}  // namespace kovu
