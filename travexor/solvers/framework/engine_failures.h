#pragma once

#include "engines/search/err.h"
#include "platform/com/error.h"
#include "travexor/vrp/model/status.h"

// How the failures of the engines reach the module's callers, in one place. The search engine throws rz::Err and the
// VRP engine returns VRP::Status; both leave as HrException with one of the module's messages or the engine's text.

namespace kovu {

HRESULT HResultOf(VRP::Status status);
/// Throws for any status but kOk.
void CheckStatus(VRP::Status status);

/// E_ABORT for a cancelled search, else the engine's text under its code.
HrException EngineFailure(const rz::Err& error);

}  // namespace kovu
