#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The catalog path and the network dataset object of scripts.
std::vector<ClassEntry> ScriptingNetworkClasses();

}  // namespace kovu
