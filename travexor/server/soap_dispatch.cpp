/*
 * Turns a SOAP message into a call on the service and the call's result into a SOAP answer.
 * HandleSoapRequest finds the handler by the message's name and runs it under Guard, so the
 * handlers report trouble by throwing. They take mandatory elements through Required, optional
 * ones through Switch or Read, and wrap the result with Answer. Solve does the most: it lays the
 * request's switches over the solver parameters before the call, then adds metering, direction and
 * traversal elements behind the result. kTraversalSwitches ties both halves of the traversal work
 * together by index.
 */
#include <algorithm>
#include <array>
#include <optional>

#include "platform/framework/arrays.h"
#include "platform/framework/json.h"
#include "platform/framework/soap_message.h"
#include "platform/framework/text.h"
#include "platform/store/table.h"
#include "travexor/interfaces/server_arrays.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/server_results.h"
#include "travexor/interfaces/solver.h"
#include "travexor/server/messages.h"
#include "travexor/server/params_xml.h"
#include "travexor/server/server.h"

// The SOAP operations of the service: each reads its request's elements, calls the operation of the same name, and
// answers its "Result" in a message named for the operation with "Response".

namespace kovu {
namespace {

struct LayerKindName {
  std::wstring_view name;
  ServerLayerKind kind;
};
// SoapGetRZLayerNames looks the request's LayerType up here without regard to case, and its
// refusal of an unknown one lists these names, so a row added here is both accepted and listed.
constexpr LayerKindName kLayerKindNames[] = {
    {L"kovuRZServerRouteLayer", ServerLayerKind::kRoute},
    {L"kovuRZServerClosestFacilityLayer", ServerLayerKind::kClosestFacility},
    {L"kovuRZServerServiceAreaLayer", ServerLayerKind::kServiceArea},
    {L"kovuRZServerODCostMatrixLayer", ServerLayerKind::kODCostMatrix},
};

// Text holds whatever was read, so an element read as an empty string passes Required; only a null
// object fails there.
bool Holds(const std::wstring&) { return true; }
template <class T>
bool Holds(const Ref<T>& object) {
  return object != nullptr;
}

/// An element that the request must have. A nil object is missing as much as an absent one.
template <class T>
T Required(const XMLSerializeData& request, std::wstring_view name, std::wstring_view type_name = {}) {
  // Value-initialized, so that an object reference starts null and fails Holds if the read leaves
  // it untouched.
  T value{};
  if (!request.Read(name, value, type_name) || !Holds(value)) {
    throw HrException(kMissingParameter, std::wstring(Message::MissingParameter) + L": " + std::wstring(name));
  }
  return value;
}

/// A switch of the request; nothing when it is absent.
std::optional<bool> Switch(const XMLSerializeData& request, std::wstring_view name) {
  // Absent is kept apart from false: a caller can leave the parameters' own setting alone when
  // nothing comes back, as is done for PreserveObjectID, or settle on false with value_or.
  bool value = false;
  if (!request.Read(name, value)) return std::nullopt;
  return value;
}

/// The answer of an operation. A result that the documents of the request's version cannot hold, such as the
/// parameters of a cost-matrix layer in those before release 10.0, is refused rather than answered by nothing.
SoapMessage Answer(std::wstring_view operation, DocumentVersion version, const IUnknown* result) {
  SoapMessage response(std::wstring(operation) + L"Response", version);
  XMLSerializeData answer = response.Parameters();
  answer.Add(L"Result", result);
  // A null result is let through: the check concerns an object that Add was given and that left no
  // "Result" element behind.
  if (result && !answer.Has(L"Result")) {
    throw HrException(E_INVALIDARG,
                      Format(L"The documents of \"{}\" cannot hold the answer of {}: ask in those of a later version.",
                             XmlNamespaceUtil::MapVersionToNamespace(version), operation));
  }
  return response;
}

using TraversalGetter = HRESULT (IRZServerRouteResults::*)(Ref<Table>*);
using FacilityTraversalGetter = HRESULT (IRZServerClosestFacilityResults::*)(Ref<Table>*);
// One traversal result: the request's switch, the answer's element, and the members that set and
// fetch it for each of the two solver kinds. Pointers to members let one loop serve both kinds.
struct TraversalSwitch {
  std::wstring_view request;
  std::wstring_view response;
  HRESULT (IRZServerRouteParams::*route)(bool);
  HRESULT (IRZServerClosestFacilityParams::*closest)(bool);
  TraversalGetter route_rows;
  FacilityTraversalGetter closest_rows;
};
constexpr TraversalSwitch kTraversalSwitches[] = {
    {L"returnTraversedEdges", L"traversedEdges", &IRZServerRouteParams::put_ReturnTraversedEdges,
     &IRZServerClosestFacilityParams::put_ReturnTraversedEdges, &IRZServerRouteResults::get_TraversedEdges,
     &IRZServerClosestFacilityResults::get_TraversedEdges},
    {L"returnTraversedJunctions", L"traversedJunctions", &IRZServerRouteParams::put_ReturnTraversedJunctions,
     &IRZServerClosestFacilityParams::put_ReturnTraversedJunctions, &IRZServerRouteResults::get_TraversedJunctions,
     &IRZServerClosestFacilityResults::get_TraversedJunctions},
    {L"returnTraversedTurns", L"traversedTurns", &IRZServerRouteParams::put_ReturnTraversedTurns,
     &IRZServerClosestFacilityParams::put_ReturnTraversedTurns, &IRZServerRouteResults::get_TraversedTurns,
     &IRZServerClosestFacilityResults::get_TraversedTurns},
};

/// Whether the request asked for each of the traversal results of `kTraversalSwitches`.
using TraversalsAsked = std::array<bool, std::size(kTraversalSwitches)>;

/// The request's switches of time zones, into the parameters of a solver that has a time of day.
void ApplyTimeSwitches(const XMLSerializeData& request, const Ref<IRZServerSolverParams>& parameters) {
  const auto time = As<IRZTimeAwareSolverSettings>(parameters);
  if (!time) return;
  // The flag goes in before the time, which In then gives for the zone that the flag names.
  if (const std::optional<bool> utc = Switch(request, L"TimeOfDayIsUTC")) {
    Check(time->put_TimeOfDayIsUTC(*utc));
    // A time of the parameters that gave its zone is read again in the zone that the request gives now.
    const XMLSerializeData written(request.Element().Child(L"SolverParams"), request.Version());
    // Route parameters name their time element StartTime, the others TimeOfDay.
    const bool route = static_cast<bool>(As<IRZServerRouteParams>(parameters));
    if (const std::optional<IsoDateTime> date = ReadIsoDate(written, route ? L"StartTime" : L"TimeOfDay")) {
      Check(time->put_TimeOfDay(date->In(*utc)));
    }
  }
  if (const std::optional<bool> utc = Switch(request, L"InputDateTimeFieldsAreUTC")) {
    Check(time->put_InputDateTimeFieldsAreUTC(*utc));
  }
}

/// The traversal results that the request asks for, told to the parameters of a route or closest-facility solver.
TraversalsAsked ApplyTraversalSwitches(const XMLSerializeData& request, const Ref<IRZServerSolverParams>& parameters) {
  const auto route = As<IRZServerRouteParams>(parameters);
  const auto closest = As<IRZServerClosestFacilityParams>(parameters);
  TraversalsAsked traversals{};
  for (size_t i = 0; i < traversals.size(); ++i) {
    const TraversalSwitch& entry = kTraversalSwitches[i];
    // An absent switch counts as false and is put as such, so the request, not the flag already in
    // the parameters, decides. With parameters of neither kind the wish is still recorded, and
    // AddTraversals answers it with an empty element when the results are of neither kind.
    traversals[i] = Switch(request, entry.request).value_or(false);
    if (route) {
      Check(((*route).*entry.route)(traversals[i]));
    } else if (closest) {
      Check(((*closest).*entry.closest)(traversals[i]));
    }
  }
  return traversals;
}

void AddMetering(IRZServerSolverResultsImpl& results, XMLSerializeData& answer) {
  answer.Add(L"MeteringTaskName", Get(&results, &IRZServerSolverResultsImpl::get_MeteringTaskName))
      .Add(L"MeteringNumObjects",
           static_cast<int32_t>(Get(&results, &IRZServerSolverResultsImpl::get_MeteringNumObjects)))
      .Add(L"MeteringCostUnits", Get(&results, &IRZServerSolverResultsImpl::get_MeteringCostUnits));
}

/// Answers without directions have no feature sets: their elements stay empty.
void AddDirectionFeatures(IRZServerSolverResultsImpl& results, XMLSerializeData& answer) {
  Variant points;
  Variant lines;
  // Neither call's return code is checked, so results without directions do not turn a finished
  // solve into an error.
  results.get_DirectionPoints(&points);
  results.get_DirectionLines(&lines);
  answer.Add(L"DirectionPoints", points).Add(L"DirectionLines", lines);
}

/// The traversal results asked for, each an empty element where the solver has none.
void AddTraversals(const Ref<IRZServerSolverResults>& results, const TraversalsAsked& traversals,
                   XMLSerializeData& answer) {
  const auto route_results = As<IRZServerRouteResults>(results);
  const auto closest_results = As<IRZServerClosestFacilityResults>(results);
  for (size_t i = 0; i < traversals.size(); ++i) {
    if (!traversals[i]) continue;
    const TraversalSwitch& entry = kTraversalSwitches[i];
    // Starts null in each round, so that rows of an earlier entry cannot be answered under this
    // one's name.
    Ref<Table> rows;
    if (route_results) {
      Check(((*route_results).*entry.route_rows)(&rows));
    } else if (closest_results) {
      Check(((*closest_results).*entry.closest_rows)(&rows));
    }
    if (rows) {
      answer.Add(entry.response, static_cast<const IUnknown*>(rows.get()));
    } else {
      answer.AddElement(entry.response);
    }
  }
}

}  // namespace

// The response is emptied first and filled only once a handler has returned, so a handler that
// throws leaves it empty. Names are compared without regard to case; a name that fits no row is
// answered with kUnsupportedRequest. A new operation needs a row in kOperations and a handler of
// the same signature.
HRESULT RZServer::HandleSoapRequest(const SoapMessage& request, std::optional<SoapMessage>* response) {
  if (!response) return E_POINTER;
  response->reset();
  using Handler = SoapMessage (RZServer::*)(const XMLSerializeData&);
  constexpr std::pair<std::wstring_view, Handler> kOperations[] = {
      {L"GetRZLayerNames", &RZServer::SoapGetRZLayerNames},
      {L"GetNetworkDescription", &RZServer::SoapGetNetworkDescription},
      {L"GetSolverParameters", &RZServer::SoapGetSolverParameters},
      {L"GetSolverParameters2", &RZServer::SoapGetSolverParameters2},
      {L"Solve", &RZServer::SoapSolve},
  };
  const std::wstring name = request.Name();
  for (const auto& [operation, handler] : kOperations) {
    if (EqualsNoCase(operation, name)) {
      return Guard([&] { response->emplace((this->*handler)(request.Parameters())); });
    }
  }
  return SetError(kUnsupportedRequest, Message::UnsupportedRequestName);
}

// An unknown LayerType is refused before the service is asked, with the text received and the
// names that would do.
SoapMessage RZServer::SoapGetRZLayerNames(const XMLSerializeData& request) {
  const auto text = Required<std::wstring>(request, L"LayerType");
  const auto* found =
      std::ranges::find_if(kLayerKindNames, [&](const LayerKindName& row) { return EqualsNoCase(row.name, text); });
  if (found == std::end(kLayerKindNames)) {
    std::vector<std::wstring> kinds;
    for (const LayerKindName& row : kLayerKindNames) kinds.emplace_back(row.name);
    throw HrException(E_INVALIDARG, Format(L"The LayerType \"{}\" is none of {}.", text, Join(kinds, L", ")));
  }
  Ref<StringArray> names;
  Check(GetRZLayerNames(found->kind, &names));
  return Answer(L"GetRZLayerNames", request.Version(), names.get());
}

SoapMessage RZServer::SoapGetNetworkDescription(const XMLSerializeData& request) {
  const Ref<IRZServerNetworkDescription> description =
      DescribeNetwork(Required<std::wstring>(request, L"RZLayerName"), true);
  return Answer(L"GetNetworkDescription", request.Version(), description.get());
}

SoapMessage RZServer::SoapGetSolverParameters(const XMLSerializeData& request) {
  Ref<IRZServerSolverParams> parameters;
  Check(GetSolverParameters(Required<std::wstring>(request, L"RZLayerName"), &parameters));
  return Answer(L"GetSolverParameters", request.Version(), parameters.get());
}

// Only the layer name goes through Required; the token and the populate switch are handed on as
// Get reads them.
SoapMessage RZServer::SoapGetSolverParameters2(const XMLSerializeData& request) {
  const auto name = Required<std::wstring>(request, L"RZLayerName");
  const std::wstring token = request.Get<std::wstring>(L"LayerToken");
  const bool populate = request.Get<bool>(L"PopulateRZClasses");
  Ref<IRZServerSolverParams> parameters;
  Check(GetSolverParameters2(name, token, populate, &parameters));
  return Answer(L"GetSolverParameters2", request.Version(), parameters.get());
}

SoapMessage RZServer::SoapSolve(const XMLSerializeData& request) {
  // An object of another type than a solver's parameters, as the client may name one, is refused as the request's.
  const auto parameters = Required<Ref<IRZServerSolverParams>>(request, L"SolverParams", L"RZServerSolverParams");
  // The same object seen through its server-side interface: what is put through either pointer is
  // what Solve gets below.
  const auto server_side = Require<IRZServerSolverParamsImpl>(parameters);

  // Metering and direction features default to false and steer both the solve and the answer;
  // PreserveObjectID and LocateSettings touch the parameters only when the request has them.
  const bool metering = Switch(request, L"FlowdownMetering").value_or(false);
  ApplyTimeSwitches(request, parameters);
  const bool direction_features = Switch(request, L"ReturnDirectionFeatureSets").value_or(false);
  Check(server_side->put_ReturnDirectionFeatureSets(direction_features));
  if (const std::optional<bool> preserve = Switch(request, L"PreserveObjectID")) {
    Check(server_side->put_PreserveObjectID(*preserve));
  }
  if (std::wstring settings; request.Read(L"LocateSettings", settings)) {
    Check(server_side->put_LocateSettings(Json::Parse(settings)));
  }
  // The last of the switches to go in; all of them must be on the parameters before Solve is
  // called with them.
  const TraversalsAsked traversals = ApplyTraversalSwitches(request, parameters);

  Ref<IRZServerSolverResults> results;
  Check(Solve(parameters, metering, &results));
  // Answer comes first, as the extra elements are added to the message it builds, and it throws if
  // the documents of the request's version cannot hold the results.
  SoapMessage response = Answer(L"Solve", request.Version(), results.get());
  XMLSerializeData answer = response.Parameters();
  response.SetBinaryGeometries(Get(server_side, &IRZServerSolverParamsImpl::get_ReturnGeometriesAsBinary));
  const auto filled = Require<IRZServerSolverResultsImpl>(results);
  if (metering) AddMetering(*filled, answer);
  if (direction_features) AddDirectionFeatures(*filled, answer);
  AddTraversals(results, traversals, answer);
  return response;
}

}  // namespace kovu
