/*
 * Chooses facilities by the weight they capture against competitors. Each iteration starts from a
 * seeded random selection and, unless that already meets the target, swaps facilities while the
 * captured weight grows, then places those that meet no competitor anew through the GRASP coverage
 * search. A target share wraps this in a bisection over the facility count and a downward
 * refinement. The model's attraction matrix is only read, but its cost matrix, penalty factor and
 * ceiling may be rebuilt on the way, so after a run they need not describe the problem's own type.
 */
#include "travexor/location_allocation/market_share.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/com/error.h"
#include "platform/framework/random_generator.h"
#include "platform/framework/track_cancel.h"
#include "travexor/location_allocation/grasp_search.h"
#include "travexor/location_allocation/heuristics.h"

namespace kovu::location_allocation {
namespace {

// Competitors are held like required facilities: a swap neither removes nor inserts one, so the
// competing sum of a demand point stays constant during a search.
bool IsFixed(const Facility& facility) {
  return facility.type == FacilityType::kRequired || facility.type == FacilityType::kCompetitor;
}

/// Best-improvement swaps of a selection on the captured weight.
class MarketShareSearch {
 public:
  MarketShareSearch(const Model& model, TrackCancel* track_cancel, std::vector<int32_t> selection)
      : model_(model), track_cancel_(track_cancel), selected_(std::move(selection)) {
    const Problem& problem = model.problem;
    n_ = problem.FacilityCount();
    attractions_.resize(problem.demand_points.size());
    for (int32_t d = 0; d < problem.DemandCount(); ++d) attractions_[d] = model.attraction.StoredCells(d);
    // The facility count and the attraction rows must be set by now: Reset sizes its vectors by
    // n_, and LoadDemand looks attractions up in attractions_.
    Reset();
    LoadDemand();
  }

  double CapturedDemand() const {
    double captured = 0.0;
    for (const DemandState& demand : demand_) captured += Captured(demand.own, demand.competing, demand.weight);
    return captured;
  }

  const std::vector<int32_t>& Selected() const { return selected_; }

  // Each round prices every swap of a movable facility for an unselected one, applies the best and
  // starts over. Exchange leaves movable_ stale; it is rebuilt when ComputeSwapValues calls Reset.
  void SwapToLocalOptimum(int64_t& swaps) {
    while (true) {
      ThrowIfCancelled(track_cancel_);
      ComputeSwapValues();
      double best = 0.0;
      int32_t removal = -1;
      int32_t insertion = -1;
      for (size_t slot = 0; slot < movable_.size(); ++slot) {
        for (int32_t j = 0; j < n_; ++j) {
          if (is_selected_[j] || IsFixed(model_.problem.facilities[j])) continue;
          if (swap_values_[slot][j] > best) {
            best = swap_values_[slot][j];
            removal = movable_[slot];
            insertion = j;
          }
        }
      }
      // Gains within the tolerance end the search; otherwise rounding noise could keep swaps going
      // back and forth.
      if (!(best > kShareTolerance)) return;
      ++swaps;
      Exchange(removal, insertion);
    }
  }

  // Competitors are listed too, so the parts of a demand point add up to its weight: with weight
  // 40 and attractions 3 and 1 they are 30 and 10.
  std::vector<MarketShareAllocation> Allocations() const {
    std::vector<MarketShareAllocation> allocations;
    for (int32_t d = 0; d < static_cast<int32_t>(demand_.size()); ++d) {
      const DemandState& demand = demand_[d];
      for (int32_t f : selected_) {
        const double attraction = Attraction(d, f);
        if (!(attraction > 0)) continue;
        const double all = demand.own + demand.competing;
        const double captured =
            all == 0 ? 0.0 : std::min(demand.weight, std::max(0.0, attraction / all * demand.weight));
        allocations.push_back({f, d, captured});
      }
    }
    return allocations;
  }

