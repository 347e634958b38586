#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The tools that load, change and report on an analysis layer.
std::vector<ClassEntry> LayerEditingToolClasses();

}  // namespace kovu
