#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "travexor/traffic/providers/data_enumerator.h"
#include "travexor/traffic/providers/incident_file.h"
#include "travexor/traffic/providers/speed_file.h"
#include "travexor/traffic/providers/temporary_folders.h"

namespace kovu {

/// The files of an update, region by region in the order they were finished, each opened as `Records`. It owns the
/// temporary folders of the download, so the files it hands out live as long as it does.
template <class Records>
class RegionEnumerator {
 public:
  /// One step: a region's name and time zone, one of its files or why it failed.
  struct Entry {
    std::wstring region;
    std::wstring time_zone;
    std::unique_ptr<Records> records;  ///< None when the region failed.
    std::optional<TrafficRegionError> error;
  };

  /// `start` makes the data source over the folders of this enumerator.
  using Start = std::function<std::unique_ptr<TrafficDataSource>(TemporaryFolderProvider&)>;
  explicit RegionEnumerator(const Start& start) : source_(start(folders_)) {}

  /// False after the last.
  bool Next(Entry& entry) {
    if (!source_->Next()) return false;
    entry.region = source_->Region().name();
    entry.time_zone = source_->Region().time_zone();
    entry.error = source_->Error();
    const std::filesystem::path* file = source_->FileName();
    entry.records = file == nullptr ? nullptr : std::make_unique<Records>(*file);
    return true;
  }
  void Reset() { source_->Reset(); }
  /// See TrafficDataSource::RegionCount.
  size_t RegionCount() const { return source_->RegionCount(); }
  /// See TrafficDataSource::StopOnCancel.
  void StopOnCancel(TrackCancel* cancel) { source_->StopOnCancel(cancel); }

 private:
  TemporaryFolderProvider folders_;  // goes after the source, whose workers may still write into it
  std::unique_ptr<TrafficDataSource> source_;
};

using RegionSpeedEnumerator = RegionEnumerator<SpeedFileSource>;
using RegionSpeeds = RegionSpeedEnumerator::Entry;
using RegionIncidentEnumerator = RegionEnumerator<IncidentFileReader>;

}  // namespace kovu
