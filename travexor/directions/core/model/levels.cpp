/*
 * Fills in absent floor levels on the route's own elements, so the results stay visible to
 * whatever reads the route later. Each completion tries its neighbors in order of preference
 * through Borrow, which never replaces a level. Levels filled by one call can be borrowed by the
 * next, so the order of calls affects the result.
 */
#include "travexor/directions/core/model/levels.h"

#include "travexor/directions/core/model/errors.h"

namespace kovu::travexor::directions {
namespace {

using Level = std::optional<int32_t> sparse_properties::*;

/// Gives the element's level the neighbor's, where it has none of its own.
void Borrow(position to, Level level, position from, Level property) {
  if (!from || to.element().properties.sparse().*level) return;
  const std::optional<int32_t> borrowed = from.element().properties.sparse().*property;
  if (!borrowed) return;
  // The sparse values are copied, changed and set back as a whole, which keeps the element's other
  // values.
  sparse_properties values = to.element().properties.sparse();
  values.*level = borrowed;
  to.element().properties.set_sparse(std::move(values));
}

}  // namespace

void CompleteEdgeLevels(position edge) {
  edge.edge();  // Throws on any other kind of element.
  constexpr Level kFrom = &sparse_properties::from_level;
  constexpr Level kTo = &sparse_properties::to_level;
  constexpr Level kLevel = &sparse_properties::level;
  if (const position before = edge.previous_junction()) {
    Borrow(edge, kFrom, before, kLevel);
    // Takes effect only if the junction had no level: a previous edge that ends on level 2 then
    // makes this one start on 2.
    Borrow(edge, kFrom, edge.previous_edge(), kTo);
  }
  if (const position after = edge.next_junction()) {
    Borrow(edge, kTo, after, kLevel);
    Borrow(edge, kTo, edge.next_edge(), kFrom);
  }
}

void CompleteJunctionLevel(position junction) {
  junction.junction();  // Throws on any other kind of element.
  constexpr Level kLevel = &sparse_properties::level;
  Borrow(junction, kLevel, junction.next_edge(), &sparse_properties::from_level);
  Borrow(junction, kLevel, junction.previous_edge(), &sparse_properties::to_level);
  // A neighboring junction is asked only where no edge exists on that side.
  if (!junction.next_edge()) Borrow(junction, kLevel, junction.next_junction(), kLevel);
  if (!junction.previous_edge()) Borrow(junction, kLevel, junction.previous_junction(), kLevel);
}

void CompleteItemLevels(const DirectionItem& item) {
  if (!item.position) ThrowDirectionsError(error_code::unexpected);
  if (item.position.is_edge()) {
    CompleteEdgeLevels(item.position);
  } else {
    CompleteJunctionLevel(item.position);
  }
  // Only the end edges of a span are completed, not those between them.
  for (const DirectionSpan& span : item.spans) {
    CompleteEdgeLevels(span.first_edge);
    CompleteEdgeLevels(span.last_edge);
  }
}

}  // namespace kovu::travexor::directions
