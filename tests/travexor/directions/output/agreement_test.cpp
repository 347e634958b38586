// All outputs of one run must tell the same story, and the one that the solver tells.

#include <gmock/gmock.h>

#include <random>

#include "platform/geometry/geometry_json.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/streets/real_streets.h"
#include "tests/travexor/directions/output/written_directions.h"

namespace kovu::test {
namespace {

/// What one output says of the maneuvers of a route.
struct Story {
  std::vector<std::wstring> texts;
  // Stays empty for outputs from which no types are read, and the comparison then skips it.
  std::vector<int32_t> types;
  double meters = 0;
  double minutes = 0;
  Ref<Geometry> line = Make<Geometry>(GeometryType::kPolyline);

  // Appends the piece of one maneuver, so that the whole route grows in travel order. A maneuver
  // may have no shape and then adds nothing.
  void AddLine(const Geometry* piece) {
    if (!piece) return;
    line->SetSpatialReference(piece->GetSpatialReference());
    line->AddSegments(piece->Curve());
  }
};

// Reads the feature classes by route identifier. The texts come from the points and the measures
// and shapes from the lines, so the two classes are checked against each other as well.
Story FromPointsAndLines(const WrittenDirections& written, int64_t route) {
  Story story;
  // The condition ends in AND, so each use has to add a second part.
  const std::wstring where = Format(L"RouteID = {} AND ", route);
  // Points with a type from 1000 up are left out, as are lines with a type above 2, because the
  // other outputs have no maneuver to match them.
  for (const Row* point : written.Rows(L"DirectionPoints", where + L"DirectionPointType < 1000")) {
    story.texts.push_back(point->Value(L"DisplayText").ToString());
  }
  for (const Row* line : written.Rows(L"DirectionLines", where + L"DirectionLineType <= 2")) {
    story.meters += line->Value(L"Meters").ToDouble();
    story.minutes += line->Value(L"Minutes").ToDouble();
    story.AddLine(line->Shape());
  }
  return story;
}

// Makes the same selection as for the feature classes, but by hand, as the JSON cannot be queried.
Story FromJson(const WrittenDirections& written, int64_t route) {
  Story story;
  for (const Json& point : written.points_json[L"features"].items()) {
    const Json& values = point[L"attributes"];
    if (values[L"RouteID"].AsInt64() != route || values[L"DirectionPointType"].AsInt64() >= 1000) continue;
    story.texts.push_back(values[L"DisplayText"].AsString());
  }
  for (const Json& line : written.lines_json[L"features"].items()) {
    const Json& values = line[L"attributes"];
    if (values[L"RouteID"].AsInt64() != route || values[L"DirectionLineType"].AsInt64() > 2) continue;
    story.meters += values[L"Meters"].AsDouble();
    story.minutes += values[L"Minutes"].AsDouble();
    story.AddLine(
        GeometryFromJson(line[L"geometry"], SpatialReferenceFromJson(written.lines_json[L"spatialReference"])));
  }
  return story;
}

// These rows know their route by name and not by identifier, so the route names within one
// analysis have to differ. One row holds text, type, measures and shape together.
Story FromTextRows(const WrittenDirections& written, const std::wstring& route) {
  Story story;
  for (const Row* row : written.Rows(L"Directions", Format(L"RouteName = '{}' AND SubItemType = 1", route))) {
    story.texts.push_back(row->Value(L"Text").ToString());
    story.types.push_back(row->Value(L"Type").ToInt32());
    story.meters += row->Value(L"DriveDistance").ToDouble();
    story.minutes += row->Value(L"ElapsedTime").ToDouble();
    story.AddLine(row->Shape());
  }
  return story;
}

// Reads the street directions through their interfaces by the route's place in the output. They
// add no line, so that of the story stays empty.
Story FromStreet(const WrittenDirections& written, int32_t index) {
  Story story;
  for (const auto& direction : written.Street(index)) {
    story.texts.push_back(Get(direction, &IDirectionTexts::get_String, 0));
    story.types.push_back(static_cast<int32_t>(Get(direction, &IDirectionManeuver::get_ManeuverType)));
    // The cumulative length is the distance before this direction, so it is compared before the
    // direction's own length is added.
    EXPECT_NEAR(Get(direction, &IRZStreetDirection2::get_CumulativeLength), story.meters, 1e-3);
    story.meters += Get(direction, &IRZStreetDirection::get_Length);
    story.minutes += Get(direction, &IRZStreetDirection::get_Time);
  }
  return story;
}

// The compact directions carry a shape as well, which a further interface of the same object
// gives.
Story FromCompact(const WrittenDirections& written, int32_t index) {
  Story story;
  for (const auto& direction : written.Compact(index)) {
    story.texts.push_back(Get(direction, &IRZCompactStreetDirection::get_Text));
    story.types.push_back(static_cast<int32_t>(Get(direction, &IDirectionManeuver::get_ManeuverType)));
    story.meters += Get(direction, &IRZCompactStreetDirection::get_Length);
    story.minutes += Get(direction, &IRZCompactStreetDirection::get_Time);
    story.AddLine(
        Get(Require<IRZCompactStreetDirectionImpl3>(direction), &IRZCompactStreetDirectionImpl3::get_Geometry));
  }
  return story;
}

void ExpectSamePath(const Geometry& line, const Geometry& route) {
  // The pieces must join without a gap. A second part would mean that one maneuver does not start
  // where the last one ended.
  ASSERT_EQ(line.PartCount(), 1u);
  EXPECT_NEAR(line.Length(), route.Length(), 1e-6 * route.Length());
  // Steps of 1/16 are exact in binary, so the loop reaches 1 and compares 17 points, both ends
  // included. Equal lengths alone would not show a different path.
  for (double fraction = 0; fraction <= 1; fraction += 1.0 / 16) {
    const Vertex actual = PointAt(line.Curve(), fraction);
    EXPECT_LT(Distance(actual, PointAt(route.Curve(), fraction)), 1e-5 * route.Length()) << fraction;
  }
  // The measure at the end of the line must match that of the solved route too.
  EXPECT_NEAR(line.ToPoint().m, route.ToPoint().m, 1e-4);
}

// Compares each output with the solver's own route row. Features are found by the row's
// identifier, text rows by its name and the direction objects by a running index, so the objects
// have to come in the order of the rows.
void ExpectAgreement(const Analysis& analysis, const WrittenDirections& written, std::wstring_view routes_class) {
  int32_t index = 0;
  for (const Row* route : analysis.Rows(routes_class)) {
    const std::wstring name = route->Value(L"Name").ToString();
    SCOPED_TRACE(ToUtf8(name));
    const double meters = route->Value(L"Total_Meters").ToDouble();
    const double minutes = route->Value(L"Total_Minutes").ToDouble();
    const Story street = FromStreet(written, index);
    // Even the shortest route here has a departure, something in between and an arrival. Without
    // this check, outputs that are all empty could agree.
    ASSERT_GE(street.texts.size(), 3u);
    for (const Story& story : {FromPointsAndLines(written, route->Id()), FromJson(written, route->Id()),
                               FromTextRows(written, name), FromCompact(written, index), street}) {
      EXPECT_EQ(story.texts, street.texts);
      EXPECT_TRUE(story.types.empty() || story.types == street.types);
      EXPECT_NEAR(story.meters, meters, 1e-5 * meters);
      EXPECT_NEAR(story.minutes, minutes, 1e-5 * minutes);
      // The story from the street directions has no shape to compare. Its copy in the list still
      // refers to the same line object, which is how it is recognised and passed over.
      if (story.line != street.line) ExpectSamePath(*story.line, *route->Shape());
    }
    EXPECT_NEAR(Get(written.Summary(index), &IRZStreetDirection::get_Length), meters, 1e-5 * meters);
    EXPECT_NEAR(Get(written.CompactSummary(index), &IRZCompactStreetDirectionSummary::get_TotalTime), minutes, 1e-4);
    ++index;
  }
  // Without any route the loop would check nothing and the test would pass.
  EXPECT_GT(index, 0);
}

class OutputsAgree : public testing::TestWithParam<SolvePath> {
 protected:
  // BC takes 2.5 minutes, so time does not simply follow length, and an output that mixed up the
  // two would be noticed. The one-way street CF limits which way round the middle block can be
  // driven.
  TestNetwork town_ = Streets(R"(
      A---B---C---D
          |   |
      G---E---F---H
          |
          I)")
                          .Name("ABCD", L"High Street")
                          .Name("BEI", L"Mill Lane")
                          .OneWay("CF")
                          .Minutes("BC", 2.5)
                          .Build();
};

TEST_P(OutputsAgree, OnRoutesWithSeveralStops) {
  Analysis routes = RouteAnalysis(town_.network(), GetParam());
  // The first route has three stops and the second two, so there is an intermediate stop and also
  // a second route that must not mix with the first. Some stops lie within a street and others at
  // its end.
  for (const auto& [route, point] : {std::pair(L"One", town_.Point("AB", 0.3)),
                                     std::pair(L"One", town_.Point("EI", 0.6)), std::pair(L"One", town_.Point('D')),
                                     std::pair(L"Two", town_.Point('H')), std::pair(L"Two", town_.Point("CD"))}) {
    routes.Add(L"Stops", point, {{L"RouteName", route}});
  }
  ExpectAgreement(routes, WrittenDirections(routes), L"Routes");
}

TEST_P(OutputsAgree, OnClosestFacilityRoutesInBothDirections) {
  // The direction decides which end of the route is the facility and which the incident, so both
  // are run.
  for (const bool inbound : {true, false}) {
    Analysis closest = ClosestFacilityAnalysis(
        town_.network(), inbound ? TravelDirection::kToFacility : TravelDirection::kFromFacility, GetParam());
    closest.Add(L"Facilities", town_.Point("CD", 0.25), {{L"Name", L"Station"}});
    closest.Add(L"Incidents", town_.Point("EI"), {{L"Name", L"Fire"}});
    closest.Add(L"Incidents", town_.Point('H'), {{L"Name", L"Flood"}});
    const WrittenDirections written(closest);
    ExpectAgreement(closest, written, L"CFRoutes");

    // Type 51 marks where a route starts and 50 where it ends. Inbound routes start at the
    // incident, so there the incident has 51 and the facility 50.
    const std::wstring at_incident = Format(L"DirectionPointType = {}", inbound ? 51 : 50);
    const std::wstring at_facility = Format(L"DirectionPointType = {}", inbound ? 50 : 51);
    EXPECT_THAT(written.Column(L"DirectionPoints", L"IncidentID", at_incident), testing::ElementsAre("1", "2"));
    // Each point fills only the column of its own kind. An incident's point therefore has no
    // facility.
    EXPECT_THAT(written.Column(L"DirectionPoints", L"FacilityID", at_incident), testing::ElementsAre("", ""));
    // Both incidents are served by the one station.
    EXPECT_THAT(written.Column(L"DirectionPoints", L"FacilityID", at_facility), testing::ElementsAre("1", "1"));
    EXPECT_EQ(written.workspace->OpenTable(L"DirectionPoints")->FindField(L"StopID"), -1);

    // With routeData set, the points are written as those of stops, with StopID in place of the
    // two separate columns.
    const Json as_stops = WrittenDirections(closest, PropertySet::Of({{L"routeData", true}})).points_json;
    EXPECT_TRUE(as_stops[L"fieldAliases"].Has(L"StopID"));
    EXPECT_TRUE(as_stops[L"features"][0][L"attributes"].Has(L"StopID"));
    // The first feature is the start of the first route, which is the incident when inbound and
    // the facility otherwise.
    EXPECT_TRUE(written.points_json[L"features"][0][L"attributes"].Has(inbound ? L"IncidentID" : L"FacilityID"));
  }
}

INSTANTIATE_TEST_SUITE_P(, OutputsAgree, testing::ValuesIn(kBothPaths), testing::PrintToStringParamName());

TEST(OutputsOnRealStreets, Agree) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  std::vector<RealPlace> places = streets.Places();
  // Places are mixed so that the stops of a route are not neighbours in the source. The seed is
  // fixed to keep the choice the same between runs.
  std::ranges::shuffle(places, std::mt19937(7));
  Analysis routes = RouteAnalysis(streets.network());
  // A place that cannot be located is skipped and does not fail the whole solve.
  Check(routes.settings()->put_IgnoreInvalidLocations(true));
  // Takes at most 45 places, three to a route and so 15 routes. A last group with fewer than three
  // is left out: 44 places give 14 routes. The index of the first stop serves as the route name.
  for (size_t i = 0; i + 3 <= std::min<size_t>(places.size(), 45); i += 3) {
    for (size_t stop = i; stop < i + 3; ++stop)
      routes.Add(L"Stops", places[stop].point, {{L"RouteName", std::to_wstring(i)}});
  }
  ExpectAgreement(routes, WrittenDirections(routes), L"Routes");
}

}  // namespace
}  // namespace kovu::test
