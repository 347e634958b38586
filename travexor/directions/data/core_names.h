#pragma once

#include "travexor/directions/core/access/data_access.h"

/// The layer that ties the directions core to the platform: what reads for it and what writes its items out. It speaks
/// the core's vocabulary throughout.
namespace kovu::DirectionsX {
using namespace travexor::directions;
}  // namespace kovu::DirectionsX
