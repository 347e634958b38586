#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/framework/bit_set.h"
#include "travexor/location_allocation/demand_cost_row.h"
#include "travexor/location_allocation/heuristic_statistics.h"
#include "travexor/location_allocation/interaction_array.h"
#include "travexor/location_allocation/model.h"

namespace kovu {
class TrackCancel;
}

namespace kovu::location_allocation {

/// What the swap search and the GRASP search read of a problem with n facilities.
struct SearchInput {
  int32_t facility_count = 0;
  std::span<const uint8_t> required;
  std::span<const DemandCostRow> rows;
  std::span<const ReachSet> reach;
};

/// Each demand point's nearest and second-nearest facility among `facilities`.
void AllocateDemand(std::span<const DemandCostRow> rows, std::span<const int32_t> facilities, int32_t facility_count,
                    std::vector<NearestPair>& first, std::vector<NearestPair>& second);

/// Improves a set of open facilities by swaps (one closes, one opens) for the problem types whose objective is a sum
/// of per-demand least costs. It keeps each demand point's two nearest open facilities, and for every facility the
/// loss of closing it and the gain of opening it, plus the interactions of pairs that share demand points; after a
/// swap only the demand points that the two facilities reach are revisited. The objective of a swap is summed anew
/// over every demand point in index order, so that equal solutions have equal objectives to the last bit and the
/// search cannot cycle on rounding.
class SwapLocalSearch {
 public:
  SwapLocalSearch(const SearchInput& input, TrackCancel* track_cancel, HeuristicStatistics* statistics);

  /// Returns the objective of `facilities`.
  double LoadSolution(std::span<const int32_t> facilities);
  /// Runs swaps to a local optimum; `solution` receives the open facilities.
  double Improve(std::vector<int32_t>& solution);
  /// Opens facilities of `insertion` and closes facilities of `removal` toward another solution; with both empty, a
  /// plain local search.
  void RunSwaps(std::vector<int32_t> insertion, std::vector<int32_t> removal);

  double Objective() const;
  double CurrentObjective() const { return objective_; }
  const std::vector<int32_t>& OpenList() const { return open_list_; }
  int32_t SwapCount() const { return swap_count_; }
  void ResetSwapCount() { swap_count_ = 0; }
  const std::vector<NearestPair>& First() const { return first_; }
  const std::vector<NearestPair>& Second() const { return second_; }
  double Loss(int32_t facility) const { return loss_[facility]; }
  double Gain(int32_t facility) const { return gain_[facility]; }

 private:
  struct Swap {
    int32_t insertion = -1;
    int32_t removal = -1;
  };

  void ComputeMoveValues();
  /// Whether a swap is made; fills `affected_`.
  bool FindBestSwap(std::vector<int32_t>& insertion, std::vector<int32_t>& removal, Swap& swap);
  /// The closed candidate of the largest gain, and the open one of the smallest loss that is not required; the lower
  /// index among equals, -1 for none.
  int32_t BestInsertion(std::span<const int32_t> candidates) const;
  int32_t BestRemoval(std::span<const int32_t> candidates) const;
  /// Takes the pair as the swap when its profit, with the interaction `value`, is clearly the larger.
  void ConsiderPair(int32_t in, int32_t out, double value, Swap& swap, double& profit) const;
  void ConsiderInteractingPairs(Swap& swap, double& profit) const;
  /// Relinking considers only the pairs of the facilities on the way to the guide.
  void ConsiderRelinkingPairs(std::span<const int32_t> insertion, int32_t best_removal, Swap& swap,
                              double& profit) const;
  /// The exact objective after the swap, summed in demand order; fills `affected_`.
  double ObjectiveAfter(const Swap& swap);
  void UpdateMoveValues(double sign);
  void ApplySwap(const Swap& swap);
  void UpdateNearestPair(int32_t demand, const Swap& swap);
  void ScanNearest(int32_t demand);

  SearchInput input_;
  TrackCancel* track_cancel_;
  HeuristicStatistics* statistics_;
  double objective_ = 0.0;
  int32_t swap_count_ = 0;
  std::vector<NearestPair> first_;
  std::vector<NearestPair> second_;
  std::vector<int32_t> open_list_;
  std::vector<int32_t> closed_list_;
  /// Position of each facility in the open or the closed list.
  std::vector<int32_t> position_;
  BitSet open_;
  std::vector<double> loss_;
  std::vector<double> gain_;
  InteractionArray interactions_;
  std::vector<int32_t> affected_;
  std::vector<uint8_t> in_insertion_;
  std::vector<uint8_t> in_removal_;
};

}  // namespace kovu::location_allocation
