// Legs on the classic search.

#include "travexor/search/multi_astar_search.h"
#include "travexor/solvers/framework/solve/classic_setup.h"
#include "travexor/solvers/route/search/leg_search.h"

namespace kovu::route {
namespace {

// A stop's own cost is cleared because a leg must not contain it: a middle stop ends one leg and
// starts the next, so its cost could otherwise count in both.
std::vector<SearchLocation> PlacesOf(std::span<const LocationRecord> stops, double cutoff) {
  std::vector<SearchLocation> places = ToSearchLocations(stops);
  for (SearchLocation& place : places) {
    place.AddedCost = ImpedanceUnits{};
    place.Cutoff = ImpedanceUnits{cutoff};
  }
  return places;
}

class ClassicLegSearch final : public LegSearch {
 public:
  explicit ClassicLegSearch(SolveSession& session)
      : session_(session),
        search_(session.LoadBarriersForSearch(SearchDirection::kAlongTravel),
                ClassicSearchSettings(session, {session.impedance().id})),
        request_(ClassicSearchRequest(session)),
        cutoff_(session.tuning().GetRouteCutoff()) {}

  std::optional<Leg> FindLeg(const Stop& from, const Stop& to, std::optional<TimeOfDay> departure) override {
    const LocationRecord ends[] = {from, to};
    // Needs a name, because the search gets spans into this vector, one place for each end. The
    // pair is therefore always read back as 0, 0.
    const std::vector<SearchLocation> places = PlacesOf(ends, cutoff_);
    Solve({&places.front(), 1}, {&places.back(), 1}, departure.value_or(TimeOfDay{kNoTime}));

    const ImpedanceUnits cost = search_.PairCost(0, 0);
    if (cost == kUnreachedCost) return {};
    Leg leg{.cost = cost};
    for (const PathElement& element : search_.PairPath(0, 0)) {
      // Elements without an edge are left out, so a path that stays on one junction gives a leg
      // with no steps.
      if (element.edge) leg.steps.push_back({element.turn, element.edge, element.from, element.to});
    }
    return leg;
  }

  std::vector<ImpedanceUnits> SearchLegCosts(std::span<const LocationRecord> origins,
                                             std::span<const LocationRecord> destinations) override {
    // The two temporary vectors live until the call returns, which covers the search that reads
    // them. RouteCutoff is not applied here: with a cutoff of 60, a pair that costs 70 still gets
    // its cost, though FindLeg looks only as far as 60.
    Solve(PlacesOf(origins, kNoCutoff), PlacesOf(destinations, kNoCutoff), TimeOfDay{kNoTime});
    std::vector<ImpedanceUnits> costs;
    for (size_t origin = 0; origin < origins.size(); ++origin) {
      for (size_t destination = 0; destination < destinations.size(); ++destination) {
        const ImpedanceUnits cost = search_.PairCost(origin, destination);
        // Costs are stored origin by origin. With 2 origins and 3 destinations, origin 1 to
        // destination 2 is at 1 * 3 + 2 = 5.
        costs.push_back(cost == kUnreachedCost ? kNoPath : cost);
      }
    }
    return costs;
  }

 private:
  void Solve(std::span<const SearchLocation> origins, std::span<const SearchLocation> destinations,
             TimeOfDay departure) {
    // A copy, so that the spans of one call, which point to the caller's places, do not stay
    // behind in the shared request.
    SearchRequest request = request_;
    request.origins = origins;
    request.destinations = destinations;
    request.KeepPairPaths = true;
    request.StartTime = departure;
    RunClassicSearch(session_, search_, request);
  }

  SolveSession& session_;
  MultiAStarSearch search_;
  SearchRequest request_;
  double cutoff_;
};

}  // namespace

std::unique_ptr<LegSearch> MakeClassicSearchWithoutIndex(const RouteJob& job) {
  return std::make_unique<ClassicLegSearch>(job.session());
}

}  // namespace kovu::route
