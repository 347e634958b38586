#pragma once

#include <cstdint>

#include "travexor/vrp/model/impedance_calc.h"
#include "travexor/vrp/model/point.h"
#include "travexor/vrp/model/status.h"
#include "travexor/vrp/model/time_window.h"

namespace VRP {

/// A place where routes start, end or renew.
struct Depot {
  /// The depot of routes that have none at one end. It has no node, so travel from and to it is free.
  static constexpr int32_t kVirtualId = -1;

  int32_t id = kVirtualId;
  int32_t node = no_node;
  Point location{};
  Time_window time_window{};

  Status SetNodeID(int32_t new_node) {
    if (new_node < no_node) return Status::kInvalidArgument;
    node = new_node;
    return Status::kOk;
  }
  Status set_location(int32_t new_node) { return SetNodeID(new_node); }
  bool is_virtual() const { return id == kVirtualId; }
};

}  // namespace VRP
