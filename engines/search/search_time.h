#pragma once

#include <cmath>

#include "platform/framework/amount.h"
#include "platform/network/network_types.h"

namespace kovu::rz {

/// When a path starts or ends, if that is given. Times are OLE dates in UTC; in a network without time zones, local.
class Search_time {
 public:
  Search_time() = default;
  /// A time that is not positive, or is infinite, means none.
  static Search_time depart_at(TimeOfDay time) { return {time, TimeDirection::kForward}; }
  static Search_time arrive_by(TimeOfDay time) { return {time, TimeDirection::kBackward}; }

  bool is_given() const { return time_.days > 0; }
  bool is_arrival() const { return is_given() && direction_ == TimeDirection::kBackward; }
  TimeDirection direction() const { return direction_; }
  /// The time after travelling from the departure, or before travelling to the arrival, for so long.
  TimeOfDay at(Days travel) const { return is_arrival() ? time_ - travel : time_ + travel; }

 private:
  Search_time(TimeOfDay time, TimeDirection direction)
      : time_(std::isfinite(time.days) ? time : TimeOfDay{}), direction_(direction) {}

  TimeOfDay time_;
  TimeDirection direction_ = TimeDirection::kForward;
};

}  // namespace kovu::rz
