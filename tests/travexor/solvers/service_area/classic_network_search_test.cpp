// The classic service-area search against the plain Dijkstra, point by point along every street, and its meeting
// rules on small drawn networks.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

#include "tests/support/basics/test_data.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/solvers/service_area/classic_search_fixtures.h"
#include "travexor/solvers/service_area/classic/label_heap.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"

namespace kovu::sa {
namespace {

using namespace test;

// Margin around the cutoff as well as between costs: a position whose cost lies within 1e-6 of the
// limit is neither required nor forbidden to be covered, since rounding may put it on either side.
constexpr double kTolerance = 1e-6;
// Infinity stands for a position that nothing reaches, so it loses every least-cost comparison and
// passes a check that a cost lies beyond the limit.
constexpr double kNowhere = std::numeric_limits<double>::infinity();

// A default Reach means that no record covers the position. The facility then holds 0, which is
// also a valid id, so look at the cost first.
struct Reach {
  double cost = kNowhere;
  uint32_t facility = 0;
};

/// The least cost at a position of a street by interpolation within the records that cover it.
Reach Found(const std::vector<ServiceAreaLineRecord>& records, int64_t oid, double position) {
  // Records are scanned without regard to their order, because several may cover one position, for
  // example where two ranges meet.
  Reach best;
  for (const ServiceAreaLineRecord& record : records) {
    if (record.source_oid != oid) continue;
    const double a = record.from_source_position, b = record.to_source_position;
    // A record may run against the street, with its from position above its to position, hence the
    // min and max. The slack of 1e-12 keeps a position that lies right on the end of a range.
    if (position < std::min(a, b) - 1e-12 || position > std::max(a, b) + 1e-12) continue;
    // A record of no length would divide zero by zero, so it takes its from cost. Otherwise, for a
    // record from position 1 to 0.7 with costs 0.4 to 0.7, position 0.85 gives t = 0.5 and a cost
    // of 0.55.
    const double t = a == b ? 0 : (position - a) / (b - a);
    const double cost = record.from_cost + t * (record.to_cost - record.from_cost);
    // The strict comparison keeps the first of equally cheap records, so on a tie the facility
    // depends on the order of the records. Callers may rely on the facility only where one is
    // clearly nearest.
    if (cost < best.cost) best = {cost, record.facility_id};
  }
  return best;
}

// Runs one search with a search object of its own and returns just the records of that run. The
// star is borrowed and must already have its direction and rules set.
std::vector<ServiceAreaLineRecord> Search(ForwardStar& star, int32_t impedance,
                                          std::span<const FacilityLocationRecord> at, double cutoff,
                                          std::vector<double> breaks = {}, bool partial = true) {
  std::vector<ServiceAreaLineRecord> records;
  ServiceAreaNetworkSearch search(star);
  search.Run(
      at,
      {.impedance_id = impedance, .largest_cutoff = cutoff, .breaks = std::move(breaks), .partial_edge_costs = partial},
      records);
  return records;
}

// The parameter is the first seed of a share of the random towns, so that the shares run as
// separate tests.
class ClassicServiceAreas : public testing::TestWithParam<int> {};

// Draws a town, rules and facilities from each seed, runs the search once per direction and way of
// settling meetings, then asks the plain Dijkstra about every facility at five positions of each
// street and compares the least answer.
TEST_P(ClassicServiceAreas, CostsAlongEveryStreetAreThoseOfThePlainDijkstra) {
  int compared = 0;
  // Steps of 4 match the four parameters: parameter 1 takes seeds 1, 5, 9 up to 45, and together
  // the parameters cover 0 to 47 once each. The loop stops after the first failing seed to keep
  // the output short.
  for (int seed = GetParam(); seed < 48 && !HasFailure(); seed += 4) {
    std::mt19937 random(seed);
    // As the step is even, all seeds of one parameter share their parity: parameters 1 and 3 have
    // turn delays, 0 and 2 have none.
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1}));
    MapRules rules = RandomSteadyRules(random, town.map());
    const int32_t impedance = town.AttributeId(ImpedanceName(rules));

