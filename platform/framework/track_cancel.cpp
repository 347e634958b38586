/*
 * Lets long work report how far it has come and learn that it should stop. Edits of a progressor's
 * state run under its mutex and then go to the display, while the work polls the stop flag of a
 * TrackCancel. One pointer for the whole process lets lock waits heed such a flag too.
 */
#include "platform/framework/track_cancel.h"

#include <algorithm>
#include <atomic>

namespace kovu {
namespace {

// A bare pointer that keeps nothing alive: a TrackCancel named here must be replaced before it is
// destroyed.
std::atomic<TrackCancel*> lock_wait_cancel = nullptr;

}  // namespace

template <class Edit>
void StepProgressor::Change(Edit edit) {
  // Still held while the display runs, so displays see changes in order and a call back would
  // deadlock.
  const std::lock_guard lock(mutex_);
  edit();
  if (display_) display_(state_);
}

void StepProgressor::Start(int64_t count) {
  // Only the message survives; minimum, step and position return to 0, 1 and 0.
  Change([&] { state_ = {.message = std::move(state_.message), .maximum = count, .visible = true}; });
}

void StepProgressor::Step() {
  Change([&] { state_.position = std::min(state_.position + state_.step, state_.maximum); });
}

void StepProgressor::SetMessage(std::wstring_view message) {
  Change([&] { state_.message = message; });
}

void StepProgressor::SetPosition(int64_t position) {
  Change([&] { state_.position = position; });
}

void StepProgressor::Show() {
  Change([&] { state_.visible = true; });
}

void StepProgressor::Hide() {
  Change([&] { state_.visible = false; });
}

StepProgressor::State StepProgressor::Current() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

Ref<StepProgressor> TrackCancel::Progressor() const {
  const std::lock_guard lock(mutex_);
  return progressor_;
}

Ref<StepProgressor> TrackCancel::SetProgressor(Ref<StepProgressor> progressor) {
  const std::lock_guard lock(mutex_);
  return std::exchange(progressor_, std::move(progressor));
}

void ThrowIfCancelled(TrackCancel* track_cancel) {
  if (IsCancelled(track_cancel)) throw HrException(E_ABORT, L"The operation was cancelled.");
}

TrackCancel* SetLockWaitCancel(TrackCancel* track_cancel) { return lock_wait_cancel.exchange(track_cancel); }
bool IsLockWaitCancelled() { return IsCancelled(lock_wait_cancel); }

DetachedProgressor::DetachedProgressor(TrackCancel* track_cancel)
    : progressor_(track_cancel ? track_cancel->SetProgressor(nullptr) : nullptr) {
  // With nothing taken, owner_ stays null and the destructor leaves the TrackCancel alone.
  if (progressor_) {
    owner_ = track_cancel;
  } else {
    progressor_ = Make<StepProgressor>();
  }
}

DetachedProgressor::~DetachedProgressor() {
  if (!owner_) return;
  progressor_->Hide();
  owner_->SetProgressor(progressor_);
}

}  // namespace kovu
