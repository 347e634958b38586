#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The creatable classes that all solvers use.
std::vector<ClassEntry> SolverFrameworkClasses();

}  // namespace kovu
