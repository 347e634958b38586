#pragma once

#include <optional>

#include "platform/network/forward_star.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/locator.h"
#include "travexor/locating/location.h"

namespace kovu {

/// Tells whether a location can be travelled under a solve's restrictions and barriers, and moves it on along the road.
/// It serves one caller at a time, and answers E_UNEXPECTED or S_FALSE until it is initialized.
class RZNavigator final : public Implements<Unknown, IRZNavigator> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZNavigator, L"RZNavigator"};

  HRESULT IsNavigable(IRZLocation* location, ElementType type, bool* along, bool* against) override;
  HRESULT NavigateLocation(IRZLocation* location, EdgeDirection direction, CurbApproach curb_approach, double distance,
                           double* moved) override;
  HRESULT Initialize(ForwardStar* forward_star, int32_t attribute_id, double max_deviation) override;

 private:
  /// Where a walk along the network stands.
  struct Walk {
    Edge edge;
    double fraction = 0;
    double remaining = 0;
    Edge pending_turn;
  };

  /// Along the digitized direction; none when the feature has no element there.
  Edge EdgeAt(const NetworkLocation& location) const;
  bool IsJunctionOpen(const NetworkLocation& location) const;
  double CostOver(Edge edge, double from, double to) const;
  bool IsOpenAt(Edge edge, double fraction) const;
  /// The position on its feature of a place on an edge. The start of a later part of a line is at the position where
  /// the part before ends, which that part's edge takes; the least position past it names the later part's start.
  double PositionOf(Edge edge, double fraction) const;
  /// The position itself if it is open, else the nearest one from which an end of the edge can be reached.
  std::optional<double> OpenPositionNear(Edge edge, double position) const;
  void TestEdge(IRZLocation& location, bool& along, bool& against) const;

  /// Each says whether the walk goes on.
  bool FollowEdge(Walk& walk) const;
  bool CrossJunction(Walk& walk);
  bool CanEnter(const Adjacency& next) const;
  /// The one way straight on or, without any, the one way that turns; null when the choice is not clear.
  const Adjacency* ChooseWayOn(Edge arrival) const;

  Ref<ForwardStar> star_;
  int32_t attribute_id_ = -1;
  double max_deviation_ = 30;
  Adjacencies ways_on_;
};

/// The smaller angle between two headings, in degrees from 0 to 180.
double AngleDifference(double a, double b);

}  // namespace kovu
