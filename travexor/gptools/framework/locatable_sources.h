#pragma once

#include <vector>

#include "platform/network/network_schema.h"
#include "travexor/interfaces/locator.h"

namespace kovu {

/// A new agent for each source that inputs can be located on, in source order. Only those that are searched by default
/// have their snapping on.
std::vector<Ref<IRZLocatorFeatureAgentDefinition>> GetLocatableSources(const NetworkSchema& network);

}  // namespace kovu
