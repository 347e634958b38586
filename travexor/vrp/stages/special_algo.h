#pragma once

#include <memory>

#include "travexor/vrp/general/folder.h"

namespace VRP::General::Sequence {

/// Reorders a finished route with a sequencer made for one kind of problem. A route that holds an order which must
/// keep its place is left alone, and so is one whose new sequence fails the full evaluation.
class Special_algo {
 public:
  virtual ~Special_algo() = default;
  /// `full` is the last pass of a solve.
  virtual Status resequence(Route_record& route, bool full) const = 0;
};

/// For a plain tour: serves each node the first time that the route drives past it.
class Special_TSP_algo final : public Special_algo {
 public:
  Status resequence(Route_record& route, bool full) const override;
};

/// For a tour with time windows: moves orders forward while that helps.
class Special_TSP_TW_algo final : public Special_algo {
 public:
  Status resequence(Route_record& route, bool full) const override;
};

/// For the local-orders mode: solves the tour of the route's nodes anew, and ends as the plain tour does.
class Vorpa_algo final : public Special_algo {
 public:
  Status resequence(Route_record& route, bool full) const override;
};

/// Null when the problem is of no special kind.
std::unique_ptr<Special_algo> make_special_algo(const Folder& folder);

}  // namespace VRP::General::Sequence
