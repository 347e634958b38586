#include "engines/search/search_tree.h"

namespace kovu::rz {
namespace {

constexpr int64_t queries_between_cancel_checks = 8192;
constexpr size_t labels_prefetched_ahead = 16;
/// A search with more labels than this share of the junctions is a long one. A service area of a quarter of an hour
/// in a city has fewer.
constexpr Label_index junctions_to_a_long_search = 8;

}  // namespace

Search_tree::Search_tree(const Cost_model& model, bool forward, Cancel cancel, Metrics& metrics, Huge_pages huge_pages)
    : model_(model),
      graph_(model.graph()),
      forward_(forward),
      cancel_(cancel),
      metrics_(metrics),
      slots_(graph_.JunctionCount()),
      step_weights_(graph_.ArcCount()) {
  // Address space only: pages come as they are used, and a long search never has to move its labels.
  labels_.reserve(2 * size_t{graph_.JunctionCount()});
  huge_from_ = huge_pages == Huge_pages::at_once ? 0 : graph_.JunctionCount() / junctions_to_a_long_search;
  if (huge_from_ == 0) take_huge_pages(Touched_pages::stay);
}

// Called when the arrival matters. Takes the labels that the new one beats off the list, or answers that it is beaten.
bool Search_tree::make_room(Slot& slot, const Label& label) {
  // With only the U-turn banned, the second best arrival opens the one way on that the best arrival closes.
  const bool keeps_two = !model_.prices_turns_at(label.junction);
  int better = 0;
  for (Label_index* link = &slot.label; *link != kNoIndex;) {
    const Label& other = labels_[*link].label;
    const bool same_way = other.arc == label.arc && other.pending == label.pending;
    if (other.price.weight <= label.price.weight) {
      if (same_way || other.arc == kNoIndex || (keeps_two && ++better == 2)) return false;
    } else if (same_way) {
      *link = std::exchange(labels_[*link].sibling, beaten);
      continue;
    }
    link = &labels_[*link].sibling;
  }
  return true;
}

void Search_tree::offer(const Label& label) {
  Slot& slot = slots_[label.junction];
  if (slot.search != search_ || model_.ignores_arrival(label.junction)) return offer_alone(label);
  if (make_room(slot, label)) add(slot, label, slot.label);
}

// For a junction that needs no more than one label.
[[gnu::always_inline]] inline void Search_tree::offer_alone(const Label& label) {
  Slot& slot = slots_[label.junction];
  if (slot.search == search_) {
    if (slot.weight <= label.price.weight) return;
    labels_[slot.label].sibling = beaten;
  }
  add(slot, label, kNoIndex);
}

[[gnu::always_inline]] inline void Search_tree::add(Slot& slot, const Label& label, Label_index sibling) {
  const Label_index index = label_count();
  slot = {label.price.weight, index, search_};
  labels_.push_back({label, sibling});
  queue_.push(label.price.weight, index);
  // A label waits in the queue long enough for its arcs to arrive in the cache.
  const Arc first = graph_.first_arc[label.junction];
  __builtin_prefetch(graph_.head.data() + first);
  __builtin_prefetch(&step_weights_[first]);
  if (!forward_) __builtin_prefetch(graph_.opposite.data() + first);
}

void Search_tree::start(std::span<const Endpoint> roots, std::span<const double> start_costs, double spent_before) {
  cancel_.throw_if_cancelled();
  if (++search_ == 0) {
    std::fill_n(&slots_[0], graph_.JunctionCount(), Slot{});
    search_ = 1;
  }
  labels_.clear();
  roots_.clear();
  queue_.clear();
  spent_before_ = spent_before;
  for (const Endpoint& root : roots) {
    const double spent = root.location < start_costs.size() ? start_costs[root.location] : 0;
    const Price stretch = root.arc == kNoIndex ? Price{} : model_.arc(root.arc, root.stretch, spent_before + spent);
    const Price price = Price{spent, spent} + stretch + model_.junction(root.junction);
    if (!price.is_blocked()) offer({price, root.junction, root.arc, kNoIndex, kNoIndex});
    if (labels_.size() > roots_.size()) roots_.push_back(root);
  }
}

Price Search_tree::turn_onto(const Label& label, Arc next) const {
  if (label.arc == kNoIndex || next == kNoIndex) return {};
  if (next == graph_.opposite[label.arc] && !model_.allows_u_turn(label.junction)) return blocked;
  if (!model_.prices_turns_at(label.junction)) return {};
  return model_.turn(model_.turn_between(forward_, label.pending, label.arc, next));
}

Price Search_tree::step_price(Arc leaving, double elapsed) const {
  return model_.arc(forward_ ? leaving : graph_.opposite[leaving], {}, elapsed) + model_.junction(graph_.head[leaving]);
}

[[gnu::noinline]] double Search_tree::work_out_step_weight(Arc leaving) const {
  return model_.plain_weight(forward_ ? leaving : graph_.opposite[leaving]) +
         model_.junction(graph_.head[leaving]).weight;
}

[[gnu::always_inline]] inline double Search_tree::plain_step_weight(Arc leaving) {
  double& weight = step_weights_[leaving];
  if (weight == 0) weight = work_out_step_weight(leaving);
  return weight;
}

// The loop that most searches spend their time in: fixed costs, and no turn to mind on either side of the step.
template <bool Forward>
void Search_tree::expand_plainly(Label_index index) {
  const double reached = labels_[index].label.price.weight;
  for (const Arc leaving : graph_.ArcsFrom(labels_[index].label.junction)) {
    const double weight = reached + plain_step_weight(leaving);
    if (weight == infinity) continue;
    const Label label{
        {weight, weight}, graph_.head[leaving], Forward ? leaving : graph_.opposite[leaving], kNoIndex, index};
    if (model_.ignores_arrival(label.junction)) {
      offer_alone(label);
    } else {
      offer(Label(label));
    }
  }
}

template <bool Forward>
void Search_tree::expand(Label_index index) {
  const Label from = labels_[index].label;
  const bool is_plain = model_.is_plain();
  const bool turns_matter = from.arc != kNoIndex && !model_.ignores_arrival(from.junction);
  if (is_plain && !turns_matter) return expand_plainly<Forward>(index);
  for (const Arc leaving : graph_.ArcsFrom(from.junction)) {
    const Arc arc = Forward ? leaving : graph_.opposite[leaving];
    Price price = from.price;
    if (turns_matter) {
      price = price + turn_onto(from, arc);
      if (price.is_blocked()) continue;
    }
    if (is_plain) {
      const double weight = plain_step_weight(leaving);
      price = price + Price{weight, weight};
    } else {
      price = price + step_price(leaving, elapsed(price));
    }
    if (price.is_blocked()) continue;
    const bool is_inside_turn = turns_matter && graph_.IsInsideTurn(arc);
    const Arc pending = is_inside_turn ? graph_.PendingTurnAfter(from.arc, from.pending) : kNoIndex;
    offer({price, graph_.head[leaving], arc, pending, index});
  }
}

// A long search waits for memory more than for anything else. So while one label is expanded, the neighbours of the
// next are sent for, and so are the labels that may follow it and the room for new ones.
[[gnu::always_inline]] inline void Search_tree::prefetch_for_next_labels() const {
  if (queue_.empty()) return;
  for (const Arc leaving : graph_.ArcsFrom(labels_[queue_.top_item()].label.junction)) {
    const JunctionIndex neighbour = graph_.head[leaving];
    __builtin_prefetch(&step_weights_[leaving]);
    __builtin_prefetch(&slots_[neighbour]);
    __builtin_prefetch(&graph_.first_arc[neighbour]);
  }
  for (const Label_index index : queue_.runners_up()) __builtin_prefetch(&labels_.data()[index].label.junction);
  __builtin_prefetch(labels_.data() + std::min(labels_.size() + labels_prefetched_ahead, labels_.capacity()));
}

void Search_tree::take_huge_pages(Touched_pages touched) {
  if (!huge_labels_) {
    slots_.take_huge_pages(touched);
    step_weights_.take_huge_pages(touched);
  }
  rz::take_huge_pages(labels_.data(), labels_.capacity() * sizeof(Entry), touched);
  huge_labels_ = labels_.data();
}

// Labels that outgrow their first room move, and their new memory is made huge too.
void Search_tree::take_huge_pages_once_long() {
  if (labels_.data() != huge_labels_ && label_count() >= huge_from_) take_huge_pages(Touched_pages::collapse);
}

Label_index Search_tree::settle_next() {
  const Label_index index = queue_.top_item();
  queue_.pop();
  prefetch_for_next_labels();
  if (labels_[index].sibling == beaten) return kNoIndex;
  if (++metrics_.adjacency_queries % queries_between_cancel_checks == 0) {
    cancel_.throw_if_cancelled();
    take_huge_pages_once_long();
  }
  if (forward_) {
    expand<true>(index);
  } else {
    expand<false>(index);
  }
  return index;
}

}  // namespace kovu::rz
