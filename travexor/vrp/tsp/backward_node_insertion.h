#pragma once

#include <optional>

#include "travexor/vrp/tsp/sequencing_context.h"

namespace VRP::General {

/// One pass that moves nodes to the earliest place where they cost no more, so that a route serves a stop the first
/// time it drives past.
class Backward_node_insertion {
 public:
  struct Result {
    double travel_time = 0;
    bool improved = false;  ///< Some node moved.
  };

  explicit Backward_node_insertion(const Sequencing_context& context) : context_(context) {}

  /// The first and last entries stand for the route's ends. An inner entry at an end's node is put next to that end.
  Result improve_sequence(Tour& sequence);

 private:
  void load_sequence(const Tour& sequence);
  std::optional<int> find_earlier_place(int position) const;

  Sequencing_context context_;
  Tour tour_;
  bool start_in_input_ = false;
  bool end_in_input_ = false;
};

}  // namespace VRP::General
