#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/com/ref.h"
#include "platform/framework/track_cancel.h"
#include "travexor/traffic/traffic_region.h"

namespace kovu {

/// Downloads and converts the feeds of one region into files of the update's temporary folder. One loader serves one
/// worker thread; a failure throws, with a description the user can act on.
class ProviderLoader {
 public:
  virtual ~ProviderLoader() = default;
  /// Appends the path of each file made; the files of feeds done before a failure stay in the list. Its downloads
  /// stop within a moment once `cancel` asks, and the load then fails with E_ABORT.
  virtual void Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files,
                    TrackCancel& cancel) = 0;
};

/// Makes one loader for each worker, each with its own converter and download settings.
class ProviderLoaderFactory {
 public:
  virtual ~ProviderLoaderFactory() = default;
  virtual std::unique_ptr<ProviderLoader> CreateLoader() = 0;
};

/// Why a region failed: the loader's code and description.
struct TrafficRegionError {
  HRESULT code = 0;
  std::wstring text;
};

/// The files of an update, one at a time: whichever region a worker finished first comes first.
class TrafficDataSource {
 public:
  virtual ~TrafficDataSource() = default;
  /// Starts again at the first result collected; nothing is downloaded again.
  virtual void Reset() = 0;
  /// The downloads under way and those still to come stop within a moment once `cancel` asks, failing their regions
  /// with E_ABORT; null for none. It must outlive the walk.
  virtual void StopOnCancel(TrackCancel* cancel) = 0;
  /// False once every region has been handed out. Waits while the next region is still being loaded.
  virtual bool Next() = 0;
  /// The regions that the walk loads, those of the update with a feed; one whose feed gives no file is not handed
  /// out, but counts here.
  virtual size_t RegionCount() const = 0;
  /// The current file; none when the current region failed.
  virtual const std::filesystem::path* FileName() const = 0;
  virtual const TrafficRegionEntry& Region() const = 0;
  virtual const std::optional<TrafficRegionError>& Error() const = 0;
};

/// Loads every region of an update on worker threads. Workers take the regions one by one and poll for a stop between
/// them; going away stops them, and the downloads of the regions in progress. With no workers, or where none can
/// start, the regions are loaded one by one on the caller's thread as `Next` comes to them.
class TrafficDataEnumerator final : public TrafficDataSource {
 public:
  static constexpr size_t kWorkerCount = 4;

  TrafficDataEnumerator(ProviderLoaderFactory& factory, TrafficRegions regions, size_t workers = kWorkerCount);
  TrafficDataEnumerator(const TrafficDataEnumerator&) = delete;
  TrafficDataEnumerator& operator=(const TrafficDataEnumerator&) = delete;
  ~TrafficDataEnumerator() override;

  void Reset() override;
  void StopOnCancel(TrackCancel* cancel) override;
  bool Next() override;
  size_t RegionCount() const override { return regions_.size(); }
  const std::filesystem::path* FileName() const override;
  const TrafficRegionEntry& Region() const override;
  const std::optional<TrafficRegionError>& Error() const override;

 private:
  struct Result {
    size_t region;
    std::vector<std::filesystem::path> files;
    std::optional<TrafficRegionError> error;
  };

  /// What the downloads watch: the stop of the workers, and the cancel of the walk once it has one.
  class DownloadsCancel final : public TrackCancel {
   public:
    void Watch(TrackCancel* cancel);
    bool Continue() override;

   private:
    std::mutex mutex_;
    Ref<TrackCancel> watched_;
  };

  void Work(ProviderLoader& loader);
  /// Loads the next region that no one has taken; false once none is left or the workers stop.
  bool LoadNext(ProviderLoader& loader);
  /// Lets the regions in progress finish and ends the workers.
  void StopWorkers();

  TrafficRegions regions_;
  Ref<DownloadsCancel> downloads_cancel_ = Make<DownloadsCancel>();
  std::vector<std::unique_ptr<ProviderLoader>> loaders_;
  std::vector<std::thread> workers_;

  std::mutex work_mutex_;
  size_t next_region_ = 0;
  bool stop_ = false;

  mutable std::mutex result_mutex_;
  std::condition_variable result_ready_;
  std::vector<Result> results_;  // in the order the workers finished

  // The consumer's place, touched by its thread only.
  std::optional<size_t> current_result_;
  size_t current_file_ = 0;
  const Result* current_ = nullptr;
};

}  // namespace kovu
