#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <span>
#include <utility>
#include <vector>

#include "travexor/base/paged_array.h"
#include "travexor/location_allocation/facility_interaction.h"
#include "travexor/location_allocation/sparse_row_matrix.h"

namespace kovu {
class TrackCancel;
}

namespace kovu::location_allocation {

/// What the capacitated-coverage search reads of one facility.
struct CapacitatedFacility {
  bool required = false;
  double capacity = 0.0;
};

/// Where a demand point went in a capacitated solution: facility -1 is nowhere.
struct CoverageAllocation {
  int32_t facility = -1;
  double weighted_impedance = 0.0;
};

/// Covered weight first, weighted impedance second.
struct CoverageTotals {
  double covered = 0.0;
  double cost = 0.0;
};

/// What a closed site would take of the demand left unassigned, filling its capacity by ascending impedance.
struct SiteOffer {
  double covered = 0.0;
  double cost = 0.0;
  double capacity = 0.0;
};

/// The closed site worth opening: the one covering the most weight; at equal coverage the larger capacity, then the
/// smaller cost, then the lower index. -1 when none covers anything.
int32_t BestSiteToOpen(std::span<const SiteOffer> offers);

/// One start of the capacitated-coverage heuristic: which facilities are open, which demand points each serves whole
/// within its capacity, and the best solution that this start has seen. Every move keeps each facility within its
/// capacity; the greedy allocation, which fills the facilities by ascending impedance, is what each move falls back
/// on. `coverage` has one row per facility whose cells are the demand points it covers; its default marks a pair that
/// is not covered.
class CapacitatedCoverageSearch {
 public:
  /// Without `interaction` every two facilities may compete.
  CapacitatedCoverageSearch(int32_t p, const SparseRowMatrix& coverage, std::span<const CapacitatedFacility> facilities,
                            std::span<const double> weights, TrackCancel* track_cancel,
                            const FacilityInteraction* interaction = nullptr);

  CoverageTotals Improve(std::span<const int32_t> selection);
  /// One facility: every facility is tried.
  CoverageTotals ImproveSingleFacility();

  /// The best solution's facilities, ascending.
  const std::vector<int32_t>& Chosen() const { return chosen_; }
  const std::vector<CoverageAllocation>& Allocations() const { return allocations_; }

  /// The number of passes: max(ceil(ln n), 4, n / 2000).
  static int32_t PassCount(int32_t facility_count);

 private:
  static constexpr int kSlots = 6;

  struct FacilityLoad {
    bool open = false;
    bool required = false;
    bool changed = true;
    double capacity = 0.0;
    double allocated_weight = 0.0;
    double weighted_impedance = 0.0;
    std::vector<int32_t> allocated;
    /// Impedance to every demand point; the default where it covers none. Only while open.
    std::vector<double> cost_row;
    double Free() const { return capacity - allocated_weight; }
  };
  /// A demand point's cheapest open facilities at the last greedy allocation.
  struct DemandSlots {
    double assigned_impedance = -1.0;
    std::array<int32_t, kSlots> facility;
    std::array<double, kSlots> impedance;
    int32_t First() const { return facility[0]; }
  };
  struct CandidatePair {
    int32_t facility;
    int32_t demand;
    double impedance;
    double weight;
  };
  struct ChainNode {
    int32_t from;
    int32_t position;
    int32_t demand;
    int32_t to;
    double key;
    int32_t parent;
  };

  void SetSolution(std::span<const int32_t> selection);
  void Open(int32_t facility);
  void Close(int32_t facility);
  void AllocateGreedily(bool changed);
  void ClearAllocation();
  void GatherCandidatePairs();
  void KeepInSlots(const CandidatePair& pair);
  void AllocateIfItFits(const CandidatePair& pair, bool changed);
  bool RecordIfBetter();
  void RestoreBest();
  /// Whether a pass takes the first move that improves the cost, or looks for the best.
  enum class Improvement { kFirst, kBest };
  void ReallocationPass(Improvement improvement);
  int32_t FindReallocationChain(int32_t f, int32_t d, int32_t k, double cost, Improvement improvement);
  /// The nodes of chains still to extend, smallest key first; among equal keys the older node.
  using ChainHeap =
      std::priority_queue<std::pair<double, int32_t>, std::vector<std::pair<double, int32_t>>, std::greater<>>;
  /// What every step of one search for a chain reads: the facility it starts from, the most it may cost, and how it
  /// improves.
  struct ChainSearch {
    int32_t start;
    double bound;
    Improvement improvement;
  };
  void ExtendChain(const ChainSearch& search, int32_t index, double key, ChainHeap& heap);
  bool OnChain(int32_t node, int32_t facility) const;
  void ApplyChain(int32_t last, int32_t k);