  /// Splits the selection into the facilities that stay (fixed or contested) and those that meet no competitor, and
  /// gives the demand points that only those serve, or that nothing attracts.
  void SplitMonopolyFacilities(std::vector<int32_t>& fixed, DemandSubset& uncontested_demand) const {
    uncontested_demand.assign(demand_.size(), 0);
    for (int32_t f : selected_) {
      if (IsFixed(model_.problem.facilities[f])) {
        fixed.push_back(f);
        continue;
      }
      bool contested = false;
      // The served points are held back until the scan ends, since a later one can still show the
      // facility to be contested, and then none of them may be marked on its account.
      std::vector<int32_t> served;
      for (int32_t d = 0; d < static_cast<int32_t>(demand_.size()); ++d) {
        if (Attraction(d, f) == model_.attraction.RowDefault(d)) continue;
        served.push_back(d);
        contested = contested || demand_[d].competing != 0;
      }
      if (contested) {
        fixed.push_back(f);
      } else {
        for (int32_t d : served) uncontested_demand[d] = 1;
      }
    }
    for (size_t d = 0; d < demand_.size(); ++d) {
      if (demand_[d].own == 0 && demand_[d].competing == 0) uncontested_demand[d] = 1;
    }
  }

 private:
  // `own` sums the attraction of the selected facilities that are not competitors, `competing`
  // that of the competitors. Negative attractions mean that a pair is not served and are left out
  // of both.
  struct DemandState {
    double weight;
    double own;
    double competing;
  };

  // Derives is_selected_ and movable_ from selected_ and zeroes the swap table. A table row
  // belongs to a position in movable_, not to a facility, so the two must be rebuilt together.
  void Reset() {
    is_selected_.assign(n_, 0);
    for (int32_t f : selected_) is_selected_[f] = 1;
    movable_.clear();
    for (int32_t f : selected_) {
      if (!IsFixed(model_.problem.facilities[f])) movable_.push_back(f);
    }
    swap_values_.assign(movable_.size(), std::vector<double>(n_, 0.0));
  }

  void LoadDemand() {
    demand_.clear();
    for (int32_t d = 0; d < model_.problem.DemandCount(); ++d) {
      DemandState state{model_.problem.demand_points[d].weight, 0.0, 0.0};
      for (int32_t f : selected_) {
        const double attraction = Attraction(d, f);
        if (attraction < 0) continue;
        (model_.problem.facilities[f].type == FacilityType::kCompetitor ? state.competing : state.own) += attraction;
      }
      demand_.push_back(state);
    }
  }

  // Fills swap_values_[slot][j] with the change in captured weight when movable_[slot] makes way
  // for j, summed over the demand points. The work grows with demand points times movable
  // facilities times all facilities, so cancelling is checked every 256 points.
  void ComputeSwapValues() {
    Reset();
    for (int32_t d = 0; d < static_cast<int32_t>(demand_.size()); ++d) {
      if (d % 256 == 0) ThrowIfCancelled(track_cancel_);
      const DemandState& demand = demand_[d];
      // The row over every facility, for this demand point only.
      std::vector<double>& row = dense_row_;
      row.assign(n_, model_.attraction.RowDefault(d));
      for (const SparseRowMatrix::Cell& cell : attractions_[d]) row[cell.column] = cell.value;
      const double now = Captured(demand.own, demand.competing, demand.weight);
      for (size_t slot = 0; slot < movable_.size(); ++slot) {
        const double out = row[movable_[slot]];
        // The loss applies when j does not serve this point. With weight 40, own 3 and competing
        // 1, `now` is 30; removing 2 leaves 1 against 1, which captures 20, so the loss is -10.
        // Inserting 8 as well gives 9 against 1, which captures 36, so that swap adds 6.
        const double loss = out >= 0 ? Captured(demand.own - out, demand.competing, demand.weight) - now : 0.0;
        const double without = out >= 0 ? demand.own - out : demand.own;
        for (int32_t j = 0; j < n_; ++j) {
          if (is_selected_[j]) continue;
          const double in = row[j];
          if (in < 0 && out < 0) continue;
          swap_values_[slot][j] += in >= 0 ? Captured(without + in, demand.competing, demand.weight) - now : loss;
        }
      }
    }
  }

  // Adjusts the own sums by difference instead of loading all demand again. The competing sums
  // need no change, as neither facility of a swap is a competitor.
  void Exchange(int32_t removal, int32_t insertion) {
    std::erase(selected_, removal);
    selected_.push_back(insertion);
    is_selected_[removal] = 0;
    is_selected_[insertion] = 1;
    for (size_t d = 0; d < demand_.size(); ++d) {
      const double row_default = model_.attraction.RowDefault(static_cast<uint32_t>(d));
      const double out = Attraction(d, removal);
      const double in = Attraction(d, insertion);
      if (out != row_default) demand_[d].own -= out;
      if (in != row_default) demand_[d].own += in;
    }
  }

