/*
 * Checks how the navigator moves a location along the streets and how the GPS search uses it to
 * choose a street by bearing. The walks start from a location, which the navigator changes in
 * place while it returns the distance gone. The GPS tests hand a navigator and a fix either to a
 * class loader, which reads rows into Stops, or straight to the locator. In both cases the
 * navigator works on a forward star whose restrictions decide which ways are open.
 */
#include "travexor/locating/navigator.h"

#include "platform/store/catalog.h"
#include "tests/travexor/locating/test_analysis.h"
#include "travexor/context/gps_point.h"

namespace kovu::test {
namespace {

// Puts the restrictions on the star itself, so they also hold for whatever else uses that star,
// such as the analysis in the GPS tests. They are added before Initialize takes the star.
Ref<RZNavigator> NavigatorOn(const TestNetwork& town, ForwardStar* star) {
  star->AddRestriction(town.AttributeId(L"Oneway"));
  star->AddRestriction(town.AttributeId(L"TurnRestriction"));
  auto navigator = Make<RZNavigator>();
  Check(navigator->Initialize(star, town.AttributeId(L"Meters"), 30));
  return navigator;
}

/// Where a walk from the middle of AB towards B ends: the street, the position and the distance gone.
std::string WalkOf(const Streets& streets, double meters, std::optional<double> barrier = {}) {
  const TestNetwork town = streets.Build();
  const Ref<ForwardStar> star = town->CreateForwardStar();
  // Both ends are the same, so the barrier is a single point on the edge from A to B.
  if (barrier) star->Block(town.EdgeOf("AB"), *barrier, *barrier);
  const auto location = Make<RZLocation>(NetworkLocation{1, static_cast<int32_t>(town.EdgeOf("AB").ObjectId()), 0.5});
  // The location is both input and output: the street and position in the result are read from it
  // after the walk.
  const double moved = Get(NavigatorOn(town, star), &IRZNavigator::NavigateLocation, location, EdgeDirection::kAlong,
                           CurbApproach::kEitherSide, meters);
  return fmt::format("{} {:.2f} {:.0f}", StreetOf(town, location), location->Value().position, moved);
}

TEST(Navigator, WalksOnWhileTheWayIsClear) {
  const Streets crossing(R"(
          D
          |
      A---B---C
          |
          E)");
  EXPECT_EQ(WalkOf(crossing, 20), "AB 0.70 20");
  // Half of AB takes 50 of the 80, and the other 30 lead straight on into BC despite the side
  // streets. A barrier at 0.9 ends the walk after 40. With the turn into BC banned, more than one
  // way remains at B, so the walk stops there after 50.
  EXPECT_EQ(WalkOf(crossing, 80), "BC 0.30 80");
  EXPECT_EQ(WalkOf(crossing, 80, 0.9), "AB 0.90 40");
  EXPECT_EQ(WalkOf(Streets(crossing).BanTurn("ABC"), 80), "AB 1.00 50");
  // With the turns onto BC and back banned and EB open only towards B, the street to D is the one
  // way left, and the walk takes it. DB is drawn from D, so 30 past B is 0.70.
  EXPECT_EQ(WalkOf(Streets(crossing).BanTurn("ABC").BanTurn("ABA").OneWay("EB"), 80), "DB 0.70 80");
}

// AB and CD are the two parts of one street. A walk back from the middle of CD stops at C, where the way on is not
// clear: at the start of its part, which lies at the same fraction of the street as B.
TEST(Navigator, AWalkThatEndsWhereALaterPartStartsStaysOnThatPart) {
  const TestNetwork town = Streets(R"(
              G
              |
      A---B   C---D
          |   |
          E---F)")
                               .JoinParts("AB", "CD")
                               .Build();
  // Both parts belong to one row, so the object is looked up through the link of AB although the
  // walk starts on CD, at 0.75 of the whole street.
  const auto street = static_cast<int32_t>(town.map().streets[LinkOf(town.map(), "AB").street].oid);
  const Ref<ForwardStar> star = town->CreateForwardStar();
  const auto location = Make<RZLocation>(NetworkLocation{1, street, 0.75});
  const double moved = Get(NavigatorOn(town, star), &IRZNavigator::NavigateLocation, location, EdgeDirection::kAgainst,
                           CurbApproach::kEitherSide, 80.0);
  EXPECT_NEAR(moved, 50, 1e-9);
  const double position = location->Value().position;
  // Exactly 0.5 would name B as well as C. A position a hair above it keeps the location on the
  // second part.
  EXPECT_GT(position, 0.5);
  EXPECT_NEAR(position, 0.5, 1e-12);
}

TEST(Navigator, AJunctionIsOpenOnlyBothWaysAndWithoutABarrier) {
  const TestNetwork town = Streets("A---B").Build();
  const Ref<ForwardStar> star = town->CreateForwardStar();
  star->Block(town.JunctionOf('B'));
  const auto navigator = NavigatorOn(town, star);
  // The two flags are read as well as written: they go in as the directions to consider, and along
  // comes out as the answer. It stays true only when both went in true and no barrier stands on
  // the junction.
  const auto is_open = [&](char letter, bool against) {
    const Junction junction = town.JunctionOf(letter);
    bool along = true;
    Check(navigator->IsNavigable(
        Make<RZLocation>(NetworkLocation{junction.SourceId(), static_cast<int32_t>(junction.ObjectId())}),
        ElementType::kJunction, &along, &against));
    return along;
  };
  EXPECT_TRUE(is_open('A', true));
  EXPECT_FALSE(is_open('A', false));
  EXPECT_FALSE(is_open('B', true));
}

TEST(GPSLocating, TheBearingPicksTheCarriageway) {
  const TestNetwork town = Streets(R"(
      A<------B
      C------>D)")
                               .Build();
  const TestAnalysis analysis(town.network());
  const Ref<Table> input = InputTable(GeometryType::kPoint, town->GetSpatialReference(), {{L"Bearing"}, {L"Latency"}});
  const Ref<Geometry> nearer_to_ab = town.Point("AB", 0.5, 10);
  // The point is nearer to AB, which is driven westwards only, so a bearing of 100 can only fit
  // CD, driven east at 90. The second row, at 265, fits AB, and its latency carries the place on
  // towards A, from 0.5 to 0.25. Without a bearing the nearer street wins, and a bearing of 0 fits
  // neither within the 20 degrees given below, so that row stays unlocated.
  input->Insert({{L"Shape", nearer_to_ab}, {L"Bearing", 100}});
  input->Insert({{L"Shape", nearer_to_ab}, {L"Bearing", 265}, {L"Latency", 50}});
  input->Insert({{L"Shape", nearer_to_ab}});
  input->Insert({{L"Shape", nearer_to_ab}, {L"Bearing", 0}});

  const Ref<RZClassLoader> loader = analysis.LoaderFor(L"Stops", input);
  const auto fix = Get(loader, &IRZGPSPointLoader::CreateGPSPoint, GeometryType::kPoint, nullptr, 0, 1, -1, 20);
  ASSERT_OK(loader->SetGPSPoint(fix, NavigatorOn(town, analysis.star)));
  int32_t rows = 0, located = 0;
  ASSERT_OK(loader->Load(input->Search(), nullptr, &rows, &located));
  EXPECT_THAT(Listing(*analysis.Class(L"Stops"), {L"SourceOID", L"PosAlong", L"Status"}),
              testing::ElementsAre("2,0.5,0", "1,0.25,0", "1,0.5,0", "-1,0,1"));
  // The shape of the stop moves with its location and does not stay where the fix was taken.
  EXPECT_TRUE(SameXY(analysis.Class(L"Stops")->GetRow(2)->Shape()->Position(), town.Point("AB", 0.25)->Position()));
}

TEST(GPSLocating, AStreetsBearingInDegreesIsTakenOnTheGround) {
  // At 60 degrees north a degree of longitude is half as long as one of latitude: the street runs north-east on the
  // ground, 45 degrees, though it goes twice as many degrees east as north.
  StreetMap map = Streets("A---B").Build().map();
  MapNode& a = map.nodes[NodeOf(map, 'A')];
  MapNode& b = map.nodes[NodeOf(map, 'B')];
  // The nodes are moved before the network is built from the map, so its streets take the new
  // coordinates.
  std::tie(a.x, a.y, b.x, b.y) = std::tuple(10, 60, 10.004, 60.002);
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  workspace->CreateFeatureDataset(L"main", SpatialReference::Wgs84());
  const TestNetwork town(std::move(map), workspace);
  const TestAnalysis analysis(town.network());
  const Ref<Table> input = InputTable(GeometryType::kPoint, town->GetSpatialReference(), {{L"Bearing"}});
  // Taken from raw degrees, the bearing would be 63.4. Then 45 and 225 would be 18.4 off and
  // refused, and 70 would be accepted, so each of the three rows would come out the other way.
  for (const double bearing : {45.0, 225.0, 70.0}) input->Insert({{L"Shape", town.Point("AB")}, {L"Bearing", bearing}});

  const Ref<RZClassLoader> loader = analysis.LoaderFor(L"Stops", input);
  const auto fix = Get(loader, &IRZGPSPointLoader::CreateGPSPoint, GeometryType::kPoint, nullptr, 0, -1, -1, 10);
  ASSERT_OK(loader->SetGPSPoint(fix, NavigatorOn(town, analysis.star)));
  int32_t rows = 0, located = 0;
  ASSERT_OK(loader->Load(input->Search(), nullptr, &rows, &located));
  // Along and against the street; 25 degrees off it is beyond the tolerance of 10.
  EXPECT_THAT(Listing(*analysis.Class(L"Stops"), {L"SourceOID", L"PosAlong", L"Status"}),
              testing::ElementsAre("1,0.5,0", "1,0.5,0", "-1,0,1"));
}

TEST(GPSLocating, ATwoWayStreetKeepsItsOwnSideAfterAOneWayCandidate) {
  const TestNetwork town = Streets(R"(
      A<--B
      C---D)")
                               .Build();
  const TestAnalysis analysis(town.network());
  const Ref<Table> input = InputTable(GeometryType::kPoint, town->GetSpatialReference());
  // The point is on the left of CD, the side that faces AB, so both streets are candidates. The
  // direction and side settled for the one-way AB must not carry over to CD, which is open both
  // ways and so has no direction and keeps the left.
  input->Insert({{L"Shape", town.Point("CD", 0.5, -10)}});
  const auto fix = Make<RZGPSPoint>(RZGPSPoint::Layout());
  fix->Load(input->GetRow(1));
  const LocateResult found = Get(analysis.locator, &IRZNavigateLocator::LocateGPSPoint, fix,
                                 NavigatorOn(town, analysis.star), CurbApproach::kLeftSide);
  EXPECT_EQ(StreetOf(town, found.location), "CD");
  EXPECT_EQ(found.direction, EdgeDirection::kNone);
  EXPECT_EQ(LocationValueOf(found.location).side, SideOfEdge::kLeft);
}

}  // namespace
}  // namespace kovu::test
