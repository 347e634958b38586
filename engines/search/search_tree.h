#pragma once

#include <vector>

#include "engines/search/cancel.h"
#include "engines/search/cost_model.h"
#include "engines/search/endpoint.h"
#include "engines/search/lazy_pages.h"
#include "engines/search/metrics.h"
#include "engines/search/min_heap.h"

namespace kovu::rz {

using Label_index = uint32_t;

/// One way of reaching a junction from the roots of a search.
struct Label {
  /// From the root up to and including the junction.
  Price price;
  JunctionIndex junction;
  /// By which the search came, in the direction of travel; kNoIndex for a root at a junction.
  Arc arc;
  /// Where the pending turn began while `arc` is inside a turn, else kNoIndex.
  Arc pending;
  /// kNoIndex for a root.
  Label_index parent;
};

/// Dijkstra's search, forwards from origins or backwards from destinations, one label at a time. Made once and started
/// again in constant time.
///
/// A junction has one label where the arrival makes no difference, the best two where only a U-turn is banned, and one
/// for each arrival and pending turn elsewhere. Where costs depend on time and are scaled too, the lightest arrival at
/// a junction is taken as the best one, though a later one might have met less traffic.
class Search_tree {
 public:
  /// The model and the metrics must outlive the tree.
  Search_tree(const Cost_model& model, bool forward, Cancel cancel, Metrics& metrics,
              Huge_pages huge_pages = Huge_pages::at_once);

  const Cost_model& model() const { return model_; }
  bool is_forward() const { return forward_; }

  /// `start_costs`, when given, holds for each root's location the cost already spent when it sets out. `spent_before`
  /// is spent by every root before it sets out and is no part of any label: it moves only the clock of costs that
  /// depend on the time.
  void start(std::span<const Endpoint> roots, std::span<const double> start_costs = {}, double spent_before = 0);
  /// How long the clock has run, in units of the impedance, where the search reaches at this price.
  double elapsed(Price price) const { return spent_before_ + price.cost; }
  /// The weight of the next label to settle; infinite when there is none.
  double next_weight() const { return queue_.top_weight(); }
  /// Settles the next label and labels its neighbours. Answers kNoIndex when that label had been beaten meanwhile.
  Label_index settle_next();
  /// The labels that wait, some of them beaten.
  std::span<const Label_index> frontier() const { return queue_.items(); }
  Label_index next_label() const { return queue_.top_item(); }

  /// Whether the tree's memory takes huge pages: from the start, or since it grew long.
  bool has_huge_pages() const { return huge_labels_ != nullptr; }

  /// Labels are numbered as they are made, the roots first.
  Label_index label_count() const { return static_cast<Label_index>(labels_.size()); }
  const Label& operator[](Label_index index) const { return labels_[index].label; }
  const Endpoint& root(Label_index root_label) const { return roots_[root_label]; }
  /// The part of a label's arc that is travelled.
  Stretch stretch_of(Label_index index) const { return index < roots_.size() ? roots_[index].stretch : Stretch{}; }

  /// Visits the labels of a junction that nothing has beaten yet.
  template <class Visit>
  void for_each_label_at(JunctionIndex junction, Visit visit) const {
    const Slot& slot = slots_[junction];
    if (slot.search != search_) return;
    for (Label_index index = slot.label; index != kNoIndex; index = labels_[index].sibling) visit(index);
  }

  /// The price of the turn from a label onto `next`, an arc in the direction of travel.
  Price turn_onto(const Label& label, Arc next) const;

 private:
  /// Holds for the search whose number it carries, which is what makes starting again free.
  struct Slot {
    double weight;  // of `label`, the first in the list
    Label_index label;
    uint32_t search;
  };
  struct Entry {
    Label label;
    /// The next label of the same junction.
    Label_index sibling;
  };
  /// The sibling of a label that has left its junction's list.
  static constexpr Label_index beaten = kNoIndex - 1;

  template <bool Forward>
  void expand(Label_index index);
  template <bool Forward>
  void expand_plainly(Label_index index);
  Price step_price(Arc leaving, double elapsed) const;
  double plain_step_weight(Arc leaving);
  double work_out_step_weight(Arc leaving) const;
  void prefetch_for_next_labels() const;
  void offer(const Label& label);
  void offer_alone(const Label& label);
  void add(Slot& slot, const Label& label, Label_index sibling);
  bool make_room(Slot& slot, const Label& label);
  void take_huge_pages(Touched_pages touched);
  void take_huge_pages_once_long();

  const Cost_model& model_;
  const Graph& graph_;
  const bool forward_;
  const Cancel cancel_;
  Metrics& metrics_;

  Zeroed_array<Slot> slots_;
  /// Under a plain cost model: the weight of each leaving arc with its far junction, 0 until first needed.
  Zeroed_array<double> step_weights_;
  uint32_t search_ = 0;
  double spent_before_ = 0;
  std::vector<Entry, Lazy_page_allocator<Entry>> labels_;
  /// The labels' memory once it is made huge; null before.
  const Entry* huge_labels_ = nullptr;
  /// The number of labels from which the tree's memory is made huge.
  Label_index huge_from_;
  std::vector<Endpoint> roots_;
  Min_heap queue_;
};

}  // namespace kovu::rz
