#pragma once

#include <cstdint>

namespace VRP {

/// Result of a model or engine operation. The numbers appear in the solvers' error messages.
enum class Status : uint32_t {
  kOk = 0,
  kNothingToSearch = 1,  ///< Inside the engine only; not an error.
  kRefused = 2,          ///< The object refuses the request in its present state.
  kOutOfMemory = 3,
  kAlreadyPresent = 4,
  kMissingObject = 6,
  kForeignObject = 8,
  kInvalidArgument = 9,
  kRouteFixedOrderLeft = 11,  ///< Construction finished, but an order that must keep its route did not fit.
  kInterrupted = 12,
  kNotImplemented = 13,
  kUnsupportedProblem = 14,
  kThreadNotStarted = 15,  ///< A thread of the engine could not start, as under a tight memory limit.
};

}  // namespace VRP
