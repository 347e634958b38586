/*
 * Finds out which fields a routing service accepts for the inputs of a solve and keeps them by
 * parameter name. Fill collects the inputs of the solver kind, adds the three barrier inputs and
 * lets ReadNames parse the description of each, after which Of looks the names up. The map's keys
 * are views of the string literals below, which last for the whole run.
 */
#include "travexor/schema/service_input_fields.h"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/com/error.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

// Leaving out the second member accepts the network location fields, as for Point_Barriers, while
// an explicit {} adds nothing, as for Polygon_Barriers.
struct ServiceInput {
  std::wstring_view parameter;
  /// Accepted although the service does not list them.
  std::span<const std::wstring_view> unlisted_names = kNetworkLocationFields;
};

constexpr std::wstring_view kLineBarrierNames[] = {kBarrierTypeField, L"ScaledTimeFactor", L"ScaledDistanceFactor",
                                                   L"ScaledCostFactor"};
constexpr ServiceInput kBarrierInputs[] = {
    {L"Point_Barriers"}, {L"Line_Barriers", kLineBarrierNames}, {L"Polygon_Barriers", {}}};

constexpr std::wstring_view kStops[] = {L"Stops"};
constexpr std::wstring_view kFacilities[] = {L"Facilities"};
constexpr std::wstring_view kIncidentsAndFacilities[] = {L"Incidents", L"Facilities"};
constexpr std::wstring_view kOriginsAndDestinations[] = {L"Origins", L"Destinations"};
constexpr std::wstring_view kFacilitiesAndDemand[] = {L"Facilities", L"Demand_Points"};

/// The kinds that a synchronous task may be asked about. Vehicle routing is refused, since its job reads the fields
/// of its own task; a kind that is not listed has no such task.
struct KindInputs {
  SolverKind kind;
  std::span<const std::wstring_view> inputs;
  HRESULT refusal = S_OK;
};
// kNone and kUnknown are listed without inputs, so they pass the lookup and Fill asks about the
// barriers alone.
constexpr KindInputs kKindInputs[] = {
    {SolverKind::kNone, {}},
    {SolverKind::kUnknown, {}},
    {SolverKind::kRoute, kStops},
    {SolverKind::kServiceArea, kFacilities},
    {SolverKind::kClosestFacility, kIncidentsAndFacilities},
    {SolverKind::kODCostMatrix, kOriginsAndDestinations},
    {SolverKind::kLocationAllocation, kFacilitiesAndDemand},
    {SolverKind::kVRP, {}, E_INVALIDARG},
};

// Collects the names under defaultValue.fields and adds the unlisted ones; the set drops
// duplicates. An empty description or a defaultValue that is not an object throws E_FAIL, whereas
// a field without a string name is skipped.
ServiceInputFieldNames::Names ReadNames(const ServiceInput& input, const std::wstring& description) {
  if (description.empty()) throw HrException(E_FAIL);
  const Json parameter = Json::Parse(description);
  const Json& default_value = parameter[L"defaultValue"];
  if (!default_value.IsObject()) throw HrException(E_FAIL);

  ServiceInputFieldNames::Names names;
  for (const Json& field : default_value[L"fields"].items()) {
    if (field[L"name"].IsString()) names.insert(field[L"name"].AsString());
  }
  for (const std::wstring_view name : input.unlisted_names) names.emplace(name);
  return names;
}

}  // namespace

std::span<const std::wstring_view> ServiceLocatedInputs(SolverKind kind) {
  const auto found = std::ranges::find(kKindInputs, kind, &KindInputs::kind);
  if (found == std::end(kKindInputs))
    throw HrException(E_UNEXPECTED, L"The solver kind has no synchronous service task.");
  if (Failed(found->refusal)) throw HrException(found->refusal, L"Vehicle routing reads its fields from its task.");
  return found->inputs;
}

void ServiceInputFieldNames::Fill(SolverKind kind, const Describe& describe) {
  std::vector<ServiceInput> inputs;
  for (const std::wstring_view name : ServiceLocatedInputs(kind)) inputs.push_back({name});
  inputs.insert(inputs.end(), std::begin(kBarrierInputs), std::end(kBarrierInputs));
  // The right side is evaluated first, so a failure leaves this input's entry as it was. Inputs
  // read earlier in the loop keep their new names, and later ones are not asked about.
  for (const ServiceInput& input : inputs) names_[input.parameter] = ReadNames(input, describe(input.parameter));
}

const ServiceInputFieldNames::Names& ServiceInputFieldNames::Of(std::wstring_view parameter) const {
  // Static because the method returns a reference, which must outlive the call.
  static const Names kNone;
  const auto found = names_.find(parameter);
  return found == names_.end() ? kNone : found->second;
}

}  // namespace kovu
