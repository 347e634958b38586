/*
 * Checks the locator, the agents it asks and its tolerance helpers against small networks whose
 * answers can be worked out by hand. The usual path is to build a few streets, wrap them in a
 * TestAnalysis, which holds the locator and the forward star, and search with a point, a line or a
 * row. A point gives a source, an object, a position as a fraction of the street and a side, with
 * a distance of -1 where no place is found; a line or a circle gives ranges of edges and
 * junctions. Settings go on before the search, and a change to the star is followed by Prepare.
 */
#include <cmath>
#include <numbers>

#include "platform/framework/base64.h"
#include "platform/framework/files.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/settings.h"
#include "platform/network/forward_star.h"
#include "platform/store/catalog.h"
#include "platform/store/errors.h"
#include "tests/support/streets/damaged_shape.h"
#include "tests/travexor/locating/test_analysis.h"
#include "travexor/locating/covered_ranges.h"
#include "travexor/locating/errors.h"
#include "travexor/locating/feature_agent.h"
#include "travexor/locating/location_fields_agent.h"
#include "travexor/locating/location_ranges.h"
#include "travexor/locating/map_tolerances.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::HasSubstr;

// The index is the agent's place in the locator's list, so it depends on what was added before. On
// a locator bound to a town the tests find the streets at 0 and the junctions at 1; where a fields
// agent was added first, the streets move to 1.
Ref<RZLocatorFeatureAgent> AgentOf(const RZLocator& locator, int index) {
  return Require<RZLocatorFeatureAgent>(locator.Agents()[index]);
}

TEST(Locator, DistancesInDegreesKeepTheirCentimetres) {
  // As a place read in longitude and latitude comes back from the network's system: a few centimetres, or nothing.
  const Ref<SpatialReference> wgs84 = SpatialReference::FromCode(4326);
  // The first two cases step 1e-7 of a degree north and east: 0.0111 m, and 0.0076 m because the
  // cosine of 47.2 degrees is 0.679. The third steps both ways by 1e-9, an angle whose cosine is
  // exactly 1 in a double, so a formula that goes through the arc cosine would return zero. The
  // last is half the equator.
  const struct {
    Vertex a, b;
    double meters;
  } cases[] = {{{9.5, 47.2}, {9.5, 47.2 + 1e-7}, 0.01113195},
               {{9.5, 47.2}, {9.5 + 1e-7, 47.2}, 0.00756351},
               {{9.5, 47.2}, {9.5 + 1e-9, 47.2 - 1e-9}, 1.345834e-4},
               {{0, 0}, {180, 0}, 20037508.3428}};
  for (const auto& [a, b, meters] : cases) {
    SCOPED_TRACE(testing::Message() << b.x << " " << b.y);
    // The bound is relative, since one fit for the half equator would let a result of zero pass
    // for the tiny steps. It cannot be much tighter: doubles near 47.2 are 7e-15 apart, which
    // already blurs a step of 1e-9 by a few parts in a million.
    EXPECT_NEAR(HorizontalDistanceInMetres(a, b, wgs84.get()), meters, 2e-5 * meters);
  }
}

