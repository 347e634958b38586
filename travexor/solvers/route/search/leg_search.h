#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "travexor/solvers/framework/solver_output.h"
#include "travexor/solvers/route/route_job.h"

namespace kovu::route {

/// The cost of a leg that has no way.
inline constexpr ImpedanceUnits kNoPath{-1};

/// The way from one stop to the next.
struct Leg {
  /// None when both stops lie on one junction.
  std::vector<PathStep> steps;
  /// The impedance, without the stops' own.
  ImpedanceUnits cost;
  /// The time at which it was priced; none where it was priced without one.
  std::optional<TimeOfDay> departure;
};

/// Tells what it costs to get from stop to stop, without the stops' own costs.
class LegCosts {
 public:
  virtual ~LegCosts() = default;

  /// A row for each origin, with kNoPath where there is no way.
  virtual std::vector<ImpedanceUnits> SearchLegCosts(std::span<const LocationRecord> origins,
                                                     std::span<const LocationRecord> destinations) = 0;
};

/// Finds the legs of all routes of one solve.
class LegSearch : public LegCosts {
 public:
  /// Nothing when there is no path within the setting "RouteCutoff". `departure` is in UTC, if there is one.
  virtual std::optional<Leg> FindLeg(const Stop& from, const Stop& to, std::optional<TimeOfDay> departure) = 0;
  /// The leg that leaves as late as it can and still reaches `to` by `arrival`, in UTC, priced from then; its
  /// `departure` is none where no time was found. A search that prices no leg in traffic prices it without a time.
  virtual std::optional<Leg> FindLegArrivingBy(const Stop& from, const Stop& to, TimeOfDay /*arrival*/) {
    return FindLeg(from, to, std::nullopt);
  }
  /// Whether a leg may cost more or less when it leaves at another time.
  virtual bool DependsOnTime() { return true; }
};

/// `legs` is the number of legs that the solve will search, or of all its plain searches where it makes more; 0 where
/// it is not known.
std::unique_ptr<LegSearch> MakeRuntimeLegSearch(const RouteJob& job, size_t legs);
/// Over the route index where one serves the solve.
std::unique_ptr<LegSearch> MakeClassicLegSearch(const RouteJob& job);
std::unique_ptr<LegSearch> MakeClassicSearchWithoutIndex(const RouteJob& job);

inline std::unique_ptr<LegSearch> MakeLegSearch(const RouteJob& job, size_t legs) {
  return job.session().UseRuntime() ? MakeRuntimeLegSearch(job, legs) : MakeClassicLegSearch(job);
}

}  // namespace kovu::route
