#pragma once

#include <memory>

#include "travexor/traffic/providers/data_enumerator.h"
#include "travexor/traffic/providers/incident_converters.h"
#include "travexor/traffic/providers/temporary_folders.h"
#include "travexor/traffic/providers/traffic_download.h"

namespace kovu {

/// The user name with which TomTom's API key is given, as the password.
inline constexpr std::wstring_view kTomTomKeyUserName = L"APIKEY";

/// Loads the TomTom flow feeds of a region: "<feed URL><key>/content.proto", protobuf, compressed or not.
class TomTomSpeedLoader final : public ProviderLoader {
 public:
  /// Throws 0x80045001 unless the user name is "APIKEY" or a client certificate is given.
  TomTomSpeedLoader(const TrafficCredentialTexts& credentials, TemporaryFolderProvider& folders);

  void Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files, TrackCancel& cancel) override;

 private:
  TrafficFileRequest request_;
  std::wstring key_;
  TemporaryFolderProvider& folders_;
};

class TomTomSpeedLoaderFactory final : public ProviderLoaderFactory {
 public:
  TomTomSpeedLoaderFactory(TrafficCredentialTexts credentials, TemporaryFolderProvider& folders)
      : credentials_(std::move(credentials)), folders_(folders) {}

  std::unique_ptr<ProviderLoader> CreateLoader() override;

 private:
  TrafficCredentialTexts credentials_;
  TemporaryFolderProvider& folders_;
};

/// Loads the TomTom incident feeds of a region: "<feed URL><key>/content.xml", DATEX II.
class TomTomIncidentLoader final : public ProviderLoader {
 public:
  /// Throws 0x80045001 unless the user name is "APIKEY"; a client certificate does not stand in for the key here.
  TomTomIncidentLoader(const TrafficCredentialTexts& credentials, TemporaryFolderProvider& folders);

  void Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files, TrackCancel& cancel) override;

 private:
  TrafficFileRequest request_;
  std::wstring key_;
  TemporaryFolderProvider& folders_;
  TomTomIncidentConverter converter_;
};

class TomTomIncidentLoaderFactory final : public ProviderLoaderFactory {
 public:
  TomTomIncidentLoaderFactory(TrafficCredentialTexts credentials, TemporaryFolderProvider& folders)
      : credentials_(std::move(credentials)), folders_(folders) {}

  std::unique_ptr<ProviderLoader> CreateLoader() override {
    return std::make_unique<TomTomIncidentLoader>(credentials_, folders_);
  }

 private:
  TrafficCredentialTexts credentials_;
  TemporaryFolderProvider& folders_;
};

}  // namespace kovu
