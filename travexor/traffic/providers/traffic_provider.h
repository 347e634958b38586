#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/network/traffic_table.h"
#include "travexor/traffic/providers/region_enumerator.h"
#include "travexor/traffic/providers/traffic_download.h"

namespace kovu {

/// The work of a traffic vendor: turns regions and a user's sign-in into the speed files of one update. Nothing is
/// downloaded until the caller walks the enumerator it returns; the enumerator keeps what it needs and may outlive the
/// provider. The vendor's provider object (`traffic::TomTomTrafficProvider` and the like) keeps one of these.
class TrafficDataProvider {
 public:
  virtual ~TrafficDataProvider() = default;

  /// The unit of the speeds in the provider's files.
  SpeedUnit SpeedUnits() const { return SpeedUnit::kMilesPerHour; }

  /// Regions without feeds are left out. `cutoff_minutes` is how far ahead predictions are kept.
  std::unique_ptr<RegionSpeedEnumerator> GetRegionSpeeds(int32_t cutoff_minutes, const TrafficRegions& regions,
                                                         const TrafficCredentialTexts& credentials);
  std::unique_ptr<RegionIncidentEnumerator> GetRegionIncidents(const TrafficRegions& regions,
                                                               const TrafficCredentialTexts& credentials);
  /// The fields of the incident rows, the same for every vendor.
  std::vector<Field> GetIncidentFields() const { return CreateIncidentFields(); }

 protected:
  virtual std::unique_ptr<ProviderLoaderFactory> CreateSpeedLoaderFactory(const TrafficCredentialTexts& credentials,
                                                                          TemporaryFolderProvider& folders,
                                                                          double cutoff_minutes) = 0;
  virtual std::unique_ptr<ProviderLoaderFactory> CreateIncidentLoaderFactory(const TrafficCredentialTexts& credentials,
                                                                             TemporaryFolderProvider& folders) = 0;
  virtual std::unique_ptr<TrafficDataSource> WrapSpeedEnumerator(std::unique_ptr<TrafficDataSource> source) {
    return source;
  }
};

class TomTomDataProvider final : public TrafficDataProvider {
 protected:
  std::unique_ptr<ProviderLoaderFactory> CreateIncidentLoaderFactory(const TrafficCredentialTexts& credentials,
                                                                     TemporaryFolderProvider& folders) override;
  std::unique_ptr<ProviderLoaderFactory> CreateSpeedLoaderFactory(const TrafficCredentialTexts& credentials,
                                                                  TemporaryFolderProvider& folders,
                                                                  double cutoff_minutes) override;
};

class NavteqDataProvider final : public TrafficDataProvider {
 protected:
  std::unique_ptr<ProviderLoaderFactory> CreateIncidentLoaderFactory(const TrafficCredentialTexts& credentials,
                                                                     TemporaryFolderProvider& folders) override;
  std::unique_ptr<ProviderLoaderFactory> CreateSpeedLoaderFactory(const TrafficCredentialTexts& credentials,
                                                                  TemporaryFolderProvider& folders,
                                                                  double cutoff_minutes) override;
  std::unique_ptr<TrafficDataSource> WrapSpeedEnumerator(std::unique_ptr<TrafficDataSource> source) override;
};

/// The data provider of a provider object's class ID, and the class ID of a ProgID such as
/// "kovuTravexor.NavteqTrafficProvider"; nothing for a class that is no traffic provider.
std::unique_ptr<TrafficDataProvider> DataProviderOf(const Guid& class_id);
std::optional<Guid> TrafficProviderClassOf(std::wstring_view class_id_or_prog_id);

}  // namespace kovu
