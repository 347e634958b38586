#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The reader of live traffic feeds, which networks create by class ID, and the objects of a traffic update.
std::vector<ClassEntry> TrafficClasses();

}  // namespace kovu
