#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tests/support/basics/failures.h"
#include "tests/support/solving/solver_rules.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/solvers/service_area/classic_search_fixtures.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/base/conversions.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/service_area/classic/facility_preparation.h"
#include "travexor/solvers/service_area/classic/service_area_output.h"

namespace kovu::test {
namespace {

constexpr double kNowhere = std::numeric_limits<double>::infinity();

// The traversal result of a classic solve: the facility's own junction, the tree of its search with the turns taken,
// and the edges cut where the cutoff falls inside them.

/// For a facility halfway along AB; the turns between AB and BD cost a quarter of a minute.
const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B---C
          |
          D)")
                                      .TurnMinutes("ABD", 0.25)
                                      .TurnMinutes("DBA", 0.25)
                                      .NoUTurns()
                                      .Build();
  return town;
}

double FeatureOf(std::string_view street) {
  return static_cast<double>(GetOIDAsLong(Town().EdgeOf(street).ObjectId()));
}

struct ElementRow {
  int64_t id = 0;
  std::map<std::wstring, double> numbers;
  double operator[](std::wstring_view field) const { return numbers.at(std::wstring(field)); }
};

std::vector<ElementRow> RowsOf(RZTraversalResult& result, ElementType type) {
  Table& table = *result.ElementClass(type);
  std::vector<ElementRow> rows;
  for (const Row& row : table.Search()) {
    ElementRow read{.id = row.Id()};
    for (const std::wstring name :
         {L"FacilityID", L"SourceID", L"SourceOID", L"FromPosition", L"ToPosition", L"FromJunctionID", L"ToJunctionID",
          L"FromEdgeID", L"ToEdgeID", L"Attr_Minutes", L"Cumul_Minutes", L"Attr_Meters", L"Cumul_Meters"}) {
      const int field = table.FindField(name);
      if (field >= 0) read.numbers[name] = row.Double(field);
    }
    rows.push_back(read);
  }
  return rows;
}

class ClassicTraversal : public ::testing::TestWithParam<bool> {};

