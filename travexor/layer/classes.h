#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The creatable classes of analysis layers.
std::vector<ClassEntry> LayerClasses();

}  // namespace kovu
