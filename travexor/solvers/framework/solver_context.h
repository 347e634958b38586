#pragma once

// The steps by which a solver makes a context, and checks one that is bound to a network. All of them throw.

#include <string_view>

#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/schema/solver_schema.h"

namespace kovu {

struct ContextRequest {
  NetworkDescription* element = nullptr;
  std::wstring_view name;
  int32_t version = kCurrentSchemaVersion;
  /// Where the classes are to lie; null for a workspace of the context's own.
  Workspace* workspace = nullptr;
  /// A context whose added fields, defaults and match candidates are taken over; may be null.
  IRZContext* source = nullptr;
};

/// Throws E_INVALIDARG without a network or a name, and for a version older than the solver.
void CheckContextRequest(const SolverSchema& schema, const ContextRequest& request);

/// A new context of the solver, not yet bound, with an empty class for each that the schema has in that version.
Ref<IRZContext> LayOutContext(IRZSolver& solver, const SolverSchema& schema, const ContextRequest& request);

/// Applies the installed solver configuration to the context's classes.
void ConfigureContext(IRZSolver& solver, IRZContext& context);

/// Throws unless the context's shapes have Z exactly if the network connects by Z.
void CheckElevationMatches(IRZContext& context, const NetworkDescription& element);

/// Takes the hierarchy from the network, and drops the restrictions that it lacks.
void RefreshNetworkSettings(IRZSolverDefinition& solver, const NetworkDescription& element);

}  // namespace kovu