TEST_P(ClassicTraversal, HoldsTheFacilityTheTreeOfItsSearchAndTheTurnsTakenWithTheFacilityOnEveryRow) {
  const bool away = GetParam();
  ServiceAreaAnalysis area(Town(), {1.2}, SolvePath::kClassic);
  area.Accumulate({L"Meters"});
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  Check(area->put_TravelDirection(away ? TravelDirection::kFromFacility : TravelDirection::kToFacility));
  Check(area->put_CreateTraversalResult(true));
  const int32_t facility = area.AddPlace(L"Facilities", Town(), Town().Midway("AB", 0.5), {{L"Name", L"AB"}});
  ASSERT_OK(area.Solve());
  const auto result = As<RZTraversalResult>(Get(&area.context(), &IRZContext::get_Result));
  ASSERT_TRUE(result);

  const std::vector<ElementRow> junctions = RowsOf(*result, ElementType::kJunction);
  const std::vector<ElementRow> edges = RowsOf(*result, ElementType::kEdge);
  const std::vector<ElementRow> turns = RowsOf(*result, ElementType::kTurn);
  for (const auto* rows : {&junctions, &edges, &turns}) {
    for (const ElementRow& row : *rows) EXPECT_EQ(row[L"FacilityID"], facility);
  }
  // The facility's own junction starts the totals at nothing.
  const int32_t facilities_source = result->FindSource(kFacilitiesClass)->Id();
  const auto start = std::ranges::find_if(junctions, [&](const ElementRow& row) {
    return row[L"SourceID"] == facilities_source && row[L"SourceOID"] == facility;
  });
  ASSERT_NE(start, junctions.end());
  EXPECT_EQ((*start)[L"Cumul_Minutes"], 0);

  // By street: where the piece runs in the direction of travel, what it costs and the total at its end.
  struct Expected {
    std::string street;
    double from, to, attr, cumul;
  };
  // Away: both halves of AB cost half a minute; BC is reached to 0.7; BD, after the turn, to 0.45.
  // Toward the facility the pieces are the same, travelled the other way.
  const std::vector<Expected> expected = away ? std::vector<Expected>{{"AB", 0.5, 1, 0.5, 0.5},
                                                                      {"AB", 0.5, 0, 0.5, 0.5},
                                                                      {"BC", 0, 0.7, 0.7, 1.2},
                                                                      {"BD", 0, 0.45, 0.45, 1.2}}
                                              : std::vector<Expected>{{"AB", 1, 0.5, 0.5, 0.5},
                                                                      {"AB", 0, 0.5, 0.5, 0.5},
                                                                      {"BC", 0.7, 0, 0.7, 1.2},
                                                                      {"BD", 0.45, 0, 0.45, 1.2}};
  ASSERT_EQ(edges.size(), expected.size());
  std::map<int64_t, const ElementRow*> junction_by_id;
  for (const ElementRow& row : junctions) junction_by_id[row.id] = &row;
  for (const Expected& want : expected) {
    const double oid = FeatureOf(want.street);
    const auto found = std::ranges::find_if(edges, [&](const ElementRow& row) {
      return row[L"SourceOID"] == oid && std::abs(row[L"FromPosition"] - want.from) < 1e-9 &&
             std::abs(row[L"ToPosition"] - want.to) < 1e-9;
    });
    ASSERT_NE(found, edges.end()) << want.street << " " << want.from << " " << want.to;
    EXPECT_NEAR((*found)[L"Attr_Minutes"], want.attr, 1e-9) << want.street;
    EXPECT_NEAR((*found)[L"Cumul_Minutes"], want.cumul, 1e-9) << want.street;
    EXPECT_NEAR((*found)[L"Attr_Meters"], 100 * want.attr, 1e-6) << want.street;
    // The row links the junction rows at its two ends, in the order of travel; the one nearer the facility holds
    // the total before it.
    const ElementRow* near =
        junction_by_id.at(static_cast<int64_t>((*found)[away ? L"FromJunctionID" : L"ToJunctionID"]));
    const ElementRow* far =
        junction_by_id.at(static_cast<int64_t>((*found)[away ? L"ToJunctionID" : L"FromJunctionID"]));
    EXPECT_NEAR((*far)[L"Cumul_Minutes"], want.cumul, 1e-9) << want.street;
    if (want.street == "AB") {
      EXPECT_EQ(near->id, start->id);
    } else {
      EXPECT_NEAR((*near)[L"Cumul_Minutes"], 0.5, 1e-9) << want.street;  // B, where AB's piece ends
    }
  }
  // Only the turn onto BD costs anything: one row, from AB's row onto BD's in the order of travel.
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_NEAR(turns[0][L"Attr_Minutes"], 0.25, 1e-9);
  EXPECT_NEAR(turns[0][L"Cumul_Minutes"], 0.75, 1e-9);
  const auto edge_oid = [&](double row_id) {
    const auto edge = std::ranges::find_if(edges, [&](const ElementRow& row) { return row.id == row_id; });
    return edge == edges.end() ? -1.0 : (*edge)[L"SourceOID"];
  };
  EXPECT_EQ(edge_oid(turns[0][L"FromEdgeID"]), FeatureOf(away ? "AB" : "BD"));
  EXPECT_EQ(edge_oid(turns[0][L"ToEdgeID"]), FeatureOf(away ? "BD" : "AB"));
}

