/*
 * Drives whole trips over small fake networks and checks what surrounds the maneuvers: sentences,
 * voice texts, times, spans, warnings and names. A test builds a network from legs, changes the
 * finished elements through the edit hook where a leg cannot express the case, and lets a trip
 * generate its items. Settings have to be changed before Generate. The last test calls the number
 * reader directly, without a route.
 */
#include <gmock/gmock.h>

#include "tests/travexor/directions/core/fake_network.h"
#include "travexor/directions/core/model/item_spans.h"
#include "travexor/directions/core/text/spoken_text.h"

namespace kovu::travexor::directions::test {
namespace {

using enum element_type;
using testing::ElementsAre;

constexpr double kMinute = 1.0 / 1440;
const LanguageTag kEnglish{PackCode("en")};
// East along Main, then right and south along Oak, with Elm leaving to the left at the corner. At
// a kilometer a minute the turn comes after one minute and the finish after three.
const std::vector<Leg> kCorner{{90, L"Main", road, {}, 1000}, {90, L"Oak", road, {{-90, L"Elm"}}, 2000}};

TEST(Generation, TellsAWholeTripWithTimesAndLengths) {
  FakeNetwork network(kCorner);
  network.edit = [](directions_route& route) {
    stop_properties& work = route.last_junction().element().properties.edit_stop();
    work.violation = 5;
    work.arrive_curb_approach = 1;
  };
  Trip trip;
  trip.Generate(network);
  EXPECT_THAT(trip.Sentences(), ElementsAre("Start at Home", "Head east on Main toward Oak / Elm",
                                            "Turn right onto Oak", "Finish late at Work, on the right"));
  EXPECT_EQ(trip.items[1].voice_instruction, L"Head east on Main toward Oak, Elm");
  const DirectionItem& turn = trip.items[2];
  EXPECT_EQ(turn.short_voice_instruction, L"Turn right");
  EXPECT_NEAR(*turn.azimuth, 180, 1e-3);
  EXPECT_DOUBLE_EQ(turn.arrival_time, kNoon + kMinute);
  EXPECT_DOUBLE_EQ(turn.spans.at(0).meters, 2000);
  EXPECT_DOUBLE_EQ(trip.items[3].arrival_time, kNoon + 3 * kMinute);
}

// The wording goes by the type of the first edge. The hall route begins with an edge that has no
// length and no name, so its departure is told from the edge after it. The highway runs east, yet
// with a compass direction set on its name the sentence gives no heading.
TEST(Generation, EachSetHasItsOwnDeparture) {
  FakeNetwork sea({{-45, L"Lane", sailing_line}});
  EXPECT_EQ(Trip().Generate(sea).Sentences()[1], "Sail northwest along Lane");
  FakeNetwork campus({{0, L"", hallway, {}, 0}, {0, L"Hall", hallway, {}, 9, {}, {.area = L"Library"}}});
  EXPECT_EQ(Trip(Style::kCampus).Generate(campus).Sentences()[1], "Continue through Hall");
  FakeNetwork highway({{90, L"I-5 North", highway_road}});
  highway.edit = [](directions_route& route) {
    route.first_edge().edge().names.edit()[0].compass_direction = L"North";
  };
  EXPECT_EQ(Trip().Generate(highway).Sentences()[1], "Take I-5 North");
}

TEST(Generation, RouteWithoutEdgesHasOnlyItsStops) {
  struct Unsolved : FakeNetwork {
    Unsolved() : FakeNetwork({}) {}
    // Appends two stops with no edge between them. The route's size after each append serves as
    // the id, which keeps the two stops apart and matches the ids held by the route.
    void begin_route(directions_route& route) override {
      for (int64_t* id : {&route.origin_id, &route.destination_id}) {
        junction_element& junction = route.AppendJunctionElement();
        junction.type = stop;
        junction.sid = schema.origins.id;
        junction.soid = *id = route.size();
      }
    }
  } network;
  for (Style style : {Style::kDesktop, Style::kCampus}) {
    EXPECT_THAT(Trip(style).Generate(network).Sentences(),
                ElementsAre("Start your trip", "Finish at your destination"));
  }
}

// The shop gets the origin's soid but another sid, so comparing the first alone would take it for
// the origin. Index 3 follows the start, the departure and the arrival.
TEST(Generation, StopOfAnotherClassWithTheOriginsIdIsNotTheOrigin) {
  FakeNetwork network({{0, L"Main"}, {0, L"Main", road, {}, 500, {}, {.stop = L"Shop"}}});
  network.edit = [](directions_route& route) {
    element_base& shop = route.first_junction().next_junction().element();
    shop.soid = route.origin_id;
    shop.sid = 7;
  };
  EXPECT_EQ(Trip().Generate(network).Sentences()[3], "Leave Shop");
}

// With a way point in place of the first stop, the departure and the landmarks beside both legs go
// untold, while the start, turn and finish remain.
TEST(Generation, LegWithoutAStartingStopTellsNoLandmarks) {
  FakeNetwork network({{0, L"Main", road, {}, 500, {}, {.left_landmark = L"Mill"}},
                       {90, L"Oak", road, {}, 500, {}, {.left_landmark = L"Mill"}}});
  network.edit = [](directions_route& route) { route.first_junction().element().type = way_point; };
  EXPECT_THAT(Trip().Generate(network).Sentences(),
              ElementsAre("Start at Home", "Turn right onto Oak", "Finish at Work"));
}

// Only the end is known: noon on a local clock 120 minutes ahead of UTC. The 3000 m take three
// minutes more, so the start lies 123 minutes before noon in UTC.
TEST(Generation, LocalEndTimeIsCountedBackFrom) {
  FakeNetwork network({{0, L"Main", road, {}, 3000, {}, {.zone = 120}}});
  Trip trip;
  trip.settings.end_time = kNoon;
  trip.route.start_time = trip.settings.start_time = std::nullopt;
  trip.Generate(network);
  EXPECT_NEAR(trip.items[0].arrival_time, kNoon - 123 * kMinute, 1e-9);
  EXPECT_EQ(trip.items.back().arrival_utc_offset, 120);
}

TEST(Generation, WithoutTimesOrVoiceItemsHaveNeither) {
  FakeNetwork network(kCorner);
  Trip trip;
  trip.settings.start_time.reset();
  trip.settings.flags.clear(generation_flag::voice);
  for (const DirectionItem& item : trip.Generate(network).items) {
    EXPECT_EQ(item.arrival_time, 0);
    EXPECT_EQ(item.voice_instruction + item.short_voice_instruction, L"");
  }
}

// The item for the landmark is dropped, which leaves the start, the departure and the finish, and
// the warning carries the template's name.
TEST(Generation, MissingTemplateWarnsAndDropsTheItem) {
  FakeNetwork network({{0, L"Main", road, {}, 500, {}, {.guidance = guidance_type::confirmation}}});
  Trip trip;
  EXPECT_EQ(trip.Generate(network).items.size(), 3u);
  ASSERT_EQ(trip.messages.warnings.size(), 1u);
  EXPECT_EQ(trip.messages.warnings[0].text, L"ConfirmationLandmarkOnSide");
}

TEST(Generation, CustomItemsAreCompleted) {
  struct Custom : custom_directions_generator {
    bool generate(directions_route& route, item_list& items) override {
      AppendSpanBetweenJunctions(items[1], route.first_junction(), route.last_junction());
      DirectionItem added(route.last_edge(), maneuver_code::straight);
      // The position counts along the edge as digitized, here against the travel. So 0.75 lies 500
      // m into the 2000 m: half a minute after the turn at minute one, with 1500 m still to go.
      added.edge_position = 0.75;
      added.display_text = L"Mind the gap";
      added.names = {{.name = L"Gap", .suffix_type = L"Rd"}};
      items.insert(items.end() - 1, added);
      return true;
    }
  } custom;
  FakeNetwork network(kCorner, {.digitized_backwards = true});
  Trip trip;
  const DirectionItem& added = trip.Generate(network, &custom).items[3];
  EXPECT_DOUBLE_EQ(added.arrival_time, kNoon + 1.5 * kMinute);
  EXPECT_EQ(added.names[0].display, L"Gap Rd");
  EXPECT_DOUBLE_EQ(added.spans.at(0).meters, 1500);
  ASSERT_EQ(trip.items[1].spans.size(), 1u);
  EXPECT_EQ(trip.items[1].spans[0].kind, span_kind::segment);
}

// Calle comes first but is Spanish, so it is passed over. For speech, N finds the US entry n
// although the edge lies in us-ca, and St. finds St under any country and class 0 although the
// name has class 1. Neither letter case nor the period hinders a match, and the period stays.
TEST(Generation, NamesGoByLanguageAndAreSpokenInFull) {
  const CountryRegion us{PackCode("US")};
  FakeNetwork network(kCorner);
  network.dictionaries[{kEnglish, us, 1, name_component::direction}] = {{L"n", L"North"}};
  network.dictionaries[{kEnglish, kAnyCountry, 0, name_component::street_type}] = {{L"St", L"Street"}};
  network.edit = [](directions_route& route) {
    edge_element& edge = route.last_edge().edge();
    edge.properties.country_region = ParseCountryRegion(L"us-ca");
    edge.names = {{.name = L"Calle", .language = {PackCode("es")}},
                  {.name = L"Pine", .prefix = L"N", .suffix_type = L"St.", .language = kEnglish, .name_class = 1},
                  {.name = L"I-405", .language = kEnglish}};
  };
  Trip trip;
  trip.settings.flags.set(generation_flag::names_by_language);
  const DirectionItem& turn = trip.Generate(network).items[2];
  EXPECT_EQ(turn.display_text, L"Turn right onto N Pine St. (I-405)");
  EXPECT_EQ(turn.voice_instruction, L"Turn right onto North Pine Street. (I 4 oh 5)");
}

// Three digits split after the first and four in the middle: 110 gives 1 and 10, 1005 gives 10 and
// oh 5. Round numbers hold together, as 12 hundred or 2000 do, once leading zeros are read off.
// Longer ones are spelled digit by digit, except that 12300 stays whole.
TEST(SpokenText, ReadsNumbersAsInStreetNames) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {{L"0", L"0"},
                                                             {L"00", L"oh oh"},
                                                             {L"05", L"oh 5"},
                                                             {L"50", L"50"},
                                                             {L"100", L"100"},
                                                             {L"110", L"1 10"},
                                                             {L"007", L"oh oh 7"},
                                                             {L"050", L"oh 50"},
                                                             {L"1005", L"10 oh 5"},
                                                             {L"1200", L"12 hundred"},
                                                             {L"2000", L"2000"},
                                                             {L"0100", L"oh 1 hundred"},
                                                             {L"90210", L"9 oh 2 1 oh"},
                                                             {L"12300", L"12300"},
                                                             {L"01200", L"oh 12 hundred"},
                                                             {L"100000", L"1 oh oh oh oh oh"},
                                                             {L"US-1/9 Exit 12B", L"US 1 9 Exit 12B"}};
  for (const auto& [text, spoken] : cases) EXPECT_EQ(VoiceFromText(kEnglish, text), spoken);
  // With a region in the tag the number stays whole, but the hyphen still becomes a space.
  EXPECT_EQ(VoiceFromText(ParseLanguageTag(L"en-US"), L"I-405"), L"I 405");
}

}  // namespace
}  // namespace kovu::travexor::directions::test
