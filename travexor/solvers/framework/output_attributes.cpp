/*
 * Decides which costs and soft restrictions a solve reports, and reads their values element by
 * element. CollectAttributes fixes the order, and ElementValues and the clock's totals follow it
 * by index. The impedance is at index 0, on which the time handling relies. Clear has to size an
 * ElementValues before an evaluation, because the evaluator fills only the entries that are there.
 */
#include "travexor/solvers/framework/output_attributes.h"

#include <algorithm>

#include "platform/com/calls.h"
#include "platform/framework/arrays.h"
#include "platform/network/accumulated_value.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/conversions.h"
#include "travexor/base/usage_parameter.h"
#include "travexor/interfaces/solver.h"

namespace kovu {
namespace {

std::vector<std::wstring> NamesIn(const StringArray* names) {
  return names ? names->Items() : std::vector<std::wstring>();
}

// The impedance goes in front of the accumulated names, and the names for directions come last.
// Duplicates are left in for CollectAttributes to drop.
std::vector<std::wstring> ReportedNames(IRZSolver& solver, const NetworkSchema& schema) {
  const auto definition = Require<IRZSolverDefinition>(&solver);
  std::vector<std::wstring> names = NamesIn(Get(definition, &IRZSolverDefinition::get_AccumulateAttributeNames));
  names.insert(names.begin(), Get(definition, &IRZSolverDefinition::get_ImpedanceAttributeName));
  if (const auto directions = As<IRZSolverDirectionsDefinition>(&solver)) {
    for (const auto getter : {&IRZSolverDirectionsDefinition::get_DirectionsLengthAttributeName,
                              &IRZSolverDirectionsDefinition::get_DirectionsTimeAttributeName}) {
      // A directions attribute that the network lacks is passed over, whereas a missing impedance
      // or accumulated attribute is kept and makes CollectAttributes throw.
      if (std::wstring name = Get(directions, getter); schema.FindAttribute(name)) names.push_back(std::move(name));
    }
  }
  return names;
}

// A network that was never built has no values, but the layout of its results can be asked for.

bool DependsOnTime(const NetworkDataset& network, const NetworkAttribute& attribute) {
  // The hash is tested first so that the values of an unbuilt network are not touched.
  return network.BuildHash() != 0 && network.values().DependsOnTime(attribute.id, ElementType::kEdge);
}

// Without a build the usage comes from the restriction's own definition.
double UsageOf(const NetworkDataset& network, const NetworkAttribute& restriction) {
  return network.BuildHash() != 0 ? network.values().RestrictionUsage(restriction.id)
                                  : GetFirstMatchingItemNameAndValue(restriction).value;
}

}  // namespace

OutputAttributes CollectAttributes(IRZSolver& solver, const NetworkDataset& network, bool use_soft_restrictions) {
  OutputAttributes attributes;
  for (const std::wstring& name : ReportedNames(solver, network.schema())) {
    const NetworkAttribute& cost = network.schema().Attribute(name);
    // Compares ids and keeps the first, so an impedance that is also accumulated stays at index 0.
    if (std::ranges::count(attributes.costs, cost.id, &AccumulatedAttribute::id) > 0) continue;
    const double day_factor = TimeUnitsToDaysFactor(cost.units);
    // A cost that is not a time has the factor -1 and counts as independent of time, whatever its
    // evaluator says. TimeAt could not turn its total into days.
    attributes.costs.push_back({cost.name, cost.id, day_factor, day_factor > 0 && DependsOnTime(network, cost)});
  }
  if (!use_soft_restrictions) return attributes;

  // There is always a first cost, since ReportedNames puts the impedance there.
  const bool impedance_is_time = attributes.costs.front().day_factor > 0;
  for (const std::wstring& name :
       NamesIn(Get(Require<IRZSolverDefinition>(&solver), &IRZSolverDefinition::get_RestrictionAttributeNames))) {
    const NetworkAttribute& restriction = network.schema().Attribute(name);
    const double usage = UsageOf(network, restriction);
    // A negative usage prohibits and a usage of 1 changes nothing, so neither is soft. Of the
    // rest, 5 is avoided and 0.5 is preferred.
    if (usage < 0 || usage == 1 ||
        std::ranges::count(attributes.restrictions, restriction.id, &SoftRestriction::id) > 0) {
      continue;
    }
    // The time at a restriction is read from the impedance's total, so without an impedance in
    // time units it is evaluated without a time.
    attributes.restrictions.push_back(
        {restriction.name, restriction.id, usage > 1, impedance_is_time && DependsOnTime(network, restriction)});
  }
  return attributes;
}

void ElementValues::Clear(const OutputAttributes& attributes) {
  costs.assign(attributes.costs.size(), 0);
  flags.assign(attributes.restrictions.size(), false);
}

void ElementValues::Add(std::span<const double> more) {
  // Only the entries that both have are added, so an empty span changes nothing.
  for (size_t i = 0; i < std::min(costs.size(), more.size()); ++i) costs[i] += more[i];
}

bool ElementValues::HasCost() const {
  return std::ranges::any_of(costs, [](double cost) { return cost != 0; });
}

bool ElementValues::HasFlag() const { return std::ranges::any_of(flags, std::identity()); }

void ElementEvaluator::EvaluateEdgeAttributes(Edge edge, Stretch stretch, const RouteClock& clock,
                                              ElementValues& values) const {
  // An impedance that depends on time is the clock of all attributes; otherwise each is its own.
  const bool shared_clock = attributes_.costs.front().depends_on_time;
  for (size_t i = 0; i < values.costs.size(); ++i) {
    const AccumulatedAttribute& cost = attributes_.costs[i];
    // With a time-dependent impedance each such cost reads total 0; otherwise cost 2, say, reads
    // total 2.
    const When when = cost.depends_on_time ? TimeAt(edge, clock, shared_clock ? 0 : i) : When();
    values.costs[i] = AccumulatedValue(star_.Value(edge, cost.id, stretch.from, stretch.to, when));
  }
  for (size_t i = 0; i < values.flags.size(); ++i) {
    const SoftRestriction& restriction = attributes_.restrictions[i];
    // A flag is read for the whole edge and not for the stretch, and any value but zero sets it.
    values.flags[i] =
        star_.Value(edge, restriction.id, restriction.depends_on_time ? TimeAt(edge, clock, 0) : When()) != 0;
  }
}

// A stretch from a point to itself has no length, so its value is just the cost added there. If a
// route is split at 0.4, the stretches 0 to 0.4 and 0.4 to 1 both include that cost, and taking it
// out of one counts it once. The flags stay as they are.
void ElementEvaluator::LeaveOutPoint(Edge edge, double fraction, ElementValues& values) const {
  for (size_t i = 0; i < values.costs.size(); ++i) {
    // An edge that the attribute cannot traverse has no cost there, and none added at a point of it.
    values.costs[i] -= AccumulatedValue(star_.Value(edge, attributes_.costs[i].id, fraction, fraction));
  }
}

// Expects an attribute in time units, because the factor -1 of others would run the clock the
// wrong way.
When ElementEvaluator::TimeAt(Edge edge, const RouteClock& clock, size_t time_attribute) const {
  if (clock.start_time <= 0) return {};
  // A total of 90 minutes is 90 / 1440 = 0.0625 days, so a start of 45000.5 gives 45000.5625
  // forward and 45000.4375 backward.
  const double days = clock.totals[time_attribute] * attributes_.costs[time_attribute].day_factor;
  const double utc = clock.forward ? clock.start_time + days : clock.start_time - days;
  // The local time is worked out for each edge, since a route can cross time zones while its
  // totals run on in UTC.
  return {star_.values().UtcToLocal(star_.values().TimeZoneOf(edge), utc),
          clock.forward ? TimeDirection::kForward : TimeDirection::kBackward, utc};
}

}  // namespace kovu