TEST(Locator, TheToleranceIsInItsOwnUnitsWhateverThoseOfTheMap) {
  // A degree of longitude at 47 degrees north is 0.682 of one of latitude.
  const struct {
    // Each system turns metres on the ground into its own units: units_per_meter scales both axes,
    // and east_per_north stretches the east axis where a unit east is shorter on the ground. For
    // 4326 at 47 degrees that is 1 / 0.682 = 1.466, and for the projected systems 1.
    int32_t code;
    Vertex origin;
    double units_per_meter;
    double east_per_north;
  } systems[] = {{32632, {5e5, 5e6}, 1, 1},
                 {2263, {1e6, 2e5}, 1 / 0.3048006, 1},
                 {4326, {9, 47}, 1 / 111320.0, 1 / std::cos(47 * std::numbers::pi / 180)}};
  for (const auto& [code, origin, scale, east_per_north] : systems) {
    SCOPED_TRACE(code);
    // Takes metres east and north of the origin, so that the same figures describe the same layout
    // on the ground in all three systems.
    const auto at = [&](double east, double north) {
      return Vertex{origin.x + east * scale * east_per_north, origin.y + north * scale};
    };
    const Ref<SpatialReference> reference = SpatialReference::FromCode(code);
    const TestAnalysis analysis(NetworkOfLines({MakePolyline({at(0, 0), at(1000, 0)}, reference)}));
    ASSERT_OK(analysis.locator->put_SnapToleranceUnits(Units::kKilometers));
    ASSERT_OK(analysis.locator->put_MaxSnapTolerance(0.7));

    // The point lies 690 m south of a street that runs east, just inside the tolerance of 0.7 km
    // and on the right. It is projected in place to another system first, so the locator has to
    // bring it back to that of the network before it measures.
    const Ref<Geometry> near = MakePoint(at(250, -690), reference);
    near->Project(SpatialReference::FromCode(3857));
    const LocateResult found = analysis.Locate(near);
    EXPECT_THAT(LocationValueOf(found.location), FieldsAre(1, 1, DoubleNear(0.25, 1e-4), SideOfEdge::kRight));
    // The distance comes back in the units of the network, those of its north axis where the two
    // differ, so dividing by the scale gives metres again.
    EXPECT_NEAR(found.distance / scale, 690, 0.1);
    // Inside the square around the point, but not inside the circle.
    EXPECT_EQ(analysis.Locate(MakePoint(at(-600, 600), reference)).distance, -1);

    // The offset goes to the side held in the location. That is the right here, so the point comes
    // out south of the street and its y is negative.
    const Ref<Geometry> beside =
        Get(analysis.locator, &IRZLocator::QueryLocationPointWithOffset, found.location, 10, Units::kMeters);
    EXPECT_NEAR((beside->Position().y - origin.y) / scale, code == 4326 ? -11 : -10, 0.05);

    // On the ground a place east of a street is as near as one north of it, and the nearest point of a street that
    // runs north-east is where the perpendicular meets it.
    const TestAnalysis meridian(NetworkOfLines(
        {MakePolyline({at(0, 0), at(0, 1000)}, reference), MakePolyline({at(1000, 0), at(2000, 1000)}, reference)}));
    ASSERT_OK(meridian.locator->put_SnapToleranceUnits(Units::kMeters));
    // The tolerance of 18 is chosen to tell ground distance from raw degrees. The place 15 m east
    // of the street is 15 * 1.466 = 22 away in units of the north axis, so a search that compared
    // degrees without the stretch would miss it.
    ASSERT_OK(meridian.locator->put_MaxSnapTolerance(18));
    const LocateResult east = meridian.Locate(MakePoint(at(15, 500), reference));
    EXPECT_THAT(LocationValueOf(east.location), FieldsAre(1, 1, DoubleNear(0.5, 1e-4), SideOfEdge::kRight));
    EXPECT_NEAR(east.distance / scale, 15, 0.01);
    ASSERT_OK(meridian.locator->put_MaxSnapTolerance(1000));
    // The perpendicular from (2000, 0) meets the street from (1000, 0) to (2000, 1000) at (1500,
    // 500), which is position 0.5 and 707.1 m away. Worked out on unstretched degrees at 47 north,
    // the foot would fall at about 0.68 instead.
    const LocateResult diagonal = meridian.Locate(MakePoint(at(2000, 0), reference));
    EXPECT_THAT(LocationValueOf(diagonal.location), FieldsAre(1, 2, DoubleNear(0.5, 1e-3), SideOfEdge::kRight));
    EXPECT_NEAR(diagonal.distance / scale, 707.1, 0.5);
  }
}

TEST(Locator, HeightPicksTheBridgeOrTheRoadBelow) {
  // The text names a plan system and a height system together, so the Z of these points and
  // streets is a height that can be measured with X and Y.
  const Ref<SpatialReference> reference = SpatialReference::FromText(L"EPSG:32632+5773");
  const TestAnalysis analysis(NetworkOfLines({MakePolyline({{0, 0, 0}, {100, 0, 0}}, reference),
                                              MakePolyline({{0, 3, 10}, {40, 3, 40}, {90, 3, 40}}, reference)},
                                             "z"));
  // The bridge passes at (65, 3, 40), so the point is off by 3 in plan and 4 in height, 5 in all,
  // while the road is 44 below. The position counts the slope: the ramp is 50 long, not 40, so the
  // place is 50 + 25 of 100, or 0.75, where the plan alone would give 65 / 90.
  const LocateResult high = analysis.Locate(MakePoint({65, 0, 44}, reference));
  EXPECT_THAT(LocationValueOf(high.location), FieldsAre(1, 2, DoubleNear(0.75, 1e-9), SideOfEdge::kRight));
  EXPECT_DOUBLE_EQ(high.distance, 5);
  EXPECT_EQ(Get(analysis.locator, &IRZLocator::QueryLocationPoint, high.location)->Position(), (Vertex{65, 3, 40}));
  // In plan the bridge is nearer, 1 against 2, but it is 39 higher. With the height counted the
  // road is only 2.24 away and wins.
  EXPECT_EQ(LocationValueOf(analysis.Locate(MakePoint({65, 2, 1}, reference)).location).source_oid, 1);

  // A point without a height is measured in plan, so the bridge wins at a distance of 1. The same
  // object is searched for twice because the search leaves a Z on it, and that must not turn the
  // second round into a search by height.
  const Ref<Geometry> flat = MakePoint({65, 2}, reference);
  for (int round = 0; round < 2; ++round) EXPECT_DOUBLE_EQ(analysis.Locate(flat).distance, 1);
  EXPECT_TRUE(flat->HasZ());
}

