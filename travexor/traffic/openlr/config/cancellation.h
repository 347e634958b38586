#pragma once

#include <memory>

namespace kovu {
class TrackCancel;
}

namespace kovu::openlr {

/// The caller's cancel object that every copy of a token asks. The state holds no reference: the owner of the cancel
/// object keeps it alive while any token of the state is in use.
struct CancellationState {
  TrackCancel* track_cancel = nullptr;
};

/// Ties a long operation to its caller's cancel object. Copies share one state, which is never written after it is
/// made, so tokens cross threads freely. A default token never reports a cancel.
class CancellationToken {
 public:
  CancellationToken() = default;

  /// Null for a default token.
  TrackCancel* track_cancel() const { return state_ ? state_->track_cancel : nullptr; }

 private:
  friend CancellationToken MakeCancellationToken(TrackCancel* track_cancel);
  explicit CancellationToken(std::shared_ptr<const CancellationState> state) : state_(std::move(state)) {}

  std::shared_ptr<const CancellationState> state_;
};

/// A token over a new state; `track_cancel` may be null, and then the token never reports a cancel.
CancellationToken MakeCancellationToken(TrackCancel* track_cancel);

/// True once the cancel object asks to stop, or when asking it fails. Never throws.
bool IsCanceled(const CancellationToken& token);

/// Throws `Exception` with `ErrorCode::kCanceled` once the caller asked to stop.
void ThrowIfCanceled(const CancellationToken& token);

}  // namespace kovu::openlr
