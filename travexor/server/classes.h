#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The server's values and answers.
std::vector<ClassEntry> ServerClasses();

}  // namespace kovu
