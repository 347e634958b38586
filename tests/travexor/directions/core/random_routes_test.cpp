/*
 * Makes directions for many pseudo-random routes and checks what has to hold for each of them,
 * whatever its sentences say. RandomLegs turns a seed into legs, FakeNetwork lays them as a route,
 * and Trip generates the items while Witness looks at them midway. Afterwards no template may be
 * missing, every stop after the first must be announced, and the spans must cover the route
 * without gaps or overlaps. The seed alone decides a route, so a failure can be repeated.
 */
#include <gmock/gmock.h>

#include <random>

#include "platform/com/utf8.h"
#include "tests/travexor/directions/core/fake_network.h"

namespace kovu::travexor::directions::test {
namespace {

using enum element_type;

// Draws the legs of one route from a seed. The standard fixes the sequence of mt19937, and
// remainders are used instead of the library's distributions, whose results may differ between
// implementations. Each draw moves the sequence on, so adding or reordering one changes the routes
// of existing seeds. The list of types must not be empty, as its first entry is the type of the
// first leg.
class RandomLegs {
 public:
  RandomLegs(unsigned seed, std::vector<element_type> types) : random_(seed), types_(std::move(types)) {}

  std::vector<Leg> Make() {
    std::vector<Leg> legs{{0, L"Main", types_[0]}};
    // Adds 0 to 13 legs. Each is complete before the vector grows, so the reference to the last
    // leg is still valid while it is used.
    for (int count = random_() % 14; count > 0; --count) legs.push_back(Next(legs.back()));
    // The fixed first leg served as the predecessor of the second and is dropped so that routes
    // can begin with any leg. It stays when it is the only one, so the result is never empty.
    if (types_[0] != sailing_line && legs.size() > 1) legs.erase(legs.begin());
    return legs;
  }

 private:
  template <class T>
  T Pick(std::initializer_list<T> values) {
    // A value listed twice is drawn twice as often: Name() gives Main in two of five cases.
    return values.begin()[random_() % values.size()];
  }
  bool OneIn(unsigned count) { return random_() % count == 0; }
  std::wstring_view Name() { return Pick<std::wstring_view>({L"", L"Main", L"Main", L"Oak", L"I-405"}); }
  std::wstring_view Rarely(std::wstring_view text) { return OneIn(5) ? text : L""; }
  element_type Type() { return types_[random_() % types_.size()]; }
  double Turn() { return OneIn(3) ? random_() % 360 : Pick({0, 0, 8, -8, 30, -30, 90, -90, 180}); }

  flag_set<edge_flag> Flags() {
    using enum edge_flag;
    flag_set<edge_flag> flags;
    for (edge_flag flag : {intersection, maneuver, one_way, incoming}) flags.set(flag, OneIn(5));
    flags.set(outgoing, !OneIn(4));
    return flags;
  }

  Leg Next(const Leg& before) {
    Leg leg{Turn(), Name(), OneIn(2) ? before.type : Type(), {}, Pick({0.0, 1.0, 20.0, 45.0, 300.0, 2000.0}), Flags()};
    // Adds up to two side streets, half of them with the type of the leg itself.
    for (int count = random_() % 3; count > 0; --count)
      leg.sides.push_back({Turn(), Name(), OneIn(2) ? leg.type : Type(), Flags()});
    // Area and zone are usually taken over from the leg before, so that they stretch over several
    // legs and change now and then.
    leg.with = {.stop = OneIn(8) ? L"Shop" : L"",
                .junction_name = Rarely(L"Five Ways"),
                .area = OneIn(4) ? Pick<std::wstring_view>({L"", L"Kent", L"Annex"}) : before.with.area,
                .floor = Rarely(L"Floor 2"),
                .level = Pick<std::optional<int32_t>>({std::nullopt, 1, 2}),
                .zone = OneIn(8) ? Pick({0, 30, 60, -90}) : before.with.zone,
                .restricted = OneIn(8),
                .closed = OneIn(8),
                .splits = OneIn(6),
                .has_lanes = OneIn(6),
                .sign_exit = Rarely(L"12B"),
                .sign_branch = Rarely(L"A1"),
                .sign_toward = Rarely(L"Bern"),
                .corner_landmark = Rarely(Pick({L"Mill", L"Bank"})),
                .left_landmark = Rarely(Pick({L"Mill", L"Zoo"})),
                .landmark = L"church",
                .phrase = OneIn(2) ? L"at the church" : L""};
    if (OneIn(4)) leg.with.guidance = static_cast<guidance_type>(random_() % 5);
    return leg;
  }

