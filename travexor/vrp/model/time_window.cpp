#include "travexor/vrp/model/time_window.h"

namespace VRP {

Status Time_window::set(double new_earliest, double new_latest, double new_hard_latest) {
  if (!(new_earliest < kInfinity && new_earliest <= new_latest && new_latest <= new_hard_latest)) {
    return Status::kInvalidArgument;
  }
  *this = {.earliest = new_earliest, .latest = new_latest, .hard_latest = new_hard_latest};
  classify();
  return Status::kOk;
}

void Time_window::classify() {
  const auto choose = [this](Kind single, Kind two) { kind = has_gap() ? two : single; };
  if (hard_latest != kInfinity) {
    latest == hard_latest ? choose(kHard, kTwoHard) : choose(kSoftLimited, kTwoSoftLimited);
  } else if (latest != kInfinity) {
    choose(kSoftUnlimited, kTwoSoftUnlimited);
  } else {
    earliest == -kInfinity ? choose(kOpen, kTwoOpen) : choose(kEarliestOnly, kTwoEarliestOnly);
  }
}

}  // namespace VRP
