#pragma once

#include <memory>

#include "travexor/traffic/providers/data_enumerator.h"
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

  void Load(const TrafficRegion& region, std::vector<std::filesystem::path>& files) override;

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

}  // namespace kovu
