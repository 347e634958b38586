// Lines of the classic search: cut at the breaks, set in the direction of travel, against the plain Dijkstra on
// random streets and beside the engine's lines on drawn and real ones.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/support/basics/test_data.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/solvers/service_area/classic_search_fixtures.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/solvers/service_area/classic/classic_lines.h"
#include "travexor/solvers/service_area/classic/first_reached.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"

namespace kovu::sa {
namespace {

using namespace test;

constexpr double kTolerance = 1e-6;
constexpr double kNowhere = std::numeric_limits<double>::infinity();

TEST(ClassicLineBreaks, CutARangeIntoTheBandsItPasses) {
  struct Case {
    std::vector<double> breaks;
    double low, high;
    std::vector<std::pair<double, double>> spans;
  };
  const Case cases[] = {
      {{5, 10, 15}, 7, 12, {{0, 0.6}, {0.6, 1}}},
      // A break at the very end does not cut.
      {{5, 12.00005, 15}, 7, 12, {{0, 1}}},
      {{5, 10, 15}, 10, 12, {{0, 1}}},
      {{5, 10, 15}, 2, 12, {{0, 0.3}, {0.3, 0.8}, {0.8, 1}}},
      // Beyond every break the range stays whole; past the last one it ends there.
      {{1, 2}, 7, 12, {{0, 1}}},
      {{5, 10}, 0, 20, {{0, 0.25}, {0.25, 0.5}}},
      {{}, 0, 20, {{0, 1}}},
      {{5}, 3, 3, {{0, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<double, double>> spans;
    for (const LineSpan& span : ComputeBreakSplitFractions(c.breaks, c.low, c.high))
      spans.emplace_back(span.from, span.to);
    ASSERT_EQ(spans.size(), c.spans.size()) << c.low << " to " << c.high;
    for (size_t k = 0; k < spans.size(); ++k) {
      EXPECT_NEAR(spans[k].first, c.spans[k].first, 1e-12);
      EXPECT_NEAR(spans[k].second, c.spans[k].second, 1e-12);
    }
  }
}

TEST(ClassicLineBreaks, TowardTheFacilitiesALineStartsAtItsFarEnd) {
  const ServiceAreaLineRecord record{
      .from_source_position = 0.8, .to_source_position = 0.3, .from_cost = 7, .to_cost = 12, .facility_id = 2};
  const std::vector<double> breaks{5, 10, 15};
  for (const bool away : {true, false}) {
    const std::optional<TraversedRange> range = RangeUpToCutoff(record, 15, away);
    ASSERT_TRUE(range);
    const std::vector<LinePiece> pieces = LinePiecesOf(*range, breaks, true, away);
    ASSERT_EQ(pieces.size(), 2u);
    const LinePiece& first = pieces[0];
    const LinePiece& second = pieces[1];
    // The cheaper band, 7 to 10, lies from 0.8 to 0.5.
    EXPECT_NEAR(away ? first.from_cost : first.to_cost, 7, 1e-12);
    EXPECT_NEAR(away ? first.to_cost : first.from_cost, 10, 1e-12);
    EXPECT_NEAR(away ? first.from_position : first.to_position, 0.8, 1e-12);
    EXPECT_NEAR(away ? first.to_position : first.from_position, 0.5, 1e-12);
    EXPECT_NEAR(away ? second.to_cost : second.from_cost, 12, 1e-12);
    EXPECT_NEAR(away ? second.to_position : second.from_position, 0.3, 1e-12);
    // The traversal row runs in the direction of travel.
    EXPECT_NEAR(range->from_position, away ? 0.8 : 0.3, 1e-12);
  }
  EXPECT_EQ(LinePiecesOf(*RangeUpToCutoff(record, 15, true), breaks, false, true).size(), 1u);
  // A cutoff inside the record ends it there.
  const std::optional<TraversedRange> cut = RangeUpToCutoff(record, 9, true);
  ASSERT_TRUE(cut);
  EXPECT_NEAR(cut->high, 9, 1e-12);
  EXPECT_NEAR(cut->to_position, 0.6, 1e-12);
  EXPECT_NEAR(cut->kept, 0.4, 1e-12);
  EXPECT_FALSE(RangeUpToCutoff(record, 7, true));
}

/// A line of the random streets with the metres that its facility's path has come at either end.
struct MeasuredLine {
  ServiceAreaLineRecord record;
  LinePiece line;
  double from_meters;
  double to_meters;
};

/// The least cost at a position of a street by interpolation along the lines that cover it, and the metres there.
std::pair<double, double> Found(const std::vector<MeasuredLine>& lines, int64_t oid, double position) {
  std::pair<double, double> best{kNowhere, kNowhere};
  for (const auto& [record, line, from_meters, to_meters] : lines) {
    if (record.source_oid != oid) continue;
    const double a = line.from_position, b = line.to_position;
    if (position < std::min(a, b) - 1e-12 || position > std::max(a, b) + 1e-12) continue;
    const double t = a == b ? 0 : (position - a) / (b - a);
    const double cost = line.from_cost + t * (line.to_cost - line.from_cost);
    if (cost < best.first) best = {cost, from_meters + t * (to_meters - from_meters)};
  }
  return best;
}

TEST(ClassicLineShares, OfTheTwoRangesThatLeaveAFacilityInsideAnEdgeStartAtItsPlaceAndItsOwnCost) {
  // Where the searches of facilities with different breaks share out an edge, the two ranges of a facility on it
  // meet at its place, where rounding can put the crossing of their costs, or the start of one of them, a hair beside
  // it. The last case is a facility's edge in Liechtenstein.
  const struct {
    double along, against, to_end, to_start;
  } cases[] = {
      {0.651592972722763, 0.651592972722763, 0.7887233511355132, 0.0938595867742349},
      {0.43066964029126864, 0.43066964029126864, 0.39353182020537136, 0.7230120812374659},
      {0.906593649897561, 0.906593649897561, 0.762885483833071, 0.7897476374617632},
      {0.40369217865801282, 0.40369217865801277, 0.1723329603678343, 0.11666703963216568},
  };
  for (const auto& [along, against, to_end, to_start] : cases) {
    const CostRange ranges[] = {{along, 1, 0, to_end}, {against, 0, 0, to_start}};
    const std::vector<std::vector<CostRange>> kept = LeastCostStretches(ranges);
    for (size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(testing::Message() << "at " << along << ", range " << k);
      ASSERT_EQ(kept[k].size(), 1u);
      EXPECT_EQ(kept[k][0].from_position, ranges[k].from_position);
      EXPECT_EQ(kept[k][0].to_position, ranges[k].to_position);
      EXPECT_EQ(kept[k][0].low, 0);
      EXPECT_EQ(kept[k][0].high, ranges[k].high);
    }
  }
}

TEST(ClassicLines, CostsAndMetresAlongEveryStreetAreThoseOfThePlainDijkstraAndNoLineCrossesABreak) {
  int compared = 0;
  int measured = 0;
  for (int seed = 0; seed < 24 && !HasFailure(); ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1}));
    MapRules rules = RandomSteadyRules(random, town.map());
    const int32_t impedance = town.AttributeId(ImpedanceName(rules));
    // The metres along each facility's least-cost paths, where they are not the impedance.
    const bool metres = rules.impedance != MapCost::kMeters;
    const std::vector<int32_t> accumulated =
        metres ? std::vector<int32_t>{town.AttributeId(L"Meters")} : std::vector<int32_t>{};
    std::vector<MapPlace> places = RandomFacilityPlaces(random, town.map(), 1 + seed % 3);
    const auto typical = PlainDijkstra(town.map(), rules, places[0], RandomPlace(random, town.map()));
    const double limit = 1.5 * (typical ? typical->cost : 5);
    const std::vector<double> breaks{limit / 3, limit / 2, limit};
    std::vector<FacilityLocationRecord> at;
    // Now and then the second facility sets out late, so that others' ranges pass over its place.
    std::vector<double> delays(places.size(), 0);
    if (seed % 4 == 3 && places.size() > 1) delays[1] = limit / 3;
    for (size_t i = 0; i < places.size(); ++i)
      at.push_back(LocationOf(town, places[i], static_cast<int32_t>(i), limit, delays[i]));

    for (const bool away : {true, false}) {
      const Ref<ForwardStar> star = StarFor(town, rules, away);
      std::vector<ServiceAreaLineRecord> records;
      std::vector<double> totals;
      ServiceAreaNetworkSearch(*star).Run(at,
                                          {.impedance_id = impedance,
                                           .accumulated_ids = accumulated,
                                           .largest_cutoff = limit,
                                           .partial_edge_costs = true},
                                          records, &totals);
      ASSERT_EQ(totals.size(), 2 * accumulated.size() * records.size());
      std::vector<MeasuredLine> lines;
      const bool split = seed % 2 == 0;
      for (size_t r = 0; r < records.size(); ++r) {
        const ServiceAreaLineRecord& record = records[r];
        const std::optional<TraversedRange> range = RangeUpToCutoff(record, limit, away);
        if (!range) continue;
        // The metres at the record's ends, in the direction of travel as the line pieces are.
        const double near = metres ? totals[2 * r] : 0, far = metres ? totals[2 * r + 1] : 0;
        const double start = near, end = near + (far - near) * range->kept;
        for (const LinePiece& line : LinePiecesOf(*range, breaks, split, away)) {
          const auto at_span = [&](double t) { return start + (end - start) * t; };
          lines.push_back({record, line, at_span(away ? line.span.from : line.span.to),
                           at_span(away ? line.span.to : line.span.from)});
          const double low = std::min(line.from_cost, line.to_cost), high = std::max(line.from_cost, line.to_cost);
          // In the direction of travel: toward the facilities the cost falls along the line.
          EXPECT_TRUE(away ? line.from_cost <= line.to_cost + kTolerance : line.from_cost + kTolerance >= line.to_cost);
          EXPECT_LE(high, limit + kTolerance);
          for (const double value : breaks)
            EXPECT_FALSE(split && low < value - kTolerance && high > value + kTolerance);
        }
      }
      for (size_t s = 0; s < town.map().streets.size(); ++s) {
        for (const double position : {0.02, 0.11, 0.5, 0.83, 0.98}) {
          const MapPlace point{.street = static_cast<int>(s), .position = position};
          double nearest = kNowhere, second = kNowhere, nearest_meters = 0;
          for (size_t f = 0; f < places.size(); ++f) {
            const auto answer = away ? PlainDijkstra(town.map(), rules, places[f], point)
                                     : PlainDijkstra(town.map(), rules, point, places[f]);
            if (!answer) continue;
            const double cost = answer->cost + delays[f];
            if (cost < nearest) {
              second = nearest;
              nearest = cost, nearest_meters = answer->meters;
            } else {
              second = std::min(second, cost);
            }
          }
          const auto [found, found_meters] = Found(lines, town.map().streets[s].oid, position);
          SCOPED_TRACE(testing::Message()
                       << "seed " << seed << (away ? " away" : " toward") << " street " << s << " at " << position);
          if (nearest <= limit - kTolerance) {
            ++compared;
            EXPECT_NEAR(found, nearest, kTolerance);
            // Where two facilities tie, either one's metres may hold.
            if (metres && second > nearest + kTolerance) {
              ++measured;
              EXPECT_NEAR(found_meters, nearest_meters, 1e-3);
            }
          } else if (nearest > limit + kTolerance) {
            EXPECT_GT(found, limit);
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 200);
  EXPECT_GT(measured, 100);
}

/// (facility, source OID, low cost, high cost, low position, high-cost position, and the accumulated attribute at the
/// low and high ends, if any) of every line, sorted; the ends are those of the cheaper end first, whichever way the
/// line runs.
using LineKey = std::tuple<int32_t, int32_t, double, double, double, double, double, double>;

std::vector<LineKey> LinesOf(const Analysis& area, std::wstring_view impedance, std::wstring_view accumulated = {}) {
  std::vector<LineKey> lines;
  for (const Ref<Row>& row : area.Rows(L"SALines")) {
    const auto& fields = row->GetFields();
    const auto value = [&](std::wstring_view field) { return row->Double(fields.IndexOf(field)); };
    double from = value(L"FromCumul_" + std::wstring(impedance)), to = value(L"ToCumul_" + std::wstring(impedance));
    double from_position = value(L"FromPosition"), to_position = value(L"ToPosition");
    double from_total = 0, to_total = 0;
    if (!accumulated.empty()) {
      from_total = value(L"FromCumul_" + std::wstring(accumulated));
      to_total = value(L"ToCumul_" + std::wstring(accumulated));
    }
    if (from > to) std::swap(from, to), std::swap(from_position, to_position), std::swap(from_total, to_total);
    const auto round = [](double x) { return std::round(x * 1e6) / 1e6; };
    lines.emplace_back(static_cast<int32_t>(value(L"FacilityID")), static_cast<int32_t>(value(L"SourceOID")),
                       round(from), round(to), round(from_position), round(to_position), round(from_total),
                       round(to_total));
  }
  std::ranges::sort(lines);
  return lines;
}

TEST(ClassicLines, AreTheEnginesLinesOnAGridInEveryMode) {
  for (const bool overlap : {true, false}) {
    for (const TravelDirection direction : {TravelDirection::kFromFacility, TravelDirection::kToFacility}) {
      std::vector<std::vector<LineKey>> lines;
      for (const SolvePath path : kBothPaths) {
        ServiceAreaAnalysis area(Grid(), {1.5, 2.5}, path);
        Check(area->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
        Check(area->put_OutputPolygons(OutputPolygonType::kNone));
        Check(area->put_SplitLinesAtBreaks(true));
        Check(area->put_OverlapLines(overlap));
        Check(area->put_TravelDirection(direction));
        area.AddPlace(L"Facilities", Grid(), Grid().Midway("GH", 0.3), {{L"Name", L"G"}});
        // S sets out late: where lines do not overlap, G keeps what it reaches first.
        area.AddPlace(L"Facilities", Grid(), Grid().At('S'), {{L"Name", L"S"}, {L"Attr_Minutes", 0.4}});
        ASSERT_OK(area.Solve());
        lines.push_back(LinesOf(area, L"Minutes"));
        // The shape and its measures run with the cost, in the direction of travel: from the point of the street at
        // FromPosition to the point at ToPosition.
        for (const Ref<Row>& row : area.Rows(L"SALines")) {
          const auto value = [&](std::wstring_view field) { return row->Double(row->GetFields().IndexOf(field)); };
          const Ref<Geometry> shape = row->Shape();
          ASSERT_TRUE(shape && shape->HasM());
          const auto vertices = shape->Part(0);
          EXPECT_NEAR(vertices.front().m, value(L"FromCumul_Minutes"), 1e-9);
          EXPECT_NEAR(vertices.back().m, value(L"ToCumul_Minutes"), 1e-9);
          const auto& streets = Grid().map().streets;
          const auto street = std::ranges::find(streets, static_cast<int64_t>(value(L"SourceOID")), &MapStreet::oid);
          ASSERT_NE(street, streets.end());
          const int index = static_cast<int>(street - streets.begin());
          for (const auto& [vertex, position] : {std::pair{vertices.front(), value(L"FromPosition")},
                                                 std::pair{vertices.back(), value(L"ToPosition")}}) {
            const Vertex expected = Grid().PointOf({.street = index, .position = position})->Part(0).front();
            EXPECT_NEAR(vertex.x, expected.x, 1e-6) << "street " << index << " at " << position;
            EXPECT_NEAR(vertex.y, expected.y, 1e-6) << "street " << index << " at " << position;
          }
        }
      }
      EXPECT_FALSE(lines[0].empty());
      EXPECT_EQ(lines[1], lines[0]) << "overlap " << overlap << " direction " << static_cast<int>(direction);
    }
  }
}

TEST(ClassicLines, AreGeneralizedByTheOutputPrecisionAsTheEnginesAre) {
  // The street from C to D bends 40 m out of its line halfway.
  const StreetMap& map = Grid().map();
  const auto node = [&](char letter) { return map.nodes[NodeOf(map, letter)]; };
  const int64_t cd = map.streets[LinkOf(map, "CD").street].oid;
  const TestNetwork town(map, nullptr, [&](NetworkSchema&, Workspace& tables) {
    const Ref<Row> row = tables.OpenTable(L"Streets")->GetRow(cd);
    const Vertex bend{(node('C').x + node('D').x) / 2, node('C').y + 40};
    row->SetShape(MakePolyline({{node('C').x, node('C').y}, bend, {node('D').x, node('D').y}},
                               row->Shape()->GetSpatialReference())
                      .get());
    row->Store();
  });
  for (const double precision : {0.0, 30.0, 50.0}) {
    for (const SolvePath path : kBothPaths) {
      ServiceAreaAnalysis area(town, {5}, path);
      Check(area->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
      Check(area->put_OutputPolygons(OutputPolygonType::kNone));
      if (precision > 0) {
        Check(area->put_OutputGeometryPrecision(Variant(precision)));
        Check(area->put_OutputGeometryPrecisionUnits(Units::kMeters));
      }
      area.AddPlace(L"Facilities", town, town.At('C'));
      ASSERT_OK(area.Solve());
      size_t vertices = 0;
      for (const Ref<Row>& row : area.Rows(L"SALines")) {
        if (row->Double(row->GetFields().IndexOf(L"SourceOID")) == cd) vertices = row->Shape()->VertexCount();
      }
      // A bend of 40 m stays where the line may stray no more than 30 m from the street.
      EXPECT_EQ(vertices, precision < 40 ? 3u : 2u) << precision << " " << testing::PrintToString(path);
    }
  }
}

TEST(ClassicLines, EndBeforeACostAddedPastTheBreakAndStepOverOneWithinItAsTheEnginesDo) {
  // An added cost of 2 carries past the break from wherever along its street it lies, so each street's line ends
  // there; one of 0.25 leaves the line to go on beyond it at the higher cost. None of the lines has no length.
  for (const double added : {2.0, 0.25}) {
    SCOPED_TRACE(added);
    std::vector<std::vector<LineKey>> lines;
    for (const SolvePath path : kBothPaths) {
      ServiceAreaAnalysis area(Grid(), {1.5}, path);
      Check(area->put_OutputLines(OutputLineType::kTrueShape));
      Check(area->put_OutputPolygons(OutputPolygonType::kNone));
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"M"}});
      const char* streets[] = {"MH", "MN", "MR", "ML", "HG", "HI", "NI", "NS", "RQ", "RS", "LG", "LQ"};
      for (size_t k = 0; k < std::size(streets); ++k) {
        area.AddPlace(L"Barriers", Grid(), Grid().Midway(streets[k], 0.1 + 0.07 * static_cast<double>(k)),
                      {{L"BarrierType", 2}, {L"Attr_Minutes", added}});
      }
      ASSERT_OK(area.Solve());
      for (const Ref<Row>& row : area.Rows(L"SALines")) {
        const auto value = [&](std::wstring_view field) { return row->Double(row->GetFields().IndexOf(field)); };
        EXPECT_NE(value(L"FromPosition"), value(L"ToPosition"))
            << "a line of no length on street " << value(L"SourceOID") << " at " << value(L"FromPosition") << " on the "
            << path << " path";
      }
      lines.push_back(LinesOf(area, L"Minutes"));
    }
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[1], lines[0]);
  }
}

TEST(ClassicLines, FromAFacilityWhereBarriersStandAreTheEnginesLines) {
  // Each facility stands where barriers do: costs added there count once on each way out, whether one or two of them
  // stand there, at a junction as on a street, and beside a second facility at the same place; a facility on a
  // restricting barrier reaches nothing on either path.
  const MapPlace on_street = Grid().Midway("MH", 0.4);
  const MapPlace at_junction = Grid().At('M');
  struct Case {
    const char* name;
    MapPlace facility;
    std::vector<std::pair<int, double>> barriers;  // BarrierType and Attr_Minutes, all at the facility's place
    int facilities = 1;
  };
  const Case cases[] = {
      {"a cost added", on_street, {{2, 1.0}}},
      {"two costs added", on_street, {{2, 1.0}, {2, 0.5}}},
      {"a cost added under two facilities", on_street, {{2, 1.0}}, 2},
      {"a cost added at a junction", at_junction, {{2, 1.0}}},
      {"a restricting barrier", on_street, {{0, 0.0}}},
  };
  for (const Case& c : cases) {
    for (const TravelDirection direction : {TravelDirection::kFromFacility, TravelDirection::kToFacility}) {
      SCOPED_TRACE(testing::Message() << c.name << (direction == TravelDirection::kToFacility ? ", toward" : ", away"));
      std::vector<std::vector<LineKey>> lines;
      std::vector<HRESULT> solved;
      for (const SolvePath path : kBothPaths) {
        ServiceAreaAnalysis area(Grid(), {1.5, 2.5}, path);
        Check(area->put_OutputLines(OutputLineType::kTrueShape));
        Check(area->put_OutputPolygons(OutputPolygonType::kNone));
        Check(area->put_TravelDirection(direction));
        for (int f = 0; f < c.facilities; ++f) area.AddPlace(L"Facilities", Grid(), c.facility, {{L"Name", L"F"}});
        for (const auto& [type, added] : c.barriers) {
          area.AddPlace(L"Barriers", Grid(), c.facility, {{L"BarrierType", type}, {L"Attr_Minutes", added}});
        }
        solved.push_back(area.Solve());
        lines.push_back(LinesOf(area, L"Minutes"));
      }
      EXPECT_EQ(solved[1], solved[0]);
      EXPECT_EQ(lines[1], lines[0]);
      if (c.barriers.front().first == 2) {
        EXPECT_FALSE(lines[0].empty());
      }
    }
  }
}

TEST(ClassicLines, OnTheFarSideOfAFacilityThatIsLeftOrReachedOneWayGoOnAtTheCostOfTheWayThere) {
  // A minute's street with U-turns at its ends; the facility at 0.8 is left or reached eastwards only. Toward it, from
  // 0.9 the way is west to A, round, and back: 0.9 + 0.8. Away from it, 0.25 is reached by way of B. With a second
  // facility at A, whose lines the first's do not overlap, 0.9 goes to A, past the place that the first's lines begin
  // at 0.4.
  const TestNetwork town = Streets("A---B").Build();
  const struct {
    TravelDirection direction;
    bool second_at_a;
    std::array<double, 3> positions;
    std::array<double, 3> costs;
  } cases[] = {
      {TravelDirection::kToFacility, false, {0.25, 0.9, 1}, {0.55, 1.7, 1.8}},
      {TravelDirection::kFromFacility, false, {0, 0.25, 0.9}, {1.2, 0.95, 0.1}},
      {TravelDirection::kToFacility, true, {0.25, 0.6, 0.9}, {0.25, 0.2, 0.9}},
      {TravelDirection::kFromFacility, true, {0.25, 0.6, 0.9}, {0.25, 0.6, 0.1}},
  };
  for (const auto& [direction, second_at_a, positions, costs] : cases) {
    for (const SolvePath path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << path << (direction == TravelDirection::kToFacility ? " toward" : " away")
                                      << (second_at_a ? " with A" : ""));
      ServiceAreaAnalysis area(town, {5}, path);
      Check(area->put_OutputLines(OutputLineType::kTrueShape));
      Check(area->put_OutputPolygons(OutputPolygonType::kNone));
      Check(area->put_OverlapLines(false));
      Check(area->put_TravelDirection(direction));
      Check(area->put_RestrictUTurns(UTurnPolicy::kAlways));
      area.AddPlace(L"Facilities", town, {.street = 0, .position = 0.8, .against = false});
      if (second_at_a) area.AddPlace(L"Facilities", town, town.At('A'));
      ASSERT_OK(area.Solve());
      for (size_t k = 0; k < positions.size(); ++k) {
        double found = kNowhere;
        for (const Ref<Row>& row : area.Rows(L"SALines")) {
          const auto value = [&](std::wstring_view field) { return row->Double(row->GetFields().IndexOf(field)); };
          const double a = value(L"FromPosition"), b = value(L"ToPosition");
          if (a == b || positions[k] < std::min(a, b) || positions[k] > std::max(a, b)) continue;
          const double t = (positions[k] - a) / (b - a);
          const double from = value(L"FromCumul_Minutes"), to = value(L"ToCumul_Minutes");
          found = std::min(found, from + t * (to - from));
        }
        EXPECT_NEAR(found, costs[k], kTolerance) << "at " << positions[k];
      }
    }
  }
}

TEST(ClassicLines, CoverAStretchThatCostsNothingAsTheEnginesDo) {
  // From M, H is a minute away and the middle of GH half a minute more; a polygon then makes GH cost nothing for
  // 30 m, and the break lies 5 m past it. Along those 30 m the cost stays, but the metres grow.
  const Vertex g = Grid().Point('G')->Position();
  const Ref<Geometry> free = MakePolygon(
      {{g.x + 20, g.y - 10}, {g.x + 50, g.y - 10}, {g.x + 50, g.y + 10}, {g.x + 20, g.y + 10}, {g.x + 20, g.y - 10}},
      Grid().network()->GetSpatialReference());
  std::vector<std::vector<LineKey>> lines;
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(path);
    ServiceAreaAnalysis area(Grid(), {1.55}, path);
    area.Accumulate({L"Meters"});
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"M"}});
    area.Add(L"PolygonBarriers", free.get(), {{L"BarrierType", 1}, {L"Attr_Minutes", 0.0}});
    ASSERT_OK(area.Solve());
    double free_metres = 0;
    for (const Ref<Row>& row : area.Rows(L"SALines")) {
      const auto value = [&](std::wstring_view field) { return row->Double(row->GetFields().IndexOf(field)); };
      if (value(L"FromCumul_Minutes") == value(L"ToCumul_Minutes")) {
        free_metres += std::abs(value(L"ToPosition") - value(L"FromPosition")) * 100;
        EXPECT_NEAR(value(L"ToCumul_Meters") - value(L"FromCumul_Meters"), 30, kTolerance);
        EXPECT_NEAR(row->Shape()->Length(), 30, kTolerance);
      }
    }
    EXPECT_NEAR(free_metres, 30, kTolerance);
    lines.push_back(LinesOf(area, L"Minutes", L"Meters"));
  }
  EXPECT_EQ(lines[1], lines[0]);
}

