#pragma once

#include "platform/com/calls.h"
#include "travexor/interfaces/solver.h"

// What a solver says of its own kind.

namespace kovu {

/// How a kind of solver lays out its routes, for the code that reads the routes of any kind.
enum class RouteFamily : int32_t {
  kNone = 0,              ///< It makes no routes.
  kStopSequence = 1,      ///< Each route visits rows of "Stops" in turn, and is a row of "Routes".
  kFacilityIncident = 2,  ///< Each route joins a facility and an incident, and is a row of "CFRoutes".
  kFleet = 3,             ///< Vehicles leave "Depots" and serve orders; the stops lie in an internal route context.
};

/// What a solver says of its own kind, so that code which serves every kind asks instead of probing for interfaces.
struct IRZSolverKind : virtual IUnknown {
  static constexpr Iid<IRZSolverKind> kIid{};

  virtual HRESULT get_Kind(SolverKind* kind) = 0;
  virtual HRESULT get_RouteFamily(RouteFamily* family) = 0;
  /// Makes the following solves keep the elements they traverse, for a kind that has the choice.
  virtual HRESULT KeepTraversalResult() = 0;
  /// 0 when a solve with the present settings keeps its traversal; otherwise the number of the tool message that
  /// says why it does not.
  virtual HRESULT get_NoTraversalReason(int32_t* message) = 0;
  /// Whether the times of a solve follow its impedance attribute, so that no other attribute can tell them.
  virtual HRESULT get_TimesFollowImpedance(bool* follow) = 0;
  /// Whether only its classic search keeps the elements that a solve traverses, so that a solve on the engine keeps
  /// none whatever the settings ask.
  virtual HRESULT get_TraversalOnlyOnClassicSearch(bool* only) = 0;
};

/// kNone for null, and for an object that is no solver.
inline RouteFamily RouteFamilyOf(const IUnknown* solver) {
  const auto kind = As<IRZSolverKind>(solver);
  return kind ? Get(kind, &IRZSolverKind::get_RouteFamily) : RouteFamily::kNone;
}

}  // namespace kovu