// The pieces of the search's tree cover what a plain Dijkstra reaches within the cutoff, and nothing beyond, and each
// goes on from the piece that reached the junction it leaves.
TEST(ClassicTraversalPieces, CoverWhatAPlainDijkstraReachesAndGoOnFromThePieceBefore) {
  constexpr double kTolerance = 1e-6;
  int compared = 0;
  for (int seed = 0; seed < 16 && !HasFailure(); ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1}));
    MapRules rules = RandomSteadyRules(random, town.map());
    MapPlace place = RandomPlace(random, town.map());
    if (place.node < 0) place.along = place.against = true;
    const auto typical = PlainDijkstra(town.map(), rules, place, RandomPlace(random, town.map()));
    const double limit = 1.5 * (typical ? typical->cost : 5);
    const sa::FacilityLocationRecord at[] = {sa::LocationOf(town, place, 0, limit)};
    for (const bool away : {true, false}) {
      const Ref<ForwardStar> star = sa::StarFor(town, rules, away);
      std::vector<ServiceAreaLineRecord> records;
      std::vector<sa::ReachedPiece> pieces;
      sa::ServiceAreaNetworkSearch(*star).Run(
          at, {.impedance_id = town.AttributeId(ImpedanceName(rules)), .largest_cutoff = limit}, records, nullptr,
          pieces);
      for (const sa::ReachedPiece& piece : pieces) {
        if (piece.predecessor < 0) continue;
        const PathStep& before = pieces[piece.predecessor].step;
        EXPECT_TRUE(pieces[piece.predecessor].reaches_end);
        const Junction left = away ? before.edge.ToJunction() : before.edge.FromJunction();
        EXPECT_EQ(left, away ? piece.step.edge.FromJunction() : piece.step.edge.ToJunction());
      }
      const auto covered = [&](int64_t oid, double position) {
        return std::ranges::any_of(pieces, [&](const sa::ReachedPiece& piece) {
          const Edge edge = piece.step.edge;
          if (GetOIDAsLong(edge.ObjectId()) != oid) return false;
          const double a = edge.PositionAt(piece.step.from), b = edge.PositionAt(piece.step.to);
          return position >= std::min(a, b) - 1e-9 && position <= std::max(a, b) + 1e-9;
        });
      };
      for (const MapStreet& street : town.map().streets) {
        for (const double position : {0.02, 0.11, 0.5, 0.83, 0.98}) {
          const MapPlace point{.street = static_cast<int>(&street - town.map().streets.data()), .position = position};
          const auto answer =
              away ? PlainDijkstra(town.map(), rules, place, point) : PlainDijkstra(town.map(), rules, point, place);
          const double cost = answer ? answer->cost : limit + 1;
          SCOPED_TRACE(testing::Message() << "seed " << seed << (away ? " away" : " toward") << " street " << street.oid
                                          << " at " << position);
          if (cost < limit - kTolerance) {
            ++compared;
            EXPECT_TRUE(covered(street.oid, position));
          } else if (cost > limit + kTolerance) {
            EXPECT_FALSE(covered(street.oid, position));
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 100);
}

// A facility that stands beside the street starts its rows where it lies on the network.
// Only the classic search records what it reaches; a solve on the engine leaves no traversal, not that of the solve
// before it.
TEST(ClassicTraversal, IsNoLongerTheResultOnceTheEngineSolves) {
  ServiceAreaAnalysis area(Town(), {1.2}, SolvePath::kClassic);
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  area.AddPlace(L"Facilities", Town(), Town().Midway("AB", 0.5), {{L"Name", L"AB"}});
  ASSERT_OK(area.Solve());
  ASSERT_TRUE(As<RZTraversalResult>(Get(&area.context(), &IRZContext::get_Result)));
  area.UsePath(SolvePath::kEngine);
  ASSERT_OK(area.Solve());
  EXPECT_GT(area.Rows(L"SALines").size(), 0u);
  EXPECT_FALSE(Get(&area.context(), &IRZContext::get_Result));
  area.UsePath(SolvePath::kClassic);
  ASSERT_OK(area.Solve());
  EXPECT_TRUE(As<RZTraversalResult>(Get(&area.context(), &IRZContext::get_Result)));
}

TEST(ClassicTraversal, StartsAtTheFacilitysPlaceOnTheNetwork) {
  ServiceAreaAnalysis area(Town(), {1}, SolvePath::kClassic);
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  Check(area->put_CreateTraversalResult(true));
  const int32_t facility = area.Add(L"Facilities", Town().Point("AB", 0.5, 20).get());
  ASSERT_OK(area.Solve());
  const auto result = As<RZTraversalResult>(Get(&area.context(), &IRZContext::get_Result));
  Table& junctions = *result->ElementClass(ElementType::kJunction);
  const int source = junctions.FindField(L"SourceID"), oid = junctions.FindField(L"SourceOID");
  const int32_t facilities_source = result->FindSource(kFacilitiesClass)->Id();
  const Vertex on_street = Town().Point("AB", 0.5)->Vertices()[0];
  int found = 0;
  for (const Row& row : junctions.Search()) {
    if (row.Int(source, -1) != facilities_source || row.Int(oid, -1) != facility) continue;
    ++found;
    const Vertex at = row.Shape()->Vertices()[0];
    EXPECT_NEAR(at.x, on_street.x, 1e-6);
    EXPECT_NEAR(at.y, on_street.y, 1e-6);
  }
  EXPECT_EQ(found, 1);
}

// The Edges rows of facilities searched alone, and of facilities that share out the network: every point within the
// cutoff lies on one row of a facility that reaches it first, which is cut where the cutoff falls inside an edge,
// where the ways from both ends meet and at the facilities' places; the totals along each row are what a plain
// Dijkstra gives there.
TEST(ClassicTraversalRows, HoldThePlainDijkstrasCostsAndShareNoStretch) {
  constexpr double kTolerance = 1e-4;
  int compared = 0, sampled = 0;
  for (unsigned seed = 0; seed < 24 && !HasFailure(); ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1}));
    MapRules rules = RandomSolverRules(random, town.map());
    rules.time.reset();
    const bool away = seed % 4 < 2;
    std::vector<MapPlace> places;
    for (int i = 0; i < 2; ++i) {
      MapPlace place = RandomPlace(random, town.map());
      if (place.node < 0) place.along = place.against = true;
      places.push_back(place);
    }
    const auto plain = [&](const MapPlace& facility, const MapPlace& point) {
      const auto answer =
          away ? PlainDijkstra(town.map(), rules, facility, point) : PlainDijkstra(town.map(), rules, point, facility);
      return answer ? answer->cost : kNowhere;
    };
    // Now and then both on one street, which they then divide between them.
    if (seed % 3 == 1 && places[0].node < 0) {
      MapPlace beside = places[0];
      beside.position = places[0].position < 0.5 ? places[0].position + 0.4 : places[0].position - 0.4;
      if (plain(places[0], beside) < kNowhere) places[1] = beside;
    }
    const double typical = plain(places[0], RandomPlace(random, town.map()));
    const double cutoff = typical < kNowhere ? 1.5 * typical : 5;

    for (const bool overlap : {true, false}) {
      ServiceAreaAnalysis area(town, {cutoff}, SolvePath::kClassic);
      ApplyRules(area, town, rules);
      Check(area->put_OutputLines(OutputLineType::kTrueShape));
      Check(area->put_OutputPolygons(OutputPolygonType::kNone));
      Check(area->put_OverlapLines(overlap));
      Check(area->put_TravelDirection(away ? TravelDirection::kFromFacility : TravelDirection::kToFacility));
      Check(area->put_CreateTraversalResult(true));
      std::vector<int32_t> ids;
      for (const MapPlace& place : places) ids.push_back(area.AddPlace(L"Facilities", town, place));
      const HRESULT solved = area.Solve();
      // Facilities that share out the network and reach none of it have no rows to make lines of.
      if (!overlap && solved == E_FAIL && area.CountMessages(L"No edges were traversed.") > 0) continue;
      ASSERT_OK(solved);
      const auto result = As<RZTraversalResult>(Get(&area.context(), &IRZContext::get_Result));
      ASSERT_TRUE(result);
      const std::vector<ElementRow> edges = RowsOf(*result, ElementType::kEdge);
      const std::vector<ElementRow> junctions = RowsOf(*result, ElementType::kJunction);
      const std::wstring attr = L"Attr_" + ImpedanceName(rules), cumul = L"Cumul_" + ImpedanceName(rules);

      const std::vector<std::vector<size_t>> groups =
          overlap ? std::vector<std::vector<size_t>>{{0}, {1}} : std::vector<std::vector<size_t>>{{0, 1}};
      for (const std::vector<size_t>& group : groups) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << (away ? " away" : " toward")
                                        << (overlap ? " facility " : " shared by all, from ") << group[0]);
        const auto nearest = [&](const MapPlace& point) {
          double cost = kNowhere;
          for (const size_t f : group) cost = std::min(cost, plain(places[f], point));
          return cost;
        };
        // By street: the group's rows as (low position, high position, total at low, total at high).
        std::map<double, std::vector<std::array<double, 4>>> rows;
        for (const ElementRow& row : edges) {
          if (std::ranges::none_of(group, [&](size_t f) { return row[L"FacilityID"] == ids[f]; })) continue;
          const double end = row[cumul], start = end - row[attr];
          const double a = row[L"FromPosition"], b = row[L"ToPosition"];
          // A row runs in the direction of travel: toward the facility it starts at its far end.
          const double cost_a = away ? start : end, cost_b = away ? end : start;
          rows[row[L"SourceOID"]].push_back(a <= b ? std::array{a, b, cost_a, cost_b}
                                                   : std::array{b, a, cost_b, cost_a});
          EXPECT_LE(end, cutoff + kTolerance);
        }
        // No junction beyond the cutoff is passed.
        for (const ElementRow& row : junctions) {
          if (std::ranges::any_of(group, [&](size_t f) { return row[L"FacilityID"] == ids[f]; })) {
            EXPECT_LE(row[cumul], cutoff + kTolerance);
          }
        }
        for (const MapStreet& street : town.map().streets) {
          const int index = static_cast<int>(&street - town.map().streets.data());
          std::vector<std::array<double, 4>>& own = rows[street.oid];
          std::ranges::sort(own);
          for (size_t k = 0; k < own.size(); ++k) {
            if (k > 0) {
              EXPECT_LE(own[k - 1][1], own[k][0] + 1e-9) << "street " << street.oid;
            }
            // Just inside each end, since a row that leaves a junction inside the street starts after the turn
            // there. A row of no length holds a cost added at a point.
            const auto [low, high, low_cost, high_cost] = own[k];
            if (high - low < 1e-9) continue;
            for (const double t : {1e-6, 0.5, 1 - 1e-6}) {
              const double position = low + t * (high - low);
              ++sampled;
              EXPECT_NEAR(low_cost + t * (high_cost - low_cost), nearest({.street = index, .position = position}),
                          kTolerance)
                  << "street " << street.oid << " at " << position;
            }
          }
          for (const double position : {0.02, 0.11, 0.5, 0.83, 0.98}) {
            const double cost = nearest({.street = index, .position = position});
            const bool covered = std::ranges::any_of(own, [&](const std::array<double, 4>& row) {
              return position >= row[0] - 1e-9 && position <= row[1] + 1e-9;
            });
            if (cost < cutoff - kTolerance) {
              ++compared;
              EXPECT_TRUE(covered) << "street " << street.oid << " at " << position;
            } else if (cost > cutoff + kTolerance) {
              EXPECT_FALSE(covered) << "street " << street.oid << " at " << position;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 300);
  EXPECT_GT(sampled, 900);
}

// The records that let a piece go on from the one before: a record that cannot be kept is refused, not named.
TEST(ServiceAreaElementStore, KeepsRecordsWithTheirTotalsAndRefusesOneThatCannotBeKept) {
  sa::ServiceAreaElementStore store(2, 1500);
  for (int32_t i = 0; i < 1500; ++i) {
    const std::optional<int32_t> index = store.Append({i, i + 1, -1, {0.5 * i, 2.0 * i}});
    ASSERT_EQ(index, i);
  }
  EXPECT_EQ(store.Append({1, 2, 3, {1, 2}}), std::nullopt);
  EXPECT_EQ(store.size(), 1500u);
  const TraversalBranch branch = store.Branch(1234);
  EXPECT_EQ(branch.junction_row, 1234);
  EXPECT_EQ(branch.edge_row, 1235);
  EXPECT_EQ(branch.turn_start_row, -1);
  EXPECT_EQ(branch.totals, (std::vector<double>{617, 2468}));
  // Totals of another count fit no record.
  store.Clear();
  EXPECT_EQ(store.Append({1, 2, 3, {1}}), std::nullopt);
  EXPECT_EQ(store.Append({1, 2, 3, {1, 2}}), 0);
}

// A piece whose record cannot be kept fails the writing, so that no piece goes on from a record that is not there.
TEST(ClassicTraversalWriter, IsOutOfMemoryWhereTheRecordOfAPieceCannotBeKept) {
  for (const size_t room : {size_t{0}, size_t{1}, size_t{2}}) {
    SCOPED_TRACE(room);
    ServiceAreaAnalysis area(Town(), {5}, SolvePath::kClassic);
    area.AddPlace(L"Facilities", Town(), Town().Midway("AB", 0.5));
    SolveSession session(*area.settings<RZServiceAreaSolver>(), area.context(), nullptr, nullptr);
    const ClassLocations facilities = session.ValidateLocationsBeforeSolve(*area.table(L"Facilities"));
    session.RequireValidLocations();
    sa::RZServiceAreaOutput writer(session, true, room);
    writer.StartFacility(facilities.records[0], 0);
    // Half of AB, then BC after it.
    const sa::ReachedPiece pieces[] = {
        {.step = {.edge = Town().EdgeOf("AB"), .from = 0.5, .to = 1}},
        {.step = {.edge = Town().EdgeOf("BC"), .from = 0, .to = 1}, .predecessor = 0},
    };
    if (room < 2) {
      EXPECT_FAILS(E_OUTOFMEMORY, writer.WriteReachedEdges(pieces));
    } else {
      writer.WriteReachedEdges(pieces);
      writer.Finish();
      const auto result = As<RZTraversalResult>(Get(&area.context(), &IRZContext::get_Result));
      const std::vector<ElementRow> edges = RowsOf(*result, ElementType::kEdge);
      ASSERT_EQ(edges.size(), 2u);
      EXPECT_EQ(edges[1][L"FromJunctionID"], edges[0][L"ToJunctionID"]);
      EXPECT_NEAR(edges[1][L"Cumul_Minutes"], 1.5, 1e-9);
    }
  }
}

TEST(ClassicFacilityPreparation, ReadsEveryFacilitysNameAndRefusesAnIDBeyond32Bits) {
  ServiceAreaAnalysis area(Town(), {1}, SolvePath::kClassic);
  const int32_t named = area.AddPlace(L"Facilities", Town(), Town().Midway("AB", 0.5), {{L"Name", L"Depot"}});
  const int32_t unnamed = area.AddPlace(L"Facilities", Town(), Town().Midway("BC", 0.5));
  const Ref<Table> facilities = area.table(L"Facilities");
  const std::unordered_map<int32_t, std::wstring> names = sa::ReadFacilityNames(*facilities);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(names.at(named), L"Depot");
  EXPECT_EQ(names.at(unnamed), L"Unnamed (ObjectID = " + std::to_wstring(unnamed) + L")");

  const Ref<Row> buffer = facilities->CreateRowBuffer();
  buffer->SetId(int64_t{1} << 31);
  facilities->InsertKeepingId(*buffer);
  EXPECT_FAILS(store_error::kIdTooLarge, sa::ReadFacilityNames(*facilities));
}

TEST(ClassicFacilityPreparation, TheProgressorTakesTwoStepsForEachFacilitySearchedAloneElseTwo) {
  for (const auto& [each_alone, steps] : {std::pair{true, 14}, std::pair{false, 2}}) {
    const auto track_cancel = Make<TrackCancel>(Make<StepProgressor>());
    DetachedProgressor progressor(track_cancel.get());
    sa::SetupProgressor(progressor, 7, each_alone);
    EXPECT_EQ(progressor.get()->Current().maximum, steps);
    EXPECT_EQ(progressor.get()->Current().position, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, ClassicTraversal, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AwayFromTheFacility" : "TowardIt"; });

}  // namespace
}  // namespace kovu::test