    std::vector<MapPlace> places;
    for (int i = 0; i < 1 + seed % 3; ++i) {
      MapPlace place = RandomPlace(random, town.map());
      // A negative node marks a place along a street rather than at a junction. Such a facility
      // may set out in both directions.
      if (place.node < 0) place.along = place.against = true;
      places.push_back(place);
    }
    // Several facilities on one edge, apart and at one place.
    if (seed % 4 == 1) {
      MapPlace first = RandomPlace(random, town.map());
      // Junctions are drawn again, up to 20 times, since the case needs a place within an edge. If
      // none turns up, the seed goes on with the facilities it has.
      for (int tries = 0; first.node >= 0 && tries < 20; ++tries) first = RandomPlace(random, town.map());
      if (first.node < 0) {
        first.along = first.against = true;
        MapPlace second = first, third = first;
        // Moves the second facility 60 percent of the way to the farther end, which keeps it on
        // the street and well apart from the first: 0.3 becomes 0.72, and 0.8 becomes 0.32. The
        // third stays exactly where the first is.
        second.position = first.position + 0.6 * ((first.position < 0.5 ? 1 : 0) - first.position);
        places.insert(places.end(), {first, second, third});
      }
    }
    // The cost of one random trip sets the scale of the cutoff, so that it suits the size and
    // impedance of the town. Without a route the limit is 1.5 * 5 = 7.5.
    const auto typical = PlainDijkstra(town.map(), rules, places[0], RandomPlace(random, town.map()));
    const double limit = 1.5 * (typical ? typical->cost : 5);
    std::vector<FacilityLocationRecord> at;
    // Facilities that set out late, at times.
    std::vector<double> delays(places.size(), 0);
    // The first facility always sets out at 0. Seed 9, for instance, has one random place, and
    // with the three on one edge the delays become 0, 0.3, 0.6 and 0.9.
    for (size_t i = 0; seed % 3 == 0 && i < places.size(); ++i) delays[i] = 0.3 * static_cast<double>(i);
    for (size_t i = 0; i < places.size(); ++i) {
      // The index serves as the facility id, and the check of the nearest facility below depends
      // on the two being equal.
      at.push_back(LocationOf(town, places[i], static_cast<int32_t>(i), limit, delays[i]));
    }

