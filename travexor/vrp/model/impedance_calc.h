#pragma once

#include <cstdint>
#include <initializer_list>

#include "travexor/vrp/model/tolerance.h"
#include "travexor/vrp/model/units.h"

namespace VRP {

/// The node of something that has no place in the cost matrix: a break, or the depot of a route that has none.
inline constexpr int32_t no_node = -1;

/// The cost of travelling from one node to another; infinite when there is no way. It is made from typed amounts;
/// the engine's inner loops read the two plain numbers.
struct Impedance {
  double time = 0;      ///< In the problem's time unit.
  double distance = 0;  ///< In the problem's distance unit.

  constexpr Impedance() = default;
  constexpr Impedance(Duration travel, Distance length) : time(travel.value), distance(length.value) {}
  static constexpr Impedance unreachable() { return {Duration{kInfinity}, Distance{kInfinity}}; }

  constexpr Duration travel_time() const { return Duration{time}; }
  constexpr Distance length() const { return Distance{distance}; }
  bool is_drivable() const { return time >= 0 && time < kInfinity && distance >= 0; }
};

/// Looks up travel costs between the nodes of a problem. The solvers implement it over their cost matrices.
class Impedance_calc {
 public:
  virtual ~Impedance_calc() = default;

  /// Whether the matrix values are returned unchanged, with no delay added per leg.
  virtual bool is_plain() const = 0;
  /// Whether both calculators answer the same for every pair.
  virtual bool is_same(const Impedance_calc& other) const = 0;
  /// Never asked about `no_node`.
  virtual Impedance get_impedance(int32_t from, int32_t to) const = 0;

  /// As `get_impedance`, but travel from or to `no_node` is free.
  Impedance leg(int32_t from, int32_t to) const {
    return from == no_node || to == no_node ? Impedance{} : get_impedance(from, to);
  }

  /// The shorter distance of the two directions that can be driven; infinite when neither can.
  double min_valid_distance(int32_t a, int32_t b) const {
    double shortest = kInfinity;
    for (const Impedance& way : {leg(a, b), leg(b, a)}) {
      if (way.time >= 0 && way.distance >= 0 && way.distance < shortest) shortest = way.distance;
    }
    return shortest;
  }
};

}  // namespace VRP