TEST(Locator, AOneWayStreetGivesTheSideThatTheCurbApproachNeeds) {
  const TestNetwork town = Streets("A<--B---C").Build();
  const TestAnalysis analysis(town.network());
  analysis.star->AddRestriction(town.AttributeId(L"Oneway"));
  analysis.Prepare();
  // The point is 5 to the right of the street as drawn, from its first letter to its second, so
  // each expected side can be read against a point that lies on the right.
  const auto side = [&](std::string_view street, CurbApproach approach) {
    return LocationValueOf(analysis.Locate(town.Point(street, 0.5, 5), approach).location).side;
  };
  // AB may be driven only from B to A, against the way it is drawn. A vehicle with the place on
  // its right therefore has it on the left of the street, and the other way round, whatever side
  // the point lies on. BC can be entered from both ends, so there the point keeps its own side. An
  // approach of 4 yields no place, even for a point right on a junction.
  EXPECT_EQ(side("AB", CurbApproach::kEitherSide), SideOfEdge::kRight);
  EXPECT_EQ(side("AB", CurbApproach::kRightSide), SideOfEdge::kLeft);
  EXPECT_EQ(side("AB", CurbApproach::kLeftSide), SideOfEdge::kRight);
  EXPECT_EQ(side("BC", CurbApproach::kLeftSide), SideOfEdge::kRight);
  EXPECT_EQ(analysis.Locate(town.Point('A'), CurbApproach{4}).distance, -1);
}

TEST(Locator, APointAsFarAsTheToleranceIsWithinIt) {
  const TestNetwork town = Streets("A---B").Build();
  const TestAnalysis analysis(town.network());
  ASSERT_OK(analysis.locator->put_SnapToleranceUnits(Units::kMeters));
  ASSERT_OK(analysis.locator->put_MaxSnapTolerance(10));
  // The bound is inclusive: exactly 10 is found and 10.01 is not.
  EXPECT_EQ(analysis.Locate(town.Point("AB", 0.5, 10)).distance, 10);
  EXPECT_EQ(analysis.Locate(town.Point("AB", 0.5, 10.01)).distance, -1);
}

TEST(Locator, ASearchToleranceOfZeroIsKeptAndANegativeOneRefused) {
  const auto locator = Make<RZLocator>();
  ASSERT_OK(locator->put_SnapTolerance(30));
  // A refused value leaves the earlier one in force, so 30 is still read back. Zero is a value of
  // its own and must not be read as a tolerance that was not set.
  EXPECT_EQ(locator->put_SnapTolerance(-1), E_INVALIDARG);
  EXPECT_EQ(Get(locator, &IRZLocatorDefinition::get_SnapTolerance), 30);
  ASSERT_OK(locator->put_SnapTolerance(0));
  EXPECT_EQ(Get(locator, &IRZLocatorDefinition::get_SnapTolerance), 0);
}

TEST(MapTolerances, AValueInUnitsThatAreNoLengthIsInMapUnitsUpToHalfTheExtent) {
  // A projected system in metres over a square of 1,000 metres.
  const Ref<SpatialReference> reference = SpatialReference::FromCode(32632);
  // The extent is 1,000 m wide, so half of it is 500. That cap applies to values whose units are
  // no length: 800 becomes 500, while 2 km stays 2,000. Whatever the units, a positive value is
  // raised to at least the XY tolerance of the system, and zero or a negative value becomes 0.
  const MapTolerances tolerances(reference, Envelope{.xmin = 5e5, .ymin = 5e6, .xmax = 501000, .ymax = 5001000});
  const double least = reference->XYTolerance();
  const struct {
    double value;
    Units units;
    double map;
  } cases[] = {{10, Units::kMeters, 10},
               {0.5, Units::kFeet, 0.1524},
               {2, Units::kKilometers, 2000},
               {10, Units::kDecimalDegrees, 10},
               {800, Units::kDecimalDegrees, 500},
               {800, Units::kMinutes, 500},
               {1e-9, Units::kDecimalDegrees, least},
               {1e-9, Units::kMeters, least},
               {0, Units::kMeters, 0},
               {-3, Units::kDecimalDegrees, 0}};
  for (const auto& [value, units, map] : cases) {
    SCOPED_TRACE(testing::Message() << value << " " << static_cast<int>(units));
    EXPECT_NEAR(tolerances.ConvertTolerance(value, units), map, 1e-9);
  }
}

