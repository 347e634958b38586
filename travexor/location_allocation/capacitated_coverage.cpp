/*
 * Runs a number of starts and keeps the best solution that they find. A start picks a selection of
 * facilities, either at random or from a ranking of what each could cover by itself, and a fresh
 * search object improves it; the best totals, facilities and allocations are copied out before
 * that object goes. The generators live outside the loop, so a start's draws depend on those of
 * earlier starts and the order of the starts matters. Where there is little or nothing to choose,
 * one start is enough and no ranking is made.
 */
#include "travexor/location_allocation/capacitated_coverage.h"

#include <algorithm>
#include <utility>

#include "platform/com/error.h"
#include "platform/framework/random_generator.h"
#include "travexor/base/paged_array.h"
#include "travexor/location_allocation/grasp_search.h"

namespace kovu::location_allocation {
namespace {

// What one facility could cover, and at what weighted impedance, if it had the demand points to
// itself.
struct FacilityRank {
  int32_t facility;
  double covered;
  double cost;
};

/// Each facility alone, filled by ascending impedance up to its capacity.
std::vector<FacilityRank> RankFacilities(std::span<const CapacitatedFacility> facilities,
                                         std::span<const double> weights, const SparseRowMatrix& coverage) {
  struct Pair {
    double impedance;
    int32_t demand;
  };
  PagedArray<FacilityRank> ranking;
  for (int32_t f = 0; f < static_cast<int32_t>(facilities.size()); ++f) {
    std::vector<Pair> pairs;
    for (const SparseRowMatrix::Cell& cell : coverage.StoredCells(f)) pairs.push_back({cell.value, cell.column});
    std::ranges::sort(pairs, {}, &Pair::impedance);
    FacilityRank rank{f, 0.0, 0.0};
    for (const Pair& pair : pairs) {
      const double weight = weights[pair.demand];
      // Skips rather than stops, as a lighter demand point farther off may still fit: capacity 10
      // and weights 6, 5 and 3 in order of impedance give a covered weight of 9.
      if (rank.covered + weight > facilities[f].capacity) continue;
      rank.covered += weight;
      rank.cost += weight * pair.impedance;
    }
    ranking.push_back(rank);
  }
  ranking.Sort(0, static_cast<int32_t>(ranking.size()) - 1, [](const FacilityRank& a, const FacilityRank& b) {
    return a.covered != b.covered ? a.covered > b.covered : a.cost < b.cost;
  });
  return {ranking.begin(), ranking.end()};
}

// Required facilities go in first and the rest are drawn from the ranking until there are p. The
// ranking must hold every facility and p must not exceed their number, or neither way of drawing
// would find an unmarked one.
std::vector<int32_t> StartingSelection(int32_t p, std::span<const CapacitatedFacility> facilities,
                                       RandomGenerator& generator, double alpha,
                                       const std::vector<FacilityRank>& ranking) {
  const auto n = static_cast<int32_t>(facilities.size());
  std::vector<uint8_t> marked(n);
  std::vector<int32_t> selection;
  for (int32_t f = 0; f < n; ++f) {
    if (facilities[f].required) {
      selection.push_back(f);
      marked[f] = 1;
    }
  }
  const auto m = static_cast<int32_t>(ranking.size());
  while (static_cast<int32_t>(selection.size()) < p) {
    int32_t facility = -1;
    if (alpha == 0.0) {
      facility =
          std::ranges::find_if(ranking, [&](const FacilityRank& rank) { return !marked[rank.facility]; })->facility;
    } else {
      // k marked facilities cannot fill the k + 1 first ranks.
      const int32_t window = std::min(static_cast<int32_t>(m * alpha) + static_cast<int32_t>(selection.size()), m - 1);
      // With 20 ranked, alpha 0.2 and 3 already selected, draws come from ranks 0 to 7, of which
      // at least 5 are unmarked, so the loop can end.
      do {
        facility = ranking[generator.Integer(0, window)].facility;
      } while (marked[facility]);
    }
    selection.push_back(facility);
    marked[facility] = 1;
  }
  return selection;
}

/// The facilities as the search sees them, which of them are required, and the demand points' weights.
struct CapacitatedInputs {
  std::vector<CapacitatedFacility> facilities;
  std::vector<uint8_t> required;
  int32_t required_count = 0;
  std::vector<double> weights;
};

CapacitatedInputs ReadCapacitatedInputs(const Problem& problem) {
  CapacitatedInputs inputs;
  for (const Facility& facility : problem.facilities) {
    const bool is_required = facility.type == FacilityType::kRequired;
    inputs.facilities.push_back({is_required, facility.capacity});
    inputs.required.push_back(is_required);
    inputs.required_count += is_required;
  }
  for (const DemandPoint& demand : problem.demand_points) inputs.weights.push_back(demand.weight);
  return inputs;
}

/// How far from the top of the ranking start `i` of `starts` may draw its facilities, and from which generator: the
/// first start takes the ranking as it is, later ones draw ever wider.
std::pair<double, int> RandomnessOfStart(int32_t i, int32_t starts) {
  if (i == 0) return {0.0, 0};
  if (starts < 8) return {0.2, 0};
  const double r = static_cast<double>(i) / starts;
  // Of 20 starts, 1 to 8 use 0.1, 9 to 14 use 0.2, 15 to 18 use 0.3 and the last, 19, uses 0.4.
  return r <= 0.4 ? std::pair{0.1, 0} : r <= 0.7 ? std::pair{0.2, 1} : r <= 0.9 ? std::pair{0.3, 2} : std::pair{0.4, 3};
}

/// More covered weight wins, beyond the tolerance; equal coverage, the smaller cost. The first start always wins.
bool BetterThanBest(int32_t i, const CoverageTotals& totals, const CapacitatedCoverageResult& best) {
  return i == 0 || totals.covered - best.totals.covered > kCutoffTolerance ||
         (totals.covered == best.totals.covered && totals.cost < best.totals.cost);
}

}  // namespace

CapacitatedCoverageResult SolveMaximizeCapacitatedCoverage(const Model& model, TrackCancel* track_cancel,
                                                           const HeuristicProgress& progress, int32_t iterations) {
  const Problem& problem = model.problem;
  const int32_t n = problem.FacilityCount();
  const int32_t p = problem.facilities_to_locate;
  if (p < 1 || p > n) throw HrException(E_INVALIDARG, L"Invalid argument.");
  const CapacitatedInputs inputs = ReadCapacitatedInputs(problem);
  const std::vector<CapacitatedFacility>& facilities = inputs.facilities;
  const std::vector<double>& weights = inputs.weights;
  if (inputs.required_count > p) throw HrException(E_INVALIDARG, L"Invalid argument.");
  // With p equal to n or to the required count the set is fixed, and with a p of 1 every facility
  // can be tried in turn.
  const bool trivial = p == 1 || p == n || inputs.required_count == p;
  const std::vector<FacilityRank> ranking =
      trivial ? std::vector<FacilityRank>{} : RankFacilities(facilities, weights, model.coverage);
  // Four generators of one sequence, each drawn as far as its share of the starts needs.
  std::array<RandomGenerator, 4> generators{RandomGenerator(n), RandomGenerator(n), RandomGenerator(n),
                                            RandomGenerator(n)};
  CapacitatedCoverageResult best;
  const int32_t starts = trivial ? 1 : iterations;
  progress.Locating(starts);
  for (int32_t i = 0; i < starts; ++i) {
    CapacitatedCoverageSearch search(p, model.coverage, facilities, weights, track_cancel,
                                     model.interaction ? &*model.interaction : nullptr);
    std::vector<int32_t> selection;
    // Past half of the facilities the ranking is not used: with n of 9, a p of 5 starts at random
    // and a p of 4 from the ranking.
    if (trivial || p > n / 2.0) {
      selection = RandomStart(n, p, inputs.required, generators[0]);
    } else {
      const auto [alpha, generator] = RandomnessOfStart(i, starts);
      selection = StartingSelection(p, facilities, generators[generator], alpha, ranking);
    }
    // A single required facility must stay, so only a free single choice goes through all
    // facilities; that call does not read the selection.
    const CoverageTotals totals =
        p == 1 && inputs.required_count != 1 ? search.ImproveSingleFacility() : search.Improve(selection);
    progress.Step();
    if (BetterThanBest(i, totals, best)) {
      best.totals = totals;
      best.facilities = search.Chosen();
      best.allocations = search.Allocations();
    }
  }
  return best;
}

}  // namespace kovu::location_allocation
