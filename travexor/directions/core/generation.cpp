/*
 * Turns one route into a finished list of direction items, with one entry point for driving and
 * one for walking. Both bind a local item list, the route and the settings into a context, prepare
 * the route, let recognizers work through that context, word the items and then finish them. The
 * order matters: name changes are marked before recognition, and texts are generated before
 * finishing, which drops items that have no display text.
 */
#include "travexor/directions/core/generation.h"

#include "travexor/directions/core/access/name_smoothing.h"
#include "travexor/directions/core/access/route_times.h"
#include "travexor/directions/core/access/street_names.h"
#include "travexor/directions/core/model/item_spans.h"
#include "travexor/directions/core/model/levels.h"
#include "travexor/directions/core/recognizers/recognizer_sets.h"
#include "travexor/directions/core/text/text_generator.h"

namespace kovu::travexor::directions {
namespace {

/// How far from the route a landmark may lie where the network does not say, in meters.
struct LandmarkReach {
  double at_turns;
  double along_edges;
};

// Distances in meters; they apply only to landmark entries whose own `search_distance` is not
// positive. An entry configured with 20 keeps 20 on a walking route, while one with 0 gets 2 at
// turns and 3 along edges.
constexpr LandmarkReach kDrivingReach{50, 50};
constexpr LandmarkReach kWalkingReach{2, 3};

// Overwrites the defaults in the schema itself, so each run has to set them again for its own kind
// of route.
void SetLandmarkSearchDistances(DirectionsSchema& schema, LandmarkReach reach) {
  for (source_schema& source : schema.sources) {
    for (SourceLandmarkEntry& entry : source.turn_landmarks) entry.default_search_distance = reach.at_turns;
    for (SourceLandmarkEntry& entry : source.confirmation_landmarks) entry.default_search_distance = reach.along_edges;
  }
}

void BeginRoute(recognition_context& context, LandmarkReach reach) {
  SetLandmarkSearchDistances(context.data.schema, reach);
  context.data.begin_route(context.route);
  context.data.check_cancel();
  // Without a start time the elements are not stamped here, and the run goes on.
  if (const std::optional<double> start = ComputeRouteStartTime(context.route, context.settings, context.data)) {
    StampElementTimes(context.route, *start, context.data);
  }
}

// The first edge alone decides; a route without edges counts as not maritime.
bool IsMaritimeRoute(directions_route& route) {
  return route.first_edge() && route.first_edge().edge().type == element_type::sailing_line;
}

// When `generate` returns false, the refilling below is skipped. Otherwise azimuths and times are
// filled again, because the generator has had the whole list to change.
void RunCustomDirectionsGenerator(custom_directions_generator& generator, directions_route& route, item_list& items) {
  if (!generator.generate(route, items)) return;
  for (DirectionItem& item : items) {
    FillItemAzimuth(item);
    FillItemTime(item);
  }
  RemoveOverlappingStopSpans(items);
  ComposeItemNames(route, items);
}

// Azimuths are filled before the custom generator runs, so it can read them, and gaps afterwards,
// so that its items are covered too.
void FinishItems(recognition_context& context, custom_directions_generator* custom_generator) {
  context.data.check_cancel();
  item_list& items = context.items;
  for (DirectionItem& item : items) FillItemAzimuth(item);
  if (custom_generator) RunCustomDirectionsGenerator(*custom_generator, context.route, items);
  FillItemGaps(items);
  if (context.settings.flags.has(generation_flag::fill_levels) && HasLevelFields(context.data.schema)) {
    for (const DirectionItem& item : items) CompleteItemLevels(item);
  }
  // Comes last, so an item without text still takes part in the steps above, and a custom
  // generator can still give it one.
  std::erase_if(items, [](const DirectionItem& item) { return item.display_text.empty(); });
}

}  // namespace

item_list GenerateDrivingDirections(const generation_environment& environment, const generation_settings& settings,
                                    directions_route& route, directions_messages& messages) {
  item_list items;
  recognition_context context{settings, environment.data, route, items};
  BeginRoute(context, kDrivingReach);
  StampClosures(route, environment.data);
  SmoothSegmentNames(route);
  // Compares the names of neighboring edges, so it has to follow the smoothing.
  MarkNameChanges(route);
  environment.data.check_cancel();
  if (IsMaritimeRoute(route)) {
    RecognizeMaritimeRoute(context);
    maritime_text_generator(environment, settings, messages).GenerateTexts(items);
  } else {
    RecognizeDrivingRoute(context);
    driving_text_generator(environment, settings, messages).GenerateTexts(items);
  }
  FinishItems(context, environment.custom_generator);
  return items;
}

// Unlike driving, this neither stamps closures nor smooths segment names, and it has no maritime
// branch.
item_list GenerateWalkingDirections(const generation_environment& environment, const generation_settings& settings,
                                    directions_route& route, directions_messages& messages) {
  item_list items;
  recognition_context context{settings, environment.data, route, items};
  BeginRoute(context, kWalkingReach);
  MarkNameChanges(route);
  environment.data.check_cancel();
  RecognizeWalkingRoute(context);
  walking_text_generator(environment, settings, messages).GenerateTexts(items);
  FinishItems(context, environment.custom_generator);
  return items;
}

}  // namespace kovu::travexor::directions