TEST(ClassicLines, AFacilityThatReachesNothingIsToldOf) {
  ServiceAreaAnalysis area(Grid(), {1.5}, SolvePath::kClassic);
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  area.AddPlace(L"Facilities", Grid(), Grid().At('A'), {{L"Name", L"A"}, {L"Attr_Minutes", 2.0}});
  area.AddPlace(L"Facilities", Grid(), Grid().At('Y'), {{L"Name", L"Y"}});
  ASSERT_OK(area.Solve());
  EXPECT_TRUE(area.partial());
  EXPECT_EQ(
      area.CountMessages(L"All network edges were excluded from line/polygon generation for \"A\" in \"Facilities\"."),
      1);
  EXPECT_FALSE(LinesOf(area, L"Minutes").empty());
}

TEST(ClassicLines, ComeFromTheRangesThatTheSearchLeavesInTheTraversalResult) {
  for (const bool keep : {true, false}) {
    ServiceAreaAnalysis area(Grid(), {2.5}, SolvePath::kClassic);
    area.Accumulate({L"Meters"});
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    Check(area->put_OverlapLines(false));
    Check(area->put_CreateTraversalResult(keep));
    area.AddPlace(L"Facilities", Grid(), Grid().At('G'), {{L"Name", L"G"}});
    area.AddPlace(L"Facilities", Grid(), Grid().Midway("RS", 0.5), {{L"Name", L"RS"}});
    ASSERT_OK(area.Solve());
    const auto result = As<RZTraversalResult>(Get(&area.context(), &IRZContext::get_Result));
    if (!keep) {
      EXPECT_FALSE(result);
      continue;
    }
    ASSERT_TRUE(result);
    Table& edges = *result->ElementClass(ElementType::kEdge);
    const Fields& fields = *edges.GetFields();
    double minutes = 0;
    int64_t rows = 0;
    std::set<int32_t> facilities;
    for (const Row& row : edges.Search()) {
      ++rows;
      const auto value = [&](std::wstring_view field) { return row.Double(fields.IndexOf(field)); };
      facilities.insert(row.Int(fields.IndexOf(L"FacilityID")));
      // A block is 100 m and a minute, along every path.
      EXPECT_NEAR(value(L"Cumul_Meters"), 100 * value(L"Cumul_Minutes"), 1e-6);
      EXPECT_NEAR(value(L"Attr_Meters"), 100 * value(L"Attr_Minutes"), 1e-6);
      EXPECT_LE(value(L"Cumul_Minutes"), 2.5 + 1e-9);
      minutes += value(L"Attr_Minutes");
    }
    EXPECT_EQ(facilities, (std::set<int32_t>{1, 2}));
    // Unsplit, each row is one line, and the lines cover what the rows cost.
    const std::vector<Ref<Row>> lines = area.Rows(L"SALines");
    EXPECT_EQ(static_cast<int64_t>(lines.size()), rows);
    double covered = 0;
    for (const Ref<Row>& line : lines) {
      const auto value = [&](std::wstring_view field) { return line->Double(line->GetFields().IndexOf(field)); };
      covered += value(L"ToCumul_Minutes") - value(L"FromCumul_Minutes");
      EXPECT_NEAR(value(L"ToCumul_Meters") - value(L"FromCumul_Meters"),
                  100 * (value(L"ToCumul_Minutes") - value(L"FromCumul_Minutes")), 1e-6);
    }
    EXPECT_NEAR(covered, minutes, 1e-9);
    EXPECT_GT(minutes, 10);
  }
}

