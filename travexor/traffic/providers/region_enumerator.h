#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "travexor/traffic/providers/data_enumerator.h"
#include "travexor/traffic/providers/speed_file.h"
#include "travexor/traffic/providers/temporary_folders.h"

namespace kovu {

/// What one step of a speed update gives: a region's name, one of its speed files or why it failed.
struct RegionSpeeds {
  std::wstring region;
  std::unique_ptr<SpeedFileSource> speeds;  ///< None when the region failed.
  std::optional<TrafficRegionError> error;
};

/// The speed files of an update, region by region in the order they were finished. It owns the temporary folders of
/// the download, so the files it hands out live as long as it does.
class RegionSpeedEnumerator {
 public:
  /// `start` makes the data source over the folders of this enumerator.
  using Start = std::function<std::unique_ptr<TrafficDataSource>(TemporaryFolderProvider&)>;
  explicit RegionSpeedEnumerator(const Start& start) : source_(start(folders_)) {}

  /// False after the last.
  bool Next(RegionSpeeds& entry);
  void Reset() { source_->Reset(); }

 private:
  TemporaryFolderProvider folders_;  // goes after the source, whose workers may still write into it
  std::unique_ptr<TrafficDataSource> source_;
};

}  // namespace kovu
