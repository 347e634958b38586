#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The creatable classes that tools do their work with.
std::vector<ClassEntry> ToolHelperClasses();

}  // namespace kovu
