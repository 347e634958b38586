#pragma once

// Joining two neighbouring edge features of a chain: whether the rules let them become one, and the joined record.

#include <cstdint>
#include <vector>

#include "platform/geometry/geometry.h"
#include "travexor/netdata/dissolve/summation_comparators.h"

namespace kovu {

/// The values of an edge by position in the working edge fields, with its shape. A merged record holds what the
/// comparators gave it.
struct EdgeRecord {
  std::vector<Variant> values;
  Ref<Geometry> shape;
};

/// How long an edge is in metres: along great circles on a geographic system, else its length in metres per unit.
class EdgeMeasure {
 public:
  explicit EdgeMeasure(const SpatialReference* reference);
  double Meters(const Geometry& shape) const;

 private:
  bool geographic_ = false;
  double factor_ = 1;  ///< Radians or metres per unit.
};

/// Joins two lines end to end where they meet, either digitized either way, keeping measures, heights and further
/// parts; the inputs stay as they are. Lines that do not meet are joined as they lie.
Ref<Geometry> JoinPolylines(const Geometry& a, const Geometry& b, double tolerance);

/// The merge test and the merge of two pieces. The comparators that refuse most are asked first: the list is reordered
/// by refusals every 10000 tests.
class EdgeMerger {
 public:
  /// `tolerance`: two end points closer than it coincide.
  EdgeMerger(DissolveComparators& comparators, int shape_field, double tolerance);

  /// Whether the joined piece so far (first) and the next feature may become one. Two pieces that meet at both ends
  /// never do.
  bool CanMerge(const EdgeRecord& first, bool first_forward, double first_meters, const EdgeRecord& second,
                bool second_forward, double second_meters);
  /// After a CanMerge that answered true for the pair: the joined record.
  EdgeRecord Merge(const EdgeRecord& first, const EdgeRecord& second) const;
  /// Starts a new joined edge: the running errors of the summations go back to 0.
  void ResetTolerances();

 private:
  struct Rule {
    DissolveComparator* comparator;
    int32_t refusals = 0;
  };

  bool Coincide(const Vertex& a, const Vertex& b) const;

  std::vector<Rule> rules_;
  std::vector<SummationComparator*> tolerances_;
  int shape_field_;
  double tolerance_;
  int64_t tests_ = 0;
};

}  // namespace kovu
