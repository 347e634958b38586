/*
 * Checks which maneuvers are told for a route and in what words. Each row of a table gives legs
 * and the expected items; the legs are laid out as a fake network, run through a trip, and the
 * items between the first departure and the finish are turned into strings. The same row is then
 * run mirrored, rotated, digitized backwards and in another unit, with left and right swapped back
 * and compass words removed before comparing. The tests after the table set azimuths by hand or
 * vary a length, to pin down the exact bounds at which the telling changes.
 */
#include <gmock/gmock.h>

#include <regex>

#include "platform/com/utf8.h"
#include "tests/travexor/directions/core/fake_network.h"

namespace kovu::travexor::directions::test {
namespace {

using enum element_type;

// Side roads decide whether a bend is a choice at all, so most turns in the table come with this
// pair or with the road going on ahead.
const std::vector<SideRoad> kCross{{90, L"Cross"}, {-90, L"Cross"}};
const std::vector<SideRoad> kAhead{{0, L"Main"}};
const flag_set<edge_flag> kInside{edge_flag::intersection};
const flag_set<edge_flag> kOneWay{edge_flag::one_way};

/// Each item is "code|name|sentence". Left out are the start, the first departure and the finish, which all cases
/// share.
struct Case {
  const char* title;
  std::vector<Leg> legs;
  std::vector<std::string> items;
  Style style = Style::kDesktop;
  // Handed on to the network. SummerTime sets it 1e-5 days, less than a second, after the noon
  // start, so the clocks change while the traveler is on the first leg.
  std::optional<double> summer_time_from;
};

/// Names a case in a test's description; the bytes of the whole struct hold padding that was never written.
void PrintTo(const Case& c, std::ostream* out) { *out << c.title; }

// These serve mostly as first legs, where a turn of 0 means north. Later in a route the same leg
// means straight on, as in Buildings, which also ends with the path it began with.
const Leg kMain{0, L"Main"};
const Leg kHighway{0, L"A1", highway_road};
// The level holds at the leg's end, so the escalators in the Escalator case start from level 1 and
// their two rides, to 2 and 3, are told as one.
const Leg kHall{0, L"Hall", hallway, {}, 20, {}, {.area = L"Library", .level = 1}};
const Leg kPath{0, L"Path", walkway};
const Leg kLane{0, L"Lane", sailing_line};

// An empty list means that nothing is told between the departure and the finish. In Roundabout,
// the side road where the second circle edge starts is exit one; the road at the third only leads
// in and is not counted, so Oak is the second exit. In SlipRoad, bends of 40 and 50 degrees on
// either end of a maneuver edge count as one right turn. Names in new rows must not contain a word
// that Mirrored swaps, since the network keeps names as they are when it mirrors the legs.
const Case kCases[] = {
    {"Turn", {kMain, {90, L"Oak", road, kAhead}}, {"305|Oak|Turn right onto Oak"}},
    {"TurnAtNamedJunction",
     {kMain, {-140, L"Oak", road, kAhead, 500, {}, {.junction_name = L"Five Ways"}}},
     {"206|Oak|Make a sharp left at Five Ways onto Oak"}},
    {"NameChange", {kMain, {10, L"Oak"}}, {"52|Oak|Continue straight onto Oak"}},
    {"BendIsNotTold", {kMain, {44, L"MAIN", road, kCross}}, {}},
    {"TurnToStay",
     {kMain, {80, L"Main", road, {{0, L"Elm"}, {-90, L"Elm"}}}},
     {"305|Main|Turn right at Elm to stay on Main"}},
    {"TurnOntoSignedHighway",
     {kMain, {30, L"Ring", highway_road, kCross, 500, {}, {.sign_branch = L"A1", .sign_toward = L"Bern"}}},
     {"304||Bear right onto A1 toward Bern"}},
    {"TurnAtLandmark",
     {kMain,
      {90,
       L"Oak",
       road,
       kAhead,
       500,
       {},
       {.guidance = guidance_type::turn, .landmark = L"church", .phrase = L"after the church"}}},
     {"305|Oak|Turn right after the church onto Oak"}},
    {"TurnAtLandmarkWithoutPhrase",
     {kMain, {90, L"Oak", road, kAhead, 500, {}, {.guidance = guidance_type::turn, .landmark = L"the mill"}}},
     {"305|Oak|Turn right onto Oak. Look for the mill"}},
    {"TurnAtLight",
     {kMain, {90, L"Oak", road, kAhead, 500, {}, {.guidance = guidance_type::traffic_light}}},
     {"305|Oak|At the traffic light, turn right onto Oak"}},
    {"DoubleTurn",
     {kMain, {90, L"Oak", road, kAhead, 60}, {-90, L"Elm", road, kCross}},
     {"307|Oak|Turn right onto Oak, then immediately turn left to follow Elm"}},
    {"TwoTurns",
     {kMain, {90, L"Oak", road, kAhead, 70}, {90, L"Elm", road, kCross}},
     {"305|Oak|Turn right onto Oak", "305|Elm|Turn right onto Elm"}},
    {"ThroughIntersection",
     {kMain,
      {0, L"Main", road, kCross, 15, kInside},
      {-90, L"Oak", road, kAhead, 15, kInside},
      {0, L"Oak", road, kCross}},
     {"205|Oak|Turn left onto Oak"}},
    {"SlipRoad",
     {kMain, {40, L"", road, kAhead, 80, {edge_flag::maneuver}}, {50, L"Oak", road, kCross}},
     {"305|Oak|Turn right onto Oak"}},
    {"Reversal", {kMain, {180, L"Main", road, kCross}}, {"303|Main|Make a U-turn at Cross and go back on Main"}},
    {"UTurnThroughIntersection",
     {{0, L"Main", road, {}, 500, kOneWay}, {-90, L"Cross", road, kAhead, 80, kInside}, {-90, L"Main", road, kCross}},
     {"303|Main|Make a U-turn at Cross and go back on Main"}},
    {"UTurnThroughGap",
     {{0, L"Main", road, {}, 500, kOneWay},
      {-90, L"", road, kAhead, 20, {}, {.guidance = guidance_type::stop_sign}},
      {-90, L"Main", road, kAhead}},
     {"303|Main|At the stop sign, make a U-turn and go back on Main"}},
    {"Roundabout",
     {kMain,
      {60, L"", roundabout_road, kCross, 20},
      {-60, L"", roundabout_road, {{90}}, 20},
      {-60, L"", roundabout_road, {{90, L"", road, {edge_flag::incoming}}}, 20},
      {40, L"Oak", road, kCross}},
     {"302|Oak|At the roundabout, take the second exit onto Oak"}},
    {"RoundaboutToRamp",
     {kMain,
      {60, L"", roundabout_road, kCross, 20},
      {40, L"", ramp, kCross},
      {-10, L"", ramp, {{20, L"", ramp}}},
      {0, L"A1", highway_road, kCross}},
     {"302|A1|At the roundabout, take the first exit onto the ramp to A1", "200|A1|Keep left at the fork to join A1"}},
    {"RoundaboutUTurn",
     {kMain, {60, L"", roundabout_road, kCross, 60}, {-200, L"Main", road, kCross, 30}, {-40, L"Main"}},
     {"303|Main|At the roundabout, take the first exit to go back on Main"}},
    {"HighwayStayEvent",
     {kHighway, {60, L"", roundabout_road, kCross, 40}, {-60, L"A1", highway_road, kCross}},
     {"1000|A1|At the roundabout, take the first exit to stay on A1"}},
    {"HighwayStayManeuver",
     {kHighway, {60, L"", roundabout_road, kCross, 40}, {-60, L"A1", highway_road, kCross}},
     {"302|A1|At the roundabout, take the first exit onto A1"},
     Style::kNavigation},
    {"EndsOnRoundabout", {kMain, {60, L"", roundabout_road, kCross, 40}}, {"103||Enter the roundabout"}},
    {"RampOntoHighway",
     {kMain, {30, L"", ramp, kAhead}, {-20, L"A1", highway_road, kCross}},
     {"301|A1|Take the ramp on the right to join A1"}},
    {"Exit",
     {kHighway,
      {5, L"", ramp, {{-5, L"A1", highway_road}}, 500, {}, {.sign_exit = L"12B", .sign_toward = L"Bern"}},
      {90, L"Oak", road, kCross}},
     {"301||Take exit 12B on the right toward Bern", "305|Oak|Turn right onto Oak"}},
    {"Fork", {kMain, {15, L"Oak", road, {{-15, L"Elm"}}}}, {"300|Oak|Keep right at the fork onto Oak"}},
    {"CentralFork", {kMain, {0, L"", road, {{-20}, {20}}}}, {"102||Keep to the middle at the fork"}},
    {"DividedHighwayIsNoFork", {kHighway, {10, L"A1", highway_road, {{-10, L"A1", highway_road}}}}, {}},
    {"RoadSplit",
     {kMain, {-10, L"Oak", major_road, {{60}}, 500, {}, {.splits = true}}},
     {"200|Oak|Keep left at the fork onto Oak"}},
    {"RoadSplitToStay",
     {kHighway, {-10, L"A1", highway_road, {{10, L"", ramp}}, 500, {}, {.splits = true, .sign_exit = L"7"}}},
     {"1000|A1|Keep left at exit 7 to stay on A1"}},
    {"Ferry",
     {kMain, {0, L"Dover Line", ferry}, {90, L"Quay"}},
     {"100|Dover Line|Take the ferry: Dover Line", "305|Quay|Turn right onto Quay"}},
    {"Transit",
     {kMain, {0, L"", transit}, {90, L"", transit}, {0, L"Oak"}},
     {"52||Take public transit", "52|Oak|Continue straight onto Oak"}},
    {"Stop",
     {kMain, {0, L"Main", road, {}, 500, {}, {.stop = L"Shop"}}},
     {"50|Shop|Arrive at Shop", "51|Shop|Leave Shop", "52|Main|Continue north on Main"}},
    {"TurnBackAtStop",
     {kMain, {180, L"Main", road, {}, 500, {}, {.stop = L"Shop"}}},
     {"50|Shop|Arrive at Shop", "51|Shop|Leave Shop", "303|Main|Turn around and head south on Main"}},
    {"Boundary", {kMain, {0, L"Main", road, {}, 500, {}, {.area = L"Kent"}}, kMain}, {"1005||Entering Kent"}},
    {"TimeZone",
     {kMain, {0, L"Main", road, {}, 500, {}, {.zone = 150}}},
     {"1002||The local time changes: set your clock forward 2 hr 30 min"}},
    {"TimeZonePastEdgeWithoutLength",
     {kMain, {0, L"Main", road, {}, 0, {}, {.zone = -60}}, {0, L"Main", road, {}, 500, {}, {.zone = -60}}},
     {"1002||The local time changes: set your clock back 1 hr"}},
    {"SummerTime",
     {kMain, kMain},
     {"1002||The local time changes: set your clock forward 1 hr"},
     Style::kDesktop,
     kNoon + 1e-5},
    {"Restriction",
     {kMain,
      {0, L"Main", road, {}, 500, {}, {.restricted = true}},
      {0, L"Main", road, {}, 500, {}, {.restricted = true}}},
     {"1006|Avoid Tolls|This part of the route is restricted: Avoid Tolls"}},
    {"Closure",
     {kMain, {0, L"Main", road, {}, 500, {}, {.closed = true}}, {0, L"Main", road, {}, 500, {}, {.closed = true}}},
     {"1006||The road is closed here"}},
    {"LanesHaveNoText", {kMain, {0, L"Main", road, {}, 500, {}, {.has_lanes = true}}}, {}},
    {"SpatialLandmarks",
     {kMain,
      {0, L"Main", road, {}, 500, {}, {.corner_landmark = L"Unseen", .left_landmark = L"Bank"}},
      {90, L"Oak", road, kAhead, 500, {}, {.corner_landmark = L"Mill", .left_landmark = L"Mill"}},
      {90, L"Elm", road, kAhead, 500, {}, {.corner_landmark = L"Mill"}}},
     {"1001|Bank|Pass Bank on the left", "305|Oak|Turn right onto Oak", "1001|Mill|Look for Mill",
      "305|Elm|Turn right onto Elm"}},
    {"ReferenceLandmarks",
     {kMain,
      {0,
       L"Main",
       road,
       {},
       500,
       {},
       {.guidance = guidance_type::confirmation, .landmark = L"zoo", .phrase = L"past the zoo"}},
      {0, L"Main", road, {}, 500, {}, {.guidance = guidance_type::railway_crossing}}},
     {"1001|zoo|Continue past the zoo on the left", "1001||Cross the railroad tracks"}},

    {"SeaTurn",
     {kLane, {90, L"Sound", sailing_line}, {5, L"Bay", sailing_line}},
     {"305|Sound|Turn to starboard and follow Sound", "52|Bay|Continue east along Bay"}},
    {"SeaEvents",
     {kLane,
      {0, L"Lane", sailing_line, {}, 0, {}, {.zone = 30}},
      {0, L"Lane", sailing_line, {}, 500, {}, {.zone = 30, .restricted = true}}},
     {"1002||The local time changes: set your clock forward 30 min",
      "1006|Avoid Tolls|This part of the route is restricted: Avoid Tolls"}},

    {"IndoorTurn",
     {kHall,
      {40, L"", hallway, {}, 1, {}, {.area = L"Library"}},
      {48, L"Wing", hallway, {}, 20, {}, {.area = L"Library"}}},
     {"305|Wing|Turn right"},
     Style::kCampus},
    {"IndoorLandmarks",
     {kHall,
      {-90, L"", hallway, {}, 20, {}, {.area = L"Library", .corner_landmark = L"Desk", .left_landmark = L"Cafe"}}},
     {"205||Turn left near Desk", "52|Cafe|Walk past Cafe on the left"},
     Style::kCampus},
    {"Escalator",
     {kHall,
      {0, L"", escalator, {}, 9, {}, {.area = L"Library", .level = 2}},
      {0, L"", escalator, {}, 9, {}, {.area = L"Library", .level = 3}},
      {100, L"", hallway, {}, 20, {}, {.area = L"Library", .floor = L"Floor 3", .corner_landmark = L"Kiosk"}}},
     {"401|Floor 3|Take the escalator up to Floor 3", "305||Turn right", "1001|Kiosk|Look for Kiosk"},
     Style::kCampus},
    {"OutdoorStairs",
     {kPath, {0, L"", pedestrian_ramp}, {20, L"Terrace", walkway, kCross}},
     {"154||Take the ramp", "304|Terrace|Bear right"},
     Style::kCampus},
    {"WalkwayTurn",
     {kPath, {-20, L"Mall", walkway, kCross, 50, {}, {.sign_toward = L"Gym"}}},
     {"204|Mall|Bear left and follow Mall toward Gym"},
     Style::kCampus},
    {"StreetTurnOnFoot", {kMain, {10, L"Oak"}}, {"52|Oak|Bear slightly right and follow Oak"}, Style::kCampus},
    {"Buildings",
     {kPath, kHall, {0, L"", hallway, {}, 20, {}, {.area = L"Annex"}}, kPath},
     {"52|Hall|Enter Library", "52|Hall|Continue through Hall", "1000||Continue into Annex", "52|Path|Exit Annex",
      "52|Path|Continue along Path"},
     Style::kCampus},
};

// The code is written as its number, so a row fails when the kind of maneuver changes even if the
// sentence does not. An item without a name leaves the middle part empty, as in "304||Bear right
// onto A1 toward Bern".
std::string Describe(const DirectionItem& item) {
  return std::to_string(static_cast<int>(item.point_type)) + '|' + ToUtf8(FirstName(item.names).display) + '|' +
         ToUtf8(item.display_text);
}

// Turns the telling of a mirrored route back into that of the plain one by swapping whole words,
// codes included; words not in the table pass unchanged. Most codes differ by 100 between left and
// right, but the double turns cross over: 307 is right then left, whose mirror image is left then
// right, 208, while 308 is right twice and pairs with 207. The match is case-sensitive, so "Left"
// would stay.
std::string Mirrored(const std::string& text) {
  std::map<std::string, std::string> other{{"left", "right"}, {"port", "starboard"}, {"200", "300"}, {"201", "301"},
                                           {"202", "302"},    {"203", "303"},        {"204", "304"}, {"205", "305"},
                                           {"206", "306"},    {"207", "308"},        {"208", "307"}};
  // Adds the way back for each pair. The loop runs over a copy, so it does not visit the entries
  // it is adding.
  for (const auto& [a, b] : std::map(other)) other[b] = a;
  std::string result, word;
  // A word is only looked up once a character that is neither letter nor digit follows it. The
  // added line break flushes the last word and is taken off again at the end.
  for (char c : text + '\n') {
    if (std::isalnum(c)) {
      word += c;
    } else {
      result += (other.contains(word) ? other[word] : word) + c;
      word.clear();
    }
  }
  result.pop_back();
  return result;
}

// Runs one case in one layout and returns its items in the form the table uses. A missing template
// would show up as a warning, so none may be left behind, whatever the items say.
std::vector<std::string> Told(const Case& test, Layout layout) {
  FakeNetwork network(test.legs, layout);
  network.summer_time_from = test.summer_time_from;
  Trip trip(test.style);
  trip.Generate(network);
  EXPECT_THAT(trip.messages.warnings, testing::IsEmpty());
  std::vector<std::string> told;
  // Skips the start and the first departure in front and the finish at the back. Adding 1 to the
  // index instead of subtracting it from the unsigned size keeps the bound right for an empty
  // list.
  for (size_t i = 2; i + 1 < trip.items.size(); ++i)
    told.push_back(layout.mirrored ? Mirrored(Describe(trip.items[i])) : Describe(trip.items[i]));
  return told;
}

// Rotation changes the headings in the sentences, so "Continue north on Main" reads otherwise at
// 101.3 degrees. Each match is cut out, which takes both halves of "northeast". The expected items
// have to go through this as well, or the gaps would not match.
std::vector<std::string> WithoutCompass(std::vector<std::string> items) {
  static const std::regex kCompass("north|south|east|west");
  for (std::string& item : items) item = std::regex_replace(item, kCompass, "");
  return items;
}

class Maneuvers : public testing::TestWithParam<Case> {};

// The plain layout comes first and is compared in full, compass words included, as this is the
// only check of them here. The 48 layouts that follow, eight variants at six rotations, must tell
// the same but for the compass.
TEST_P(Maneuvers, AreToldAlikeHoweverTheStreetsAreLaidOut) {
  EXPECT_EQ(Told(GetParam(), {}), GetParam().items);
  for (int variant = 0; variant < 8; ++variant) {
    for (double rotation : {0.0, 37.0, 101.3, 163.9, 222.2, 341.0}) {
      // The bits of the variant switch the changes on independently: 5, for instance, is mirrored
      // and in the other unit but digitized forwards.
      const Layout layout{(variant & 1) != 0, rotation, (variant & 2) != 0, variant & 4 ? 1609.3470878864446 : 1};
      // Ends the test at the first layout that differs, so that one broken case does not report up
      // to 48 times.
      ASSERT_EQ(WithoutCompass(Told(GetParam(), layout)), WithoutCompass(GetParam().items))
          << variant << " at " << rotation;
    }
  }
}

// The title becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(, Maneuvers, testing::ValuesIn(kCases), [](const auto& test) { return test.param.title; });

// Legs are straight, so the curve is set by hand: the one-way edge leaves at 270, a left turn from
// north, and has swung round to 180 by its end. Going by its first heading alone, this would be a
// plain left; the way it ends makes it a U-turn.
TEST(ManeuversByExactAzimuths, UTurnOntoOneWayThatCurvesBack) {
  FakeNetwork network({kMain, {-90, L"Main", road, kAhead, 100, kOneWay}, {-90, L"Main"}});
  network.edit = [](directions_route& route) {
    route.first_edge().edge().immedaite_azimuth = MakeAzimuthPair(0, 0);
    route.first_edge().next_edge().edge().immedaite_azimuth = MakeAzimuthPair(270, 180);
  };
  EXPECT_EQ(Describe(Trip().Generate(network).items[2]), "303|Main|Make a U-turn and go back on Main");
}

// A road that turns back by 180 degrees is told as a U-turn, 303, as in the Reversal case. A ramp
// at the same angle gets 206, a sharp left, and takes its destination from the road after it.
TEST(ManeuversByExactAzimuths, RampStraightBackIsASharpTurn) {
  FakeNetwork network({kMain, {180, L"", ramp, kAhead}, {0, L"Oak"}});
  network.edit = [](directions_route& route) {
    route.first_edge().edge().immedaite_azimuth = MakeAzimuthPair(0, 0);
    route.first_edge().next_edge().edge().immedaite_azimuth = MakeAzimuthPair(180, 180);
  };
  EXPECT_EQ(Describe(Trip().Generate(network).items[2]), "206|Oak|Make a sharp left and take the ramp to Oak");
}

/// The codes told between the first departure and the finish, with the second edge bent to an exact heading.
std::vector<int> CodesAtHeading(std::vector<Leg> legs, float heading, Style style = Style::kDesktop) {
  FakeNetwork network(std::move(legs));
  network.edit = [heading](directions_route& route) {
    route.first_edge().edge().immedaite_azimuth = MakeAzimuthPair(0, 0);
    // With the first edge due north, the heading is also the angle of the turn. Both ends get the
    // same value, so the edge does not curve.
    route.first_edge().next_edge().edge().immedaite_azimuth = MakeAzimuthPair(heading, heading);
  };
  Trip trip(style);
  trip.Generate(network);
  std::vector<int> codes;
  for (size_t i = 2; i + 1 < trip.items.size(); ++i) codes.push_back(static_cast<int>(trip.items[i].point_type));
  return codes;
}

TEST(ManeuversByExactAzimuths, AreToldFromTheBoundsOfTheirAngles) {
  // Roads behind the junction make no fork with either way ahead.
  const std::vector<SideRoad> behind{{135}, {-135}};
  const Leg hall{0, L"Hall", hallway, {}, 20, {}, {.area = L"Library"}};
  const struct {
    std::vector<Leg> legs;
    float heading;
    // Empty where the bend must go untold.
    std::vector<int> codes;
    Style style = Style::kDesktop;
  } cases[] = {
      {{kMain, {0, L"Main", road, behind}}, 44.9f, {}},
      {{kMain, {0, L"Main", road, behind}}, 45, {304}},
      {{kMain, {0, L"Main", road, behind}}, 315, {204}},
      {{kMain, {0, L"Main", road, behind}}, 315.1f, {}},
      {{kMain, {0, L"Oak", road, behind}}, 0, {52}},
      {{kMain, {0, L"", road, behind}}, 0, {}},
      {{kMain, {0, L"Oak", road, behind}}, 15.1f, {304}},
      {{hall, {0, L"Wing", hallway, {{90}}, 20, {}, {.area = L"Library"}}}, 4, {}, Style::kCampus},
      {{hall, {0, L"Wing", hallway, {{90}}, 20, {}, {.area = L"Library"}}}, 85, {305}, Style::kCampus},
      {{hall, {0, L"Wing", hallway, {{90}}, 20, {}, {.area = L"Library"}}}, 95, {305}, Style::kCampus},
      {{hall, {0, L"Wing", hallway, {{90}}, 20, {}, {.area = L"Library"}}}, 265, {205}, Style::kCampus},
      {{hall, {0, L"Wing", hallway, {{90}}, 20, {}, {.area = L"Library"}}}, 356, {}, Style::kCampus},
      {{kPath, {0, L"Path", walkway, {{90}}}}, 14.9f, {}, Style::kCampus},
      {{kPath, {0, L"Path", walkway, {{90}}}}, 15, {52}, Style::kCampus},
      {{kPath, {0, L"Path", walkway, {{90}}}}, 345, {52}, Style::kCampus},
      {{kPath, {0, L"Path", walkway, {{90}}}}, 345.1f, {}, Style::kCampus},
      {{kMain, {0, L"Main", road, {{90}}}}, 44.9f, {}, Style::kCampus},
      {{kMain, {0, L"Main", road, {{90}}}}, 45, {304}, Style::kCampus},
  };
  for (const auto& [legs, heading, codes, style] : cases) {
    EXPECT_EQ(CodesAtHeading(legs, heading, style), codes)
        << ToUtf8(legs[1].name) << " at " << heading << (style == Style::kCampus ? " on foot" : "");
  }
}

// Two right turns are merged into one 308 while the edge between them is 64.37 m long, and are
// told as two 305s at 64.38 m. The table's cases at 60 and 70 m lie on either side of this bound.
TEST(ManeuversByExactAzimuths, DoubleTurnsEndAtTheirDistance) {
  const std::vector<SideRoad> cross{{90, L"Cross"}, {-90, L"Cross"}};
  // The braces make a vector holding the code 308, not one of 308 elements.
  for (const auto& [meters, codes] : {std::pair{64.37, std::vector{308}}, std::pair{64.38, std::vector{305, 305}}}) {
    FakeNetwork network({kMain, {90, L"Oak", road, kAhead, meters}, {90, L"Elm", road, cross}});
    std::vector<int> told;
    Trip trip;
    trip.Generate(network);
    for (size_t i = 2; i + 1 < trip.items.size(); ++i) told.push_back(static_cast<int>(trip.items[i].point_type));
    EXPECT_EQ(told, codes) << meters;
  }
}

}  // namespace
}  // namespace kovu::travexor::directions::test
