#pragma once

#include "engines/search/err.h"

namespace kovu::rz {

/// How a search learns that it should stop. It is polled on the searching thread, several times a millisecond at most,
/// and by the threads that customize a hierarchy for the search: its callback must answer on any thread.
class Cancel {
 public:
  struct Callback {
    virtual ~Callback() = default;
    /// True to stop.
    virtual bool is_cancelled() const = 0;
  };

  /// Never stops.
  Cancel() = default;
  /// The callback must outlive every search that is given this object.
  explicit Cancel(const Callback& callback) : callback_(&callback) {}

  void throw_if_cancelled() const {
    if (callback_ && callback_->is_cancelled()) throw Err::cancelled();
  }

 private:
  const Callback* callback_ = nullptr;
};

}  // namespace kovu::rz
