/*
 * Stands in for a network by turning a list of legs into a route of alternating junctions and
 * edges, and runs the directions generators on it. begin_route walks the legs, keeping a running
 * heading and distance, and AddJunction and AddEdge translate one leg each. The index of a leg
 * doubles as the ID of its junction, edge, signpost and landmark, and the lookup methods use it to
 * find the leg again. Trip holds the settings, the route and the resulting items of one run.
 */
#include "tests/travexor/directions/core/fake_network.h"

#include <cmath>
#include <fstream>
#include <numbers>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "travexor/directions/core/access/street_names.h"

namespace kovu::travexor::directions::test {
namespace {

// Stop junctions carry this source ID, and the schema gives the same one to origins and
// destinations, so the two must agree.
constexpr int32_t kStops = 100;

name_list Names(std::wstring_view name) { return name.empty() ? name_list{} : name_list{PlainName(name)}; }

// Guidance of these two kinds is attached to the edge; other kinds go to the junction where the
// leg starts.
bool LiesAlongEdge(guidance_type guidance) {
  return guidance == guidance_type::confirmation || guidance == guidance_type::railway_crossing;
}

/// Landmarks of one name are the same landmark.
spatial_landmark_item Spatial(std::wstring_view name) {
  // The ID is the code of the first letter, so the name must not be empty, which the callers
  // check, and two different landmarks need different first letters.
  return {.object_id = name[0], .table_id = 1, .name = PlainName(name)};
}

void MakeStop(junction_element& junction, std::wstring_view name) {
  junction.type = element_type::stop;
  junction.sid = kStops;
  junction.names = Names(name);
  // A stop has no side roads, so those added before are dropped.
  junction.adjacencies.clear();
}

}  // namespace

FakeNetwork::FakeNetwork(std::vector<Leg> legs, Layout layout) : legs_(std::move(legs)), layout_(layout) {
  for (field* attribute : configuration.Fields()) attribute->index = 1;
  configuration.units.meters_per_unit = layout.meters_per_unit;
  schema.origins.id = schema.destinations.id = kStops;
  schema.road_splits.id = 1;
  schema.landmark_tables.resize(1);
  // The reference stays valid because no further source is added after it.
  source_schema& source = schema.sources.emplace_back();
  source.administrative_area.index = source.level.single.index = 1;
  source.turn_landmarks.resize(1);
}

azimuth_pair FakeNetwork::Azimuths(double heading) const {
  // Headings are degrees clockwise from north: 90 points along x. Mirroring negates the heading
  // before the rotation is added, so a mirrored heading of 90 with a rotation of 10 gives -80.
  const double radians = ((layout_.mirrored ? -heading : heading) + layout_.rotation) * std::numbers::pi / 180;
  point start, end{100 * std::sin(radians), 100 * std::cos(radians)};
  // Swapping the ends stores the line against its direction of travel.
  if (layout_.digitized_backwards) std::swap(start, end);
  const polyline_vertex line[] = {{start, 0, 0, 0}, {end, 0, 100, 1}};
  return TraversalAzimuths(line, Place(0), Place(1), 5);
}

// The heading is that of arrival, before the leg's own turn is applied. A side road's turn is thus
// measured from the same direction as the leg's: arriving at 90, a side turn of 90 leads to 180
// and a leg turn of -90 to 0.
void FakeNetwork::AddJunction(directions_route& route, int index, double heading) const {
  const Leg& leg = legs_[index];
  const Extras& with = leg.with;
  junction_element& junction = route.AppendJunctionElement();
  junction.soid = index;
  junction.names = Names(with.junction_name);
  for (const SideRoad& side : leg.sides) {
    junction.type = element_type::road_intersection;
    junction.adjacencies.push_back(
        {.type = side.type, .azimuth = Azimuths(heading + side.turn), .names = Names(side.name), .flags = side.flags});
    // The split mark goes on the side roads as well as on the junction and the leg's edge.
    if (with.splits) junction.adjacencies.back().flags.set(edge_flag::road_split);
  }
  if (with.splits) junction.road_splt_id = index;
  if (with.has_lanes) junction.lanes = lane_list{{uint32_t(index), 1, 1, true}, {uint32_t(index), 2, 2, false}};
  // The signpost ID is set just when there is some text to read, and read_signpost later takes it
  // as the index of the leg.
  if (!with.sign_exit.empty() || !with.sign_branch.empty() || !with.sign_toward.empty()) junction.signpost_id = index;
  if (!with.corner_landmark.empty()) junction.spatial_landmarks = {Spatial(with.corner_landmark)};
  if (with.guidance && !LiesAlongEdge(*with.guidance))
    junction.reference_landmark = {.landmark_id = index, .guidance = *with.guidance};
  // This comes last because it overrides the type, names and side roads set above. The first
  // junction becomes "Home" whatever the leg says, and the signpost, lanes and landmarks stay.
  if (index == 0 || !with.stop.empty()) MakeStop(junction, index == 0 ? L"Home" : with.stop);
}

void FakeNetwork::AddEdge(directions_route& route, int index, double heading) const {
  const Leg& leg = legs_[index];
  const Extras& with = leg.with;
  edge_element& edge = route.AppendEdgeElement();
  edge.eid = edge.soid = index;
  edge.type = leg.type;
  edge.flags = leg.flags;
  edge.flags.set(edge_flag::road_split, with.splits);
  edge.names = Names(leg.name);
  edge.from_position = Place(0);
  // A leg without length starts and ends at the same position and gets no azimuths, as there is no
  // direction to measure.
  edge.to_position = Place(leg.meters > 0 ? 1 : 0);
  if (leg.meters > 0) edge.immedaite_azimuth = edge.generalized_azimuth = Azimuths(heading);
  edge.driving_side = layout_.mirrored ? traffic_side::left_side : traffic_side::right_side;
  edge.restrictions = {with.restricted};
  edge.properties = {.timezone_id = with.zone};
  // The edge starts on the level of the leg before it. The first leg has none before it and uses
  // its own, so no change of level appears at the start.
  edge.properties.set_sparse({.from_level = legs_[std::max(index - 1, 0)].with.level,
                              .to_level = with.level,
                              .administrative_area = with.area,
                              .floor_name = with.floor});
  // In a mirrored layout what was on the left lies on the right, in step with the negated
  // headings.
  const side_of_travel left = layout_.mirrored ? side_of_travel::right : side_of_travel::left;
  if (!with.left_landmark.empty() && leg.meters > 0) {
    spatial_landmark_item& landmark = edge.spatial_landmarks.emplace_back(Spatial(with.left_landmark));
    landmark.position = Place(0.4);
    landmark.side = left;
  }
  if (with.guidance && LiesAlongEdge(*with.guidance)) {
    edge.reference_landmarks = {
        {.landmark_id = index, .position = Place(0.4), .side = left, .guidance = *with.guidance}};
  }
}

void FakeNetwork::begin_route(directions_route& route) {
  route.units = configuration.units;
  route.origin_id = 0;
  // Junctions are numbered from 0, so with three legs the final stop is 3.
  route.destination_id = legs_.size();
  route.restriction_names = {L"Avoid Tolls"};
  route.restriction_usages = {2.0};
  double heading = 0, meters = 0;
  // Writes the totals so far to the element added last, so it has to run right after each one is
  // appended.
  const auto stamp = [&] {
    element_base& last = route.end_position().previous().element();
    last.accumulated_length = route.units.FromMeters(meters);
    last.accumulated_time = meters / 1000;
  };
  for (int i = 0; i < std::ssize(legs_); ++i) {
    AddJunction(route, i, heading);
    stamp();
    // Turn and length are added between the junction and its edge: a junction holds the distance
    // up to it, an edge the distance to its end. Legs of 200 and 300 meters give junctions at 0,
    // 200 and 500 and edges at 200 and 500.
    heading += legs_[i].turn;
    meters += legs_[i].meters;
    AddEdge(route, i, heading);
    stamp();
  }
  junction_element& last = route.AppendJunctionElement();
  last.soid = route.destination_id;
  MakeStop(last, L"Work");
  stamp();
  // The test's own changes come before the names are prepared, so names it alters are prepared
  // too.
  if (edit) edit(route);
  PrepareRouteNames(route);
}

signpost_record FakeNetwork::read_signpost(int64_t signpost_id) {
  // An ID that is not the index of a leg throws out_of_range here, as in the other lookups that
  // use at.
  const Extras& with = legs_.at(signpost_id).with;
  return {with.sign_exit, Names(with.sign_branch), Names(with.sign_toward)};
}

void FakeNetwork::load_reference_landmark(landmark_item& landmark) {
  const Extras& with = legs_.at(landmark.landmark_id).with;
  landmark.name = PlainName(with.landmark);
  // The phrase is set second because assigning the name replaces the whole object.
  landmark.name.phrase = with.phrase;
}

double FakeNetwork::utc_offset_minutes(int32_t zone, double utc_time) {
  // The zone number is itself the offset in minutes. Zone 60 gives 60, and 120 from the start of
  // summer time on, that moment included.
  return zone + (summer_time_from && utc_time >= *summer_time_from ? 60 : 0);
}

std::optional<edge_extent> FakeNetwork::closure_extent(const edge_element& edge) {
  if (!legs_.at(edge.soid).with.closed) return std::nullopt;
  // A closed leg is closed from its middle to its end, which leaves the first half open.
  return edge_extent{Place(0.5), Place(1)};
}

const directions_resources& English() {
  static directions_resources resources;
  // The file is read at the first call; later calls find the languages there and skip it.
  if (resources.ListDirectionsLanguages().empty()) {
    resources.ReadDirectionsResourceFile(
        std::make_unique<std::ifstream>(ResourceFolder() / "Directions/Strings.bin", std::ios::binary));
  }
  return resources;
}

Trip::Trip(Style style) : style(style) {
  settings.name_language = {PackCode("en")};
  settings.flags = {generation_flag::voice, generation_flag::fill_levels};
  settings.flags.set(generation_flag::double_turns, style == Style::kDesktop);
  settings.flags.set(generation_flag::highway_stay_is_maneuver, style == Style::kNavigation);
  // Route and settings get the same start time, so a test that changes one has to change the other
  // to keep them equal.
  route.start_time = settings.start_time = kNoon;
}

Trip& Trip::Generate(FakeNetwork& network, custom_directions_generator* custom) {
  // The campus style takes the walking generator and the other styles the driving one. Returning
  // the trip lets a test read the sentences in the same expression.
  const auto generate = style == Style::kCampus ? GenerateWalkingDirections : GenerateDrivingDirections;
  items = generate({network, English(), custom}, settings, route, messages);
  return *this;
}

std::vector<std::string> Trip::Sentences() const {
  std::vector<std::string> sentences;
  for (const DirectionItem& item : items) sentences.push_back(ToUtf8(item.display_text));
  return sentences;
}

}  // namespace kovu::travexor::directions::test