TEST(Locator, APositionWithinTheToleranceOfAnEndIsThatEnd) {
  const double near = 2e-7;  // below 2^-22
  // The arguments are the two ends of a stretch and a position, and the result is how far the
  // position lies from the first end to the second. Within the slack past an end the result is
  // exactly 1 or 0, not a little beyond. The slack applies to the position before the division:
  // 2e-7 over a stretch of 0.4 would be 5e-7 as a fraction.
  EXPECT_EQ(PositionFraction(0.2, 0.6, 0.6 + near), 1);
  EXPECT_EQ(PositionFraction(0.2, 0.6, 0.2 - near), 0);
  // The ends may run backwards: from 0.6 down to 0.2, the position 0.3 is 0.3 of 0.4 on the way,
  // or 0.75.
  EXPECT_DOUBLE_EQ(PositionFraction(0.6, 0.2, 0.3), 0.75);
  EXPECT_THROW(PositionFraction(0.2, 0.6, 0.6 + 3e-7), HrException);
  EXPECT_THROW(PositionFraction(0.2, 0.6, 0.1), HrException);
}

TEST(Locator, APointOnABarrierMovesToItsNearerEnd) {
  const TestNetwork town = Streets("A---B").Build();
  const TestAnalysis analysis(town.network());
  // Ranges on an edge are counted in its own direction, so 0.3 to 0.6 on BA is the same stretch of
  // ground as 0.4 to 0.7 on AB. With both blocked, the stretch is closed both ways.
  analysis.star->Block(town.EdgeOf("AB"), 0.4, 0.7);
  analysis.star->Block(town.EdgeOf("BA"), 0.3, 0.6);
  analysis.Prepare();
  const LocateResult found = analysis.Locate(town.Point("AB", 0.6));
  // From 0.6 the end at 0.7 is 10 away and the one at 0.4 is 20. The place is put 2^-21 past the
  // end, because at 0.7 itself it would still touch the barrier.
  EXPECT_DOUBLE_EQ(LocationValueOf(found.location).position, 0.7 + 0x1p-21);
  EXPECT_NEAR(found.distance, 10, 1e-3);
  EXPECT_FALSE(found.not_displaced);
  // Moved to where it may be left both ways, it counts as facing along the street, so that a curb approach gives it
  // the side that the approach asks for whichever side the point lay on.
  for (const CurbApproach approach : {CurbApproach::kRightSide, CurbApproach::kLeftSide}) {
    for (const double right : {-5.0, 5.0}) {
      EXPECT_EQ(LocationValueOf(analysis.Locate(town.Point("AB", 0.6, right), approach).location).side,
                approach == CurbApproach::kRightSide ? SideOfEdge::kRight : SideOfEdge::kLeft)
          << static_cast<int>(approach) << " " << right;
    }
  }

  // Once restricted elements are no longer excluded, the barrier does not move the point, and it
  // is found where it lies.
  analysis.locator->put_ExcludeRestrictedElements(false);
  EXPECT_NEAR(analysis.Locate(town.Point("AB", 0.6)).distance, 0, 1e-6);
}

TEST(Locator, AWhereClauseNarrowsTheSearchAndABadOneFailsIt) {
  const TestNetwork town = Streets("A---B---C").Build();
  const TestAnalysis analysis(town.network());
  // A is the end of AB, so without the clause AB would be the nearest street. The clause leaves
  // only BC, whose near end is B.
  AgentOf(*analysis.locator, 0)->put_WhereClause(L"Name = 'BC'");
  EXPECT_EQ(StreetOf(town, analysis.Locate(town.Point('A')).location), "BC");

  AgentOf(*analysis.locator, 0)->put_WhereClause(L"Name = = 1");
  // A clause that cannot be parsed has to surface as an error for points and for ranges alike; a
  // distance of -1 would look like a place with no street near it.
  EXPECT_FAILS(store_error::kInvalidSql, analysis.Locate(town.Point('A')));
  EXPECT_FAILS(store_error::kInvalidSql,
               Get(analysis.locator, &IRZLocator::LocateRanges, MakeCircle(town.Point('A')->Position(), 10)));
}

// As the build does, a search for a point passes over a street whose stored shape cannot be read.
TEST(Locator, AStreetWhoseShapeCannotBeReadIsPassedOver) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "town.gpkg";
  // The town is stored in a file, since the damage is done to the stored shape. The point is taken
  // from the town before that, while AB can still be measured.
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(file)));
  const Ref<Geometry> near_b = town.Point("AB", 0.9, 2);
  DamageStoredShape(file, "Streets", 1);
  // The network is opened again from its path, so that the search works on the file as it now
  // stands. The point is 2 from AB and about 10 from BC, so BC can only win when AB is passed
  // over.
  const Ref<NetworkDataset> network = OpenNetworkDataset(town->CatalogPath());
  const TestAnalysis analysis(network.get());
  EXPECT_EQ(StreetOf(town, analysis.Locate(near_b).location), "BC");
  // The ranges of a barrier that crosses it would be wrong without it, so they fail, naming its row.
  EXPECT_THAT(OutcomeOf([&] { Get(analysis.locator, &IRZLocator::LocateRanges, MakeCircle(near_b->Position(), 10)); }),
              FieldsAre(store_error::kStorage,
                        "The row with the ID 1 in \"Streets\" cannot be read. A stored shape is damaged. Mend or "
                        "delete the feature, then build the network dataset again."));
}

