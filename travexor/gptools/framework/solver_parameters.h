#pragma once

#include "platform/geoprocessing/parameter.h"
#include "platform/network/network_description.h"
#include "travexor/interfaces/solver.h"

namespace kovu {

/// The parameters of a tool that become settings of its solver; null for those that it does not have.
struct SolverParameters {
  gp::Parameter* travel_mode = nullptr;
  gp::Parameter* impedance = nullptr;
  gp::Parameter* u_turn_policy = nullptr;
  gp::Parameter* restrictions = nullptr;
  /// Whether restrictions that the network lacks are dropped, with a warning.
  bool check_restrictions = false;
  gp::Parameter* accumulate = nullptr;
  gp::Parameter* use_hierarchy = nullptr;
  gp::Parameter* hierarchy_settings = nullptr;
  gp::Parameter* time_of_day = nullptr;
  TimeOfDayUsage time_of_day_usage = TimeOfDayUsage::kNotUsed;
  gp::Parameter* time_zone = nullptr;
  gp::Parameter* ignore_invalid_locations = nullptr;
};

/// Applies them in that order, and stops at the first that the solver refuses: its code is the answer, and its error
/// goes into `messages` or, where that is null, on the parameter. A travel mode that is not known or does not suit the
/// network is passed over. `network` and `context` may be null.
HRESULT ApplySolverParameters(const SolverParameters& parameters, IRZSolver& solver, const NetworkDescription* network,
                              IRZContext* context, Messages* messages = nullptr);

}  // namespace kovu
