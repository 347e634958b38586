#pragma once

#include "platform/com/ref.h"

// Carries a REST solve request into the server object's parameter copy, and back what the layer's defaults say; and
// the request to the server object.

namespace kovu {

struct IRZServerImpl;
struct IRZServerSolverResults;
struct RestSolveRequest;

/// What the answer holds when the request does not say: as the layer's parameters have it. Directions are wanted
/// whenever the layer can give them.
void TakeLayerAnswerMembers(RestSolveRequest& request);

/// Stores the request's inputs, travel mode, output spatial reference, answer members and directions in its
/// parameter copy, through the parameter interface of the layer's kind: route, closest facility, service area or
/// OD cost matrix.
void ApplyRestSolveRequest(const RestSolveRequest& request);

/// Solves the request on the server object as its REST handler does: with the request's Z values and decimals in the
/// server's REST output options, and the server told that the caller times the request. Throws what the solve fails
/// with.
Ref<IRZServerSolverResults> SolveRestRequest(IRZServerImpl& server, const RestSolveRequest& request);

}  // namespace kovu
