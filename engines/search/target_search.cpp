/*
 * Runs the tree's search and a queue of reached targets side by side: whichever holds the lighter
 * entry goes next, so a target is accepted once no waiting label can reach it by a lighter path.
 * set_targets comes before search, which can then be repeated with other roots. Weight picks the
 * path to each target, while cost, with the added costs of both ends, decides which targets become
 * hits.
 */
#include "engines/search/target_search.h"

#include <algorithm>

namespace kovu::rz {
namespace {

bool is_nearer(const Target_search::Hit& a, const Target_search::Hit& b) {
  return a.cost != b.cost ? a.cost < b.cost : a.target < b.target;
}

}  // namespace

void Target_search::set_targets(std::span<const Search_location> targets) {
  ends_ = endpoints_of(tree_.model().graph(), targets, tree_.is_forward() ? Role::destination : Role::origin);
  std::ranges::stable_sort(ends_, {}, &Endpoint::junction);
  has_ends_.assign(tree_.model().graph().JunctionCount(), false);
  for (const Endpoint& end : ends_) has_ends_[end.junction] = true;

  targets_.assign(targets.begin(), targets.end());
  located_count_ = std::ranges::count_if(targets, [](const auto& target) { return target.position.is_located(); });
  arrivals_.assign(targets.size(), {});
  reached_.clear();
}

std::span<const Endpoint> Target_search::ends_at(JunctionIndex junction) const {
  return std::ranges::equal_range(ends_, junction, {}, &Endpoint::junction);
}

const std::vector<Target_search::Hit>& Target_search::search(std::span<const Search_location> roots,
                                                             const Limits& limits) {
  // Only arrivals that the last search touched are reset, so a repeated search pays for what it
  // reached and not for the number of targets.
  for (const uint32_t target : reached_) arrivals_[target] = {};
  reached_.clear();
  waiting_.clear();
  hits_.clear();
  if (limits.count <= 0) return hits_;
  limits_ = limits;
  cost_limit_ = limits.cutoff;
  settled_count_ = steps_until_scan_ = 0;

  const auto root_ends =
      endpoints_of(tree_.model().graph(), roots, tree_.is_forward() ? Role::origin : Role::destination);
  // The roots' added cost is spent before they set out.
  tree_.start(root_ends, {}, limits.added_cost);
  reach_along_root_arcs(root_ends);
  // Targets without a position never arrive, so counting them could keep the tree running until it
  // is exhausted.
  while (settled_count_ < located_count_) {
    if (!waiting_.empty() && waiting_.top_weight() <= tree_.next_weight()) {
      accept_next_target();
    } else if (tree_.frontier().empty() || nothing_left_within_limit()) {
      break;
    } else if (const Label_index index = tree_.settle_next(); index != kNoIndex && has_ends_[tree_[index].junction]) {
      reach_from(index);
    }
  }
  std::ranges::sort(hits_, is_nearer);
  return hits_;
}

// The tree's labels begin at the far end of a root's arc and so miss a target that lies on that
// arc ahead of the root. Such pairs are joined here without a label. Forwards, the target's end is
// found under the tail of the arc, where a path would enter it.
void Target_search::reach_along_root_arcs(std::span<const Endpoint> roots) {
  const Graph& graph = tree_.model().graph();
  const bool forward = tree_.is_forward();
  for (const Endpoint& root : roots) {
    if (root.arc == kNoIndex) continue;
    for (Endpoint end : ends_at(forward ? graph.Tail(root.arc) : graph.head[root.arc])) {
      const std::optional<Stretch> between = forward ? stretch_between(root, end) : stretch_between(end, root);
      if (!between) continue;
      end.stretch = *between;
      offer({tree_.model().arc(end.arc, end.stretch, tree_.elapsed({})), kNoIndex, end, root.location});
    }
  }
}

void Target_search::reach_from(Label_index index) {
  const Label& label = tree_[index];
  for (const Endpoint& end : ends_at(label.junction)) {
    Price price = label.price + tree_.turn_onto(label, end.arc);
    if (end.arc != kNoIndex && !price.is_blocked())
      price = price + tree_.model().arc(end.arc, end.stretch, tree_.elapsed(price));
    offer({price, index, end});
  }
}

// A lighter path leaves the target's old entry in the queue. After offers of 12 and then 9, both
// wait; 9 is accepted, and 12 is skipped because it no longer matches the stored weight. Equal
// weights are refused here, so no target is settled twice.
void Target_search::offer(const Arrival& arrival) {
  const uint32_t target = arrival.end.location;
  Arrival& best = arrivals_[target];
  if (arrival.price.weight >= best.price.weight) return;
  if (best.price.is_blocked()) reached_.push_back(target);
  best = arrival;
  waiting_.push(arrival.price.weight, target);
}

void Target_search::accept_next_target() {
  const uint32_t target = waiting_.top_item();
  const Price price = arrivals_[target].price;
  const bool is_beaten = waiting_.top_weight() != price.weight;
  waiting_.pop();
  if (is_beaten) return;
  // Targets beyond the limits count too, as search() waits for located targets and not for hits.
  ++settled_count_;

  const Hit hit{target, price.cost + (limits_.added_cost + targets_[target].added_cost.value)};
  if (hit.cost > cost_limit_ || hit.cost > targets_[target].cutoff.value) return;
  hits_.push_back(hit);
  std::ranges::push_heap(hits_, is_nearer);
  if (std::ssize(hits_) > limits_.count) {
    std::ranges::pop_heap(hits_, is_nearer);
    hits_.pop_back();
  }
  // With a count of 2 and costs of 5, 9 and 7, the 9 drops out and the limit falls to 7. Another 7
  // still passes the check above and takes the place if its index is lower.
  if (std::ssize(hits_) == limits_.count) cost_limit_ = hits_.front().cost;
}

// Labels are settled by weight but limits are on cost, so a label beyond the limit may be followed by one within it.
// Only a look at all that wait can tell; it is taken seldom enough to cost one step per label.
bool Target_search::nothing_left_within_limit() {
  const auto is_beyond = [&](Price price) { return price.cost + limits_.added_cost > cost_limit_; };
  if (cost_limit_ == infinity || !is_beyond(tree_[tree_.next_label()].price)) return false;
  // At zero the decrement wraps, but the next line sets the counter anew. With 1000 entries
  // waiting, the next 1000 calls that get this far answer false without a scan.
  if (steps_until_scan_-- > 0) return false;
  steps_until_scan_ = tree_.frontier().size() + waiting_.items().size();
  return std::ranges::all_of(tree_.frontier(), [&](Label_index index) { return is_beyond(tree_[index].price); }) &&
         std::ranges::all_of(waiting_.items(), [&](uint32_t target) { return is_beyond(arrivals_[target].price); });
}

}  // namespace kovu::rz
