#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The creatable classes of the classic search.
std::vector<ClassEntry> SearchClasses();

}  // namespace kovu
