/*
 * Decides whether a request's user may run an operation, by looking for a privilege name in the
 * JSON of the request's properties, and reads the time limit for each kind of solver.
 * CheckPrivilege is the core and answers with result codes; CheckRequestPrivilege fetches the
 * properties from the host and throws, and CheckSolverPrivilege first derives the privilege from
 * the solve's parameters. A refusal carries no description of its own, so FailureDescription
 * supplies the text.
 */
#include "travexor/server/privileges.h"

#include <array>
#include <limits>

#include "platform/com/error.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/server.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver_kinds/route.h"

namespace kovu {
namespace {

constexpr int32_t kNoTimeLimit = std::numeric_limits<int32_t>::max();

struct SolveTimeProperty {
  const Guid* solver_class;
  std::wstring_view property;
};

constexpr std::array kSolveTimeProperties{
    SolveTimeProperty{&CLSID_RZRouteSolver, L"Route_MaxSolveTimeInMilliseconds"},
    SolveTimeProperty{&CLSID_RZClosestFacilitySolver, L"ClosestFacility_MaxSolveTimeInMilliseconds"},
    SolveTimeProperty{&CLSID_RZServiceAreaSolver, L"ServiceArea_MaxSolveTimeInMilliseconds"},
    SolveTimeProperty{&CLSID_RZODCostMatrixSolver, L"ODCostMatrix_MaxSolveTimeInMilliseconds"},
};

// Empty, unreadable or differently shaped properties count as holding nothing, so they lead to a
// refusal and not to an error. With {"privileges": ["LIMITLOGGING"]} the privilege limitLogging is
// held.
bool HoldsPrivilege(std::wstring_view request_properties, std::wstring_view privilege) {
  if (request_properties.empty()) return false;
  const std::optional<Json> parsed = Json::TryParse(request_properties);
  if (!parsed || !parsed->IsObject()) return false;
  const Json& privileges = (*parsed)[L"privileges"];
  if (!privileges.IsArray()) return false;
  for (const Json& held : privileges.items()) {
    if (held.IsString() && EqualsNoCase(held.AsString(), privilege)) return true;
  }
  return false;
}

}  // namespace

HRESULT CheckPrivilege(IRZServerProperties& properties, const RequestEnvironment* environment,
                       std::wstring_view privilege) {
  bool checked = false;
  // A property that cannot be read counts as switched off. The switch is tested before the
  // environment, so a missing environment matters only when checks are on.
  if (Failed(properties.GetBooleanProperty(L"CheckPrivilege", false, &checked)) || !checked) return S_FALSE;
  if (!environment) return E_UNEXPECTED;
  if (HoldsPrivilege(environment->request_properties, privilege)) return S_OK;
  // Clears the error info, so that an earlier failure's description is not reported with this
  // refusal.
  SetErrorInfo(std::nullopt);
  return kPrivilegeMissing;
}

void CheckRequestPrivilege(IRZServerProperties& properties, IRZServerHost* host, std::wstring_view privilege) {
  RequestEnvironment environment;
  // The call's result is not examined: if the properties stay empty, the user simply holds no
  // privilege.
  if (host) host->GetEnvironmentProperty(L"requestProperties", &environment.request_properties);
  const HRESULT held = CheckPrivilege(properties, host ? &environment : nullptr, privilege);
  // S_OK and S_FALSE both let the request go on.
  if (held == kPrivilegeMissing || held == E_UNEXPECTED) throw HrException(held);
}

std::wstring FailureDescription(HRESULT code, std::wstring_view description) {
  // A description that was given wins, even for a refused privilege.
  if (description.empty() && code == kPrivilegeMissing) {
    return L"The user of the request does not hold the privilege that the operation needs.";
  }
  return std::wstring(description);
}

// The kind is told by the interface that the object supports, and a route is asked further whether
// it orders its stops.
std::wstring_view SolverPrivilegeName(IUnknown& parameters) {
  if (const auto route = As<IRZRouteSolver>(&parameters)) {
    // Any true value orders the stops, so any true value needs the privilege of ordering them.
    bool ordered = false;
    route->get_FindBestSequence(&ordered);
    return ordered ? L"premium:user:networkanalysis:optimizedrouting" : L"premium:user:networkanalysis:routing";
  }
  if (As<IRZServerServiceAreaParams>(&parameters)) return L"premium:user:networkanalysis:servicearea";
  if (As<IRZServerClosestFacilityParams>(&parameters)) return L"premium:user:networkanalysis:closestfacility";
  if (As<IRZServerODCostMatrixParams>(&parameters)) {
    return L"premium:user:networkanalysis:origindestinationcostmatrix";
  }
  return {};
}

HRESULT CheckSolverPrivilege(IRZServerProperties& properties, const RequestEnvironment* environment,
                             IUnknown& parameters) {
  const std::wstring_view privilege = SolverPrivilegeName(parameters);
  // Comes before the switch is read, so parameters of an unknown kind fail even when checks are
  // off.
  if (privilege.empty()) return E_UNEXPECTED;
  return CheckPrivilege(properties, environment, privilege);
}

int32_t MaxSolveTimeMilliseconds(IRZServerProperties& properties, const Guid& solver_class) {
  for (const SolveTimeProperty& row : kSolveTimeProperties) {
    if (*row.solver_class != solver_class) continue;
    int32_t limit = kNoTimeLimit;
    // A failed read means no limit, the same as the default passed for an absent property.
    if (Failed(properties.GetLongProperty(row.property, kNoTimeLimit, &limit))) return kNoTimeLimit;
    return limit;
  }
  return kNoTimeLimit;
}

// A missing environment counts as having no owning system.
bool HasOwningSystemUrl(const RequestEnvironment* environment) {
  return environment && !environment->owning_system_url.empty();
}

}  // namespace kovu