TEST(ClassicLines, AreCutAtEachFacilitysOwnBreaksOrWhereRangesAreMergedAtTheDefaultOnes) {
  for (const bool merge : {false, true}) {
    ServiceAreaAnalysis area(Grid(), {1.5, 2.5}, SolvePath::kClassic);
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    Check(area->put_SplitLinesAtBreaks(true));
    Check(area->put_MergeSimilarPolygonRanges(merge));
    // Junctions lie 0.3 past whole minutes, so that only a cut ends a line at 1 or 1.5.
    area.AddPlace(L"Facilities", Grid(), Grid().Midway("GH", 0.3), {{L"Name", L"G"}, {L"Breaks_Minutes", L"1 2.5"}});
    ASSERT_OK(area.Solve());
    std::set<double> ends;
    for (const LineKey& line : LinesOf(area, L"Minutes")) ends.insert({std::get<2>(line), std::get<3>(line)});
    // The facility's own break at 1, or the default one at 1.5, ends lines; the other does not.
    EXPECT_EQ(ends.contains(1.0), !merge) << merge;
    EXPECT_EQ(ends.contains(1.5), merge) << merge;
    EXPECT_TRUE(ends.contains(2.5));
  }
}

TEST(ClassicLines, ThatShareOutTheStreetsButReachNoneSayThatNoEdgesWereTraversed) {
  ServiceAreaAnalysis area(Grid(), {1.5}, SolvePath::kClassic);
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  Check(area->put_OverlapLines(false));
  area.AddPlace(L"Facilities", Grid(), Grid().At('A'), {{L"Name", L"A"}, {L"Attr_Minutes", 2.0}});
  EXPECT_EQ(static_cast<uint32_t>(area.Solve()), 0x8004513Au);
  EXPECT_EQ(area.CountMessages(L"No edges were traversed."), 1);
}

