/*
 * Finds the lightest path between two sets of locations and describes it in travel order. find_leg
 * asks the hierarchy first; without it, an untimed model gets a search from both ends, and a timed
 * one a single tree from the end whose time is known. Both plain ways leave trees of labels, whose
 * parent links are walked to collect the path's edges. Turns, closed roads and avoided
 * restrictions are filled in afterwards by complete_leg, since they depend on neighbouring edges.
 */
#include "engines/search/leg_search.h"

#include <algorithm>

namespace kovu::rz {
namespace {

using Elements = std::vector<Traversal_result::Element>;

// A label or location without an arc adds no element.
void append(Elements& elements, const Graph& graph, Arc arc, Stretch stretch) {
  if (arc != kNoIndex) elements.push_back({.edge = Edge(graph, arc), .from = stretch.from, .to = stretch.to});
}

// Appends the edges from a label back to its root, and answers the root's location.
uint32_t append_way_to_root(Elements& elements, const Search_tree& tree, Label_index index) {
  // The arc is appended before the parent is tested, so the root's own stretch is included. The
  // edges come out in travel order from a backward tree, and reversed from a forward one.
  for (;; index = tree[index].parent) {
    append(elements, tree.model().graph(), tree[index].arc, tree.stretch_of(index));
    if (tree[index].parent == kNoIndex) return tree.root(index).location;
  }
}

// Needs the elements in travel order, as each turn is the one onto the element from those before
// it. `pending` carries a turn begun on earlier edges, so it is updated only after the element's
// turn has been read.
void add_turns_and_closures(const Cost_model& model, Elements& elements) {
  Arc arrival = kNoIndex;
  Arc pending = kNoIndex;
  for (Traversal_result::Element& element : elements) {
    const Arc arc = element.edge.arc();
    element.turn = model.turn_between(true, pending, arrival, arc);
    element.is_closed_road = model.view().is_closed_road(arc);
    pending = model.graph().PendingTurnAfter(arc, pending);
    arrival = arc;
  }
}

std::vector<int32_t> avoided_restrictions_on(const tn::View& view, const Elements& elements) {
  const AttributeValues& values = view.values();
  std::vector<int32_t> avoided;
  for (const tn::View::Restriction& restriction : view.restrictions()) {
    const int32_t id = restriction.attribute_id;
    const auto applies = [&](const Traversal_result::Element& element) {
      // The end junction of the last element does not count, because the path stops there and does
      // not cross it. The test compares addresses, so the element must come in by reference.
      return values.Value(element.edge, id) != 0 || (element.turn && values.Value(element.turn, id) != 0) ||
             (&element != &elements.back() && values.Value(element.edge.ToJunction(), id) != 0);
    };
    if (restriction.usage > 1 && std::ranges::any_of(elements, applies)) avoided.push_back(id);
  }
  return avoided;
}

// Grows a tree from each end until no path can be lighter than the best one through a junction that both have reached.
class Two_way_search {
 public:
  explicit Two_way_search(Search_space& space)
      : model_(space.model), forward_(space.forward), backward_(space.backward) {}

  std::optional<Traversal_result> run(std::span<const Endpoint> origins, std::span<const Endpoint> destinations) {
    // The trees meet only at junctions, so a path that stays within one arc is priced separately.
    // Its price is then the bound that a meeting has to beat.
    std::optional<Traversal_result> result = best_on_one_arc(origins, destinations);
    forward_.start(origins);
    backward_.start(destinations);
    // Compares the forward roots with all backward roots, so the backward ones need no pass of
    // their own.
    meet_new_labels(forward_, 0);
    // A path not yet met costs at least the sum of both next weights. With a best of 10 and next
    // weights of 6 and 4 nothing lighter can follow, and the search stops.
    while (forward_.next_weight() + backward_.next_weight() < best_.weight) {
      Search_tree& tree = forward_.frontier().size() <= backward_.frontier().size() ? forward_ : backward_;
      // Taken before settling, so that only the labels this step adds are compared with the other
      // tree.
      const Label_index first_new = tree.label_count();
      tree.settle_next();
      meet_new_labels(tree, first_new);
    }
    // `before_` is set only by a meeting strictly lighter than the best path on one arc, so that
    // path wins a tie.
    return before_ == kNoIndex ? result : joined_path();
  }

 private:
  std::optional<Traversal_result> best_on_one_arc(std::span<const Endpoint> origins,
                                                  std::span<const Endpoint> destinations) {
    std::optional<Traversal_result> result;
    for (const Endpoint& origin : origins) {
      for (const Endpoint& destination : destinations) {
        const std::optional<Stretch> stretch = stretch_between(origin, destination);
        // `blocked` is also where `best_` starts, so a pair without a stretch never passes the
        // test below, and `*stretch` is read only when it is set.
        const Price price = stretch ? model_.arc(origin.arc, *stretch, 0) : blocked;
        if (price.weight >= best_.weight) continue;
        best_ = price;
        result = {.origin = origin.location, .destination = destination.location, .cost = ImpedanceUnits{price.cost}};
        append(result->elements, model_.graph(), origin.arc, *stretch);
      }
    }
    return result;
  }

  void meet_new_labels(const Search_tree& tree, Label_index first_new) {
    const bool is_forward = tree.is_forward();
    for (Label_index index = first_new; index < tree.label_count(); ++index) {
      (is_forward ? backward_ : forward_).for_each_label_at(tree[index].junction, [&](Label_index other) {
        meet(is_forward ? index : other, is_forward ? other : index);
      });
    }
  }

