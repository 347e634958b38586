/*
 * Wraps the caller's cancel object in a token and asks that object afresh at every check; no
 * answer is remembered.
 */
#include "travexor/traffic/openlr/config/cancellation.h"

#include "platform/framework/track_cancel.h"
#include "travexor/traffic/openlr/config/openlr_error.h"

namespace kovu::openlr {

CancellationToken MakeCancellationToken(TrackCancel* track_cancel) {
  // A null pointer still gets a state, but IsCanceled treats it like a default token.
  return CancellationToken(std::make_shared<const CancellationState>(CancellationState{track_cancel}));
}

bool IsCanceled(const CancellationToken& token) {
  TrackCancel* track_cancel = token.track_cancel();
  if (!track_cancel) return false;
  try {
    // Continue() returning false means stop.
    return !track_cancel->Continue();
  } catch (...) {
    return true;  // a cancel object that cannot answer stops the work
  }
}

void ThrowIfCanceled(const CancellationToken& token) {
  if (IsCanceled(token)) throw Exception(ErrorCode::kCanceled);
}

}  // namespace kovu::openlr
