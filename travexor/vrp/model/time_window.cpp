/*
 * Stores the bounds of one or two windows and derives `kind` from them, replacing the whole record
 * so that nothing of earlier bounds remains.
 */
#include "travexor/vrp/model/time_window.h"

namespace VRP {

Status Time_window::set(Duration new_earliest, Duration new_latest, Duration new_hard_latest) {
  // An earliest start of minus infinity passes; plus infinity and NaN do not.
  if (!(new_earliest.value < kInfinity && new_earliest <= new_latest && new_latest <= new_hard_latest)) {
    return Status::kInvalidArgument;
  }
  *this = {.earliest = new_earliest.value, .latest = new_latest.value, .hard_latest = new_hard_latest.value};
  classify();
  return Status::kOk;
}

void Time_window::set_two(Duration new_earliest, Duration new_gap_start, Duration new_gap_end, Duration new_latest,
                          Duration new_hard_latest) {
  *this = {.earliest = new_earliest.value,
           .latest = new_latest.value,
           .hard_latest = new_hard_latest.value,
           .gap_start = new_gap_start.value,
           .gap_end = new_gap_end.value};
  classify();
}

void Time_window::classify() {
  const auto choose = [this](Kind single, Kind two) { kind = has_gap() ? two : single; };
  // With `latest` at 10, a `hard_latest` of 10 gives a hard window, 15 a limited soft one and
  // infinity an unlimited soft one.
  if (hard_latest != kInfinity) {
    latest == hard_latest ? choose(kHard, kTwoHard) : choose(kSoftLimited, kTwoSoftLimited);
  } else if (latest != kInfinity) {
    choose(kSoftUnlimited, kTwoSoftUnlimited);
  } else {
    earliest == -kInfinity ? choose(kOpen, kTwoOpen) : choose(kEarliestOnly, kTwoEarliestOnly);
  }
}

}  // namespace VRP