  // Demand moves.
  bool ExchangeFeasible(int32_t f, int32_t d, int32_t g, int32_t e) const;
  double ExchangeDelta(int32_t f, int32_t d, int32_t g, int32_t e) const;
  void Exchange(int32_t f, int32_t k, int32_t g, int32_t q);
  void ExchangeWithNearest();
  void ExchangeBestImprovement();
  /// Exchanges each demand point that is not with its nearest facility with the best of the demand points allocated to
  /// the facilities that `candidates(d)` lists, if that gains.
  template <class Candidates>
  void ExchangeWithBestOf(const Candidates& candidates);
  void ExchangeFirstImprovement();
  void SwapInWithinFacility();
  /// A demand point with its impedance to one facility and its weight.
  struct WeightedDemand;
  /// The demand points that the facility serves, costliest first.
  void ListServed(const FacilityLoad& load, PagedArray<WeightedDemand>& served) const;
  /// The demand points that the facility covers and could take alone, nearest first.
  void ListCandidates(const FacilityLoad& load, PagedArray<WeightedDemand>& candidates) const;
  /// Swaps unassigned demand points that facility `f` is the first choice of in for its costliest served ones, where
  /// that costs less.
  void SwapInAt(int32_t f, PagedArray<WeightedDemand>& served, const PagedArray<WeightedDemand>& candidates);
  /// Serves `j` in place of the first `removed` of `served`.
  void TakeInPlaceOf(FacilityLoad& load, int32_t j, const PagedArray<WeightedDemand>& served, size_t removed);
  /// Fills what the facility has left of its capacity with the unassigned candidates that fit, nearest first.
  void FillFreeCapacity(FacilityLoad& load, const PagedArray<WeightedDemand>& candidates);
  void InsertUnassigned();
  void RelocateDemands();

  // Facility moves.
  void RelocateFacilities();
  /// The moves of open facilities to other sites, cheapest first.
  struct Relocations;
  /// Offers every open facility that changed and is not required for a move, to its own site first.
  void OfferMovableFacilities(Relocations& relocations) const;
  /// Offers every site that covers all of a movable facility's demand within its capacity.
  void OfferSites(Relocations& relocations) const;
  /// Takes the cheapest moves whose facility and site are both still free, up to the facilities to locate.
  void ApplyRelocations(Relocations& relocations);
  /// Moves an open facility's demand to a closed site, which opens, and closes the facility.
  void MoveFacility(int32_t from, int32_t to);
  bool SwapOpenAndClosed();
  /// The weight of each demand point that no open facility has; nothing when every demand point is allocated.
  std::optional<std::vector<double>> UnallocatedWeights() const;
  /// What a site would cover of the unallocated weight, nearest first, within its capacity.
  SiteOffer OfferOf(int32_t site, const std::vector<double>& residual) const;
  /// The open facility, not required, of the least allocated weight, and of those the costliest; -1 for none.
  int32_t FacilityToClose() const;

  double Cost(int32_t facility, int32_t demand) const { return loads_[facility].cost_row[demand]; }
  void CheckCancel() const;

  TrackCancel* track_cancel_;
  const SparseRowMatrix& coverage_;
  const FacilityInteraction* interaction_;
  std::span<const double> weights_;
  int32_t n_;
  int32_t p_;
  int32_t m_;
  int32_t required_count_ = 0;
  double total_weight_ = 0.0;
  bool equal_weights_ = true;
  double default_;
  int32_t assigned_count_ = 0;
  CoverageTotals best_;
  std::vector<CoverageAllocation> allocations_;
  std::vector<int32_t> chosen_;
  std::vector<FacilityLoad> loads_;
  std::vector<int32_t> open_list_;
  std::vector<DemandSlots> slots_;
  PagedArray<CandidatePair> candidates_;
  std::vector<uint8_t> assigned_;
  std::vector<uint8_t> visited_;
  std::vector<uint8_t> slots_full_;
  std::vector<ChainNode> nodes_;
};

}  // namespace kovu::location_allocation
