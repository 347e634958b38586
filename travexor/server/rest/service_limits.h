#pragma once

#include <optional>

#include "platform/framework/json.h"
#include "travexor/server/rest/published_service.h"

namespace kovu {

/// "serviceLimits": the service's properties that limit solves of a kind, or of every kind when none is given,
/// each as the text that the service was configured with. A units member follows only the limit that it qualifies.
Json ServiceLimits(IRZServerProperties& properties, std::optional<ServerLayerType> kind);

}  // namespace kovu
