#pragma once

#include <optional>

#include "travexor/traffic/providers/provider_description.h"
#include "travexor/traffic/providers/traffic_values.h"

namespace kovu::traffic {

/// One provider of the provider description file, as the traffic updater hands it out. It is made only by the updater
/// and has no class ID; every getter gives a copy.
class TrafficProviderDescription final : public Implements<Unknown, ITrafficProviderDescription> {
 public:
  static constexpr ClassInfo kClass{{}, L"TrafficProviderDescription"};

  explicit TrafficProviderDescription(TrafficProviderEntry entry) : entry_(std::move(entry)) {}

  HRESULT get_Name(std::wstring* name) override { return Give(name, entry_.name); }
  HRESULT get_Regions(Ref<ObjectArray>* regions) override;
  HRESULT get_UpdateIntervalInMinutes(Variant* minutes) override;
  HRESULT get_PredictionCutoffInMinutes(Variant* minutes) override;
  HRESULT get_MaxFileAgeInMinutes(Variant* minutes) override;
  HRESULT get_ProviderClassID(Guid* class_id) override { return Give(class_id, entry_.class_id); }

 private:
  TrafficProviderEntry entry_;
};

/// Lists the providers of the installation's description file, which it reads once for its life, and runs one traffic
/// update with the provider of a class: it creates the provider by class ID for that update alone, and hands its
/// regions' files to the speed update or the incident writer.
class TrafficUpdater final : public Implements<Unknown, ITrafficUpdater, ITrafficUpdater2, ITrafficProvidersInfo> {
 public:
  static constexpr ClassInfo kClass{CLSID_TrafficUpdater, L"TrafficUpdater"};

  HRESULT UpdateSpeeds(const Guid& provider_class, ITrafficProviderCredentials* credentials, const ObjectArray* regions,
                       std::wstring_view output_folder, int32_t update_interval_minutes,
                       int32_t prediction_cutoff_minutes, bool compress, const Variant& max_file_age_minutes,
                       Messages* messages, TrackCancel* cancel) override;
  HRESULT UpdateIncidents(const Guid& provider_class, ITrafficProviderCredentials* credentials,
                          const ObjectArray* regions, Table* time_zones,
                          const std::optional<std::wstring>& time_zone_field, Table* incidents, Messages* messages,
                          TrackCancel* cancel) override;
  HRESULT GetIncidentFields(const Guid& provider_class, std::vector<Field>* fields) override;
  HRESULT UpdateSpeedsWithUnits(const Guid& provider_class, ITrafficProviderCredentials* credentials,
                                const ObjectArray* regions, std::wstring_view output_folder,
                                int32_t update_interval_minutes, int32_t prediction_cutoff_minutes, bool compress,
                                const Variant& max_file_age_minutes, int32_t speed_units, Messages* messages,
                                TrackCancel* cancel) override;

  HRESULT GetSpeedProviders(Ref<ObjectArray>* providers) override;
  HRESULT GetIncidentProviders(Ref<ObjectArray>* providers) override;

 private:
  const TrafficProviders& LoadProvidersXml();

  std::optional<TrafficProviders> providers_;
};

/// The plain values of a description.
TrafficProviderEntry ProviderEntryOf(ITrafficProviderDescription& description);

}  // namespace kovu::traffic
