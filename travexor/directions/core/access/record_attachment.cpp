/*
 * Checks whether a signpost, road split or landmark record fits the route from a given edge on,
 * and writes it to the junctions and edges concerned. The small predicates compare a record's
 * stretch of a feature with the stretch the route travels, taking direction and a tolerance into
 * account; the attach functions combine them. Signposts and turn landmarks also follow the route
 * ahead to a second edge. Where several landmarks compete for one place, importance, language or
 * position along the edge decides, so the result builds on what earlier calls have attached.
 */
#include "travexor/directions/core/access/record_attachment.h"

#include <algorithm>

namespace kovu::travexor::directions {
namespace {

/// How many edges are searched for the second edge of a signpost or a landmark.
constexpr int kSecondEdgeReach = 10;

// A reference without an object ID matches nothing, which lets unused branches and second edges go
// through the same checks. One without a source ID matches on the object ID alone.
bool IsSameFeature(const edge_reference& reference, const network_identity& edge) {
  return reference.soid != kNoId && reference.soid == edge.soid &&
         (reference.sid == kNoId || reference.sid == edge.sid);
}

bool HasSameDirection(const edge_reference& reference, const edge_element& edge) {
  // A reference whose two positions are equal counts as running backward.
  return (reference.to_position > reference.from_position) == IsForwardTraversal(edge);
}

bool IsPositionWithinTraversal(double x, const edge_element& edge) {
  const auto [low, high] = std::minmax(edge.from_position, edge.to_position);
  // The tolerance widens both ends, so a position on the boundary between two edges lies within
  // both of them. Callers that need one owner use the stricter tests below.
  return x >= low - kPositionTolerance && x <= high + kPositionTolerance;
}

/// How far `to` lies beyond `from` in the edge's direction of travel.
double Ahead(double from, double to, const edge_element& edge) {
  // The result is positive for what is still to come in either direction: on an edge travelled
  // backward, going from 0.8 to 0.3 gives 0.5.
  return IsForwardTraversal(edge) ? to - from : from - to;
}

// The end of the reference that a traveller meets first. For a reference from 0 to 1 on an edge
// travelled from 1 to 0 that is 1.
double FirstPoint(const edge_reference& reference, const edge_element& edge) {
  return HasSameDirection(reference, edge) ? reference.from_position : reference.to_position;
}

double LastPoint(const edge_reference& reference, const edge_element& edge) {
  return HasSameDirection(reference, edge) ? reference.to_position : reference.from_position;
}

bool RecordStartsWithin(const edge_reference& reference, const edge_element& edge) {
  return IsPositionWithinTraversal(FirstPoint(reference, edge), edge);
}

bool RecordEndsWithin(const edge_reference& reference, const edge_element& edge) {
  return IsPositionWithinTraversal(LastPoint(reference, edge), edge);
}

bool RecordStartsWithinBeforeEnd(const edge_reference& reference, const edge_element& edge) {
  // A start that merely touches the end of the edge is left to the next edge. With a record
  // starting at 0.5, the edge from 0 to 0.5 has nothing of it ahead and is refused, while the edge
  // from 0.5 to 1 fits.
  return RecordStartsWithin(reference, edge) &&
         Ahead(FirstPoint(reference, edge), edge.to_position, edge) > kPositionTolerance;
}

bool RecordEndsWithinAfterStart(const edge_reference& reference, const edge_element& edge) {
  // The mirror case: a record that ends right where the edge begins belongs to the edge before.
  return RecordEndsWithin(reference, edge) &&
         Ahead(edge.from_position, LastPoint(reference, edge), edge) > kPositionTolerance;
}

bool RecordFromWithin(const edge_reference& reference, const edge_element& edge) {
  return HasSameDirection(reference, edge) && RecordStartsWithin(reference, edge);
}

bool RecordToWithin(const edge_reference& reference, const edge_element& edge) {
  return HasSameDirection(reference, edge) && RecordEndsWithin(reference, edge);
}

bool RecordCoversTraversal(const edge_reference& reference, const edge_element& edge) {
  const auto [low, high] = std::minmax(reference.from_position, reference.to_position);
  // A reference to the whole feature fits even when the route travels only part of it. On an edge
  // from 0.2 to 1 the start at 0 would otherwise lie outside and the match would fail.
  if (low == 0 && high == 1) return HasSameDirection(reference, edge);
  return RecordFromWithin(reference, edge) && RecordToWithin(reference, edge);
}

bool MatchesSecondEdge(const edge_reference& reference, const edge_element& edge) {
  return IsSameFeature(reference, edge) && RecordStartsWithinBeforeEnd(reference, edge);
}

/// Whether the route takes the signpost's streets one after the other.
bool FollowsSequence(std::span<const signpost_street_record> streets, position edge) {
  for (size_t i = 0; i < streets.size(); ++i, edge = edge.next_edge()) {
    // The first street needs only its end on the edge and the last only its start, since the route
    // may join or leave them midway. Those between must be travelled through. The caller passes at
    // least two streets.
    const auto fits = i == 0 ? RecordToWithin : i + 1 < streets.size() ? RecordCoversTraversal : RecordFromWithin;
    if (!edge || !IsSameFeature(streets[i].edge, edge.edge()) || !fits(streets[i].edge, edge.edge())) return false;
  }
  return true;
}

position FindSignedEdge(const edge_reference& reference, position first) {
  // Counts changes of network edge, so the pieces of an edge split by stops use up the reach only
  // once.
  int seen = 0;
  for (position edge = first.next_edge(); edge; edge = edge.next_edge()) {
    // A stop splits a network edge into two route edges.
    if (edge.edge().eid != edge.previous_edge().edge().eid && ++seen > kSecondEdgeReach) break;
    if (MatchesSecondEdge(reference, edge.edge())) return edge;
  }
  return first.route().end_position();
}

/// A signpost that names only the street before it and the street it leads to.
void AttachSignpostPair(const signpost_street_record& from, const signpost_street_record& to, position edge) {
  // The end of the first street must lie past the start of this edge, otherwise the sign belongs
  // to an earlier one.
  if (!IsSameFeature(from.edge, edge.edge()) || !RecordEndsWithinAfterStart(from.edge, edge.edge())) return;
  position before = FindSignedEdge(to.edge, edge).previous_edge();
  if (!before) return;
  // The sign goes on the junction where the second street is entered, then back over the through
  // edges to the junction after `edge`. With two through edges between the streets, three
  // junctions carry it. An edge that is not a through edge ends the walk.
  before.next_junction().junction().signpost_id = from.signpost_id;
  for (; before != edge && IsThroughEdge(before.edge()); before = before.previous_edge()) {
    before.previous_junction().junction().signpost_id = from.signpost_id;
  }
}

landmark_item MakeLandmark(const landmark_record& record) {
  landmark_item item;
  item.landmark_id = record.landmark_id;
  item.table_id = record.table_id;
  item.object_id = record.object_id;
  item.importance = record.importance;
  item.guidance = record.guidance;
  return item;
}

/// Where a landmark is attached already.
struct AttachedLandmark {
  // Both members point into an edge's own list, so they hold only until that list is next changed.
  std::vector<landmark_item>* list;
  std::vector<landmark_item>::iterator item;
};

std::optional<AttachedLandmark> FindOnSameFeature(int32_t landmark_id, position edge) {
  const edge_element& own = edge.edge();
  // Walks back from the edge itself as long as the route stays on the same feature and source.
  // This finds a landmark that was placed on an earlier piece of the feature.
  for (; edge && edge.edge().soid == own.soid && edge.edge().sid == own.sid; edge = edge.previous_edge()) {
    std::vector<landmark_item>& list = edge.edge().reference_landmarks;
    const auto found = std::ranges::find(list, landmark_id, &landmark_item::landmark_id);
    if (found != list.end()) return AttachedLandmark{&list, found};
  }
  return std::nullopt;
}

bool LiesAlong(const landmark_record& record, const edge_element& edge) {
  // The end of the record's first edge must lie on this edge as well as the confirmation position
  // itself.
  return IsPositionWithinTraversal(record.confirmation_position, edge) && RecordEndsWithin(record.first_edge, edge);
}

/// Puts the landmark on the edge in travel order, in place of an earlier attachment of it.
void PlaceAlong(landmark_item item, double source_position, position at) {
  // The removal has to come before the search for the new place, as it may change the same list
  // and would invalidate the iterator.
  if (const auto earlier = FindOnSameFeature(item.landmark_id, at)) earlier->list->erase(earlier->item);
  edge_element& edge = at.edge();
  item.position = source_position;
  // Finds the first landmark strictly further along, so one at the same position stays in front of
  // the new one. On an edge travelled backward that holds 0.9 and 0.4, a new one at 0.6 goes
  // between them.
  const auto later = std::ranges::find_if(edge.reference_landmarks, [&](const landmark_item& other) {
    return Ahead(item.position, other.position, edge) > 0;
  });
  edge.reference_landmarks.insert(later, item);
}

bool ReachesSoon(const edge_reference& reference, position edge) {
  // The given edge is the first of the ten that are tried, so the second edge of the record may be
  // the same as the first.
  for (int i = 0; edge && i < kSecondEdgeReach; ++i, edge = edge.next_edge()) {
    if (IsSameFeature(reference, edge.edge()) && RecordStartsWithin(reference, edge.edge())) return true;
  }
  return false;
}

void AttachConfirmation(const landmark_record& record, position edge, LanguageTag language) {
  const language_match match = CompareLanguageTags(language, record.language);
  if (match == language_match::other_language) return;
  const auto earlier = FindOnSameFeature(record.landmark_id, edge);
  // A smaller match value is taken as the closer language. An earlier attachment in a closer
  // language stays, and one that is equally close is replaced.
  if (earlier && CompareLanguageTags(earlier->item->name.language, language) < match) return;
  if (!LiesAlong(record, edge.edge()) || !ReachesSoon(record.second_edge, edge)) return;

  landmark_item item = MakeLandmark(record);
  item.name.language = record.language;
  // Only left and right are carried over; with other values the item keeps its default side.
  if (record.side == 1 || record.side == 2) item.side = static_cast<side_of_travel>(record.side);
  // The record tells the side in the digitized direction, the item in the direction of travel.
  if (!IsForwardTraversal(edge.edge())) item.side = FlipSide(item.side);
  PlaceAlong(item, record.confirmation_position, edge);
}

void AttachTrafficControl(const landmark_record& record, position edge) {
  const position junction = edge.next_junction();
  if (!junction || !RecordToWithin(record.first_edge, edge.edge())) return;
  boxed_optional<landmark_item>& held = junction.junction().reference_landmark;
  // On equal importance the landmark that came first stays.
  if (!held || held->importance < record.importance) held = MakeLandmark(record);
}

void AttachTurnLandmark(const landmark_record& record, position edge, LanguageTag language) {
  const position junction = edge.next_junction();
  const language_match match = CompareLanguageTags(language, record.language);
  if (!junction || match == language_match::other_language || !RecordToWithin(record.first_edge, edge.edge())) return;
  const boxed_optional<landmark_item>& held = junction.junction().reference_landmark;
  // The held landmark stays only if it is at least as important and its language at least as
  // close. A record of importance 3 in a closer language therefore takes the place of one of
  // importance 5.
  if (held && held->importance >= record.importance && match >= CompareLanguageTags(held->name.language, language))
    return;

  position second = edge.next_edge();
  // Only through edges may lie between the turn and the second edge. Any other edge means that the
  // route has turned off, and the record is dropped.
  for (; second && !MatchesSecondEdge(record.second_edge, second.edge()); second = second.next_edge()) {
    if (!IsThroughEdge(second.edge())) return;
  }
  if (!second) return;
  landmark_item item = MakeLandmark(record);
  item.name.language = record.language;
  // The junctions passed on the way to the second edge carry the landmark too, so it is found at
  // whichever of them the turn is told.
  for (position passed : position_range(junction, second)) passed.junction().reference_landmark = item;
}

}  // namespace

void AttachSignpost(std::span<const signpost_street_record> streets, position edge) {
  const position junction = edge.next_junction();
  if (!junction || streets.size() < 2) return;
  // The streets are in order, so the last one has the highest number. Numbers 1, 2, 3 must be
  // followed street by street, while two records numbered 0 and 1 are taken as a pair. More than
  // two records that do not go beyond 1 are ignored.
  if (streets.back().sequence > 1) {
    if (FollowsSequence(streets, edge)) junction.junction().signpost_id = streets.front().signpost_id;
  } else if (streets.size() == 2) {
    AttachSignpostPair(streets[0], streets[1], edge);
  }
}

void AttachRoadSplit(const road_split_record& split, position edge) {
  if (!edge.next_junction() || !edge.next_edge() || !RecordToWithin(split.edge, edge.edge())) return;
  junction_element& junction = edge.next_junction().junction();
  edge_element& next = edge.next_edge().edge();
  edge.edge().flags.set(edge_flag::road_split);
  // The branch that the next edge lies on gives the junction its split ID. Branches are also
  // looked up among the junction's adjacencies, so that roads not taken are marked as well. An
  // unused third branch matches neither.
  for (const edge_reference& branch : split.branches) {
    if (IsSameFeature(branch, next) && RecordFromWithin(branch, next)) {
      next.flags.set(edge_flag::road_split);
      junction.road_splt_id = split.id;
    }
    const auto other =
        std::ranges::find_if(junction.adjacencies, [&](const adjacency& a) { return IsSameFeature(branch, a); });
    if (other != junction.adjacencies.end()) other->flags.set(edge_flag::road_split);
  }
}

void AttachReferenceLandmark(const landmark_record& record, position edge, LanguageTag directions_language) {
  switch (record.guidance) {
    case guidance_type::turn:
      return AttachTurnLandmark(record, edge, directions_language);
    case guidance_type::confirmation:
      return AttachConfirmation(record, edge, directions_language);
    case guidance_type::stop_sign:
    case guidance_type::traffic_light:
      return AttachTrafficControl(record, edge);
    case guidance_type::railway_crossing:
      // A crossing is placed by position alone; its language, importance and second edge are not
      // consulted.
      if (LiesAlong(record, edge.edge())) PlaceAlong(MakeLandmark(record), record.confirmation_position, edge);
  }
}

}  // namespace kovu::travexor::directions