TEST(Locator, ALineAlongAStreetCoversEachOfItsEdgesAndItsJunctions) {
  const TestNetwork town = Streets(R"(
      A---B---C
          |
          D)")
                               .Join("ABC")
                               .Build();
  const TestAnalysis analysis(town.network());
  // BD touches the line at B and would add a range of its own, so the clause keeps it out. The
  // agent at 1 is switched on to have the junctions reported too.
  AgentOf(*analysis.locator, 0)->put_WhereClause(L"Name <> 'BD'");
  AgentOf(*analysis.locator, 1)->put_SnapType(kSnapOn);
  const Ref<Geometry> line =
      MakePolyline({town.Point('A')->Position(), town.Point("BC", 0.25)->Position()}, town->GetSpatialReference());
  const auto ranges = Require<RZLocationRanges>(Get(analysis.locator, &IRZLocator::LocateRanges, line));

  const ElementId ab = town.EdgeOf("AB").Id();
  const ElementId bc = town.EdgeOf("BC").Id();
  EXPECT_THAT(ranges->FullEdges(),
              ElementsAre(FieldsAre(ab, EdgeDirection::kAlong, 0, 1), FieldsAre(ab, EdgeDirection::kAgainst, 0, 1)));
  // Each direction counts from its own start, so the first quarter of BC is 0 to 0.25 along and
  // 0.75 to 1 against.
  EXPECT_THAT(ranges->PartialEdges(), ElementsAre(FieldsAre(bc, EdgeDirection::kAlong, 0, 0.25),
                                                  FieldsAre(bc, EdgeDirection::kAgainst, 0.75, 1)));
  EXPECT_THAT(ranges->Junctions(), testing::UnorderedElementsAre(town.JunctionOf('A').Id(), town.JunctionOf('B').Id()));

  // A line that ends where the next edge of the street begins still meets that edge, at its very start.
  const Ref<Geometry> to_b =
      MakePolyline({town.Point('A')->Position(), town.Point('B')->Position()}, town->GetSpatialReference());
  const auto ending = Require<RZLocationRanges>(Get(analysis.locator, &IRZLocator::LocateRanges, to_b));
  // The touch at B is kept as a range of no length, at 0 along and at 1 against, rather than
  // dropped.
  EXPECT_THAT(ending->PartialEdges(),
              ElementsAre(FieldsAre(bc, EdgeDirection::kAlong, 0, 0), FieldsAre(bc, EdgeDirection::kAgainst, 1, 1)));
}

TEST(Locator, BindingDropsStrangeAgentsAndAddsMissingOnes) {
  const TestNetwork town = Streets("A---B")
                               .JunctionMinutes('A', 1)
                               .Adapt([](NetworkSchema& schema, Workspace&) { schema.sources[1].locatable = false; })
                               .Build();
  const auto locator = Make<RZLocator>();
  // A locator with no network answers that nothing was found instead of failing.
  EXPECT_EQ(Get(locator, &IRZLocator::LocateEx, town.Point('A'), CurbApproach::kEitherSide).distance, -1);
  // Rivers matches no source and is dropped. The qualified name in capitals is matched to Streets
  // without regard to its prefix or case and is kept as STREETS, so an agent is added beside it to
  // make two.
  locator->AddLocatorAgent(Make<RZLocatorFeatureAgent>(L"Rivers"));
  locator->AddLocatorAgent(Make<RZLocatorFeatureAgent>(L"db.owner.STREETS"));
  // S_FALSE tells the caller that binding changed the list of agents. The second call finds
  // nothing left to change and returns S_OK.
  EXPECT_EQ(locator->putref_NetworkDataset(town.network(), nullptr), S_FALSE);
  EXPECT_EQ(locator->putref_NetworkDataset(town.network(), nullptr), S_OK);
  EXPECT_EQ(locator->Agents().size(), 2);
  EXPECT_EQ(Get(locator, &IRZLocator::WriteLocateSettings, nullptr, false).ToUtf8(),
            R"({"allowAutoRelocate":true,"sources":[{"name":"STREETS"}]})");

  // The setting has to be in place before InitializeDefaults, which takes the maximum from it.
  // Points at 19 and 21 then fall on either side of the 20.
  const ScopedSetting maximum(L"Software\\KOVU\\Travexor", L"DefaultMaxSearchTolerance", L"20");
  ASSERT_OK(locator->InitializeDefaults(town->Describe()));
  EXPECT_NEAR(Get(locator, &IRZLocator::Locate, town.Point("AB", 0.5, 19)).distance, 19, 1e-6);
  EXPECT_EQ(Get(locator, &IRZLocator::Locate, town.Point("AB", 0.5, 21)).distance, -1);
}

