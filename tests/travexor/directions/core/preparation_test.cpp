/*
 * Tests what is done to a route before any sentence is made: cutting its lines, attaching
 * landmarks and records, settling street names and checking the configuration. Laid lays a route
 * from a list of legs and binds a record cache to it; the record tests add records to that cache
 * and then call AttachRouteRecords, which writes the matches into the junctions and edges that are
 * inspected. Further tests hold down how elements and name lists store, share and copy their
 * values.
 */
#include <gmock/gmock.h>

#include <cstdint>

#include "tests/travexor/directions/core/fake_network.h"
#include "travexor/directions/core/access/configuration_checks.h"
#include "travexor/directions/core/access/landmark_search.h"
#include "travexor/directions/core/access/name_smoothing.h"
#include "travexor/directions/core/access/route_record_cache.h"

namespace kovu::travexor::directions::test {
namespace {

using enum element_type;
using testing::ElementsAre;

const LanguageTag kEnglish{PackCode("en")};

/// Edge i is feature i of source 1, and junction i lies at its start.
struct Laid : directions_route {
  explicit Laid(std::vector<Leg> legs, Layout layout = {}, std::function<void(directions_route&)> edit = {}) {
    FakeNetwork network(std::move(legs), layout);
    // The edit has to be in place before begin_route, which lays the route and is the only call
    // made on the network.
    network.edit = std::move(edit);
    network.begin_route(*this);
    // Set after the route is laid, so an edit cannot change it. Records in the tests below name an
    // edge by its feature and source 1, and would match nothing without this.
    for (position at : edges()) at.edge().sid = 1;
    cache.AddSourceClass(1, 40);
  }
  // Positions alternate between junctions and edges, with a junction at both ends. Edge(1) is
  // position 3, between Junction(1) at 2 and Junction(2) at 4.
  edge_element& Edge(size_t i) { return position(*this, 2 * i + 1).edge(); }
  junction_element& Junction(size_t i) { return position(*this, 2 * i).junction(); }

