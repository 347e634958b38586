#pragma once

#include "platform/com/class_registry.h"

namespace kovu {

/// Every class that the module serves. They can be created by class ID from the moment the module is loaded.
extern "C" const ClassTable kovuObjectMap;

}  // namespace kovu