  std::mt19937 random_;
  std::vector<element_type> types_;
};

/// Sees the items before those without a text are dropped.
struct Witness : custom_directions_generator {
  bool generate(directions_route&, item_list& items) override {
    for (const DirectionItem& item : items) {
      // Lane guidance is the one kind of item allowed to have no text at this point.
      if (item.point_type == maneuver_code::lane_guidance) continue;
      EXPECT_FALSE(item.display_text.empty() || item.voice_instruction.empty()) << static_cast<int>(item.point_type);
    }
    return false;
  }
};

// Checks that each span starts where the ones before it ended. An edge's accumulated length
// includes the edge, so its start is read from the junction before. On an edge from 100 to 300
// units, a span that begins after half of the travel starts at 100 + 200 * 0.5 = 200, and the
// metres summed so far must match that.
void ExpectSpansTile(Trip& trip) {
  double meters = 0, minutes = 0;
  for (const DirectionItem& item : trip.items) {
    for (const DirectionSpan& span : item.spans) {
      const double start = span.first_edge.previous().element().accumulated_length;
      const double end = span.first_edge.element().accumulated_length;
      const double starts_at = start + (end - start) * TraversalFraction(span.first_edge.edge(), span.from_position);
      EXPECT_NEAR(starts_at * trip.route.units.meters_per_unit, meters, 1e-6);
      meters += span.meters;
      minutes += span.minutes;
    }
  }
  // The loop compares only starts, so a last span that is missing or too short shows up here.
  // Minutes are compared only as a total.
  const element_base& last = trip.route.last_junction().element();
  EXPECT_NEAR(meters, last.accumulated_length * trip.route.units.meters_per_unit, 1e-6);
  EXPECT_NEAR(minutes, last.accumulated_time, 1e-9);
}

void ExpectEveryStopTold(Trip& trip) {
  int stops = 0;
  for (position junction : trip.route.junctions()) stops += junction.is_stop();
  // The first stop is where the route departs, so it has no arrival.
  EXPECT_EQ(std::ranges::count(trip.items, maneuver_code::arrive, &DirectionItem::point_type), stops - 1);
}

void CheckRandomRoutes(Style style, const std::vector<element_type>& types) {
  const char* wanted = std::getenv("TRAVEXOR_RANDOM_ROUTES");
  // The environment variable sets the number of routes, for longer or shorter runs.
  const unsigned count = wanted ? std::atoi(wanted) : 1500;
  // Ends at the first seed that fails, so the output is about one route only.
  for (unsigned seed = 0; seed < count && !testing::Test::HasFailure(); ++seed) {
    FakeNetwork network(RandomLegs(seed, types).Make(),
                        {false, seed * 7.3, seed % 2 == 0, seed % 3 == 0 ? 0.30480370641307 : 1});
    network.edit = [seed](directions_route& route) {
      for (position at : route.junctions()) {
        // At a dice of 20 the curb approach becomes 2, the wait 1 and the violation false.
        // Junctions that are no stops get such values too, and must not be announced for it.
        const size_t dice = seed + at.index();
        if (dice % 3 != 0) at.element().properties.edit_stop().arrive_curb_approach = dice % 3;
        at.element().properties.edit_stop().wait = dice % 5 == 0;
        at.element().properties.edit_stop().violation = dice % 7 == 0;
      }
    };
    Trip trip(style);
    Witness witness;
    ASSERT_NO_THROW(trip.Generate(network, &witness)) << "seed " << seed;
    // Set only after Generate, because the trace quotes the finished sentences.
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + testing::PrintToString(trip.Sentences()));
    for (const auto& warning : trip.messages.warnings) ADD_FAILURE() << "no template for " << ToUtf8(warning.text);
    ExpectEveryStopTold(trip);
    ExpectSpansTile(trip);
  }
}

// Repeated types are drawn more often: two of nine draws give a plain road, and two a ramp.
const std::vector kRoads{road, road, highway_road, major_road, ramp, ramp, roundabout_road, ferry, transit};

TEST(RandomRoutes, Desktop) { CheckRandomRoutes(Style::kDesktop, kRoads); }
TEST(RandomRoutes, Navigation) { CheckRandomRoutes(Style::kNavigation, kRoads); }
TEST(RandomRoutes, Maritime) { CheckRandomRoutes(Style::kDesktop, {sailing_line, sailing_line, sailing_line, ferry}); }
TEST(RandomRoutes, Walking) {
  CheckRandomRoutes(Style::kCampus, {walkway, walkway, hallway, hallway, road, stairs, escalator, elevator,
                                     pedestrian_ramp, ferry, transit});
}

}  // namespace
}  // namespace kovu::travexor::directions::test