  double Attraction(int32_t demand, int32_t facility) const {
    const std::vector<SparseRowMatrix::Cell>& cells = attractions_[demand];
    const auto found = std::ranges::lower_bound(cells, facility, {}, &SparseRowMatrix::Cell::column);
    return found != cells.end() && found->column == facility ? found->value : model_.attraction.RowDefault(demand);
  }

  const Model& model_;
  TrackCancel* track_cancel_;
  int32_t n_ = 0;
  std::vector<int32_t> selected_;
  std::vector<uint8_t> is_selected_;
  std::vector<int32_t> movable_;
  std::vector<std::vector<double>> swap_values_;
  /// The stored attractions of each demand point, ascending by facility.
  std::vector<std::vector<SparseRowMatrix::Cell>> attractions_;
  std::vector<double> dense_row_;
  std::vector<DemandState> demand_;
};

// `found` separates a real result that captured 0 from a default one in which nothing was located.
struct Located {
  double captured = 0.0;
  std::vector<int32_t> facilities;
  std::vector<MarketShareAllocation> allocations;
  bool found = false;
};

/// Places the selected facilities that meet no competitor anew, by coverage of the demand that they alone serve.
Located ReoptimizeMonopolyFacilities(Model& model, TrackCancel* track_cancel, std::vector<int32_t> selection,
                                     const std::vector<int32_t>& fixed, const DemandSubset& demand) {
  // Both counts include competitors and required facilities, so their difference is the number
  // that may move; with none, the selection is only scored.
  const int32_t p = static_cast<int32_t>(selection.size());
  if (p - static_cast<int32_t>(fixed.size()) >= 1) {
    // Overwrites the cost matrix of the shared model. Points outside the subset cost 0 everywhere,
    // so only the uncontested demand steers the placement. The attraction matrix stays as it was,
    // and the scoring below relies on that.
    model.BuildCostMatrix(ProblemType::kMaximizeCoverage, demand);
    model.impedance_ceiling = 2.0 * model.largest_cost;
    HeuristicStatistics own_statistics;
    const GraspHeuristicRun run{
        .search = {.p = p, .seed_base = static_cast<uint32_t>(model.problem.FacilityCount()), .iterations = 32},
        .required = &fixed};
    std::optional<Allocation> placed = RunGraspHeuristic(model, track_cancel, run, own_statistics);
    if (placed) selection = std::move(placed->facilities);
  }
  MarketShareSearch search(model, track_cancel, std::move(selection));
  return {search.CapturedDemand(), search.Selected(), search.Allocations(), true};
}

/// `progressor`, when there is one, is stepped once for each iteration.
Located LocateMarketShareFacilities(Model& model, TrackCancel* track_cancel, StepProgressor* progressor,
                                    int32_t iterations, int32_t p, double target, HeuristicStatistics& statistics) {
  const Problem& problem = model.problem;
  const int32_t n = problem.FacilityCount();
  if (p < 1) throw HrException(E_UNEXPECTED, L"Unexpected error.");
  std::vector<uint8_t> fixed(n);
  int32_t competitors = 0;
  int32_t required = 0;
  for (int32_t f = 0; f < n; ++f) {
    fixed[f] = IsFixed(problem.facilities[f]);
    competitors += problem.facilities[f].type == FacilityType::kCompetitor;
    required += problem.facilities[f].type == FacilityType::kRequired;
  }
  // Competitors take places beyond p, so with 10 facilities and 2 competitors p may be at most 8.
  // Required facilities count within p.
  if (p + competitors > n || required > p) throw HrException(E_INVALIDARG, L"Invalid argument.");
  // The selection is forced here, either every facility or just the fixed ones, so further random
  // starts would repeat it.
  if (n - competitors == p || required == p) iterations = 1;
  const int32_t k = p + competitors;
  Located best;
  for (int32_t i = 0; i < iterations; ++i) {
    // The seed depends only on the iteration and the facility count, so a run can be repeated:
    // with 10 facilities the seeds are 10, 20, 30.
    RandomGenerator generator(static_cast<uint32_t>(i + 1) * static_cast<uint32_t>(n));
    MarketShareSearch search(model, track_cancel, RandomStart(n, k, fixed, generator));
    Located trial{search.CapturedDemand(), search.Selected(), {}, true};
    if (trial.captured < target) {
      search.SwapToLocalOptimum(statistics.swaps);
      std::vector<int32_t> kept;
      DemandSubset uncontested;
      search.SplitMonopolyFacilities(kept, uncontested);
      trial = ReoptimizeMonopolyFacilities(model, track_cancel, search.Selected(), kept, uncontested);
    } else {
      trial.allocations = search.Allocations();
    }
    if (progressor) progressor->Step();
    if (!best.found || trial.captured > best.captured) {
      best = std::move(trial);
      if (best.captured >= target) break;
    }
  }
  return best;
}

/// The fewest facilities whose captured weight reaches the target share; the best share seen when none does. A
/// bisection from a fifth of the facilities that are not competitors looks for the count; when no count reaches the
/// target, the best share seen becomes the target and, where that took more than half of them, the upper half is
/// bisected again with longer searches. Then the count is refined downward with full searches.
class TargetShareSearch {
 public:
  TargetShareSearch(Model& model, TrackCancel* track_cancel, const HeuristicProgress& progress, double total,
                    HeuristicStatistics& statistics)
      : model_(model),
        track_cancel_(track_cancel),
        progress_(progress),
        total_(total),
        statistics_(statistics),
        movable_(model.problem.FacilityCount() - CountOf(FacilityType::kCompetitor)),
        target_share_(model.problem.target_market_share) {}