    // Where no barrier changes costs, costs grow evenly along each edge, and ranges that meet on an edge may also be
    // settled by straight interpolation, as the solver does then.
    const bool even_costs = std::ranges::all_of(
        rules.barriers, [](const MapBarrier& barrier) { return barrier.kind == MapBarrier::Kind::kBlock; });
    // Pairs of direction (away from or toward the facility) and exact edge costs. The two
    // interpolated runs are skipped where a barrier makes costs uneven, as a straight line would
    // then miss the true meeting point.
    for (const auto& [away, exact] : {std::pair(true, true), {false, true}, {true, false}, {false, false}}) {
      if (!exact && !even_costs) continue;
      const Ref<ForwardStar> star = StarFor(town, rules, away);
      const std::vector<ServiceAreaLineRecord> records = Search(*star, impedance, at, limit, {}, exact);
      // Records run from the cheaper end to the dearer one in both directions of search, also when
      // the travel itself goes toward the facility.
      for (const ServiceAreaLineRecord& record : records) EXPECT_LE(record.from_cost, record.to_cost + kTolerance);
      for (size_t s = 0; s < town.map().streets.size(); ++s) {
        // Positions close to both ends and inside the street, so that short ranges cut off by a
        // meeting or by the limit are hit too.
        for (const double position : {0.02, 0.11, 0.5, 0.83, 0.98}) {
          const MapPlace point{.street = static_cast<int>(s), .position = position};
          std::vector<double> costs;
          for (const MapPlace& facility : places) {
            // The plain Dijkstra takes origin and destination, so toward the facility the two
            // change places instead of the rules being reversed.
            const auto answer = away ? PlainDijkstra(town.map(), rules, facility, point)
                                     : PlainDijkstra(town.map(), rules, point, facility);
            // Before the push, the size of costs is the index of the current facility, which picks
            // its delay. Unreached facilities are pushed as well, so that positions in costs
            // remain facility ids.
            costs.push_back(answer ? answer->cost + delays[costs.size()] : kNowhere);
          }
          const auto nearest = std::min_element(costs.begin(), costs.end());
          const Reach found = Found(records, town.map().streets[s].oid, position);
          SCOPED_TRACE(testing::Message() << "seed " << seed << (away ? " away" : " toward")
                                          << (exact ? "" : " interpolated") << " street " << s << " at " << position);
          // Within the limit the cost must match. Clearly beyond it no record may offer a cost
          // inside the limit, and a position without a record passes as infinity. The narrow band
          // between the two is left unchecked.
          if (*nearest <= limit - kTolerance) {
            ++compared;
            EXPECT_NEAR(found.cost, *nearest, kTolerance);
            // The facility is compared only when a single one is nearest. Two facilities at one
            // place with equal delays tie, and either would be a right answer.
            if (std::ranges::count_if(costs, [&](double c) { return c < *nearest + 1e-6; }) == 1) {
              EXPECT_EQ(found.facility, static_cast<uint32_t>(nearest - costs.begin()));
            }
          } else if (*nearest > limit + kTolerance) {
            EXPECT_GT(found.cost, limit);
          }
        }
      }
    }
  }
  // Guards against a test that passes because its towns left almost nothing to compare.
  EXPECT_GT(compared, 200);
}

// The range must stay equal to the step of the seed loop, or seeds would be skipped or run twice.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutTurnDelays, ClassicServiceAreas, testing::Range(0, 4));

// The parameter names a street data set and selects both the streets and the table of known costs
// that belongs to them.
class ClassicServiceAreasOnRealStreets : public testing::TestWithParam<const char*> {};

/// From each of a few places, every other place is reached at its known least cost, in every travel mode.
TEST_P(ClassicServiceAreasOnRealStreets, ReachThePlacesAtTheirKnownCosts) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets town(GetParam());
  const KnownCosts known(GetParam());
  const std::vector<RealPlace> places = town.Places();
  // An assertion that ends the test, because the loops below index the first four places directly.
  ASSERT_GE(places.size(), 50u);
  int compared = 0;
  for (const TravelModeSettings& mode : town->schema().travel_modes) {
    // The searches below are given no hierarchy, so they could not be expected to match the costs
    // of a mode that uses one.
    if (mode.use_hierarchy) continue;
    town->SetParameterValues(mode.parameter_values);
    const Ref<ForwardStar> star = town->CreateForwardStar();
    for (const std::wstring& name : mode.restrictions) star->AddRestriction(town->schema().Attribute(name).id);
    const int32_t impedance = town->schema().Attribute(mode.impedance_attribute).id;
    for (const bool away : {true, false}) {
      // One star serves both directions and all facilities of a mode. The direction has to be set
      // before the edges are searched.
      star->SetForward(away);
      for (size_t from = 0; from < 4; ++from) {
        // A facility's position is a fraction along its edge, while places and result records use
        // positions along the street, hence the conversion by FractionAt.
        const Edge edge = town->EdgeAt(1, places[from].street_oid, places[from].position);
        const FacilityLocationRecord at[] = {
            {.element_id = edge.Id(), .position = edge.FractionAt(places[from].position), .cutoff = kNoCutoff}};
        std::vector<ServiceAreaLineRecord> records;
        ServiceAreaNetworkSearch(*star).Run(at, {.impedance_id = impedance, .largest_cutoff = kNoCutoff}, records);
        for (size_t to = 0; to < places.size(); ++to) {
          if (to == from) continue;
          // Known costs are looked up by origin, then destination, so the names swap when travel
          // is toward the facility.
          const std::optional<double> expected = away ? known.Between(mode.name, places[from].name, places[to].name)
                                                      : known.Between(mode.name, places[to].name, places[from].name);
          const Reach found = Found(records, places[to].street_oid, places[to].position);
          // With no cutoff in force, a missing record can only mean that there is no way, so a
          // pair without a known cost must not be covered at all.
          if (!expected) {
            EXPECT_EQ(found.cost, kNowhere)
                << ToUtf8(mode.name) << (away ? " from P" : " toward P") << from + 1 << " P" << to + 1;
            continue;
          }
          ++compared;
          EXPECT_NEAR(found.cost, *expected, KnownCosts::Tolerance(*expected))
              << ToUtf8(mode.name) << (away ? " from P" : " toward P") << from + 1 << " P" << to + 1;
        }
      }
    }
  }
  // With 50 places a mode gives at most 2 * 4 * 49 = 392 comparisons, so there a single mode is
  // not enough to pass this.
  EXPECT_GT(compared, 600);
}

