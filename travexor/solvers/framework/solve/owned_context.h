#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/com/ref.h"
#include "travexor/solvers/framework/solve/barrier_loader.h"

// A solve that a solver runs inside its own, as a fleet's cost matrix or a sequence's: its context, and the setup of
// the cost matrices among them.

namespace kovu {

class Messages;
class Variant;
class RZSolver;
class SolveSession;
struct IRZContext;

/// Makes `solver` the session's solver's own and gives it a context named `name` on the session's network, which
/// takes a copy of the session's locator. `configure` sets the solver up between the binding of the context and its
/// update; both tell `messages` what they have to say.
Ref<IRZContext> CreateOwnedContext(SolveSession& session, RZSolver& solver, std::wstring_view name, Messages& messages,
                                   const std::function<void()>& configure);

/// Sets up a cost-matrix solver that the session's solver owns as its owner is set: its definition and time, invalid
/// locations passed over, a full matrix without lines, and the owner's barriers. `cutoff` is the matrix's default,
/// null for none; `barrier_units` are those of barriers with fixed cost fields, none where each attribute has one.
void ConfigureOwnedCostMatrix(SolveSession& session, RZSolver& matrix, const Variant& cutoff,
                              std::optional<SharedBarriers::FieldUnits> barrier_units = std::nullopt);

}  // namespace kovu