  Located Run(int32_t iterations) {
    ThrowIfCancelled(track_cancel_);
    lower_ = std::max(1, CountOf(FacilityType::kRequired));
    const Bisection first = BisectFromAFifth();
    int32_t best = first.best;
    int32_t base = 1;
    if (best == -1) {
      // The best share seen becomes the target, so the refinement asks how few facilities still
      // hold it: 30 captured of 120 gives 25 percent.
      target_share_ = first.largest * 100.0 / total_;
      best = first.largest_k;
      if (first.largest_k > movable_ * 0.5 && first.largest_k > lower_) {
        base = 4;
        const int32_t found = BisectUpperHalf();
        if (found != -1 && found < first.largest_k) best = found;
      }
    }
    return Refine(best, 2 * base, iterations);
  }

 private:
  /// The fewest facilities found to reach the target, -1 for none, and the count that captured the most.
  struct Bisection {
    int32_t best = -1;
    double largest = -1.0;
    int32_t largest_k = 0;
  };

  int32_t CountOf(FacilityType type) const {
    const Problem& problem = model_.problem;
    return static_cast<int32_t>(std::ranges::count(problem.facilities, type, &Facility::type));
  }

  double TargetWeight() const { return target_share_ * total_ / 100.0; }

  Located Locate(StepProgressor* progressor, int32_t iterations, int32_t k, double target) {
    return LocateMarketShareFacilities(model_, track_cancel_, progressor, iterations, k, target, statistics_);
  }

  /// The search may try every facility that is not a competitor. Stopping at the count of all facilities instead
  /// would never try them all when there are no competitors, and then miss a target that only all of them reach.
  Bisection BisectFromAFifth() {
    Bisection found{.largest_k = movable_};
    int32_t low = lower_;
    int32_t high = movable_;
    // Starts a fifth of the way up: for 1 to 20, 19 / 5 + 1 is cut to 4, and a miss there leads to
    // (20 + 5) / 2, cut to 12. A small range takes its middle instead: 1 to 5 would start at its
    // low end, so it starts at 3.
    int32_t k = static_cast<int32_t>((movable_ - low) / 5.0 + low);
    if (k <= low || k > movable_) k = static_cast<int32_t>((low + movable_) * 0.5);
    // With nothing but competitors movable_ is 0 and lower_ is 1; the count of 0 returned here
    // keeps Refine from locating anything.
    if (low > movable_) return found;
    while (k <= movable_ && k != 0) {
      const Located trial = Locate(nullptr, 1, k, TargetWeight());
      if (trial.captured > found.largest) {
        found.largest = trial.captured;
        found.largest_k = k;
      }
      if (trial.captured >= TargetWeight()) {
        // A hit moves the upper end below k, so a later hit is a smaller count and may replace
        // this one.
        found.best = k;
        high = k - 1;
      } else {
        low = k + 1;
      }
      progress_.Step();
      if (low > high) break;
      k = static_cast<int32_t>((high + low) * 0.5);
    }
    return found;
  }