  void meet(Label_index before, Label_index after) {
    const Label& arrival = forward_[before];
    const Price shared = model_.junction(arrival.junction);
    // Both labels have paid for the junction where they meet, so it is taken off once. Weights of
    // 5 forward and 7 backward, with 1 for the junction and 2 for the turn, make 5 + 2 + 6 = 13.
    const Price rest{backward_[after].price.weight - shared.weight, backward_[after].price.cost - shared.cost};
    const Price price = arrival.price + turn_across(arrival, after) + rest;
    if (price.weight >= best_.weight) return;
    best_ = price;
    before_ = before;
    after_ = after;
  }

  // Neither tree has paid for a turn that runs through the junction where they meet.
  Price turn_across(const Label& arrival, Label_index after) const {
    const Graph& graph = model_.graph();
    const Label* next = &backward_[after];
    const Price at_junction = forward_.turn_onto(arrival, next->arc);
    if (arrival.arc == kNoIndex || next->arc == kNoIndex || !graph.IsInsideTurn(next->arc)) return at_junction;

    const Arc began = graph.PendingTurnAfter(arrival.arc, arrival.pending);
    // Follows the backward tree towards the destination to the first arc that is not inside a
    // turn, and prices the turn that ends there. If the forward tree arrives on a, and b (inside a
    // turn) and then c follow, it is the turn from a's pending state over b onto c. If the root
    // comes first, no turn is completed and only the junction's price remains.
    for (; next->parent != kNoIndex; next = &backward_[next->parent]) {
      const Arc following = backward_[next->parent].arc;
      if (following == kNoIndex || !graph.IsInsideTurn(following)) {
        return at_junction + model_.turn(model_.turn_between(true, began, next->arc, following));
      }
    }
    return at_junction;
  }

  Traversal_result joined_path() const {
    Traversal_result result{.cost = ImpedanceUnits{best_.cost}};
    result.origin = append_way_to_root(result.elements, forward_, before_);
    // Must come before the backward part is appended. The forward walk gives b, a, which is turned
    // into a, b; the backward walk then adds c, d already in travel order.
    std::ranges::reverse(result.elements);
    result.destination = append_way_to_root(result.elements, backward_, after_);
    return result;
  }

  const Cost_model& model_;
  Search_tree& forward_;
  Search_tree& backward_;
  Price best_ = blocked;
  Label_index before_ = kNoIndex;
  Label_index after_ = kNoIndex;
};

// The tree runs from the root to the target; a forward tree's path is read backwards.
Traversal_result path_of(const Search_tree& tree, const Arrival& arrival) {
  // Filled in as for a backward tree, with the target as the origin and the root as the
  // destination; a forward tree has both the edges and the two ends swapped below.
  Traversal_result result{
      .origin = arrival.end.location, .destination = arrival.root_location, .cost = ImpedanceUnits{arrival.price.cost}};
  append(result.elements, tree.model().graph(), arrival.end.arc, arrival.end.stretch);
  if (arrival.label != kNoIndex) result.destination = append_way_to_root(result.elements, tree, arrival.label);
  if (tree.is_forward()) {
    std::ranges::reverse(result.elements);
    std::swap(result.origin, result.destination);
  }
  return result;
}

// The time is known at one end only, so the search must start there.
std::optional<Traversal_result> find_timed_leg(Target_search& search, std::span<const Search_location> roots,
                                               std::span<const Search_location> targets) {
  std::vector<Search_location> unlimited;
  for (const Search_location& target : targets)
    unlimited.push_back({target.position, target.on_right_side, target.curb_approach});
  search.set_targets(unlimited);
  // A root's added cost moves the clock of the way from it.
  const double added_cost = roots.size() == 1 ? roots.front().added_cost.value : 0;
  const std::vector<Target_search::Hit>& hits = search.search(roots, {.added_cost = added_cost});
  if (hits.empty()) return std::nullopt;
  const auto weight_of = [&](const Target_search::Hit& hit) { return search.arrival_at(hit.target).price.weight; };
  // The hits are compared by weight, and the first of equals is taken. `min` needs at least one
  // hit, hence the return above.
  return path_of(search.tree(), search.arrival_at(std::ranges::min(hits, {}, weight_of).target));
}

}  // namespace

std::optional<Traversal_result> find_leg(Search_space& space, std::span<const Search_location> origins,
                                         std::span<const Search_location> destinations, size_t solve_legs) {
  const Cost_model& model = space.model;
  // A leg that stands alone passes 0 and counts as one search, so it gets the hierarchy only if
  // its travel mode is customized already.
  if (Hierarchy_query* query = space.hierarchy.serving(model, {}, std::max<size_t>(solve_legs, 1))) {
    return query->find_leg(origins, destinations);
  }
  std::optional<Traversal_result> result;
  if (!model.is_timed()) {
    result = Two_way_search(space).run(endpoints_of(model.graph(), origins, Role::origin),
                                       endpoints_of(model.graph(), destinations, Role::destination));
  } else if (model.time().is_arrival()) {
    // With a given arrival time the destinations become the roots and the origins the targets;
    // path_of still returns the path in travel order.
    result = find_timed_leg(space.to_origins, destinations, origins);
  } else {
    result = find_timed_leg(space.to_destinations, origins, destinations);
  }
  if (result) complete_leg(model, *result);
  return result;
}

Traversal_result path_to_target(const Target_search& search, uint32_t target) {
  Traversal_result path = path_of(search.tree(), search.arrival_at(target));
  complete_leg(search.tree().model(), path);
  return path;
}

void complete_leg(const Cost_model& model, Traversal_result& leg) {
  // The turns must be named first, because the restrictions are also looked up on each element's
  // turn.
  add_turns_and_closures(model, leg.elements);
  leg.avoided_restrictions = avoided_restrictions_on(model.view(), leg.elements);
}

}  // namespace kovu::rz
