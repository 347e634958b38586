#pragma once

#include "travexor/gptools/network_dataset/traffic_tool_support.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Downloads the incidents of chosen regions from a traffic provider of the provider description file, and writes them
/// as the point features of a feature class, which it creates when it is not there. With time-zone polygons the
/// incidents also get their local times.
class GPRZUpdateTrafficIncidents final : public GPRZTrafficUpdateTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZUpdateTrafficIncidents, L"GPRZUpdateTrafficIncidents"};

  gp::Parameters ParameterInfo() const override;
  void UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) override;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kLocation = L"incidents_feature_class_location";
  static constexpr std::wstring_view kName = L"incidents_feature_class_name";
  static constexpr std::wstring_view kTimeZones = L"time_zone_boundaries";
  static constexpr std::wstring_view kTimeZoneField = L"time_zone_id_field";
  static constexpr std::wstring_view kIncidents = L"traffic_incidents";

  const std::vector<TrafficProviderEntry>& Providers() const { return ProvidersFile().incident_providers; }
};

}  // namespace kovu
