/*
 * Adds up attributes from the root of a search tree to an arrival, and keeps the totals of each
 * label passed, so that later paths start from the part they share. `at` climbs to the nearest
 * label with known totals, comes back down adding one step per label, and ends with the stretch to
 * the arrival itself. The kept totals belong to the labels of one search, which is why `reset`
 * must come before the first `at` of the next.
 */
#include "engines/search/path_totals.h"

#include <algorithm>
#include <ranges>

#include "platform/network/accumulated_value.h"

namespace kovu::rz {

Path_totals::Path_totals(const Search_tree& tree, std::span<const int32_t> attribute_ids)
    : tree_(tree), totals_(attribute_ids.size()) {
  const Cost_model& model = tree.model();
  // A rate of 0 marks an attribute whose values need no time of day.
  const auto clock_rate = [&](int32_t id) {
    const bool is_timed = model.time().is_given() && model.view().values().DependsOnTime(id, ElementType::kEdge);
    return is_timed ? model.days_per_unit(id) : 0;
  };
  days_per_impedance_ = clock_rate(model.impedance_id());
  for (const int32_t id : attribute_ids) {
    model.check_cost_attribute(id);
    attributes_.push_back({id, clock_rate(id)});
  }
}

void Path_totals::reset() {
  if (attributes_.empty()) return;
  place_.assign(tree_.label_count(), kNoIndex);
  known_.clear();
}

std::span<const double> Path_totals::at(const Arrival& arrival) {
  if (attributes_.empty()) return {};
  // The tree may have grown since: a search still going on.
  if (place_.size() < tree_.label_count()) place_.resize(tree_.label_count(), kNoIndex);
  add_up_to(arrival.label);
  // This last step changes only totals_, not known_: the arrival may lie partway along an arc,
  // where no other path may pick up.
  add_step(arrival.label, arrival.end.arc, arrival.end.stretch);
  return totals_;
}

// Leaves the label's totals in totals_.
void Path_totals::add_up_to(Label_index index) {
  unknown_.clear();
  // Stops at a known label, or past the root, where the sums start from 0.
  for (; index != kNoIndex && place_[index] == kNoIndex; index = tree_[index].parent) unknown_.push_back(index);
  for (size_t i = 0; i < totals_.size(); ++i) totals_[i] = index == kNoIndex ? 0 : known_[place_[index] + i];

  const tn::View& view = tree_.model().view();
  // From the root's side down, since each step adds to its parent's totals and may read the clock
  // from them.
  for (const Label_index next : std::views::reverse(unknown_)) {
    const Label& label = tree_[next];
    add_step(label.parent, label.arc, tree_.stretch_of(next));
    // Noted before the values are pushed, so it points at the first: with two attributes, the
    // third label's totals start at 4.
    place_[next] = static_cast<uint32_t>(known_.size());
    for (size_t i = 0; i < totals_.size(); ++i) {
      totals_[i] += AccumulatedValue(view.barriers().JunctionValue(view.values(), attributes_[i].id, label.junction));
      known_.push_back(totals_[i]);
    }
  }
}

// Adds the turn from a label onto an arc, and a stretch of that arc.
void Path_totals::add_step(Label_index from, Arc arc, Stretch stretch) {
  if (arc == kNoIndex) return;
  const Cost_model& model = tree_.model();
  const tn::View& view = model.view();
  const Turn turn =
      from == kNoIndex ? Turn() : model.turn_between(tree_.is_forward(), tree_[from].pending, tree_[from].arc, arc);
  const double impedance =
      tree_.elapsed(from == kNoIndex ? Price{} : tree_[from].price) + (turn ? model.turn(turn).cost : 0);
  for (size_t i = 0; i < totals_.size(); ++i) {
    const auto [id, days_per_unit] = attributes_[i];
    if (turn) totals_[i] += AccumulatedValue(view.values().Value(turn, id));
    // Either clock includes the turn just made, so the arc is priced at the moment it is entered.
    // An impedance of 36 at 1/1440 days per unit gives 0.025 days.
    const double days = days_per_impedance_ > 0 ? impedance * days_per_impedance_ : totals_[i] * days_per_unit;
    totals_[i] += AccumulatedValue(
        view.barriers().ArcValue(view.values(), id, arc, stretch, days_per_unit > 0 ? model.when(arc, days) : When{}));
  }
}

}  // namespace kovu::rz
