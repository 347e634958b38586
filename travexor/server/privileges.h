#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"
#include "travexor/server/messages.h"
#include "travexor/server/request_environment.h"

// Whether the user of a request may run a solve, and how long a solve may take.

namespace kovu {

struct IRZServerHost;
struct IRZServerProperties;

/// The privilege that lets a logged request keep its parameters out of the log.
inline constexpr std::wstring_view kLimitLoggingPrivilege = L"limitLogging";

/// S_OK when the user holds `privilege` (names match without regard to case), S_FALSE when the server property
/// "CheckPrivilege" turns checks off, kPrivilegeMissing when the user lacks it, E_UNEXPECTED without an environment.
HRESULT CheckPrivilege(IRZServerProperties& properties, const RequestEnvironment* environment,
                       std::wstring_view privilege);

/// CheckPrivilege for the user whom the host names: throws kPrivilegeMissing when the user lacks `privilege`, and
/// E_UNEXPECTED without a host, when the service checks privileges.
void CheckRequestPrivilege(IRZServerProperties& properties, IRZServerHost* host, std::wstring_view privilege);

/// What a client is told of a failure: its description, or, for a refused privilege, which comes without one, that
/// the user lacks the privilege. Empty when there is nothing to tell.
std::wstring FailureDescription(HRESULT code, std::wstring_view description);

/// The privilege that a solve of these parameters needs; empty for parameters of no solver kind the server
/// publishes. A route that orders its stops needs the optimised-routing privilege.
std::wstring_view SolverPrivilegeName(IUnknown& parameters);

/// CheckPrivilege for SolverPrivilegeName, or E_UNEXPECTED for parameters of no published kind.
HRESULT CheckSolverPrivilege(IRZServerProperties& properties, const RequestEnvironment* environment,
                             IUnknown& parameters);

/// The longest a solve by a solver of `solver_class` may take, from the server property of its kind; the largest
/// 32-bit value for a solver of another kind or a property that is absent.
int32_t MaxSolveTimeMilliseconds(IRZServerProperties& properties, const Guid& solver_class);

/// True when the request comes through a system that owns the server.
bool HasOwningSystemUrl(const RequestEnvironment* environment);

}  // namespace kovu