INSTANTIATE_TEST_SUITE_P(Streets, ClassicServiceAreasOnRealStreets, testing::Values("liechtenstein", "moscow"));

/// A facility at each end of one street of a minute, the second 0.4 minutes late: they meet where both costs are 0.7.
TEST(ClassicServiceAreaMeeting, RangesFromBothEndsMeetAtEqualCost) {
  const TestNetwork town = Streets("A---B").Build();
  const int32_t minutes = town.AttributeId(L"Minutes");
  const FacilityLocationRecord at[] = {LocationOf(town, town.At('A'), 0, 5), LocationOf(town, town.At('B'), 1, 5, 0.4)};
  for (const bool away : {true, false}) {
    // By exact costs along the edge, and by straight interpolation between the ends of the ranges.
    for (const bool exact : {true, false}) {
      const Ref<ForwardStar> star = StarFor(town, {}, away);
      const std::vector<ServiceAreaLineRecord> records = Search(*star, minutes, at, 5, {}, exact);
      // One record per facility shows that neither range runs on past the meeting point.
      ASSERT_EQ(records.size(), 2u);
      for (const ServiceAreaLineRecord& record : records) {
        // Each record starts at its own facility, so the one from B runs against the street, from
        // position 1 down to 0.7.
        const double start = record.facility_id == 0 ? 0 : 1;
        EXPECT_NEAR(record.from_source_position, start, 1e-12) << away << exact;
        EXPECT_NEAR(record.to_source_position, 0.7, 1e-12) << away << exact;
        EXPECT_NEAR(record.to_cost, 0.7, 1e-12) << away << exact;
      }
    }
  }
}

// A reaches B and C at cost 1 each, so its ranges enter CB from both ends and meet in the middle
// at 1 + 0.5 = 1.5. Whether the street stays split there depends on the breaks.
TEST(ClassicServiceAreaMeeting, OneFacilityFromBothEndsInOneBandKeepsTheWholeEdge) {
  const TestNetwork town =
      Streets("A-------B\n\n    C").Add("AC").Add("CB").Minutes("AB", 1).Minutes("AC", 1).Minutes("CB", 1).Build();
  const int32_t minutes = town.AttributeId(L"Minutes");
  const FacilityLocationRecord at[] = {LocationOf(town, town.At('A'), 0, 5)};
  const int64_t cb = town.map().streets[LinkOf(town.map(), "CB").street].oid;
  for (const bool away : {true, false}) {
    const Ref<ForwardStar> star = StarFor(town, {}, away);
    // Searches with the given breaks and keeps just the records of street CB, as the other streets
    // have records too.
    const auto on_cb = [&](std::vector<double> breaks) {
      std::vector<ServiceAreaLineRecord> records = Search(*star, minutes, at, 5, std::move(breaks));
      std::erase_if(records, [&](const ServiceAreaLineRecord& record) { return record.source_oid != cb; });
      return records;
    };
    const std::vector<ServiceAreaLineRecord> split = on_cb({});
    ASSERT_EQ(split.size(), 2u) << away;
    for (const ServiceAreaLineRecord& record : split) EXPECT_NEAR(record.to_cost, 1.5, 1e-12);
    // With a single break at 5, both halves, costing 1 to 1.5, fall into the same band, and one
    // record must cover the street from end to end.
    const std::vector<ServiceAreaLineRecord> whole = on_cb({5});
    ASSERT_EQ(whole.size(), 1u) << away;
    // The direction of the joined record is left open, so only its length is checked.
    EXPECT_NEAR(std::abs(whole[0].to_source_position - whole[0].from_source_position), 1, 1e-12) << away;
    EXPECT_LE(whole[0].from_cost, whole[0].to_cost) << "mirrored toward the facility too";
  }
}

