#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The tools that make a network.
std::vector<ClassEntry> NetworkToolClasses();

}  // namespace kovu
