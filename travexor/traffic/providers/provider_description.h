#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "travexor/traffic/traffic_region.h"

namespace kovu {

/// One provider of the provider description file as plain values, with the regions a user may choose from. Tools and
/// scripts see it as the `traffic::TrafficProviderDescription` object that wraps it.
struct TrafficProviderEntry {
  std::wstring name;
  TrafficRegions regions;
  std::optional<uint32_t> update_interval_minutes;
  std::optional<uint32_t> prediction_cutoff_minutes;
  std::optional<uint32_t> max_file_age_minutes;
  Guid class_id;
};

/// The providers offered for speed updates and for incident updates, in the order of the file.
struct TrafficProviders {
  std::vector<TrafficProviderEntry> speed_providers;
  std::vector<TrafficProviderEntry> incident_providers;
};

/// Reads a provider description file ("UpdateTrafficData" and "UpdateTrafficIncidents" sections of "provider",
/// "region" and "feed" elements). A provider without a name or with a class that is no traffic provider is left out,
/// as is a feed without "url"; a file that cannot be read gives what was read before the fault, often nothing.
TrafficProviders ReadTrafficProviders(const std::filesystem::path& path);

/// The installation's description file.
std::filesystem::path TrafficProvidersFile();

}  // namespace kovu
