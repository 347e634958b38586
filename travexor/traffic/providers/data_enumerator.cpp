/*
 * Loads the regions of a traffic update on worker threads and hands their files to one consumer.
 * Workers claim regions by a shared counter under `work_mutex_` and append a result for each under
 * `result_mutex_`; `Next` waits for the result after the current one and steps through its files.
 * A failed region becomes a result with an error, so the walk goes on past it.
 */
#include "travexor/traffic/providers/data_enumerator.h"

#include <algorithm>
#include <cstring>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/thread_start.h"

namespace kovu {

TrafficDataEnumerator::TrafficDataEnumerator(ProviderLoaderFactory& factory, TrafficRegions regions, size_t workers)
    : regions_(std::move(regions)) {
  results_.reserve(regions_.size());
  // Without workers, or where none can start, as under a tight memory limit, the walk loads each region as it comes
  // to it with the first loader.
  for (size_t worker = 0; worker < std::max<size_t>(workers, 1); ++worker) loaders_.push_back(factory.CreateLoader());
  // The threads start last, when the loaders that they use are all in place.
  StartThreads(workers_, workers, [this](size_t worker) { Work(*loaders_[worker]); });
}

TrafficDataEnumerator::~TrafficDataEnumerator() { StopWorkers(); }

void TrafficDataEnumerator::StopWorkers() {
  {
    // The flag keeps workers from claiming further regions, and the cancel below cuts short the
    // loads in progress, so the joins need not wait for whole downloads.
    const std::lock_guard lock(work_mutex_);
    stop_ = true;
  }
  downloads_cancel_->Cancel();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void TrafficDataEnumerator::Work(ProviderLoader& loader) {
  while (LoadNext(loader)) {
  }
}

bool TrafficDataEnumerator::LoadNext(ProviderLoader& loader) {
  size_t region;
  {
    const std::lock_guard lock(work_mutex_);
    if (stop_ || next_region_ == regions_.size()) return false;
    region = next_region_++;
  }
  Result result{region, {}, std::nullopt};
  try {
    // The load runs outside both locks, so workers download side by side. Whatever it throws below
    // still ends in a result, because `Next` counts on one result for each region.
    loader.Load(*regions_[region], result.files, *downloads_cancel_);
  } catch (const HrException& failure) {
    result.error = TrafficRegionError{failure.Code(), failure.GetErrorDescription()};
  } catch (const std::bad_alloc&) {
    result.error = TrafficRegionError{E_OUTOFMEMORY, L"Out of memory."};
  } catch (const std::exception& failure) {
    result.error = TrafficRegionError{E_FAIL, FromUtf8(failure.what())};
  }
  {
    const std::lock_guard lock(result_mutex_);
    results_.push_back(std::move(result));
  }
  result_ready_.notify_all();
  return true;
}

void TrafficDataEnumerator::DownloadsCancel::Watch(TrackCancel* cancel) {
  const std::lock_guard lock(mutex_);
  watched_ = cancel;
}

bool TrafficDataEnumerator::DownloadsCancel::Continue() {
  if (!TrackCancel::Continue()) return false;
  // The lock guards `watched_`, which the walk's thread may set while workers poll it.
  const std::lock_guard lock(mutex_);
  return !watched_ || watched_->Continue();
}

void TrafficDataEnumerator::StopOnCancel(TrackCancel* cancel) { downloads_cancel_->Watch(cancel); }

void TrafficDataEnumerator::Reset() {
  current_result_.reset();
  current_ = nullptr;
  current_file_ = 0;
}

// With results of two files, no file and a failure, the calls give the first file, the second
// file, then the failed region with its `Error`, and then false.
bool TrafficDataEnumerator::Next() {
  if (current_ != nullptr && current_file_ + 1 < current_->files.size() && !current_->error) {
    ++current_file_;
    return true;
  }
  for (;;) {
    const size_t next = current_result_ ? *current_result_ + 1 : 0;
    if (next >= regions_.size()) return false;
    if (workers_.empty()) {
      // This runs before the lock below is taken, since `LoadNext` locks `result_mutex_` itself.
      while (results_.size() <= next && LoadNext(*loaders_.front())) {
      }
    }
    std::unique_lock lock(result_mutex_);
    result_ready_.wait(lock, [&] { return results_.size() > next; });
    current_result_ = next;
    current_ = &results_[next];  // the vector was reserved for every region, so this stays in place
    current_file_ = 0;
    if (!current_->files.empty() || current_->error) return true;
  }
}

const std::filesystem::path* TrafficDataEnumerator::FileName() const {
  if (current_ == nullptr || current_->error || current_->files.empty()) return nullptr;
  return &current_->files[current_file_];
}

const TrafficRegionEntry& TrafficDataEnumerator::Region() const {
  if (current_ == nullptr) throw HrException(E_FAIL, L"No region of the traffic update is current.");
  return *regions_[current_->region];
}

const std::optional<TrafficRegionError>& TrafficDataEnumerator::Error() const {
  static const std::optional<TrafficRegionError> none;
  return current_ == nullptr ? none : current_->error;
}

}  // namespace kovu