  // Constructed before the constructor's body runs, so at that moment the route has no elements
  // yet.
  route_record_cache cache{kEnglish, *this};
};

TEST(Polylines, CutKeepsTheLongestPartAndMeasuresIt) {
  // The third member of a vertex's list marks a gap: (2,0) and (5,0) both measure 0.2 but belong
  // to different parts.
  std::vector<polyline_vertex> line{
      {{0, 0}, 0, 0, 0}, {{2, 0}, 0, 0, 0.2}, {{5, 0}, 1, 0, 0.2}, {{5, 4}, 1, 0, 0.6}, {{9, 4}, 1, 0, 1}};
  // From 0.1 to 0.8 the first part keeps 1 unit, from x 1 to 2, and the second keeps 6: 4 up to
  // (5,4) and 2 along to (7,4). The second wins and is measured anew up to 60, so its middle
  // vertex gets 60 * 4 / 6 = 40.
  const vertex_span piece = CutPolyline(line, 0.1, 0.8, 60);
  ASSERT_EQ(piece.size(), 3u);
  EXPECT_EQ(piece[0].x, 5);
  EXPECT_DOUBLE_EQ(piece[1].m, 40);
  EXPECT_DOUBLE_EQ(piece[2].x, 7);
  // From 0.8 down to 0.2 the piece is travelled against its vertices: first west from (7,4), which
  // is 270 degrees, and last south to (5,0), which is 180.
  const azimuth_pair backwards = TraversalAzimuths(piece, 0.8, 0.2, 5);
  EXPECT_NEAR(backwards.start, 270, 1e-3);
  EXPECT_NEAR(backwards.end, 180, 1e-3);
  EXPECT_NEAR(EdgeAzimuths(piece, 0.4, 0.8, 100).end, 45, 1e-3);
}

TEST(Polylines, CutInsideOneSegmentMovesBothEnds) {
  std::vector<polyline_vertex> line{{{0, 0}, 0, 0, 0}, {{8, 0}, 0, 0, 0.8}, {{8, 2}, 0, 0, 1}};
  // Both ends fall in the segment from x 0 to 8 with measures 0 to 0.8, so 0.2 gives x 2 and 0.6
  // gives x 6. Moving one end must not disturb the interpolation of the other.
  const vertex_span piece = CutPolyline(line, 0.2, 0.6, 4);
  ASSERT_EQ(piece.size(), 2u);
  EXPECT_DOUBLE_EQ(piece[0].x, 2);
  EXPECT_DOUBLE_EQ(piece[1].x, 6);
}

TEST(LandmarkSearch, KeepsTheNearestAtAJunctionAndSidesAlongAnEdge) {
  // The line runs from x 0 to 100 but is travelled from 100 to 0, so the landmarks near x 0 belong
  // to the last junction, not to the first.
  Laid route({{0}}, {.digitized_backwards = true});
  const polyline_vertex line[] = {{{0, 0}, 0, 0, 0}, {{100, 0}, 0, 0, 1}};
  const landmark_search_context context{line, route.edges(), 2};
  for (const LandmarkCandidate& landmark : {LandmarkCandidate{1, 1, {0, 15}, L"Far"},
                                            {2, 1, {0, 10}, L" Near "},
                                            {3, 1, {0, 1}, L""},
                                            {4, 1, {70, 30}, L"Away"},
                                            {5, 1, {30, 20}, L"Beside"}}) {
    (landmark.object_id < 4 ? AttachJunctionLandmark : AttachEdgeLandmark)(context, landmark, 50);
  }
  EXPECT_TRUE(route.Junction(0).spatial_landmarks.empty());
  // Near, 10 away, beats Far at 15. The candidate at 1 is closer still, but a landmark without a
  // name is passed over, and the spaces around a name are trimmed.
  EXPECT_EQ(route.Junction(1).spatial_landmarks.at(0).name.display, L"Near");
  ASSERT_EQ(route.Edge(0).spatial_landmarks.size(), 1u);
  // The position follows the line's own direction, 30 of 100, even though travel goes the other
  // way. The side follows travel: heading west, a point to the north is on the right.
  EXPECT_DOUBLE_EQ(route.Edge(0).spatial_landmarks[0].position, 0.3);
  EXPECT_EQ(route.Edge(0).spatial_landmarks[0].side, side_of_travel::right);
}

TEST(RouteRecords, WhereClauseSkipsOnlyDirectRepeats) {
  Laid route({{0}, {0}, {0}, {0}});
  // Edge 2 keeps its own feature number 2, so the features in order are 17, 17, 2, 17. The second
  // 17 is dropped as a direct repeat, and the last stays because 2 stands between.
  route.Edge(0).soid = route.Edge(1).soid = route.Edge(3).soid = 17;
  EXPECT_EQ(route.cache.BuildEdge1FidWhereClause(), L"Edge1FID IN (17,2,17)");
  EXPECT_EQ(Laid({}).cache.BuildEdgeFidWhereClause(), L"");
}

TEST(RouteRecords, SignpostsStandWhereTheRouteFollowsThem) {
  // Edge 1 lies inside an intersection, so edges 0 and 2 can form a pair although they do not
  // meet.
  Laid route({{0}, {0, L"", road, {}, 10, {edge_flag::intersection}}, {0}, {0}, {0}});
  const signpost_street_record streets[] = {
      {7, {2, 1}, 1}, {7, {0, 1}, 0},        // A pair, across the intersection.
      {8, {2, 1}, 1}, {8, {3, 1}, 2},        // A sequence.
      {9, {3, 1}, 1}, {9, {4, 1, 1, 0}, 2},  // Against the direction of travel.
  };
  // Signpost 7 is given with its second street first, so the sequence number has to decide, not
  // the order of adding.
  for (const auto& street : streets) route.cache.AddSignpostStreetRecord(street);
  route.cache.AttachRouteRecords();
  std::vector<int64_t> ids;
  for (position at : route.junctions()) ids.push_back(at.junction().signpost_id);
  // Signpost 7 stands at both ends of the intersection edge, junctions 1 and 2, and signpost 8 at
  // junction 3, between edges 2 and 3. Signpost 9 wants edge 4 travelled from 1 to 0, which this
  // route does not do, so junction 4 stays empty.
  EXPECT_THAT(ids, ElementsAre(kNoId, 7, 7, 8, kNoId, kNoId));
}

TEST(RouteRecords, RoadSplitMarksItsBranches) {
  Laid route({{0}, {0, L"", road, {{20}, {90}}}});
  // Laid gives a source to the route's edges only, so the record names this side street by feature
  // 50 and kNoId.
  route.Junction(1).adjacencies[0].soid = 50;
  route.cache.AddRoadSplitRecord({3, {0, 1}, {{{1, 1}, {50, kNoId}}}});
  route.cache.AttachRouteRecords();
  EXPECT_EQ(route.Junction(1).road_splt_id, 3);
  EXPECT_TRUE(route.Junction(1).adjacencies[0].flags.has(edge_flag::road_split));
  EXPECT_FALSE(route.Junction(1).adjacencies[1].flags.has(edge_flag::road_split));
}

TEST(RouteRecords, LandmarksGoByImportanceLanguageAndTravelOrder) {
  Laid route({{0}, {0}, {0}}, {.digitized_backwards = true});
  // Each record starts on edge 0, travelled from 1 to 0 as the backward layout has it, and goes on
  // to the edge given as second, which is edge 1 unless stated.
  const auto add = [&](int32_t id, guidance_type guidance, int32_t importance, double place, LanguageTag language,
                       int64_t second = 1) {
    route.cache.AddLandmarkRecord(
        {1, id, id, 1, importance, guidance, {0, 1, 1, 0}, {second, 1, 1, 0}, language, place});
  };
  add(1, guidance_type::confirmation, 0, 0.3, kEnglish);
  add(2, guidance_type::railway_crossing, 0, 0.7, {});
  add(3, guidance_type::confirmation, 0, 0.5, {PackCode("fr")});
  add(4, guidance_type::stop_sign, 1, 0, {});
  add(5, guidance_type::turn, 2, 0, kEnglish);
  add(6, guidance_type::traffic_light, 2, 0, {});
  add(7, guidance_type::turn, 9, 0, kEnglish, 2);
  route.cache.AttachRouteRecords();
  // Travel runs from 1 to 0, so the landmark at 0.7 comes before the one at 0.3. Record 3 is left
  // out for its French; record 2 is kept, as no language suits any reader.
  EXPECT_THAT(route.Edge(0).reference_landmarks,
              ElementsAre(testing::Field(&landmark_item::landmark_id, 2),
                          testing::Field(&landmark_item::side, side_of_travel::right)));
  // Importance 2 beats the stop sign's 1, and record 5 wins the tie with record 6, which has no
  // language. Record 7 has the highest importance but leads to edge 2, which does not follow edge
  // 0.
  EXPECT_EQ(route.Junction(1).reference_landmark->landmark_id, 5);
}

// A long route keeps all its elements until it is written, and every element takes the room of the largest kind. Few
// junctions have a reference landmark or lanes, few edges have lanes, only stops have the values of a stop's row, and
// only indoor networks and closures give the levels, places and closure, so an element keeps each apart in the room of
// a pointer. How much that saves depends on how the standard library lays out the other members: the bounds are those
// of 64-bit builds with libstdc++ (edge 304, junction 304, element 312 bytes, where they were 528, 728 and 736 with all
// kept inline), and its debug mode, for one, makes its containers larger.
TEST(RouteRecords, AnElementKeepsWhatFewHaveApart) {
  EXPECT_EQ(sizeof(junction_element::reference_landmark), sizeof(void*));
  EXPECT_EQ(sizeof(junction_element::lanes), sizeof(void*));
  EXPECT_EQ(sizeof(edge_element::lanes), sizeof(void*));
  EXPECT_EQ(sizeof(element_properties::stop_values), sizeof(void*));
  EXPECT_EQ(sizeof(element_properties::sparse_values), sizeof(void*));
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_DEBUG) && UINTPTR_MAX == UINT64_MAX
  // An element takes the room of its largest kind, so a junction larger than an edge would make
  // every edge cost more too.
  EXPECT_LE(sizeof(junction_element), sizeof(edge_element));
  EXPECT_LE(sizeof(route_element), 312u) << sizeof(route_element);
#else
  GTEST_SKIP() << "the bounds of the element sizes hold for 64-bit builds with libstdc++";
#endif
}

// Levels, places and a closure are kept only where one of them is given, read as empty elsewhere, and copied whole.
TEST(RouteRecords, OnlyAnElementWithLevelsPlacesOrAClosureKeepsThem) {
  edge_element edge;
  edge.properties.set_sparse({});
  EXPECT_FALSE(edge.properties.sparse_values) << "all empty values take no room";
  EXPECT_FALSE(edge.properties.sparse().from_level);
  EXPECT_TRUE(edge.properties.sparse().administrative_area.empty());
  // A level of 0 is a given value and must not be taken for an absent one.
  const sparse_properties one_at_a_time[] = {{.from_level = 0},
                                             {.to_level = -1},
                                             {.level = 2},
                                             {.administrative_area = L"Library"},
                                             {.floor_name = L"Ground"},
                                             {.closure = edge_extent{0.25, 0.5}}};
  for (const sparse_properties& values : one_at_a_time) {
    edge.properties.set_sparse(values);
    EXPECT_TRUE(edge.properties.sparse_values);
  }
  edge.properties.set_sparse({.from_level = 1, .floor_name = L"Roof"});
  edge_element copy = edge;
  // Setting replaces all the values and does not merge them: the copy loses the floor name "Roof",
  // while the original keeps it.
  copy.properties.set_sparse({.from_level = 3});
  EXPECT_EQ(edge.properties.sparse().from_level, 1);
  EXPECT_EQ(edge.properties.sparse().floor_name, L"Roof");
  EXPECT_EQ(copy.properties.sparse().from_level, 3);
  EXPECT_TRUE(copy.properties.sparse().floor_name.empty());
  copy.properties.set_sparse({});
  EXPECT_FALSE(copy.properties.sparse_values);
  EXPECT_TRUE(edge.properties.sparse_values);
  EXPECT_FALSE(edge_element{}.properties.sparse().closure) << "the empty values were changed";
}

// A copied junction has a landmark of its own, and so has one given a copy.
TEST(RouteRecords, AJunctionsLandmarkIsCopiedWhole) {
  junction_element junction;
  EXPECT_FALSE(junction.reference_landmark);
  junction.reference_landmark = landmark_item{.landmark_id = 5};
  junction_element copy = junction;
  copy.reference_landmark->landmark_id = 6;
  EXPECT_EQ(junction.reference_landmark->landmark_id, 5);
  copy = junction;
  EXPECT_EQ(copy.reference_landmark->landmark_id, 5);
  // Assigns the junction to itself by way of a reference. An assignment that dropped its own
  // landmark before copying would lose it here.
  const junction_element& same = copy;
  copy = same;
  EXPECT_EQ(copy.reference_landmark->landmark_id, 5);
  copy.reference_landmark.reset();
  EXPECT_FALSE(copy.reference_landmark);
  EXPECT_TRUE(junction.reference_landmark);
  junction = copy;
  EXPECT_FALSE(junction.reference_landmark) << "an empty landmark is copied as empty";
}

// An element reads the values of a stop as empty until it is given them, and a copy has its own.
TEST(RouteRecords, OnlyAStopKeepsTheValuesOfAStop) {
  edge_element edge;
  EXPECT_FALSE(edge.properties.stop_values);
  EXPECT_FALSE(edge.properties.stop().wait);
  junction_element stop;
  // The first edit_stop makes the values and the second finds them again, so both the wait and the
  // origin are kept. Reading through stop() makes nothing.
  stop.properties.edit_stop().wait = 2.5;
  stop.properties.edit_stop().origin_id = 7;
  junction_element copy = stop;
  copy.properties.edit_stop().wait = 1;
  EXPECT_EQ(stop.properties.stop().wait, 2.5);
  EXPECT_EQ(copy.properties.stop().origin_id, 7);
  EXPECT_FALSE(edge.properties.stop().wait) << "the empty values were changed";
}

TEST(StreetNames, AStreetKeepsItsSpellingAndItsFirstPlace) {
  Laid route({{0, L"Straße"}, {0}, {0, L"Oak"}}, {}, [](directions_route& laid) {
    laid.first_edge().next_edge().edge().names = {
        {.name = L"B1"}, {.name = L"b1", .suffix_type = L"Rd"}, {.name = L"STRASSE"}};
  });
  std::vector<std::wstring_view> names;
  for (const name_record& name : route.Edge(1).names) names.push_back(name.display);
  // STRASSE is the same street as the Straße of edge 0 in spite of capitals and ß, so it takes
  // that spelling and moves to the front. The list still has three entries, the last without a
  // text.
  EXPECT_THAT(names, ElementsAre(L"Straße", L"b1 Rd", L""));
}

// Elements share a list until one of them changes its own; a change for the street changes it for all of them.
TEST(StreetNames, EdgesShareTheListOfAStreetUntilOneChangesItsOwn) {
  shared_name_list first{{.name = L"Main"}, {.name = L"Oak"}};
  shared_name_list second = first;
  EXPECT_TRUE(second.shares(first));
  // edit() gives a list that is shared a copy of its own before the change, so first still reads
  // Main.
  second.edit().front().name = L"Elm";
  EXPECT_FALSE(second.shares(first));
  EXPECT_EQ(first.front().name, L"Main");
  EXPECT_EQ(second[1].name, L"Oak");
  shared_name_list third = first;
  // edit_shared() changes the list in place, so every holder sees Ash.
  third.edit_shared()[1].name = L"Ash";
  EXPECT_EQ(first[1].name, L"Ash");
  EXPECT_EQ(first, third);
  EXPECT_EQ(first, (shared_name_list{{.name = L"Main"}, {.name = L"Ash"}})) << "equal names are equal lists";
  EXPECT_TRUE(shared_name_list().empty());
  EXPECT_FALSE(shared_name_list(name_list{}).shares(first));
}

// The spellings of the streets around them give two edges the same names whether they share one list or hold a
// copy each.
TEST(StreetNames, EdgesThatShareTheirNamesReadAsIfEachHadItsOwn) {
  const auto prepared = [](bool shared) {
    Laid route({{0, L"Straße"}, {0}, {0}, {0, L"b1"}, {0, L"Oak"}}, {}, [&](directions_route& laid) {
      edge_element& one = laid.first_edge().next_edge().edge();
      edge_element& two = laid.first_edge().next_edge().next_edge().edge();
      one.names = {{.name = L"B1"}, {.name = L"b1", .suffix_type = L"Rd"}, {.name = L"STRASSE"}};
      // Either the same list or a new one with equal names, so the two runs differ only in the
      // sharing.
      two.names = shared ? one.names : shared_name_list(one.names.list());
    });
    // Lists that start out shared must still be shared if their names end up equal; lists that
    // start apart must not be joined.
    EXPECT_EQ(route.Edge(1).names.shares(route.Edge(2).names), shared && route.Edge(1).names == route.Edge(2).names);
    std::vector<std::vector<std::wstring_view>> names;
    for (size_t i = 1; i < 4; ++i) {
      std::vector<std::wstring_view>& edge = names.emplace_back();
      for (const name_record& name : route.Edge(i).names) edge.push_back(name.display);
    }
    return names;
  };
  EXPECT_EQ(prepared(true), prepared(false));
}

TEST(StreetNames, OnlyShortGapsAreBridged) {
  // Names the second half of an unnamed gap after a stretch of Main; goes_on lets Main continue
  // behind the gap.
  const auto gap_name = [](double street, double gap, bool goes_on = true, std::wstring_view stop_name = L"") {
    std::vector<Leg> legs{{0, L"Main", road, {}, street},
                          {0, L"", road, {}, gap / 2},
                          {0, L"", road, {}, gap / 2, {}, {.stop = stop_name}}};
    if (goes_on) legs.push_back(legs[0]);
    Laid route(legs, {.meters_per_unit = 1000});
    SmoothSegmentNames(route);
    return std::wstring(FirstName(route.Edge(2).names).display);
  };
  EXPECT_EQ(gap_name(500, 100), L"Main");
  // A stop inside the gap prevents the bridging that the same lengths allow in the line before.
  EXPECT_EQ(gap_name(500, 100, true, L"Shop"), L"");
  EXPECT_EQ(gap_name(13000, 200), L"");
  // The length of the street counts too: a gap of 200 is left open after 13000 and bridged after
  // 15000.
  EXPECT_EQ(gap_name(15000, 200), L"Main");
  // Where Main does not come back, only a much shorter gap takes its name: 5 does, 12 does not.
  EXPECT_EQ(gap_name(500, 5, false), L"Main");
  EXPECT_EQ(gap_name(500, 12, false), L"");
}

TEST(ConfigurationChecks, LogWhatIsMissingOrOfTheWrongType) {
  const auto code = [](error_code value) { return testing::Field(&directions_messages::coded_issue::code, value); };
  data_access data;
  directions_messages log;
  ValidateDirectionsConfiguration(data, log);
  ValidateSolveResultFields(data, log);
  EXPECT_THAT(log.errors, ElementsAre(code(error_code::not_configured), code(error_code::solve_required)));

  // The log only grows, so the two errors above would otherwise be counted again.
  ClearDirectionsMessages(log);
  data.configuration.configured = true;
  name_details_schema& details = data.schema.name_details;
  details.id = 3;
  for (field* descriptor : details.RequiredFields()) descriptor->index = 1;
  // An index of -1 means that the field was not found, so this is the one required field reported
  // as missing.
  details.voice_text.index = -1;
  for (field* wrong : {&data.configuration.road_class, &data.configuration.time, &details.country_region}) {
    wrong->index = 2;
    wrong->state = field_state::type_mismatch;
  }
  ValidateDirectionsConfiguration(data, log);
  // Two attributes of the wrong type, road class and time, give one error together. The wrong
  // field of the name table is listed among the type mismatches instead.
  EXPECT_THAT(log.errors, ElementsAre(code(error_code::no_length_attribute), code(error_code::invalid_attribute_type)));
  EXPECT_THAT(log.missing_fields, ElementsAre(testing::FieldsAre(L"", L"VoiceText")));
  EXPECT_THAT(log.type_mismatches, ElementsAre(testing::FieldsAre(L"", L"CountryRegionCode")));
}

TEST(ConfigurationChecks, VoiceNeedsTheNameTableAndTheFieldsOfEveryName) {
  DirectionsSchema schema;
  EXPECT_FALSE(CheckVoiceNameSupport(schema));
  schema.name_details.id = 3;
  source_schema& streets = schema.sources.emplace_back();
  streets.shape.type = field_type::polyline;
  street_name_fields& name = streets.street_names.emplace_back();
  EXPECT_FALSE(CheckVoiceNameSupport(schema));
  // The name needs both fields, its language and its class.
  name.language.index = name.name_class.index = 1;
  EXPECT_TRUE(CheckVoiceNameSupport(schema));
  // Once the source has a country region field, those two fields are no longer enough.
  streets.country_region.single.index = 2;
  EXPECT_FALSE(CheckVoiceNameSupport(schema));
}

}  // namespace
}  // namespace kovu::travexor::directions::test