TEST(Locator, EverySavedFormKeepsTheSettingsAndTheAgents) {
  const auto locator = Make<RZLocator>();
  const auto fields = Make<RZLocatorLocationFieldsAgent>();
  fields->put_SideFieldName(L"Side");
  fields->put_LocationRangesFieldName(L"Ranges");
  locator->AddLocatorAgent(fields);
  locator->AddLocatorAgent(Make<RZLocatorFeatureAgent>(L"Streets", false));
  AgentOf(*locator, 1)->put_WhereClause(L"Class < 4");
  locator->put_SnapToleranceUnits(Units::kFeet);
  locator->put_SnapTolerance(30);
  locator->put_MaxSnapTolerance(900);
  locator->put_AllowAutoRelocate(false);
  locator->putref_OutputSpatialReference(SpatialReference::Wgs84());

  const std::string expected = ToJson(locator).ToUtf8();
  // The comparisons below set JSON against JSON, so a setting that the JSON itself leaves out
  // would slip through them. This line looks for two settings of the feature agent in the text.
  EXPECT_THAT(expected, HasSubstr(R"("snapType":0,"whereClause":"Class < 4")"));
  EXPECT_EQ(ToJson(CloneOf(locator)).ToUtf8(), expected);
  EXPECT_EQ(ToJson(ObjectFromXml(ObjectToXml(locator))).ToUtf8(), expected);
  EXPECT_EQ(ToJson(FromJson<RZLocator>(ToJson(locator))).ToUtf8(), expected);
  // The document of another class is refused, even though it is valid JSON that was written by
  // this code.
  EXPECT_FAILS(E_FAIL, FromJson<RZLocator>(ToJson(fields)));

  // The oldest documents hold one tolerance, which becomes the maximum.
  locator->putref_OutputSpatialReference(nullptr);
  locator->put_SnapTolerance(600);
  // Saved in version 1, the search tolerance of 600 comes back as the maximum, not the 900 that
  // was set as maximum above. The search tolerance is then 50 m in the units of the locator, feet:
  // 164.04.
  const Json old = ToJson(LoadObject(SaveObject(locator, 1)));
  EXPECT_EQ(old[L"maxSnapTolerance"].AsDouble(), 600);
  EXPECT_NEAR(old[L"snapTolerance"].AsDouble(), 50 / 0.3048, 1e-9);
}

