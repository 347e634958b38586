#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/com/object.h"

namespace kovu {

/// How far a long operation has come. Any thread may call it.
class StepProgressor final : public Object {
 public:
  struct State {
    std::wstring message;
    int64_t minimum = 0;
    int64_t maximum = 100;
    int64_t step = 1;
    int64_t position = 0;
    bool visible = false;
  };
  /// Told of each change, one at a time, on the thread that made it. It must not call the progressor.
  using Display = std::function<void(const State&)>;

  explicit StepProgressor(Display display = {}) : display_(std::move(display)) {}

  /// Shows the progressor at the start of `count` steps of 1.
  void Start(int64_t count);
  /// Advances by the step value, but not past the maximum.
  void Step();

  void SetMessage(std::wstring_view message);
  void SetPosition(int64_t position);
  void Show();
  void Hide();

  State Current() const;

 private:
  template <class Edit>
  void Change(Edit edit);

  mutable std::mutex mutex_;
  State state_;
  Display display_;
};

/// Carries a request to stop into a long operation, and the progressor that shows it. Any thread may call it.
class TrackCancel : public Object {
 public:
  explicit TrackCancel(Ref<StepProgressor> progressor = nullptr) : progressor_(std::move(progressor)) {}

  /// Safe in a signal handler too.
  void Cancel() { cancelled_ = true; }
  void Reset() { cancelled_ = false; }
  /// False once the operation should stop.
  virtual bool Continue() { return !cancelled_; }

  /// May be null.
  Ref<StepProgressor> Progressor() const;
  /// Returns the one it had.
  Ref<StepProgressor> SetProgressor(Ref<StepProgressor> progressor);

 private:
  std::atomic<bool> cancelled_ = false;
  mutable std::mutex mutex_;
  Ref<StepProgressor> progressor_;
};

/// Both take null as never cancelled.
inline bool IsCancelled(TrackCancel* track_cancel) { return track_cancel && !track_cancel->Continue(); }
/// Throws E_ABORT.
void ThrowIfCancelled(TrackCancel* track_cancel);

/// The request to stop that a wait for another process's lock heeds: such waits lie deep in calls that carry no
/// TrackCancel, so the program names the one of its present command here. Null, as at the start, for none. Returns the
/// one it had. The waits of every thread heed it.
TrackCancel* SetLockWaitCancel(TrackCancel* track_cancel);
/// Whether a wait for another process's lock should give up, with E_ABORT.
bool IsLockWaitCancelled();

/// Takes the progressor off a TrackCancel, so that inner operations do not move it; at the end hides it and gives it
/// back. Without either of them it stands for a progressor that nobody sees.
class DetachedProgressor {
 public:
  explicit DetachedProgressor(TrackCancel* track_cancel);
  DetachedProgressor(const DetachedProgressor&) = delete;
  DetachedProgressor& operator=(const DetachedProgressor&) = delete;
  ~DetachedProgressor();

  /// Never null.
  StepProgressor* operator->() const { return progressor_; }
  /// The progressor that was taken; null when there was none.
  StepProgressor* get() const { return owner_ ? progressor_.get() : nullptr; }

 private:
  Ref<TrackCancel> owner_;
  Ref<StepProgressor> progressor_;
};

}  // namespace kovu
