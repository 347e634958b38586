#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The path costs and the cost-matrix objects of scripts.
std::vector<ClassEntry> ScriptingODClasses();

}  // namespace kovu