TEST(LocationFieldsAgent, ReadsLocationsAndRangesFromRowsOfAnyLayout) {
  const TestNetwork town = Streets("A---B").Build();
  const auto agent = Make<RZLocatorLocationFieldsAgent>();
  ReadJsonInto(agent,
               Json::Parse(LR"({"type": "RZLocatorLocationFieldsAgent", "sourceIDFieldName": "s", "oidFieldName": "o",
      "positionFieldName": "p", "sideFieldName": "e", "locationRangesFieldName": "r"})"));
  agent->putref_NetworkDataset(town.network(), nullptr);
  // The same agent reads rows whose fields differ in number and order, so it has to find the
  // columns by name for each row and cannot reuse those of an earlier one. The values travel as
  // the defaults of the fields.
  const auto locate = [&](std::vector<Field> fields) {
    return Get(agent, &IRZLocatorAgent::LocateRow, MakeRow(*Make<Fields>(fields)), 0);
  };
  const auto text = [](const wchar_t* name, Variant value) {
    return Field{.name = name, .type = FieldType::kString, .default_value = value};
  };

  // Numbers held as text are read as numbers. A null position or side stands for the start of the
  // edge and its right, and so does blank text, as the third case shows; the second has the fields
  // in reverse order.
  EXPECT_EQ(LocationValueOf(locate({text(L"s", L"1"), text(L"o", L"12"), text(L"p", {}), text(L"e", {})}).location),
            (NetworkLocation{1, 12, 0, SideOfEdge::kRight}));
  EXPECT_EQ(
      LocationValueOf(locate({text(L"e", L"2"), text(L"p", L"0.5"), text(L"o", L"7"), text(L"s", L"1")}).location),
      (NetworkLocation{1, 7, 0.5}));
  EXPECT_EQ(LocationValueOf(locate({text(L"s", L"1"), text(L"o", L"12"), text(L"p", L" "), text(L"e", L"")}).location),
            (NetworkLocation{1, 12, 0, SideOfEdge::kRight}));
  EXPECT_FAILS(locating_error::kUnlocated,
               locate({text(L"s", L"abc"), text(L"o", L"12"), text(L"p", {}), text(L"e", {})}));
  // A position or side that is no number is no place at the start of the edge or on its right.
  EXPECT_FAILS(locating_error::kUnlocated,
               locate({text(L"s", L"1"), text(L"o", L"12"), text(L"p", L"half"), text(L"e", {})}));
  EXPECT_FAILS(locating_error::kUnlocated,
               locate({text(L"s", L"1"), text(L"o", L"12"), text(L"p", L"0.5"), text(L"e", L"left")}));
  // A field that is absent is a different failure from a value that cannot be read, and its
  // message names the field.
  EXPECT_THAT(OutcomeOf([&] { locate({text(L"s", L"1")}); }).description, HasSubstr("field \"o\" was not found"));

  const auto stored = Make<RZLocationRanges>();
  stored->AddJunction(77);
  const Ref<Row> row = MakeRow(*Make<Fields>(std::vector<Field>{{L"r", FieldType::kBlob}}));
  row->Set(0, SaveObject(stored));
  const TestAnalysis analysis(town.network());
  analysis.locator->AddLocatorAgent(agent);
  EXPECT_THAT(Require<RZLocationRanges>(Get(analysis.locator, &IRZLocator::LocateRowRanges, row))->Junctions(),
              ElementsAre(77));
  // As a CSV export writes them and reads them back.
  const Ref<Row> exported = MakeRow(*Make<Fields>(std::vector<Field>{text(L"r", ToBase64(SaveObject(stored)))}));
  EXPECT_THAT(Require<RZLocationRanges>(Get(analysis.locator, &IRZLocator::LocateRowRanges, exported))->Junctions(),
              ElementsAre(77));
  // Ranges that are stored but cannot be read are not taken for none, which would be a barrier on nothing.
  const Ref<Row> garbled = MakeRow(*Make<Fields>(std::vector<Field>{text(L"r", L"not Base64!")}));
  EXPECT_FAILS(locating_error::kInvalidFieldValue, Get(analysis.locator, &IRZLocator::LocateRowRanges, garbled));
  EXPECT_THAT(ToUtf8(ErrorDescription(locating_error::kInvalidFieldValue)), HasSubstr("The field r"));
  const Ref<Row> empty = MakeRow(*Make<Fields>(std::vector<Field>{text(L"r", {})}));
  // An empty field is no error, unlike the garbled one: ranges come back and count as located.
  EXPECT_TRUE(Get(Get(analysis.locator, &IRZLocator::LocateRowRanges, empty), &IRZLocationRanges::get_Located));

  // With the fields first, as a service reads them, an agent that places the row by its shape stands in for them.
  const TestAnalysis fields_first(town.network());
  const size_t others = fields_first.locator->Agents().size();
  fields_first.locator->AddLocatorAgent(agent);
  // Each pass moves the front agent to the back, so after as many passes as there were agents
  // before, the fields agent is first: S, J, F becomes J, F, S and then F, S, J. The reference in
  // moved keeps the agent alive between its removal and its return.
  for (size_t i = 0; i < others; ++i) {
    const Ref<IRZLocatorAgent> moved = fields_first.locator->Agents().front();
    fields_first.locator->RemoveLocatorAgent(0);
    fields_first.locator->AddLocatorAgent(moved);
  }
  const Ref<SpatialReference> reference = town->GetSpatialReference();
  const Ref<Table> lines = InputTable(GeometryType::kPolyline, reference, {{L"r", FieldType::kString}});
  // Both rows hold ranges that cannot be read, but only this one has a shape. The line crosses AB
  // from 5 on its left to 5 on its right, so it is placed by a range of no length at 0.5. With
  // nothing to stand in, the second row fails with the error of its field.
  lines->Insert({{L"Shape", MakePolyline({town.Point("AB", 0.5, -5)->Position(), town.Point("AB", 0.5, 5)->Position()},
                                         reference)},
                 {L"r", L"not Base64!"}});
  lines->Insert({{L"r", L"not Base64!"}});
  const Ref<Cursor> rows = lines->Search();
  const auto crossed = Require<RZLocationRanges>(Get(fields_first.locator, &IRZLocator::LocateRowRanges, rows->Next()));
  EXPECT_THAT(crossed->PartialEdges(),
              Contains(FieldsAre(1, EdgeDirection::kAlong, DoubleNear(0.5, 1e-9), DoubleNear(0.5, 1e-9))));
  EXPECT_FAILS(locating_error::kInvalidFieldValue,
               Get(fields_first.locator, &IRZLocator::LocateRowRanges, rows->Next()));
  EXPECT_THAT(ToUtf8(ErrorDescription(locating_error::kInvalidFieldValue)),
              HasSubstr("The field r of the row of ObjectID 2 in \"Input\" holds no network locations"));
}

