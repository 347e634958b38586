#pragma once

#include <optional>
#include <string_view>

#include "platform/framework/gp_messages.h"
#include "travexor/interfaces/enums/solver_settings.h"
#include "travexor/layer/analysis_map_layer.h"

// What a routing service calls the task and the helper service that solve an analysis kind, and how large an analysis
// it takes.

namespace kovu {

/// The synchronous task that solves a kind on a routing service; empty for the fleet kinds, which have a road of their
/// own, and for a kind that no service solves.
std::wstring_view GetServiceTaskName(SolverKind kind);

/// The portal's helper service that runs a kind's task as a job; empty for a kind that no service solves.
std::wstring_view GetAsyncHelperServiceName(SolverKind kind);

/// The solver kinds that a portal may offer, in the order of their helper services.
std::span<const SolverKind> RoutingServiceKinds();

/// An error that names the first class of the layer that has more rows than its service takes, or none when all fit
/// or the service sets no caps.
std::optional<GPMessage> CheckServiceLimits(AnalysisMapLayer& layer);

}  // namespace kovu
