/*
 * Turns landmarks into items of their own and attaches reference landmarks to maneuver items. The
 * spatial recognizers do nothing until a stop, where PrepareLegLandmarks thins out the finished
 * leg and a teller function then visits its junctions. Maneuvers of that leg may already be in the
 * list by then, so those items are inserted in route order. Reference landmarks need no such look
 * back: they are told edge by edge, or taken by a maneuver through TakeReferenceLandmark.
 */
#include "travexor/directions/core/recognizers/landmarks.h"

#include <algorithm>

#include "travexor/directions/core/recognizers/item_names.h"
#include "travexor/directions/core/recognizers/leg_landmarks.h"

namespace kovu::travexor::directions {
namespace {

// One source with either kind of landmark is enough to enable all four spatial recognizers.
bool HasLandmarkSources(const recognition_context& context) {
  return std::ranges::any_of(context.data.schema.sources, [](const source_schema& source) {
    return !source.turn_landmarks.empty() || !source.confirmation_landmarks.empty();
  });
}

bool HasLandmarkTables(const recognition_context& context) { return !context.data.schema.landmark_tables.empty(); }

template <void (*TellLandmarksAt)(position junction, item_list& items)>
bool RecognizeLegLandmarks(position at, position&, recognition_context& context) {
  if (!at.is_stop()) return false;
  // The tellers return nothing, so growth of the list shows whether a landmark was told.
  const size_t count = context.items.size();
  for (position junction : position_range(PrepareLegLandmarks(at), at)) TellLandmarksAt(junction, context.items);
  return context.items.size() > count;
}

void TellTurnLandmarks(position junction, item_list& items) {
  // Junctions without a maneuver have had their landmarks cleared by PrepareLegLandmarks, so this
  // loop finds none there.
  for (const spatial_landmark_item& landmark : junction.junction().spatial_landmarks) {
    DirectionItem item = MakeJunctionItem(junction, maneuver_code::landmark);
    item.names = {landmark.name};
    InsertInRouteOrder(std::move(item), items);
  }
}

/// A walking turn names its landmark in its own sentence.
void TellIndoorTurnLandmarks(position junction, item_list& items) {
  if (!HasMark(junction, junction_flag::turn)) TellTurnLandmarks(junction, items);
}

template <maneuver_code kCode>
void TellConfirmationLandmarks(position junction, item_list& items) {
  const position edge = junction.next();
  // The element after a junction need not be an edge, and `edge()` is only read once that is
  // known.
  if (!edge.is_edge()) return;
  for (const spatial_landmark_item& landmark : edge.edge().spatial_landmarks) {
    DirectionItem item = MakeEdgeItem(edge, landmark.position, kCode);
    item.names = {landmark.name};
    item.side = landmark.side;
    InsertInRouteOrder(std::move(item), items);
  }
}

bool RecognizeReferenceLandmarks(position at, position&, recognition_context& context) {
  const position edge = at.next_edge();
  if (!edge) return false;
  for (landmark_item& landmark : edge.edge().reference_landmarks) {
    // Loading comes first because the name and the landmark are copied into the item just below.
    if (landmark.guidance == guidance_type::confirmation) context.data.load_reference_landmark(landmark);
    DirectionItem item = MakeEdgeItem(edge, landmark.position, maneuver_code::landmark);
    item.names = {landmark.name};
    item.landmark = landmark;
    context.items.push_back(std::move(item));
  }
  return !edge.edge().reference_landmarks.empty();
}

}  // namespace

const recognizer street_turn_spatial_landmarks_recognizer{HasLandmarkSources, RecognizeLegLandmarks<TellTurnLandmarks>};
const recognizer street_confirmation_spatial_landmarks_recognizer{
    HasLandmarkSources, RecognizeLegLandmarks<TellConfirmationLandmarks<maneuver_code::landmark>>};
const recognizer indoor_turn_spatial_landmarks_recognizer{HasLandmarkSources,
                                                          RecognizeLegLandmarks<TellIndoorTurnLandmarks>};
const recognizer indoor_confirmation_spatial_landmarks_recognizer{
    HasLandmarkSources, RecognizeLegLandmarks<TellConfirmationLandmarks<maneuver_code::straight>>};
const recognizer confirmation_reference_landmark_recognizer{HasLandmarkTables, RecognizeReferenceLandmarks};

// Leaves `item` untouched when the junction has no landmark. The junction keeps its own landmark;
// only the unbroken run of repeats after it is cleared. With ids 7, 7, 7, 9, 7 and a call at the
// first, the second and third are reset, 9 ends the walk, and the last 7 can still be told.
bool TakeReferenceLandmark(position at, data_access& data, DirectionItem& item) {
  boxed_optional<landmark_item>& landmark = at.junction().reference_landmark;
  if (!landmark) return false;
  if (landmark->guidance == guidance_type::turn) data.load_reference_landmark(*landmark);
  for (position next = at.next_junction(); next; next = next.next_junction()) {
    boxed_optional<landmark_item>& repeat = next.junction().reference_landmark;
    if (!repeat || repeat->landmark_id != landmark->landmark_id) break;
    repeat.reset();
  }
  item.landmark = *landmark;
  return true;
}

// The landmark is tried first because it decides how much of the signpost is used. Both branches
// consume the signpost, but with a landmark the item's exit and toward names are left as they
// were.
bool FillLandmarkOrSignpost(position at, const recognition_context& context, DirectionItem& item) {
  const bool has_landmark = TakeReferenceLandmark(at, context.data, item);
  (has_landmark ? LandmarkSignpostFill : SignpostFill)(at, context, item);
  return has_landmark;
}

}  // namespace kovu::travexor::directions
