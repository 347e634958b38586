#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The toolbox, and the module's data types with their values.
std::vector<ClassEntry> ToolFrameworkClasses();

}  // namespace kovu