TEST(ClassicServiceAreaSearch, RefusesBadSettingsAndNotesFacilitiesThatCannotSetOut) {
  const TestNetwork town = Streets("A---B---C").Build();
  const Ref<ForwardStar> star = StarFor(town, {}, true);
  // The cutoff is 1 but the delay is 2, so this facility has used up its cutoff before it sets
  // out. The run reports that in its outcome and does not throw.
  const FacilityLocationRecord late[] = {LocationOf(town, town.At('A'), 0, 1, 2)};
  std::vector<ServiceAreaLineRecord> records;
  ServiceAreaNetworkSearch search(*star);
  const NetworkSearchOutcome outcome =
      search.Run(late, {.impedance_id = town.AttributeId(L"Minutes"), .largest_cutoff = 1}, records);
  EXPECT_TRUE(outcome.some_facility_unreachable);
  EXPECT_TRUE(records.empty());

  // A facility on a street closed both ways reaches nothing.
  const Ref<ForwardStar> closed = StarFor(town, {}, true);
  const Edge ab = town.EdgeOf("AB");
  // Each direction of a street is an edge of its own, so both have to be blocked. This is done on
  // a second star, because the first is used again below and must stay open.
  closed->Block(ab);
  closed->Block(ab.Opposite());
  const FacilityLocationRecord shut[] = {LocationOf(town, town.Midway("AB"), 0, 5),
                                         LocationOf(town, town.At('C'), 1, 5)};
  records.clear();
  EXPECT_TRUE(ServiceAreaNetworkSearch(*closed)
                  .Run(shut, {.impedance_id = town.AttributeId(L"Minutes"), .largest_cutoff = 5}, records)
                  .some_facility_unreachable);
  // This would also hold for an empty list, so the next check is needed to show that the facility
  // at C was still searched.
  EXPECT_TRUE(std::ranges::all_of(records, [](const ServiceAreaLineRecord& r) { return r.facility_id == 1; }));
  EXPECT_FALSE(records.empty());

  const FacilityLocationRecord at[] = {LocationOf(town, town.At('A'), 0, 1)};
  // Turns a refusal into its error code so that it can be compared. S_OK means that the run
  // accepted the settings.
  const auto code = [&](const NetworkSearchSettings& settings) {
    try {
      ServiceAreaNetworkSearch(*star).Run(at, settings, records);
    } catch (const HrException& e) {
      return e.Code();
    }
    return S_OK;
  };
  EXPECT_EQ(code({.impedance_id = -1}), E_INVALIDARG);
  // A hierarchy is given here with a top rank of 1, and the run must refuse that combination
  // although the impedance is valid.
  EXPECT_EQ(code({.impedance_id = town.AttributeId(L"Minutes"),
                  .hierarchy_id = town.AttributeId(L"Hierarchy"),
                  .top_rank = 1}),
            E_INVALIDARG);
}

