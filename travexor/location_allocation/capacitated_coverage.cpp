#include "travexor/location_allocation/capacitated_coverage.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/framework/random_generator.h"
#include "travexor/base/paged_array.h"
#include "travexor/location_allocation/grasp_search.h"

namespace kovu::location_allocation {
namespace {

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
      do {
        facility = ranking[generator.Integer(0, window)].facility;
      } while (marked[facility]);
    }
    selection.push_back(facility);
    marked[facility] = 1;
  }
  return selection;
}

}  // namespace

CapacitatedCoverageResult SolveMaximizeCapacitatedCoverage(const Model& model, TrackCancel* track_cancel,
                                                           const HeuristicProgress& progress, int32_t iterations) {
  const Problem& problem = model.problem;
  const int32_t n = problem.FacilityCount();
  const int32_t p = problem.facilities_to_locate;
  if (p < 1 || p > n) throw HrException(E_INVALIDARG, L"Invalid argument.");
  std::vector<CapacitatedFacility> facilities;
  std::vector<uint8_t> required;
  int32_t required_count = 0;
  for (const Facility& facility : problem.facilities) {
    const bool is_required = facility.type == FacilityType::kRequired;
    facilities.push_back({is_required, facility.capacity});
    required.push_back(is_required);
    required_count += is_required;
  }
  std::vector<double> weights;
  for (const DemandPoint& demand : problem.demand_points) weights.push_back(demand.weight);
  if (required_count > p) throw HrException(E_INVALIDARG, L"Invalid argument.");
  const bool trivial = p == 1 || p == n || required_count == p;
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
    if (trivial || p > n / 2.0) {
      selection = RandomStart(n, p, required, generators[0]);
    } else {
      double alpha = 0.0;
      int generator = 0;
      if (i > 0 && starts < 8) {
        alpha = 0.2;
      } else if (i > 0) {
        const double r = static_cast<double>(i) / starts;
        std::tie(alpha, generator) = r <= 0.4   ? std::pair{0.1, 0}
                                     : r <= 0.7 ? std::pair{0.2, 1}
                                     : r <= 0.9 ? std::pair{0.3, 2}
                                                : std::pair{0.4, 3};
      }
      selection = StartingSelection(p, facilities, generators[generator], alpha, ranking);
    }
    const CoverageTotals totals =
        p == 1 && required_count != 1 ? search.ImproveSingleFacility() : search.Improve(selection);
    progress.Step();
    const bool better = i == 0 || totals.covered - best.totals.covered > kCutoffTolerance ||
                        (totals.covered == best.totals.covered && totals.cost < best.totals.cost);
    if (better) {
      best.totals = totals;
      best.facilities = search.Chosen();
      best.allocations = search.Allocations();
    }
  }
  return best;
}

}  // namespace kovu::location_allocation
