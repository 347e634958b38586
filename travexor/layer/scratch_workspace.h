#pragma once

#include "platform/framework/gp_messages.h"
#include "platform/geoprocessing/environment.h"

namespace kovu {

/// Where the data of a new analysis layer goes: into the setting "workspace"; else into the project's
/// "network_analysis.lms", which is created if need be; without a project, into the setting "scratchLMS". A setting
/// that cannot be opened is passed over, "workspace" with a warning. Throws E_FAIL when there is no place. `messages`
/// may be null.
Ref<Workspace> GetScratchWorkspace(gp::Environment& environment, Messages* messages);

}  // namespace kovu
