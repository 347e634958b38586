#include "travexor/solvers/framework/solver_with_directions.h"

#include "platform/network/network_description.h"
#include "travexor/base/distance_units.h"
#include "travexor/base/enum_names.h"

namespace kovu {
namespace {

constexpr std::wstring_view kDefaultStyle = L"RZ Desktop";

/// The impedance's name where its units are of the wanted kind, and otherwise `fallback`.
std::wstring ImpedanceOr(const std::wstring& impedance, const NetworkSchema* network, bool (*is_wanted)(Units),
                         const std::wstring& fallback) {
  const NetworkAttribute* attribute = network ? network->FindAttribute(impedance) : nullptr;
  return attribute && is_wanted(attribute->units) ? impedance : fallback;
}

}  // namespace

void RZSolverWithDirections::ResetProperties() {
  RZSolver::ResetProperties();
  ResetDirectionsSettings();
}

HRESULT RZSolverWithDirections::get_DirectionsLengthUnits(Units* units) {
  const HRESULT code = Give(units, directions_.length_units.value_or(Units::kUnknown));
  return code == S_OK && !directions_.length_units ? S_FALSE : code;
}

HRESULT RZSolverWithDirections::get_DirectionsOutputType(DirectionsOutputType* type) {
  const HRESULT code = Give(type, directions_.output_type.value_or(DirectionsOutputType::kComplete));
  return code == S_OK && !directions_.output_type ? S_FALSE : code;
}

void RZSolverWithDirections::SaveDirectionsSettings(IRZSolverDirectionsDefinition* target) {
  if (!target) return;
  Check(target->put_DirectionsEnabled(directions_.enabled));
  if (!directions_.enabled) return;
  Check(target->put_DirectionsLanguage(directions_.language));
  Check(target->put_DirectionsLengthAttributeName(directions_.length_attribute));
  Check(target->put_DirectionsTimeAttributeName(directions_.time_attribute));
  Check(target->put_DirectionsStyle(directions_.style));
  Check(target->put_DirectionsLengthUnits(Get(this, &RZSolverWithDirections::get_DirectionsLengthUnits)));
  Check(target->putref_DirectionsOutputSpatialReference(directions_.output_spatial_reference));
  Check(target->put_DirectionsOutputType(Get(this, &RZSolverWithDirections::get_DirectionsOutputType)));
}

void RZSolverWithDirections::FillDirectionsSettingsFromNetwork(const NetworkDescription* network) {
  if (!network) return;
  const std::optional<NetworkDirections>& offered = network->directions;
  // Directions that name no length are still the network's: writing them says what is missing.
  if (!offered) {
    directions_.enabled = false;
    return;
  }
  const auto fill = [](std::wstring& setting, std::wstring_view value) {
    if (setting.empty()) setting = value;
  };
  if (!directions_.length_units) directions_.length_units = offered->default_length_units;
  fill(directions_.length_attribute,
       ImpedanceOr(definition_.impedance, network, IsDistanceUnit, offered->length_attribute));
  fill(directions_.time_attribute, ImpedanceOr(definition_.impedance, network, IsTimeUnit, offered->time_attribute));
  fill(directions_.style, kDefaultStyle);
}

void RZSolverWithDirections::TakeFromTravelMode(const TravelModeSettings& mode, const NetworkDescription* network) {
  const auto take = [&](std::wstring& setting, const std::wstring& named, bool (*is_wanted)(Units)) {
    setting = named.empty() ? ImpedanceOr(mode.impedance_attribute, network, is_wanted, setting) : named;
  };
  take(directions_.time_attribute, mode.time_attribute, IsTimeUnit);
  take(directions_.length_attribute, mode.distance_attribute, IsDistanceUnit);
}

Settings RZSolverWithDirections::DirectionsSettingList() {
  return {
      {L"DirectionsEnabled", directions_.enabled},
      {L"DirectionsLengthUnits", directions_.length_units, kRZUnitsEnumNames},
      Setting(L"DirectionsTimeAttributeName", directions_.time_attribute).UnlessEmpty(),
      Setting(L"DirectionsLengthAttributeName", directions_.length_attribute).UnlessEmpty(),
      Setting(L"DirectionsLanguage", directions_.language).UnlessEmpty(),
      Setting(L"DirectionsStyle", directions_.style).UnlessEmpty(),
      {L"DirectionsOutputType", directions_.output_type, kDirectionsOutputTypeEnumNames},
      Setting::Object(L"DirectionsOutputSpatialReference", directions_.output_spatial_reference,
                      SpatialReference::kClass.name),
  };
}

}  // namespace kovu