  /// The fewest facilities of the upper half that reach the target; -1 for none.
  int32_t BisectUpperHalf() {
    const auto half = static_cast<int32_t>(movable_ * 0.5);
    progress_.Estimating(BisectionSteps(movable_ - half));
    int32_t found = -1;
    int32_t low = half;
    int32_t high = movable_;
    while (low <= high) {
      const auto k = static_cast<int32_t>((low + high) * 0.5);
      if (k > movable_ || k == 0) break;
      const Located trial = Locate(nullptr, 4, k, TargetWeight());
      if (trial.captured >= TargetWeight()) {
        found = k;
        high = k - 1;
      } else {
        low = k + 1;
      }
      progress_.Step();
    }
    return found;
  }

  // Walks down from `best`, one count at a time, with searches that cannot stop early because
  // their target is DBL_MAX. A count that holds the target is followed by the next lower one; a
  // miss doubles the passes for the same count. A result stored at exactly `iterations` passes
  // ends the walk.
  Located Refine(int32_t best, int32_t passes, int32_t iterations) {
    Located result;
    bool retry = false;
    int32_t last_k = -1;
    double last_captured = 0.0;
    int32_t k = best;
    for (int32_t pass = 1; k >= lower_; ++pass) {
      progress_.Refining(pass, passes);
      Located trial = Locate(progress_.progressor(), passes, k, DBL_MAX);
      // The starting count is accepted whatever it captures, so a weaker search than the one that
      // found it cannot leave the result empty.
      if (trial.captured >= TargetWeight() || k == best) {
        retry = k == best && passes < iterations;
        if (!(k == last_k && last_captured > trial.captured)) {
          statistics_.facilities_located = k;
          last_captured = trial.captured;
          last_k = k;
          result = std::move(trial);
          if (passes == iterations) break;
        }
        --k;
        continue;
      }
      passes *= 2;
      if (passes > iterations) {
        // With best 5, 2 passes and 32 iterations: if 4 misses at 2, 4, 8, 16 and 32 passes, the
        // next doubling gives 64, and 5 is located once more with 32. Had 4 been accepted on the
        // way, retry would be false and the walk would end with that result.
        if (!retry) break;
        retry = false;
        passes = iterations;
        k = best;
      }
    }
    return result;
  }

  // Must stay declared before movable_, whose initializer calls CountOf and so reads model_.
  Model& model_;
  TrackCancel* track_cancel_;
  const HeuristicProgress& progress_;
  const double total_;
  HeuristicStatistics& statistics_;
  const int32_t movable_;
  int32_t lower_ = 1;
  double target_share_;
};

Located SearchTargetMarketShare(Model& model, TrackCancel* track_cancel, const HeuristicProgress& progress,
                                int32_t iterations, double total, HeuristicStatistics& statistics) {
  return TargetShareSearch(model, track_cancel, progress, total, statistics).Run(iterations);
}

}  // namespace

// Own 3 against 1 captures 30 of a weight of 40. Without own attraction nothing is captured, which
// also avoids 0 / 0. The clamp takes up rounding, as `own` may come from sums with attractions
// subtracted again.
double Captured(double own, double competing, double weight) {
  if (own == 0 || own + competing == 0) return 0.0;
  return std::min(weight, std::max(0.0, own / (own + competing) * weight));
}

MarketShareResult RunMarketShareHeuristic(Model& model, TrackCancel* track_cancel, const HeuristicProgress& progress,
                                          int32_t iterations, HeuristicStatistics& statistics) {
  const Problem& problem = model.problem;
  const bool targets = problem.type == ProblemType::kTargetMarketShare;
  if (targets) {
    const auto competitors = std::ranges::count(problem.facilities, FacilityType::kCompetitor, &Facility::type);
    progress.Estimating(BisectionSteps(problem.FacilityCount() - static_cast<int32_t>(competitors)));
  } else {
    progress.Locating(iterations);
  }
  double total = 0.0;
  for (const DemandPoint& demand : problem.demand_points) total += demand.weight;
  const Located located = targets
                              ? SearchTargetMarketShare(model, track_cancel, progress, iterations, total, statistics)
                              : LocateMarketShareFacilities(model, track_cancel, progress.progressor(), iterations,
                                                            problem.facilities_to_locate, DBL_MAX, statistics);
  MarketShareResult result{located.facilities, located.captured, located.captured * 100.0 / total, located.allocations};
  return result;
}

}  // namespace kovu::location_allocation