TEST(Locator, ALongLineBarrierCoversTheStreetItFollowsAndMarksThoseItCrosses) {
  const Ref<SpatialReference> reference = SpatialReference::FromCode(32632);
  const Ref<Geometry> highway = MakePolyline({{500000.3, 5000000.7}, {507001.9, 5003333.1}}, reference);
  const TestAnalysis analysis(NetworkOfLines({highway, MakePolyline({{506000, 5e6}, {506000, 5004000}}, reference)}));
  // The same, coming from far below and going off to zigzag a million kilometres away, as a stray or hostile vertex
  // can make it do: only the streets near it count.
  std::vector<Vertex> stray{{500000.3, -1e12}, {500000.3, 5000000.7}, {507001.9, 5003333.1}};
  // Doubles near 1e12 are about 0.0001 m apart, while the cover below is checked to 1e-9 of a
  // street of 7.75 km, or 8 micrometres. The far legs must therefore not lend their coarseness to
  // the stretch that follows the highway.
  for (int turn = 0; turn < 40; ++turn) stray.push_back({turn % 2 ? -1e12 : 1e12, 1e12 + turn});
  const Ref<Geometry> barriers[] = {highway, MakePolyline(stray, reference)};
  for (const Ref<Geometry>& barrier : barriers) {
    SCOPED_TRACE(barrier == highway ? "the highway" : "the stray line");
    const auto ranges = Require<RZLocationRanges>(Get(analysis.locator, &IRZLocator::LocateRanges, barrier));
    double followed = 0;
    std::vector<double> crossings;
    for (const auto& [edge, direction, from, to] : ranges->PartialEdges()) {
      // The cover may come in several pieces, so their lengths are added up. One direction is
      // enough; with both, each piece would count twice.
      if (direction != EdgeDirection::kAlong) continue;
      if (edge == 1) followed += to - from;
      if (edge == 2) crossings.insert(crossings.end(), {from, to});
    }
    EXPECT_NEAR(followed, 1, 1e-9);
    // The highway reaches x = 506000 after 5999.7 of its 7001.6 m east, which is 2856.2 m north of
    // the start of the second street, or 0.7141 of its 4,000. A crossing is a single range of no
    // length, so from and to are the only two values.
    EXPECT_THAT(crossings, ElementsAre(DoubleNear(0.7141, 1e-4), DoubleNear(0.7141, 1e-4)));
  }
}

TEST(Locator, ALineAHairOffTheStreetsItFollowsCoversThem) {
  // As a route's line comes back from a file in longitudes and latitudes: each vertex a nanometre or so off.
  const Ref<SpatialReference> reference = SpatialReference::FromCode(32632);
  const TestAnalysis analysis(
      NetworkOfLines({MakePolyline({{0, 0}, {100, 0}}, reference), MakePolyline({{100, 0}, {100, 100}}, reference)}));
  // The line overshoots the corner by a nanometre and steps back before it turns. That must leave
  // no gap and no extra range: the first street is covered in full, and the second starts at
  // exactly 0, with slack allowed only at 0.6.
  const Ref<Geometry> line = MakePolyline({{0, 0}, {100 + 1e-9, 0}, {100 - 1e-9, -1e-9}, {100, 60}}, reference);
  const auto ranges = Require<RZLocationRanges>(Get(analysis.locator, &IRZLocator::LocateRanges, line));
  EXPECT_THAT(ranges->FullEdges(),
              ElementsAre(FieldsAre(1, EdgeDirection::kAlong, 0, 1), FieldsAre(1, EdgeDirection::kAgainst, 0, 1)));
  EXPECT_THAT(ranges->PartialEdges(), ElementsAre(FieldsAre(2, EdgeDirection::kAlong, 0, DoubleNear(0.6, 1e-9)),
                                                  FieldsAre(2, EdgeDirection::kAgainst, DoubleNear(0.4, 1e-9), 1)));
}

TEST(Locator, TheGapInALineOfTwoPartsIsNoStreet) {
  const Ref<SpatialReference> reference = SpatialReference::FromCode(32632);
  const Ref<Geometry> broken = MakePolyline({{0, 0}, {100, 0}}, reference);
  broken->AddParts(*MakePolyline({{500, 0}, {800, 0}}, reference));
  const TestAnalysis analysis(NetworkOfLines({broken}));
  // The point lies in the gap, 150 from the end of the first part and 250 from the start of the
  // second. Were the gap part of the street, the distance would be 0.
  EXPECT_EQ(analysis.Locate(MakePoint({250, 0}, reference)).distance, 150);
  const LocateResult found = analysis.Locate(MakePoint({600, 5}, reference));
  // The parts are 100 and 300 long, and the gap adds nothing to the length: x = 600 is 100 + 100
  // of 400, or 0.5. Going back from 0.5 to a point has to skip the gap in the same way to arrive
  // at 600.
  EXPECT_THAT(LocationValueOf(found.location), FieldsAre(1, 1, 0.5, SideOfEdge::kLeft));
  EXPECT_EQ(Get(analysis.locator, &IRZLocator::QueryLocationPoint, found.location)->Position().x, 600);
}

}  // namespace
}  // namespace kovu::test
