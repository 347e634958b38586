#pragma once

#include <memory>

#include "travexor/traffic/providers/traffic_provider.h"
#include "travexor/traffic/providers/traffic_values.h"

namespace kovu::traffic {

/// A vendor as an object of its class: the traffic updater creates one by class ID for each update. The vendor's own
/// work is its plain provider, made on first use and kept for the object's life.
class BaseTrafficProvider : public Implements<Unknown, ITrafficProvider, ITrafficProvider2> {
 public:
  HRESULT GetRegionSpeeds(int32_t cutoff_minutes, const ObjectArray* regions, ITrafficProviderCredentials* credentials,
                          std::unique_ptr<RegionSpeedEnumerator>* speeds) override;
  HRESULT GetRegionIncidents(const ObjectArray* regions, ITrafficProviderCredentials* credentials,
                             std::unique_ptr<RegionIncidentEnumerator>* incidents) override;
  HRESULT GetIncidentFields(std::vector<Field>* fields) override;
  HRESULT get_SpeedUnits(int32_t* units) override { return Give(units, speed_units_); }

 protected:
  virtual std::unique_ptr<TrafficDataProvider> CreateDataProvider() const = 0;

 private:
  TrafficDataProvider& DataProvider();

  // Both vendors' files hold miles per hour.
  SpeedUnit speed_units_ = SpeedUnit::kMilesPerHour;
  std::unique_ptr<TrafficDataProvider> data_provider_;
};

class TomTomTrafficProvider final : public BaseTrafficProvider {
 public:
  static constexpr ClassInfo kClass{CLSID_TomTomTrafficProvider, L"TomTomTrafficProvider"};

 protected:
  std::unique_ptr<TrafficDataProvider> CreateDataProvider() const override {
    return std::make_unique<TomTomDataProvider>();
  }
};

class NavteqTrafficProvider final : public BaseTrafficProvider {
 public:
  static constexpr ClassInfo kClass{CLSID_NavteqTrafficProvider, L"NavteqTrafficProvider"};

 protected:
  std::unique_ptr<TrafficDataProvider> CreateDataProvider() const override {
    return std::make_unique<NavteqDataProvider>();
  }
};

}  // namespace kovu::traffic
