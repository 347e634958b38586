#include "travexor/schema/service_input_fields.h"

#include <span>
#include <vector>

#include "platform/com/error.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

struct ServiceInput {
  std::wstring_view parameter;
  /// Accepted although the service does not list them.
  std::span<const std::wstring_view> unlisted_names = kNetworkLocationFields;
};

constexpr std::wstring_view kLineBarrierNames[] = {kBarrierTypeField, L"ScaledTimeFactor", L"ScaledDistanceFactor",
                                                   L"ScaledCostFactor"};
constexpr ServiceInput kBarrierInputs[] = {
    {L"Point_Barriers"}, {L"Line_Barriers", kLineBarrierNames}, {L"Polygon_Barriers", {}}};

std::vector<ServiceInput> LocationInputs(SolverKind kind) {
  switch (kind) {
    case SolverKind::kNone:
    case SolverKind::kUnknown:
      return {};
    case SolverKind::kRoute:
      return {{L"Stops"}};
    case SolverKind::kServiceArea:
      return {{L"Facilities"}};
    case SolverKind::kClosestFacility:
      return {{L"Incidents"}, {L"Facilities"}};
    case SolverKind::kODCostMatrix:
      return {{L"Origins"}, {L"Destinations"}};
    case SolverKind::kLocationAllocation:
      return {{L"Facilities"}, {L"Demand_Points"}};
    case SolverKind::kVRP:
      throw HrException(E_INVALIDARG);
    default:
      throw HrException(E_UNEXPECTED);
  }
}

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

void ServiceInputFieldNames::Fill(SolverKind kind, const Describe& describe) {
  std::vector<ServiceInput> inputs = LocationInputs(kind);
  inputs.insert(inputs.end(), std::begin(kBarrierInputs), std::end(kBarrierInputs));
  for (const ServiceInput& input : inputs) names_[input.parameter] = ReadNames(input, describe(input.parameter));
}

const ServiceInputFieldNames::Names& ServiceInputFieldNames::Of(std::wstring_view parameter) const {
  static const Names kNone;
  const auto found = names_.find(parameter);
  return found == names_.end() ? kNone : found->second;
}

}  // namespace kovu
