#pragma once

/// Tying one table record to the route, given a route edge on the feature where the record starts. A record that does
/// not fit the route from there on changes nothing.

#include <span>

#include "travexor/directions/core/access/route_record_cache.h"

namespace kovu::travexor::directions {

/// `streets` are the records of one signpost, in sequence order.
void AttachSignpost(std::span<const signpost_street_record> streets, position edge);
void AttachRoadSplit(const road_split_record& split, position edge);
void AttachReferenceLandmark(const landmark_record& record, position edge, LanguageTag directions_language);

}  // namespace kovu::travexor::directions
