#pragma once

#include <vector>

#include "travexor/vrp/model/tolerance.h"

namespace VRP::General {

/// The usable hard windows of a stop in shifted time: less the travel and service that come before it, so that they
/// become windows on the route's start.
struct Shifted_window {
  bool has_second() const { return lo2 != kInfinity; }
  double last_end() const { return has_second() ? hi2 : hi1; }

  double offset;  ///< What was subtracted.
  double lo1;
  double hi1;
  double lo2 = kInfinity;
  double hi2 = kInfinity;
};

/// The feasible starts of the rest of a route with hard windows, and the waiting that each leads to. It is built from
/// the end depot backwards. Segments are ordered and disjoint, and only those that are a single point have waiting.
class Start_segments {
 public:
  /// A start below a segment, and above the one before, waits for `lo` as well.
  struct Segment {
    double lo;
    double hi;
    double wait;
  };

  void reset(const Shifted_window& last_stop);
  /// Adds the stop before those already merged. Its earliest start must be feasible for them.
  void merge(const Shifted_window& window);

  const std::vector<Segment>& segments() const { return segments_; }

 private:
  size_t first_reaching(double time, size_t from) const;
  void begin_at(double time);
  void end_at(double time);
  void skip_gap(size_t before, size_t after, const Shifted_window& window);

  std::vector<Segment> segments_;
};

}  // namespace VRP::General
