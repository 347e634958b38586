// The moves of a capacitated-coverage search that change which facilities are open.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <queue>

#include "travexor/base/paged_array.h"
#include "travexor/location_allocation/capacitated_coverage_search.h"
#include "travexor/location_allocation/problem.h"

namespace kovu::location_allocation {

// State that the steps of one relocation pass share. `worst_key` holds the highest key offered so
// far for each facility and `admitted` the number of its offers, its own site included; OfferSites
// uses both to limit the heap.
struct CapacitatedCoverageSearch::Relocations {
  struct Relocation {
    double key;
    int32_t order;
    int32_t from;
    int32_t to;
    // Equal keys come out in the order they were pushed. Own sites are pushed before all others,
    // so a facility stays put when moving would cost the same.
    bool operator>(const Relocation& other) const { return key != other.key ? key > other.key : order > other.order; }
  };

  explicit Relocations(int32_t n) : worst_key(n), admitted(n) {}
  void Push(double key, int32_t from, int32_t to) { heap.push({key, pushed++, from, to}); }

  std::priority_queue<Relocation, std::vector<Relocation>, std::greater<>> heap;
  int32_t pushed = 0;
  std::vector<int32_t> movable;
  std::vector<double> worst_key;
  std::vector<int32_t> admitted;
  /// Open facilities that stay where they are.
  int32_t fixed = 0;
};

// The movable facilities have to be offered first: OfferSites loops over them and compares with
// the `worst_key` and `admitted` values set there.
void CapacitatedCoverageSearch::RelocateFacilities() {
  CheckCancel();
  Relocations relocations(n_);
  OfferMovableFacilities(relocations);
  if (relocations.movable.empty()) return;
  OfferSites(relocations);
  ApplyRelocations(relocations);
}

void CapacitatedCoverageSearch::OfferMovableFacilities(Relocations& relocations) const {
  for (int32_t f = 0; f < n_; ++f) {
    const FacilityLoad& load = loads_[f];
    if (!load.open) continue;
    if (!load.changed || load.required) {
      // Each facility counted here uses up one of the `p_` places, which leaves `p_ - fixed` for
      // ApplyRelocations to fill.
      ++relocations.fixed;
      continue;
    }
    relocations.movable.push_back(f);
    relocations.worst_key[f] = load.weighted_impedance;
    relocations.admitted[f] = 1;
    relocations.Push(load.weighted_impedance, f, f);
  }
}

// A move carries over a facility's whole demand unchanged, so one uncovered point or too small a
// capacity rules the site out. Open sites are offered too, because an earlier move may have closed
// them by the time their offer is taken.
void CapacitatedCoverageSearch::OfferSites(Relocations& relocations) const {
  for (int32_t site = 0; site < n_; ++site) {
    const std::vector<double> row = coverage_.AllColumns(site);
    // Columns past the end of the row read as the row's default.
    auto value = [&](int32_t d) { return d < static_cast<int32_t>(row.size()) ? row[d] : coverage_.RowDefault(site); };
    for (int32_t m : relocations.movable) {
      if (interaction_ && !interaction_->MayCompete(site, m)) continue;
      const FacilityLoad& load = loads_[m];
      if (load.required || !load.changed || load.allocated_weight > loads_[site].capacity) continue;
      double sum = 0.0;
      bool covers = true;
      for (int32_t d : load.allocated) {
        if (value(d) == default_) {
          covers = false;
          break;
        }
        sum += value(d) * weights_[d];
      }
      if (!covers) continue;
      // An offer no dearer than the worst so far always goes in; a dearer one only while few are
      // in. With `p_` 5 and 2 fixed, a facility that already has 4 offers gets no dearer one.
      if (sum > relocations.worst_key[m]) {
        if (relocations.admitted[m] > p_ - relocations.fixed) continue;
        relocations.worst_key[m] = sum;
      }
      ++relocations.admitted[m];
      relocations.Push(sum, m, site);
    }
  }
}

// `k` counts the places still to fill, and a rejected offer does not use one up. Taking a
// facility's own site marks it as both source and site, which keeps it where it is.
void CapacitatedCoverageSearch::ApplyRelocations(Relocations& relocations) {
  std::vector<uint8_t> source_used(n_);
  std::vector<uint8_t> site_used(n_);
  for (int32_t k = p_ - relocations.fixed; k >= 1 && !relocations.heap.empty();) {
    const Relocations::Relocation pair = relocations.heap.top();
    relocations.heap.pop();
    // `open` is read when the offer comes up, so a site vacated earlier in this pass counts as
    // closed.
    if ((pair.to != pair.from && loads_[pair.to].open) || source_used[pair.from] || site_used[pair.to]) continue;
    source_used[pair.from] = 1;
    site_used[pair.to] = 1;
    if (pair.to != pair.from) MoveFacility(pair.from, pair.to);
    // MoveFacility carries over the weight but not the cost; the key is the cost of the same
    // demand at the new site.
    loads_[pair.to].weighted_impedance = pair.key;
    --k;
  }
}

// The caller must set `weighted_impedance` of the new site. Closing comes last, after the demand
// list and its weight have been taken over.
void CapacitatedCoverageSearch::MoveFacility(int32_t from_index, int32_t to_index) {
  FacilityLoad& from = loads_[from_index];
  FacilityLoad& to = loads_[to_index];
  to.open = true;
  to.allocated = std::move(from.allocated);
  to.allocated_weight = from.allocated_weight;
  // Starts from all uncovered, then fills in the stored cells, dropping columns beyond the `m_`
  // demand points.
  to.cost_row.assign(m_, default_);
  for (const SparseRowMatrix::Cell& cell : coverage_.StoredCells(to_index)) {
    if (cell.column < m_) to.cost_row[cell.column] = cell.value;
  }
  to.changed = true;
  Close(from_index);
}

int32_t BestSiteToOpen(std::span<const SiteOffer> offers) {
  int32_t site = -1;
  double best_covered = 0.0;
  double best_cost = 0.0;
  for (int32_t c = 0; c < std::ssize(offers); ++c) {
    const SiteOffer& offer = offers[c];
    if (offer.covered == 0) continue;
    // With 10 covered at cost 50 and capacity 20 as the best, an offer of 10 at cost 40 and
    // capacity 15 is dropped here although it is cheaper, while 10 at cost 60 and capacity 30 goes
    // on and wins by its size.
    if (site != -1 && offers[site].capacity > offer.capacity && best_covered >= offer.covered) continue;
    // A site no smaller than the best so far: at the same coverage the cheaper one wins, and a larger one wins
    // whatever its cost.
    const bool cheaper = offer.covered == best_covered && best_cost > offer.cost;
    const bool larger = site != -1 && std::abs(best_covered - offer.covered) < kCutoffTolerance &&
                        offer.capacity > offers[site].capacity;
    if (cheaper || larger || offer.covered > best_covered) {
      site = c;
      best_covered = offer.covered;
      best_cost = offer.cost;
    }
  }
  return site;
}

// A zero in the result marks a point as taken. The total of the loads, not the points, decides
// whether anything is left.
std::optional<std::vector<double>> CapacitatedCoverageSearch::UnallocatedWeights() const {
  std::vector<double> residual(weights_.begin(), weights_.end());
  double allocated_total = 0.0;
  for (const FacilityLoad& load : loads_) {
    if (!load.open) continue;
    for (int32_t d : load.allocated) residual[d] = 0.0;
    allocated_total += load.allocated_weight;
  }
  if (allocated_total >= total_weight_) return std::nullopt;
  return residual;
}

// Points too heavy for the remaining room are skipped, not split: with capacity 10 and weights 6,
// 5, 4 by distance it takes 6 and 4. An open site returns with nothing covered, so BestSiteToOpen
// passes over it.
SiteOffer CapacitatedCoverageSearch::OfferOf(int32_t site, const std::vector<double>& residual) const {
  struct Pair {
    double impedance;
    double weight;
  };
  SiteOffer offer;
  offer.capacity = loads_[site].capacity;
  if (loads_[site].open) {
    offer.cost = DBL_MAX;
    return offer;
  }
  PagedArray<Pair> pairs;
  for (const SparseRowMatrix::Cell& cell : coverage_.StoredCells(site)) {
    if (cell.column < m_ && residual[cell.column] != 0) pairs.push_back({cell.value, weights_[cell.column]});
  }
  if (!pairs.empty()) {
    pairs.Sort(0, static_cast<int32_t>(pairs.size()) - 1,
               [](const Pair& a, const Pair& b) { return a.impedance < b.impedance; });
  }
  double room = offer.capacity;
  for (const Pair& pair : pairs) {
    if (pair.weight > room) continue;
    room -= pair.weight;
    offer.covered += pair.weight;
    offer.cost += pair.weight * pair.impedance;
  }
  return offer;
}

// If weight and cost both tie, `>=` lets the higher index win.
int32_t CapacitatedCoverageSearch::FacilityToClose() const {
  int32_t closing = -1;
  for (int32_t f = 0; f < n_; ++f) {
    const FacilityLoad& load = loads_[f];
    if (!load.open || load.required) continue;
    if (closing == -1 || load.allocated_weight < loads_[closing].allocated_weight ||
        (load.allocated_weight == loads_[closing].allocated_weight &&
         load.weighted_impedance >= loads_[closing].weighted_impedance)) {
      closing = f;
    }
  }
  return closing;
}

bool CapacitatedCoverageSearch::SwapOpenAndClosed() {
  CheckCancel();
  if (n_ == p_) return false;
  const std::optional<std::vector<double>> residual = UnallocatedWeights();
  if (!residual) return false;
  // One offer per facility index, open ones included, so the position that BestSiteToOpen returns
  // is itself the site.
  std::vector<SiteOffer> offers(n_);
  for (int32_t c = 0; c < n_; ++c) offers[c] = OfferOf(c, *residual);
  const int32_t site = BestSiteToOpen(offers);
  const int32_t closing = FacilityToClose();
  if (site == -1 || closing == -1) return false;
  const FacilityLoad& out = loads_[closing];
  // More covered weight decides: a site offering 12 replaces a facility serving 10. Within the
  // tolerance, a larger capacity or a lower cost is enough.
  const double difference = offers[site].covered - out.allocated_weight;
  const bool swap = std::abs(difference) < kCutoffTolerance
                        ? loads_[site].capacity > out.capacity || out.weighted_impedance > offers[site].cost
                        : difference > kCutoffTolerance;
  if (!swap) return false;
  FacilityLoad& in = loads_[site];
  // The site opens with an empty load, and the demand of the closed facility is not handed over,
  // so a true result means that demand has yet to be allocated.
  in.open = true;
  in.changed = true;
  in.allocated = {};
  in.cost_row.assign(m_, default_);
  in.allocated_weight = 0.0;
  in.weighted_impedance = 0.0;
  Close(closing);
  return true;
}

}  // namespace kovu::location_allocation
