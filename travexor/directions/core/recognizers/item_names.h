#pragma once

/// Choosing the street names, signpost texts and cross streets that an item tells.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// The first name; where names go by language, the first of those in the best language. Empty where there is none.
const name_record& SelectPrimaryName(const name_list& names, const generation_settings& settings);
/// The second name, chosen in the same way.
const name_record& SelectAlternateName(const name_list& names, const generation_settings& settings);

/// Appends the edge's name to the item's.
void SetItemName(const edge_element& edge, const recognition_context& context, DirectionItem& item);
/// Appends its alternate name as well, where the settings ask for it.
void SetItemNames(const edge_element& edge, const recognition_context& context, DirectionItem& item);

/// Tells the junction's signpost, and takes it off the other junctions of the same intersection.
void SignpostFill(position at, const recognition_context& context, DirectionItem& item);
/// The same for an item that is told by a landmark, which takes only the branch names.
void LandmarkSignpostFill(position at, const recognition_context& context, DirectionItem& item);

/// Tells the junction's own names as the intersecting names.
void IntersectionNameFill(position at, const recognition_context& context, DirectionItem& item);
/// Tells those, or else the streets at the junction other than the one that the route arrives on.
void CrossStreetFill(position at, const recognition_context& context, DirectionItem& item);
/// Tells the streets at the first intersection after the item, which is a departure.
void DepartCrossStreetFill(position intersection, const recognition_context& context, DirectionItem& item);

}  // namespace kovu::travexor::directions
