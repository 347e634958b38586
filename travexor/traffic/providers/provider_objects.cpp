/*
 * Adapts the COM-style provider interface to the plain data providers. Each call checks its
 * pointers, converts regions and credentials to plain values, and passes them to the one provider
 * that the object creates on first need.
 */
#include "travexor/traffic/providers/provider_objects.h"

#include "platform/framework/arrays.h"

namespace kovu::traffic {
namespace {

/// The regions that have feeds; the others have nothing to download.
TrafficRegions LoadRegions(const ObjectArray& regions) {
  TrafficRegions loaded;
  for (const Ref<ITrafficRegion>& region : RegionsIn(regions)) {
    // Feeds are checked before the name, so a nameless region without feeds is skipped, while one
    // with feeds fails the whole call.
    if (Get(region, &ITrafficRegion::get_Feeds)->empty()) continue;
    if (!Get(region, &ITrafficRegion::get_Name)) {
      throw HrException(E_INVALIDARG, L"A traffic region with feeds has no name.");
    }
    loaded.push_back(PlainRegionOf(*region));
  }
  return loaded;
}

}  // namespace

HRESULT BaseTrafficProvider::GetRegionSpeeds(int32_t cutoff_minutes, const ObjectArray* regions,
                                             ITrafficProviderCredentials* credentials,
                                             std::unique_ptr<RegionSpeedEnumerator>* speeds) {
  // Checked before the lambda runs, because it dereferences both pointers.
  if (!regions || !credentials) return SetError(E_INVALIDARG, L"A traffic provider needs regions and credentials.");
  return Guard([&] {
    Out(speeds) =
        DataProvider().GetRegionSpeeds(cutoff_minutes, LoadRegions(*regions), PlainCredentialsOf(*credentials));
  });
}

HRESULT BaseTrafficProvider::GetRegionIncidents(const ObjectArray* regions, ITrafficProviderCredentials* credentials,
                                                std::unique_ptr<RegionIncidentEnumerator>* incidents) {
  if (!regions || !credentials) return SetError(E_INVALIDARG, L"A traffic provider needs regions and credentials.");
  return Guard([&] {
    Out(incidents) = DataProvider().GetRegionIncidents(LoadRegions(*regions), PlainCredentialsOf(*credentials));
  });
}

HRESULT BaseTrafficProvider::GetIncidentFields(std::vector<Field>* fields) {
  return Guard([&] { Out(fields) = DataProvider().GetIncidentFields(); });
}

// Creation waits for the first call since `CreateDataProvider` is pure virtual here and could not
// be called from this class's constructor.
TrafficDataProvider& BaseTrafficProvider::DataProvider() {
  if (!data_provider_) data_provider_ = CreateDataProvider();
  return *data_provider_;
}

}  // namespace kovu::traffic