TEST(ClassicLines, AreTheEnginesLinesInLiechtensteinBothWays) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  const std::vector<RealPlace> places = streets.Places();
  const TravelModeSettings& mode = *streets->schema().FindTravelMode(L"Driving Time");
  for (const TravelDirection direction : {TravelDirection::kFromFacility, TravelDirection::kToFacility}) {
    for (const bool overlap : {true, false}) {
      SCOPED_TRACE(testing::Message() << "direction " << static_cast<int>(direction) << " overlap " << overlap);
      std::vector<std::vector<LineKey>> lines;
      for (const SolvePath path : kBothPaths) {
        Analysis area(streets.network(), Make<RZServiceAreaSolver>(), path);
        area.UseTravelMode(mode.name);
        // Each facility's paths add up their metres beside the time.
        area.Accumulate({L"Meters"});
        const Ref<RZServiceAreaSolver> solver = area.settings<RZServiceAreaSolver>();
        Check(solver->put_UseHierarchy(false));
        Check(solver->put_DefaultBreaks(Make<DoubleArray>(std::vector<double>{2, 4}).get()));
        Check(solver->put_OutputLines(OutputLineType::kTrueShape));
        Check(solver->put_OutputPolygons(OutputPolygonType::kNone));
        Check(solver->put_SplitLinesAtBreaks(true));
        Check(solver->put_OverlapLines(overlap));
        Check(solver->put_TravelDirection(direction));
        for (size_t p = 0; p < 3; ++p) area.Add(L"Facilities", places[p].point.get());
        ASSERT_OK(area.Solve());
        lines.push_back(LinesOf(area, mode.impedance_attribute, L"Meters"));
      }
      ASSERT_GT(lines[0].size(), 100u);
      EXPECT_EQ(lines[1].size(), lines[0].size());
      for (const std::vector<LineKey>& of_path : lines) {
        EXPECT_TRUE(std::ranges::any_of(of_path, [](const LineKey& line) { return std::get<7>(line) > 100; }));
      }
      size_t differ = 0;
      for (size_t k = 0; k < std::min(lines[0].size(), lines[1].size()); ++k) {
        const auto& [f0, o0, a0, b0, p0, q0, m0, n0] = lines[0][k];
        const auto& [f1, o1, a1, b1, p1, q1, m1, n1] = lines[1][k];
        if (f0 != f1 || o0 != o1 || std::abs(a0 - a1) > 1e-4 || std::abs(b0 - b1) > 1e-4 || std::abs(p0 - p1) > 1e-4 ||
            std::abs(q0 - q1) > 1e-4 || std::abs(m0 - m1) > 1e-2 || std::abs(n0 - n1) > 1e-2) {
          ++differ;
        }
      }
      EXPECT_EQ(differ, 0u);
    }
  }
}

}  // namespace
}  // namespace kovu::sa
