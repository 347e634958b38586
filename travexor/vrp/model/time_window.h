#pragma once

#include <cstdint>

#include "travexor/vrp/model/status.h"
#include "travexor/vrp/model/tolerance.h"
#include "travexor/vrp/model/units.h"

namespace VRP {

/// When service at a stop may start. With a finite `gap_start` the record holds the two windows
/// [earliest, gap_start] and [gap_end, latest].
struct Time_window {
  /// One bit each, so that the kinds of a whole problem can be combined into a mask.
  enum Kind : uint32_t {
    kOpen = 0,
    kEarliestOnly = 1,
    kHard = 2,
    kSoftUnlimited = 4,
    kSoftLimited = 8,
    kTwoOpen = 16,
    kTwoEarliestOnly = 32,
    kTwoHard = 64,
    kTwoSoftUnlimited = 128,
    kTwoSoftLimited = 256,
  };

  double earliest = -kInfinity;
  double latest = kInfinity;       ///< Latest start without a penalty.
  double hard_latest = kInfinity;  ///< Latest start at all.
  double gap_start = kInfinity;
  double gap_end = kInfinity;
  uint32_t kind = kOpen;

  /// Makes this a single window; refuses bounds that are out of order. Unbounded ends are infinite.
  Status set(Duration new_earliest, Duration new_latest, Duration new_hard_latest);
  /// Makes this the two windows [earliest, gap_start] and [gap_end, latest], whose order the caller has checked.
  void set_two(Duration new_earliest, Duration new_gap_start, Duration new_gap_end, Duration new_latest,
               Duration new_hard_latest);

  /// Recomputes `kind`. Whoever stores the five bounds directly calls it afterwards.
  void classify();

  bool is_open() const { return kind == kOpen; }
  bool has_gap() const { return gap_start != kInfinity; }
  bool operator==(const Time_window&) const = default;
};

}  // namespace VRP
