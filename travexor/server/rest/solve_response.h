#pragma once

#include "platform/framework/json.h"
#include "travexor/server/request_environment.h"

namespace kovu {

class Messages;
struct IRZServerHost;
struct IRZServerSolverResults;
struct RestSolveRequest;

/// The solve messages as REST clients read them: {"type", "description", "code"} each.
Json RestMessages(const Messages* messages);

/// The answer of a solve: "checksum", "layerPackage" and "requestID" when they are known, the record sets, matrix
/// and directions that the request asked for, and "messages". A failed solve answers its record sets but no
/// directions or traversal. Completes the request's performance metrics, which go to the messages and to `log` (may be
/// null) as the request and the service ask.
Json RestSolveResponse(const RestSolveRequest& request, IRZServerSolverResults& results,
                       const RequestEnvironment& environment, IRZServerHost* log);

}  // namespace kovu
