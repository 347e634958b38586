#pragma once

#include <memory>
#include <string_view>

#include "travexor/traffic/providers/data_enumerator.h"
#include "travexor/traffic/providers/incident_converters.h"
#include "travexor/traffic/providers/temporary_folders.h"
#include "travexor/traffic/providers/traffic_download.h"
#include "travexor/traffic/providers/trafficml_flow_converter.h"

namespace kovu {

enum class TrafficMlLayout { kUpTo32, kAbove32 };

/// The layout of a TrafficML feed, from the version that its URL names right after the server: ".../ver3.2/...".
/// Throws E_FAIL when the URL names none.
TrafficMlLayout TrafficMlLayoutOfUrl(std::wstring_view url);

/// Loads the TrafficML flow feeds of a region: each feed a gzip file, converted by the layout its URL names.
class NavteqSpeedLoader final : public ProviderLoader {
 public:
  NavteqSpeedLoader(TrafficCredentialTexts credentials, TemporaryFolderProvider& folders, double cutoff_days,
                    OleDate request_time);

  void Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files, TrackCancel& cancel) override;

 private:
  TrafficFileRequest request_;
  TemporaryFolderProvider& folders_;
  double cutoff_days_;
  OleDate request_time_;
  NavteqRealtimePredictiveConverter newer_;
  Navteq32RealtimePredictiveConverter up_to_32_;
};

class NavteqSpeedLoaderFactory final : public ProviderLoaderFactory {
 public:
  /// The request time is now, to the second, taken once for every region of the update.
  NavteqSpeedLoaderFactory(TrafficCredentialTexts credentials, TemporaryFolderProvider& folders, double cutoff_minutes);

  std::unique_ptr<ProviderLoader> CreateLoader() override;

 private:
  TrafficCredentialTexts credentials_;
  TemporaryFolderProvider& folders_;
  double cutoff_days_;
  OleDate request_time_;
};

/// Loads the TrafficML incident feeds of a region: each feed a gzip file.
class NavteqIncidentLoader final : public ProviderLoader {
 public:
  NavteqIncidentLoader(TrafficCredentialTexts credentials, TemporaryFolderProvider& folders);

  void Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files, TrackCancel& cancel) override;

 private:
  TrafficFileRequest request_;
  TemporaryFolderProvider& folders_;
  NavteqIncidentConverter converter_;
};

class NavteqIncidentLoaderFactory final : public ProviderLoaderFactory {
 public:
  NavteqIncidentLoaderFactory(TrafficCredentialTexts credentials, TemporaryFolderProvider& folders)
      : credentials_(std::move(credentials)), folders_(folders) {}

  std::unique_ptr<ProviderLoader> CreateLoader() override {
    return std::make_unique<NavteqIncidentLoader>(credentials_, folders_);
  }

 private:
  TrafficCredentialTexts credentials_;
  TemporaryFolderProvider& folders_;
};

/// Puts the Navteq files of one update on one time axis before they are read: every file gets the latest base time
/// when any holds predictions, else the earliest; a current-only file's slice moves to that time, and predicted slices
/// that ended before it are emptied. The first `Next` waits for every region.
class NavteqSpeedsAlignment final : public TrafficDataSource {
 public:
  explicit NavteqSpeedsAlignment(std::unique_ptr<TrafficDataSource> source) : source_(std::move(source)) {}

  void Reset() override { source_->Reset(); }
  void StopOnCancel(TrackCancel* cancel) override { source_->StopOnCancel(cancel); }
  bool Next() override;
  size_t RegionCount() const override { return source_->RegionCount(); }
  const std::filesystem::path* FileName() const override { return source_->FileName(); }
  const TrafficRegionEntry& Region() const override { return source_->Region(); }
  const std::optional<TrafficRegionError>& Error() const override { return source_->Error(); }

 private:
  void Align();

  std::unique_ptr<TrafficDataSource> source_;
  bool aligned_ = false;
};

}  // namespace kovu
