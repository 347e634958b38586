/*
 * Declares the list of vehicle routing classes for the class factory.
 */
#pragma once

#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

std::vector<ClassEntry> VehicleRoutingSolverClasses();

}  // namespace kovu
