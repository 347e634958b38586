#pragma once

// Carries a REST solve request into the server object's parameter copy, and back what the layer's defaults say.

namespace kovu {

struct RestSolveRequest;

/// What the answer holds when the request does not say: as the layer's parameters have it. Directions are wanted
/// whenever the layer can give them.
void TakeLayerAnswerMembers(RestSolveRequest& request);

/// Stores the request's inputs, travel mode, output spatial reference, answer members and directions in its
/// parameter copy, through the parameter interface of the layer's kind: route, closest facility, service area or
/// OD cost matrix.
void ApplyRestSolveRequest(const RestSolveRequest& request);

}  // namespace kovu
