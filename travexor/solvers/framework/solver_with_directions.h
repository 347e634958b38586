#pragma once

#include <optional>
#include <string>

#include "platform/geometry/spatial_reference.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu {

/// What has not been chosen is empty, and is filled from the network.
struct DirectionsSettings {
  bool enabled = false;
  std::optional<Units> length_units;
  std::wstring time_attribute;
  std::wstring length_attribute;
  std::wstring language;
  std::wstring style;
  std::optional<DirectionsOutputType> output_type;
  Ref<SpatialReference> output_spatial_reference;
};

/// The base of the solvers whose routes can be described turn by turn.
class RZSolverWithDirections : public Implements<RZSolver, IRZSolverDirectionsDefinition> {
 public:
  const DirectionsSettings& directions() const { return directions_; }

  void ResetProperties() override;
  void ResetDirectionsSettings() { directions_ = {.enabled = enabled_by_default_}; }

  /// Hands the settings to an internal solver; only the switch when directions are off. Null does nothing.
  void SaveDirectionsSettings(IRZSolverDirectionsDefinition* target);

  /// Switches directions off for a network that cannot give any. Null does nothing.
  void FillDirectionsSettingsFromNetwork(const NetworkDescription* network);

  HRESULT get_DirectionsEnabled(bool* enabled) override { return Give(enabled, directions_.enabled); }
  HRESULT put_DirectionsEnabled(bool enabled) override { return Keep(directions_.enabled, enabled); }
  HRESULT get_DirectionsLengthUnits(Units* units) override;
  HRESULT put_DirectionsLengthUnits(Units units) override { return Keep(directions_.length_units, units); }
  HRESULT get_DirectionsTimeAttributeName(std::wstring* name) override {
    return Give(name, directions_.time_attribute);
  }
  HRESULT put_DirectionsTimeAttributeName(std::wstring_view name) override {
    return Keep(directions_.time_attribute, name);
  }
  HRESULT get_DirectionsLengthAttributeName(std::wstring* name) override {
    return Give(name, directions_.length_attribute);
  }
  HRESULT put_DirectionsLengthAttributeName(std::wstring_view name) override {
    return Keep(directions_.length_attribute, name);
  }
  HRESULT get_DirectionsLanguage(std::wstring* language) override { return Give(language, directions_.language); }
  HRESULT put_DirectionsLanguage(std::wstring_view language) override { return Keep(directions_.language, language); }
  HRESULT get_DirectionsStyle(std::wstring* style) override { return Give(style, directions_.style); }
  HRESULT put_DirectionsStyle(std::wstring_view style) override { return Keep(directions_.style, style); }
  HRESULT get_DirectionsOutputType(DirectionsOutputType* type) override;
  HRESULT put_DirectionsOutputType(DirectionsOutputType type) override { return Keep(directions_.output_type, type); }
  HRESULT get_DirectionsOutputSpatialReference(Ref<SpatialReference>* reference) override {
    return Give(reference, directions_.output_spatial_reference);
  }
  HRESULT putref_DirectionsOutputSpatialReference(SpatialReference* reference) override {
    return Keep(directions_.output_spatial_reference, reference);
  }

 protected:
  RZSolverWithDirections(const SolverTraits& traits, bool enabled, RZSolver* owner = nullptr)
      : Implements(traits, owner), enabled_by_default_(enabled), directions_{.enabled = enabled} {}

  void OnContextBound(IRZContext&, const NetworkDescription* network) override {
    FillDirectionsSettingsFromNetwork(network);
  }

 private:
  Settings DirectionsSettingList() final;
  void TakeFromTravelMode(const TravelModeSettings& mode, const NetworkDescription* network) final;

  bool enabled_by_default_;
  DirectionsSettings directions_;
};

}  // namespace kovu
