#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/network/accumulated_value.h"
#include "platform/network/forward_star.h"

namespace kovu {

struct IRZSolver;

struct AccumulatedAttribute {
  std::wstring name;
  int32_t id = 0;
  /// The days in one of its units; -1 when it does not measure time.
  double day_factor = -1;
  bool depends_on_time = false;
};

/// A restriction that is avoided or preferred rather than prohibited.
struct SoftRestriction {
  std::wstring name;
  int32_t id = 0;
  bool is_avoided = false;
  bool depends_on_time = false;
};

/// What a solve reports about the elements that it traverses.
struct OutputAttributes {
  /// The impedance, then the accumulated attributes, then those that directions need; each once.
  std::vector<AccumulatedAttribute> costs;
  std::vector<SoftRestriction> restrictions;
};

/// Under the network's current parameter values. Throws for a name that the network lacks.
OutputAttributes CollectAttributes(IRZSolver& solver, const NetworkDataset& network, bool use_soft_restrictions);

/// The values of one element, in the order of OutputAttributes.
struct ElementValues {
  std::vector<double> costs;
  std::vector<uint8_t> flags;

  void Clear(const OutputAttributes& attributes);
  /// `more` may be empty.
  void Add(std::span<const double> more);
  bool HasCost() const;
  bool HasFlag() const;
};

/// Where a route stands in time.
struct RouteClock {
  /// A date in UTC at which the totals were zero; 0 or less for a route without a time of day.
  double start_time = 0;
  /// False when the totals count back from the route's end.
  bool forward = true;
  std::span<const double> totals;
};

/// Reads the values of elements, with the barriers' adjustments. Only edges depend on time.
class ElementEvaluator {
 public:
  ElementEvaluator(const ForwardStar& star, const OutputAttributes& attributes)
      : star_(star), attributes_(attributes) {}

  void EvaluateJunctionAttributes(Junction junction, ElementValues& values) const { Evaluate(junction, values); }
  void EvaluateTurnAttributes(Turn turn, ElementValues& values) const { Evaluate(turn, values); }
  /// Includes the costs that are added at both ends of the stretch.
  void EvaluateEdgeAttributes(Edge edge, Stretch stretch, const RouteClock& clock, ElementValues& values) const;
  /// Takes the costs that are added at one point of the edge out of its values.
  void LeaveOutPoint(Edge edge, double fraction, ElementValues& values) const;

 private:
  template <class Element>
  void Evaluate(Element element, ElementValues& values) const {
    for (size_t i = 0; i < values.costs.size(); ++i) {
      values.costs[i] = AccumulatedValue(star_.Value(element, attributes_.costs[i].id));
    }
    for (size_t i = 0; i < values.flags.size(); ++i) {
      values.flags[i] = star_.Value(element, attributes_.restrictions[i].id) != 0;
    }
  }
  When TimeAt(Edge edge, const RouteClock& clock, size_t time_attribute) const;

  const ForwardStar& star_;
  const OutputAttributes& attributes_;
};

}  // namespace kovu
