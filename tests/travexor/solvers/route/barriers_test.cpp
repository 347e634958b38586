#include <algorithm>

#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/solvers/service_area/service_area_solver.h"

namespace kovu::test {
namespace {

/// From A to B and back: a minute each way, or three round the block.
class AroundTheBlock : public RouteAnalysis {
 public:
  explicit AroundTheBlock(const TestNetwork& town, SolvePath path) : RouteAnalysis(town.network(), path) {
    AddStops(town, "AB", L"eastwards");
    AddStops(town, "BA", L"westwards");
  }

  std::vector<double> Minutes() {
    EXPECT_OK(Solve());
    return OfRoutes(L"Total_Minutes");
  }
};

TEST_P(RouteOnBothPaths, PointBarriersActOnTheSideThatTheirCurbApproachNames) {
  const TestNetwork town = Streets(kTwoBlocks).Build();
  struct Case {
    BarrierType type;
    CurbApproach curb;
    double south_of_street;
    std::vector<double> minutes;
  };
  using enum BarrierType;
  using enum CurbApproach;
  const Case cases[] = {
      {kRestriction, kEitherSide, 5, {3, 3}}, {kRestriction, kRightSide, 5, {3, 1}},
      {kRestriction, kLeftSide, 5, {1, 3}},   {kRestriction, kRightSide, -5, {1, 3}},
      {kRestriction, kLeftSide, -5, {3, 1}},  {kAddedCost, kEitherSide, 5, {1.5, 1.5}},
      {kAddedCost, kRightSide, 5, {1.5, 1}},  {kAddedCost, kLeftSide, 5, {1, 1.5}},
      {kAddedCost, kRightSide, -5, {1, 1.5}}, {kAddedCost, kLeftSide, -5, {1.5, 1}},
  };
  for (const Case& c : cases) {
    AroundTheBlock routes(town, GetParam());
    routes.Add(L"Barriers", town.Point("AB", 0.3, c.south_of_street),
               {{L"BarrierType", static_cast<int32_t>(c.type)},
                {L"CurbApproach", static_cast<int32_t>(c.curb)},
                {L"Attr_Minutes", 0.5}});
    EXPECT_THAT(routes.Minutes(), AreNear(c.minutes)) << "case " << &c - cases;
  }
}

TEST_P(RouteOnBothPaths, LinesAndPolygonsBlockOrScaleWhatTheyCover) {
  const TestNetwork town = Streets(kTwoBlocks).Build();
  const auto at = [&](double fraction, double right) { return town.Point("AB", fraction, right)->Position(); };
  const Ref<SpatialReference> reference = town->GetSpatialReference();
  const std::pair<std::wstring, Ref<Geometry>> shapes[] = {
      {L"PolylineBarriers", MakePolyline({at(0.25, 0), at(0.5, 0)}, reference)},
      {L"PolygonBarriers", MakePolygon({at(0.25, -9), at(0.5, -9), at(0.5, 9), at(0.25, 9)}, reference)}};
  for (const auto& [class_name, shape] : shapes) {
    AroundTheBlock routes(town, GetParam());
    const int32_t barrier = routes.Add(class_name, shape);
    EXPECT_THAT(routes.Minutes(), AreNear({3, 3}));
    routes.Edit(class_name, barrier, {{L"BarrierType", 1}, {L"Attr_Minutes", 3.0}});
    EXPECT_THAT(routes.Minutes(), AreNear({1.5, 1.5}, 1e-4));
    routes.table(class_name)->DeleteAllRows();
    EXPECT_THAT(routes.Minutes(), AreNear({1, 1}));
  }
}

TEST_P(RouteOnBothPaths, ABarrierOnTheFullEdgeShutsInAStopBesideIt) {
  const TestNetwork town = Streets(kTwoBlocks).Build();
  RouteAnalysis route(town.network(), GetParam());
  route.KeepLocations();
  route.AddStop(town.Point('D'));
  route.AddStop(town.Point("AB", 0.25), {{L"Name", L"Shop"}});
  route.AddStop(town.Point('E'));
  const int32_t barrier = route.Add(L"Barriers", town.Point("AB", 0.75));
  ASSERT_OK(route.Solve());
  EXPECT_NEAR(route.Total(), 3.5, 1e-6);

  route.Edit(L"Barriers", barrier, {{L"FullEdge", 1}});
  ASSERT_OK(route.Solve());
  EXPECT_TRUE(route.partial());
  EXPECT_NEAR(route.Total(), 1, 1e-6);
  EXPECT_EQ(route.CountMessages(L"\"Shop\" in \"Stops\" is on a non-traversable"), 1);
  EXPECT_THAT(route.OfStops(L"Status"), testing::ElementsAre(0, 3, 0));
}

/// A point barrier at B, placed at the end of the edge AB of its street, on the right side.
int32_t AddBarrierWhereABEnds(Analysis& analysis, const TestNetwork& town, CurbApproach curb) {
  const MapLink ab = LinkOf(town.map(), "AB");
  const int32_t barrier = analysis.AddUnlocated(L"Barriers", town.Point('B'));
  analysis.Edit(L"Barriers", barrier,
                {{L"SourceID", TestNetwork::kStreetsSource},
                 {L"SourceOID", town.map().streets[ab.street].oid},
                 {L"PosAlong", ab.to},
                 {L"SideOfEdge", 1},
                 {L"CurbApproach", static_cast<int32_t>(curb)}});
  return barrier;
}

// A negative added cost or factor closes the way as a restriction does, however little it is: a route from near it
// turns back, and a service area stops at it.
TEST_P(RouteOnBothPaths, ANegativeCostClosesTheWay) {
  const TestNetwork town = Streets(kTwoBlocks).Build();
  const auto at = [&](double fraction, double right) { return town.Point("AB", fraction, right)->Position(); };
  const Ref<Geometry> polygon =
      MakePolygon({at(0.25, -9), at(0.5, -9), at(0.5, 9), at(0.25, 9)}, town->GetSpatialReference());
  const auto add_barrier = [&](Analysis& analysis, int c, bool negative) {
    const int32_t restriction = static_cast<int32_t>(BarrierType::kRestriction);
    if (c == 2) {
      analysis.Add(L"PolygonBarriers", polygon,
                   {{L"BarrierType", negative ? static_cast<int32_t>(BarrierType::kScaledCost) : restriction},
                    {L"Attr_Minutes", -1.0}});
    } else {
      analysis.Add(L"Barriers", town.Point("AB", 0.3),
                   {{L"BarrierType", negative ? static_cast<int32_t>(BarrierType::kAddedCost) : restriction},
                    {L"Attr_Minutes", c == 0 ? -0.2 : -0.5}});
    }
  };
  const MapLink ab = LinkOf(town.map(), "AB");
  const auto lines_on_ab = [&](const Analysis& area) {
    std::vector<std::array<double, 4>> lines;
    for (const Ref<Row>& row : area.Rows(L"SALines")) {
      if (row->Value(L"SourceOID").ToInt32() != town.map().streets[ab.street].oid) continue;
      lines.push_back({row->Value(L"FromPosition").ToDouble(), row->Value(L"ToPosition").ToDouble(),
                       row->Value(L"FromCumul_Minutes").ToDouble(), row->Value(L"ToCumul_Minutes").ToDouble()});
    }
    std::ranges::sort(lines);
    return lines;
  };
  for (int c = 0; c < 3; ++c) {
    std::vector<double> minutes[2];
    std::vector<double> statuses[2];
    std::vector<std::array<double, 4>> lines[2];
    for (const bool negative : {false, true}) {
      AroundTheBlock routes(town, GetParam());
      add_barrier(routes, c, negative);
      minutes[negative] = routes.Minutes();

      RouteAnalysis near(town.network(), GetParam());
      near.AddStop(town.Point("AB", 0.1));
      near.AddStop(town.Point('D'));
      add_barrier(near, c, negative);
      ASSERT_OK(near.Solve()) << c;
      minutes[negative].push_back(near.Total());
      statuses[negative] = near.OfStops(L"Status");

      Analysis area(town.network(), Make<RZServiceAreaSolver>(), GetParam());
      const Ref<RZServiceAreaSolver> settings = area.settings<RZServiceAreaSolver>();
      Check(settings->put_DefaultBreaks(Make<DoubleArray>(std::vector<double>{10}).get()));
      Check(settings->put_OutputPolygons(OutputPolygonType::kNone));
      Check(settings->put_OutputLines(OutputLineType::kTrueShape));
      Check(settings->put_IncludeSourceInformationOnLines(true));
      area.AddUnlocated(L"Facilities", town.Point("AB", 0.1));
      add_barrier(area, c, negative);
      ASSERT_OK(area.Solve()) << c;
      lines[negative] = lines_on_ab(area);
    }
    EXPECT_THAT(minutes[1], AreNear(minutes[0])) << "case " << c;
    EXPECT_EQ(statuses[1], statuses[0]) << "case " << c;
    EXPECT_EQ(lines[1], lines[0]) << "case " << c;
  }
}

// Only the impedance's negative value closes the way. One of another attribute leaves the routes as they are, and that
// attribute its own cost, while the barrier's other values still act.
TEST_P(RouteOnBothPaths, ANegativeCostOfAnotherAttributeLeavesTheWayOpen) {
  const TestNetwork town = Streets(kTwoBlocks).Build();
  const auto at = [&](double fraction, double right) { return town.Point("AB", fraction, right)->Position(); };
  const Ref<Geometry> polygon =
      MakePolygon({at(0.25, -9), at(0.5, -9), at(0.5, 9), at(0.25, 9)}, town->GetSpatialReference());
  struct Case {
    const wchar_t* impedance;
    bool point;
    double minutes;
    double meters;
    double total_minutes;
    double total_meters;
  };
  const Case cases[] = {
      {L"Minutes", false, 2, -1, 1.25, 100}, {L"Minutes", true, 0.5, -5, 1.5, 100}, {L"Meters", false, -1, 2, 1, 125},
      {L"Meters", true, -0.5, 5, 1, 105},    {L"Meters", false, 2, -1, 3, 300},     {L"Meters", true, 0.5, -5, 3, 300},
  };
  for (const Case& c : cases) {
    AroundTheBlock routes(town, GetParam());
    Check(routes.settings()->put_ImpedanceAttributeName(c.impedance));
    routes.Accumulate({L"Minutes", L"Meters"});
    const Analysis::Values values = {
        {L"BarrierType", static_cast<int32_t>(c.point ? BarrierType::kAddedCost : BarrierType::kScaledCost)},
        {L"Attr_Minutes", c.minutes},
        {L"Attr_Meters", c.meters}};
    if (c.point) {
      routes.Add(L"Barriers", town.Point("AB", 0.3), values);
    } else {
      routes.Add(L"PolygonBarriers", polygon, values);
    }
    ASSERT_OK(routes.Solve()) << "case " << &c - cases;
    EXPECT_THAT(routes.OfRoutes(L"Total_Minutes"), AreNear({c.total_minutes, c.total_minutes}))
        << "case " << &c - cases;
    EXPECT_THAT(routes.OfRoutes(L"Total_Meters"), AreNear({c.total_meters, c.total_meters})) << "case " << &c - cases;
  }
}

// The crossing at B splits the street from A to C into two edges: a point barrier there lies on both, so that no way
// along the street or onto it passes, in the directions that its curb approach names.
TEST_P(RouteOnBothPaths, APointBarrierWhereTwoEdgesOfItsStreetMeetBlocksBoth) {
  const TestNetwork town = Streets(kTwoBlocks).Join("ABC").Minutes("EF", 5).Build();
  struct Case {
    bool full_edge;
    CurbApproach curb;
    std::string_view ends;
    double minutes;
  };
  using enum CurbApproach;
  const Case cases[] = {
      {false, kEitherSide, "EC", 6}, {false, kEitherSide, "CE", 6}, {false, kEitherSide, "AC", 8},
      {false, kEitherSide, "DC", 7}, {false, kEitherSide, "EA", 2}, {true, kEitherSide, "EC", 6},
      {true, kEitherSide, "AC", 8},  {false, kRightSide, "EC", 6},  {false, kRightSide, "CE", 2},
      {false, kLeftSide, "EC", 2},   {false, kLeftSide, "CE", 6},
  };
  for (const Case& c : cases) {
    RouteAnalysis route(town.network(), GetParam());
    route.KeepLocations();
    route.AddStops(town, c.ends);
    const int32_t barrier = AddBarrierWhereABEnds(route, town, c.curb);
    route.Edit(L"Barriers", barrier, {{L"FullEdge", c.full_edge ? 1 : 0}});
    ASSERT_OK(route.Solve()) << "case " << &c - cases;
    EXPECT_NEAR(route.Total(), c.minutes, 1e-6) << "case " << &c - cases;
  }
}

// An added cost at the crossing B of the street from A to C is paid once by every way past it: along the street, onto
// it from E and off it to E. AB, BC and BE take a minute each, the streets round the block five.
TEST_P(RouteOnBothPaths, AnAddedCostWhereTwoEdgesOfItsStreetMeetIsPaidOnceByEveryWayPastIt) {
  const TestNetwork town =
      Streets(kTwoBlocks).Join("ABC").Minutes("AD", 5).Minutes("DE", 5).Minutes("EF", 5).Minutes("CF", 5).Build();
  const MapLink ab = LinkOf(town.map(), "AB");
  const auto add_barrier = [&](Analysis& analysis) {
    const int32_t barrier = AddBarrierWhereABEnds(analysis, town, CurbApproach::kEitherSide);
    analysis.Edit(L"Barriers", barrier,
                  {{L"BarrierType", static_cast<int32_t>(BarrierType::kAddedCost)}, {L"Attr_Minutes", 0.5}});
  };
  for (const std::string_view ends : {"AC", "CA", "AE", "EA", "EC", "CE"}) {
    RouteAnalysis route(town.network(), GetParam());
    route.AddStops(town, ends);
    add_barrier(route);
    ASSERT_OK(route.Solve()) << ends;
    EXPECT_NEAR(route.Total(), 2.5, 1e-6) << ends;
  }

  // From E, both halves of the street are reached at 1.5 from B and at 2.5 at their far ends.
  Analysis area(town.network(), Make<RZServiceAreaSolver>(), GetParam());
  const Ref<RZServiceAreaSolver> settings = area.settings<RZServiceAreaSolver>();
  Check(settings->put_DefaultBreaks(Make<DoubleArray>(std::vector<double>{3}).get()));
  Check(settings->put_OutputPolygons(OutputPolygonType::kNone));
  Check(settings->put_OutputLines(OutputLineType::kTrueShape));
  Check(settings->put_IncludeSourceInformationOnLines(true));
  area.AddUnlocated(L"Facilities", town.Point('E'));
  add_barrier(area);
  ASSERT_OK(area.Solve());
  std::vector<std::pair<double, double>> street_costs;
  for (const Ref<Row>& row : area.Rows(L"SALines")) {
    if (row->Value(L"SourceOID").ToInt32() != town.map().streets[ab.street].oid) continue;
    street_costs.push_back(
        std::minmax(row->Value(L"FromCumul_Minutes").ToDouble(), row->Value(L"ToCumul_Minutes").ToDouble()));
  }
  std::ranges::sort(street_costs);
  ASSERT_EQ(street_costs.size(), 2);
  for (const auto& [low, high] : street_costs) {
    EXPECT_NEAR(low, 1.5, 1e-6);
    EXPECT_NEAR(high, 2.5, 1e-6);
  }
}

// AB and CD are the two parts of one street, which do not touch: the end of the first part and the start of the
// second lie at the same fraction of its length, yet they are two places, and a stop or a barrier at one is not at
// the other. The street's minute goes half to each part, and BE and CF take a minute each.
TEST_P(RouteOnBothPaths, TheEndOfOnePartOfAStreetIsNotTheStartOfTheNext) {
  const TestNetwork town = StreetInTwoParts();
  struct Case {
    std::string_view stops;
    char barrier;
    std::optional<double> minutes;
  };
  const Case cases[] = {
      {"DE", '-', 2.5},          {"DE", 'B', 2.5}, {"DE", 'C', std::nullopt}, {"DBE", '-', 4.5}, {"DCE", '-', 2.5},
      {"BD", 'C', std::nullopt}, {"CE", 'B', 2},
  };
  for (const Case& c : cases) {
    RouteAnalysis route(town.network(), GetParam());
    for (const char stop : c.stops) route.AddUnlocated(L"Stops", town.Point(stop));
    if (c.barrier != '-') route.AddUnlocated(L"Barriers", town.Point(c.barrier));
    const HRESULT solved = route.Solve();
    if (!c.minutes) {
      EXPECT_LT(solved, 0) << "case " << &c - cases;
      continue;
    }
    ASSERT_OK(solved) << "case " << &c - cases;
    EXPECT_NEAR(route.Total(), *c.minutes, 1e-6) << "case " << &c - cases;
  }

  // A polygon around one of the two places covers that place alone.
  for (const auto& [around, minutes] : {std::pair('B', std::optional<double>()), std::pair('C', std::optional(1.5))}) {
    RouteAnalysis route(town.network(), GetParam());
    route.AddUnlocated(L"Stops", town.Point('E'));
    route.AddUnlocated(L"Stops", town.Point('A'));
    const Vertex at = town.Point(around)->Position();
    route.Add(
        L"PolygonBarriers",
        MakePolygon({{at.x - 10, at.y - 10}, {at.x + 10, at.y - 10}, {at.x + 10, at.y + 10}, {at.x - 10, at.y + 10}},
                    town->GetSpatialReference()));
    const HRESULT solved = route.Solve();
    if (!minutes) {
      EXPECT_LT(solved, 0) << around;
      continue;
    }
    ASSERT_OK(solved) << around;
    EXPECT_NEAR(route.Total(), *minutes, 1e-6) << around;
  }

  // Each place has a position of its own.
  RouteAnalysis route(town.network(), GetParam());
  route.KeepLocations();
  route.AddStop(town.Point('B'));
  route.AddStop(town.Point('C'));
  ASSERT_OK(route.Solve());
  const std::vector<double> positions = route.OfStops(L"PosAlong");
  EXPECT_EQ(positions.at(0), 0.5);
  EXPECT_GT(positions.at(1), 0.5);
  EXPECT_NEAR(positions.at(1), 0.5, 1e-12);
}

TEST_P(RouteOnBothPaths, AvoidsWhatItCanAndSaysWhatItCouldNot) {
  const TestNetwork town = Streets(kTwoBlocks).Toll("AB").Build();
  AroundTheBlock routes(town, GetParam());
  routes->put_RestrictionAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Toll"}));
  EXPECT_THAT(routes.Minutes(), AreNear({3, 3}));
  EXPECT_EQ(routes.CountMessages(L"avoid-restrictions"), 0);
  routes.Add(L"Barriers", town.Point("DE"));
  EXPECT_THAT(routes.Minutes(), AreNear({1, 1}));
  EXPECT_EQ(routes.CountMessages(L"avoid-restrictions"), 1);
}

}  // namespace
}  // namespace kovu::test
