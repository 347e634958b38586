#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The tools that make, solve and delete analysis layers.
std::vector<ClassEntry> AnalysisToolClasses();

}  // namespace kovu
