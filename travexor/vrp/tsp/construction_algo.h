#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "travexor/vrp/tsp/sequencing_context.h"

namespace VRP::General::Simple_TSP {

/// Builds the first tour, which the iterated three-opt then improves.
class Construction_algo {
 public:
  explicit Construction_algo(const Sequencing_context& context) : context_(context) {}
  virtual ~Construction_algo() = default;

  /// Makes a tour of distinct nodes, none of them an end of the route, and returns its travel time.
  /// Nodes that cannot be connected are left out.
  double construct(std::span<const int32_t> nodes, Tour& tour);

  virtual std::wstring_view get_name() const = 0;

  /// Describes the last `construct`.
  std::wstring get_diagnostics() const;

 protected:
  const Sequencing_context& context() const { return context_; }

 private:
  virtual double build_tour(std::span<const int32_t> nodes, Tour& tour) const = 0;

  Sequencing_context context_;
  double travel_time_ = 0;
  double elapsed_seconds_ = 0;
};

}  // namespace VRP::General::Simple_TSP