/// A main road through side streets: once a facility's search has climbed onto it, side streets far out are left.
TEST(ClassicServiceAreaSearch, AHierarchyKeepsToTheMainRoadFarFromTheFacility) {
  const TestNetwork town = Streets(R"(
      A---B---C---D---E
      |   |   |   |   |
      F---G---H---I---J
      |   |   |   |   |
      K---L---M---N---O)")
                               .Hierarchy("FGHIJ", 1)
                               .Build();
  const Ref<ForwardStar> star = StarFor(town, {}, true);
  const FacilityLocationRecord at[] = {LocationOf(town, town.At('F'), 0, 10)};
  // Tells whether a run from F leaves any record on the given street. Each call searches anew on
  // the same star, so a run must not leave its hierarchy limit behind.
  const auto reaches = [&](bool hierarchy, std::string_view street) {
    std::vector<ServiceAreaLineRecord> records;
    NetworkSearchSettings settings{.impedance_id = town.AttributeId(L"Minutes"), .largest_cutoff = 10};
    if (hierarchy) {
      settings.hierarchy_id = town.AttributeId(L"Hierarchy");
      settings.top_rank = 3;
      settings.transitions_to_top = 0;
      settings.min_scanned_edges = 4;
    }
    ServiceAreaNetworkSearch(*star).Run(at, settings, records);
    const int64_t oid = town.map().streets[LinkOf(town.map(), street).street].oid;
    return std::ranges::any_of(records, [&](const ServiceAreaLineRecord& r) { return r.source_oid == oid; });
  };
  // The run without a hierarchy is the control: it shows that all four streets lie within the
  // cutoff, so those absent below are left out by the hierarchy and not by cost.
  for (const char* street : {"AF", "IJ", "DE", "NO"}) EXPECT_TRUE(reaches(false, street)) << street;
  // AF is a side street but touches the facility, so it is still searched. FG and IJ are the two
  // ends of the main road.
  for (const char* street : {"AF", "FG", "IJ"}) EXPECT_TRUE(reaches(true, street)) << street;
  for (const char* street : {"DE", "NO"}) EXPECT_FALSE(reaches(true, street)) << street;
  EXPECT_EQ(star->hierarchy_limit(), ForwardStar::kNoHierarchyLimit) << "left as it was";
}

// Uses towns with traffic and a start time, where the cost of an edge depends on when it is
// entered.
TEST(ClassicServiceAreaSearch, CostsThatChangeWithTheTimeAreThoseOfThePlainDijkstraAtTheJunctions) {
  int compared = 0;
  for (int seed = 0; seed < 40 && !HasFailure(); ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.traffic = true}));
    MapRules rules = RandomRules(random, town.map());
    // Seeds whose rules have no time are passed over. This also makes it valid to read the time
    // for the search settings below.
    if (!rules.time) continue;
    rules.toll_usage.reset();
    rules.barriers.clear();
    if (rules.u_turns == 3) rules.u_turns = 0;
    MapPlace facility = RandomPlace(random, town.map());
    facility.along = facility.against = true;
    const double limit = 30;
    const FacilityLocationRecord at[] = {LocationOf(town, facility, 0, limit)};
    for (const bool away : {true, false}) {
      // The plain Dijkstra and the star are both given these rules, so the direction must be set
      // before either uses them.
      rules.backward = !away;
      const Ref<ForwardStar> star = StarFor(town, rules, away);
      std::vector<ServiceAreaLineRecord> records;
      ServiceAreaNetworkSearch(*star).Run(
          at,
          {.impedance_id = town.AttributeId(ImpedanceName(rules)), .largest_cutoff = limit, .start_time = *rules.time},
          records);
      // At the ends of streets, where a record's cost is that of its label and needs no interpolation.
      for (size_t s = 0; s < town.map().streets.size(); ++s) {
        for (const double position : {0.0, 1.0}) {
          const MapPlace point{.street = static_cast<int>(s), .position = position};
          // The facility's own place is a point that no range covers when its street is one-way.
          if (facility.street == point.street && facility.position == position) continue;
          const auto answer = away ? PlainDijkstra(town.map(), rules, facility, point)
                                   : PlainDijkstra(town.map(), rules, point, facility);
          // Only costs within the limit are compared. Unlike the test along the streets, this one
          // makes no claim about places that are out of reach.
          if (!answer || answer->cost > limit - kTolerance) continue;
          const Reach found = Found(records, town.map().streets[s].oid, position);
          ++compared;
          EXPECT_NEAR(found.cost, answer->cost, 1e-5)
              << "seed " << seed << (away ? " away" : " toward") << " street " << s << " at " << position;
        }
      }
    }
  }
  // Seeds without a time add nothing, so this makes sure that enough of the others did.
  EXPECT_GT(compared, 100);
}

