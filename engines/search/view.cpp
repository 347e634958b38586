/*
 * Gathers the settings under which a network is searched, opens its hierarchy on first demand and
 * turns places on source features into network positions. Copies of a view share one hierarchy
 * source, so it is opened once for them all; on_its_own() breaks that tie.
 */
#include "engines/search/view.h"

#include <algorithm>

#include "engines/search/err.h"
#include "platform/network/elements.h"

namespace kovu::rz::tn {
namespace {

UTurnPolicy to_u_turn_policy(Backtrack_policy backtrack) {
  switch (backtrack) {
    case Backtrack_policy::never:
      return UTurnPolicy::kNever;
    case Backtrack_policy::at_dead_ends:
      return UTurnPolicy::kAtDeadEnds;
    case Backtrack_policy::everywhere:
      return UTurnPolicy::kAlways;
  }
  throw Err::unexpected();
}

}  // namespace

// The values are copied, so later changes to the caller's object do not reach the view. Null
// barriers become an empty set.
View::View(const AttributeValues& values, Backtrack_policy backtrack, std::span<const int32_t> restriction_ids,
           std::shared_ptr<const Barriers> barriers)
    : values_(std::make_shared<AttributeValues>(values)),
      barriers_(barriers ? std::move(barriers) : std::make_shared<Barriers>()),
      u_turn_policy_(to_u_turn_policy(backtrack)) {
  for (const int32_t id : restriction_ids) {
    const NetworkAttribute* attribute = values.schema().FindAttribute(id);
    if (!attribute || attribute->usage != AttributeUsage::kRestriction) {
      throw Err(Err::Code::invalid_argument, "A restriction of the search is no restriction attribute of the network.");
    }
    const double usage = values.RestrictionUsage(id);
    const bool is_listed = std::ranges::count(restrictions_, id, &Restriction::attribute_id) > 0;
    // IDs keep the order in which they were given and repeats are dropped: 7, 4, 7 leaves 7, 4.
    // Those with a usage of 1 are checked above but not kept.
    if (usage != 1 && !is_listed) restrictions_.push_back({id, usage});
  }
}

void View::set_hierarchy(std::shared_ptr<const Hierarchy> hierarchy) {
  const auto given = [hierarchy = std::move(hierarchy)] { return hierarchy; };
  // One function serves for both, so opened_hierarchy() answers even before hierarchy() has been
  // called.
  set_hierarchy(given, given);
}

void View::set_hierarchy(std::function<std::shared_ptr<const Hierarchy>()> source,
                         std::function<std::shared_ptr<const Hierarchy>()> opened) {
  hierarchy_ = std::make_shared<Hierarchy_source>();
  hierarchy_->open = std::move(source);
  hierarchy_->opened = std::move(opened);
}

std::shared_ptr<const Hierarchy> View::hierarchy() const {
  if (!hierarchy_) return nullptr;
  // Threads that arrive together wait for the first to open it. If opening throws, the next call
  // tries again; a null result is kept like any other. The flag is set last because
  // opened_hierarchy() reads the pointer once it sees it.
  std::call_once(hierarchy_->once, [&] {
    hierarchy_->hierarchy = hierarchy_->open();
    hierarchy_->is_open = true;
  });
  return hierarchy_->hierarchy;
}

std::shared_ptr<const Hierarchy> View::opened_hierarchy() const {
  if (!hierarchy_) return nullptr;
  return hierarchy_->is_open ? hierarchy_->hierarchy : hierarchy_->opened();
}

View View::on_its_own() const {
  View view = *this;
  // The copy above still points to the original's hierarchy source and results. Both are replaced,
  // so that without_barriers() can change the copy without mixing the two views' results.
  view.hierarchy_.reset();
  view.shared_results_ = std::make_shared<SharedResults>();
  return view;
}

View View::without_barriers() const {
  View view = on_its_own();
  view.barriers_ = std::make_shared<Barriers>();
  return view;
}

void View::set_road_closures(std::vector<Arc> closed_arcs, double penalty_factor) {
  // is_closed_road() finds arcs by binary search and needs this order.
  std::ranges::sort(closed_arcs);
  closed_arcs_ = std::move(closed_arcs);
  closure_penalty_ = penalty_factor;
}

bool View::is_closed_road(Arc arc) const { return std::ranges::binary_search(closed_arcs_, arc); }

Network_position View::locate(const Source_object_position& place) const {
  const NetworkSource* source = values().schema().FindSource(place.source_id);
  if (source && source->element_type() == ElementType::kJunction) {
    return {.junction = graph().JunctionOfFeature(place.source_id, place.object_id)};
  }
  const std::vector<Edge_position> positions = get_edges_for_source_object(place);
  return positions.empty() ? Network_position{} : Network_position{.edge = positions.front()};
}

std::vector<Edge_position> View::get_edges_for_source_object(const Source_object_position& place) const {
  std::vector<Edge_position> positions;
  for (const EdgeIndex index : graph().EdgesOfFeature(place.source_id, place.object_id)) {
    const Edge edge(graph(), graph().along_arc[index]);
    // Both bounds are included, so a position where two edges of a feature meet yields both.
    // Written as a negation, the test also skips a position that is not a number.
    if (!(place.position >= edge.FromPosition() && place.position <= edge.ToPosition())) continue;
    const double fraction = edge.FractionAt(place.position);
    positions.push_back({edge.arc(), fraction});
    // The same point seen from the other direction: 0.3 along the edge is 0.7 along its opposite.
    // The edge's own arc comes first, and locate() takes the first entry.
    positions.push_back({edge.Opposite().arc(), 1 - fraction});
  }
  return positions;
}

}  // namespace kovu::rz::tn
