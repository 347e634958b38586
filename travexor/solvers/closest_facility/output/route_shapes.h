#pragma once

#include "travexor/solvers/closest_facility/facility_job.h"

namespace kovu::cf {

/// Gives routes the lines that the solver asks for, and remembers what was missing for them.
class RouteShapes {
 public:
  explicit RouteShapes(const FacilityJob& job) : job_(job) {}

  /// Whether the lines of these routes join the shapes of their traversed edges.
  bool FollowsTheEdges(const Table& routes) const;
  /// For all rows of a class with the fields of CFRoutes. True shapes come from the context's traversal result.
  void BuildRouteShapes(Table& routes);

  /// Each warns at most once, for all routes so far.
  void ReportMissingEdges() const;
  void ReportMissingPoints() const;

 private:
  void BuildStraightLines(Table& routes);

  const FacilityJob& job_;
  bool edge_missing_ = false;
  bool start_missing_ = false;
  bool end_missing_ = false;
};

}  // namespace kovu::cf
