#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids.h"
#include "travexor/traffic/providers/provider_description.h"

namespace kovu {

/// Downloads the incidents of chosen regions from a traffic provider of the provider description file, and writes them
/// as the point features of a feature class, which it creates when it is not there. With time-zone polygons the
/// incidents also get their local times.
class GPRZUpdateTrafficIncidents final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZUpdateTrafficIncidents, L"GPRZUpdateTrafficIncidents"};

  gp::Parameters ParameterInfo() const override;
  void UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) override;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kProvider = L"provider";
  static constexpr std::wstring_view kUserName = L"user_name";
  static constexpr std::wstring_view kPassword = L"password";
  static constexpr std::wstring_view kRegions = L"regions";
  static constexpr std::wstring_view kLocation = L"incidents_feature_class_location";
  static constexpr std::wstring_view kName = L"incidents_feature_class_name";
  static constexpr std::wstring_view kTimeZones = L"time_zone_boundaries";
  static constexpr std::wstring_view kTimeZoneField = L"time_zone_id_field";
  static constexpr std::wstring_view kUpdateSucceeded = L"update_succeeded";
  static constexpr std::wstring_view kIncidents = L"traffic_incidents";
  static constexpr std::wstring_view kCertificate = L"cert_file";

  const std::vector<TrafficProviderDescription>& Providers() const;

  mutable std::optional<TrafficProviders> providers_;  // read once for the life of the tool
};

}  // namespace kovu
