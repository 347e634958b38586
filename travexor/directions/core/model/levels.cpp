#include "travexor/directions/core/model/levels.h"

#include "travexor/directions/core/model/errors.h"

namespace kovu::travexor::directions {
namespace {

using Level = std::optional<int32_t>;

void Borrow(Level& level, position from, Level element_properties::*property) {
  if (!level && from) level = from.element().properties.*property;
}

}  // namespace

void CompleteEdgeLevels(position edge) {
  element_properties& own = edge.edge().properties;
  if (const position before = edge.previous_junction()) {
    Borrow(own.from_level, before, &element_properties::level);
    Borrow(own.from_level, edge.previous_edge(), &element_properties::to_level);
  }
  if (const position after = edge.next_junction()) {
    Borrow(own.to_level, after, &element_properties::level);
    Borrow(own.to_level, edge.next_edge(), &element_properties::from_level);
  }
}

void CompleteJunctionLevel(position junction) {
  Level& level = junction.junction().properties.level;
  Borrow(level, junction.next_edge(), &element_properties::from_level);
  Borrow(level, junction.previous_edge(), &element_properties::to_level);
  if (!junction.next_edge()) Borrow(level, junction.next_junction(), &element_properties::level);
  if (!junction.previous_edge()) Borrow(level, junction.previous_junction(), &element_properties::level);
}

void CompleteItemLevels(const DirectionItem& item) {
  if (!item.position) ThrowDirectionsError(error_code::unexpected);
  if (item.position.is_edge()) {
    CompleteEdgeLevels(item.position);
  } else {
    CompleteJunctionLevel(item.position);
  }
  for (const DirectionSpan& span : item.spans) {
    CompleteEdgeLevels(span.first_edge);
    CompleteEdgeLevels(span.last_edge);
  }
}

}  // namespace kovu::travexor::directions