TEST(ClassicServiceAreaSearch, CancelEndsTheRun) {
  const TestNetwork town = Streets("A---B---C").Build();
  const Ref<ForwardStar> star = StarFor(town, {}, true);
  const FacilityLocationRecord at[] = {LocationOf(town, town.At('A'), 0, 5)};
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  // Cancelled before the run starts, so the result does not depend on timing.
  cancel->Cancel();
  std::vector<ServiceAreaLineRecord> records;
  ServiceAreaNetworkSearch search(*star, cancel.get());
  try {
    search.Run(at, {.impedance_id = town.AttributeId(L"Minutes"), .largest_cutoff = 5}, records);
    // Reached only if the run returns normally. Without it a search that ignored the cancel would
    // pass unnoticed.
    ADD_FAILURE() << "not cancelled";
  } catch (const HrException& e) {
    EXPECT_EQ(e.Code(), E_ABORT);
  }
}

// An entry is identified by its arc together with the seed flag. The first part checks what
// happens to repeated offers, the second the order of popping.
TEST(LabelHeap, KeepsOneLabelPerEntryAndPopsInOrder) {
  LabelHeap heap;
  const SearchLabel queued{.arc = 4, .start_cost = 1, .end_cost = 3};
  EXPECT_EQ(heap.Offer(queued), LabelHeap::Offered::kInserted);
  EXPECT_EQ(heap.Offer(queued), LabelHeap::Offered::kNotKept) << "equal is not better";
  SearchLabel better = queued;
  better.end_cost = 2;
  // The lower end cost, 2 instead of 3, takes the place of the queued label, so the heap still
  // holds one entry for arc 4.
  EXPECT_EQ(heap.Offer(better), LabelHeap::Offered::kReplaced);
  SearchLabel seed = queued;
  seed.seed = true;
  seed.end_cost = 2;
  EXPECT_EQ(heap.Offer(seed), LabelHeap::Offered::kInserted) << "a seed is another entry";
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    // Arcs 10 to 209 are distinct and none is 4, so each offer adds an entry: 200 and the two on
    // arc 4 make 202.
    heap.Offer({.arc = static_cast<Arc>(10 + i), .end_cost = std::uniform_real_distribution<>(0, 9)(random)});
  }
  EXPECT_EQ(heap.size(), 202u);
  const SearchLabel first = heap.PopMin();
  const SearchLabel second = heap.PopMin();
  EXPECT_LE(first.end_cost, second.end_cost);
  SearchLabel previous = second;
  bool seed_before_plain = false;
  while (!heap.empty()) {
    const SearchLabel next = heap.PopMin();
    EXPECT_LE(CompareLabels(previous, next), 0);
    // The seed and the plain label on arc 4 both cost 2, so this is where the tie shows: the seed
    // must come out first.
    if (previous.seed && next.arc == 4 && !next.seed) seed_before_plain = true;
    previous = next;
  }
  // The loop starts from the second label and cannot see a seed that was popped first, so the
  // first two are asked directly.
  EXPECT_TRUE(seed_before_plain || first.seed || second.seed);
}

}  // namespace
}  // namespace kovu::sa
