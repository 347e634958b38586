#pragma once

#include <functional>
#include <string_view>

#include "platform/com/ref.h"

// The context of a solve that a solver runs inside its own, as a fleet's cost matrix or a sequence's.

namespace kovu {

class Messages;
class RZSolver;
class SolveSession;
struct IRZContext;

/// Makes `solver` the session's solver's own and gives it a context named `name` on the session's network, which
/// takes a copy of the session's locator. `configure` sets the solver up between the binding of the context and its
/// update; both tell `messages` what they have to say.
Ref<IRZContext> CreateOwnedContext(SolveSession& session, RZSolver& solver, std::wstring_view name, Messages& messages,
                                   const std::function<void()>& configure);

}  // namespace kovu
