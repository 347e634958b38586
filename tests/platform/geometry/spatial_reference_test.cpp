/*
 * Checks how spatial references are read, compared and refused, how shapes are projected between
 * them, and how lengths are measured on the ellipsoid. References come from codes, from texts such
 * as "EPSG:2263+6360" and from WKT, and several are written out and read again to see that nothing
 * is lost. Projection is tested on points, lines and envelopes, including one that fails half way.
 * Geodesic lengths are held against published figures, figures worked out separately and PROJ
 * itself.
 */
#include "platform/geometry/spatial_reference.h"

#include <future>

#include <gtest/gtest.h>
#include <proj.h>

#include "platform/framework/random_generator.h"
#include "platform/geometry/geodesic.h"
#include "platform/geometry/projection.h"
#include "tests/platform/geometry/shapes.h"

namespace kovu {
namespace {

// Has the parameters of UTM zone 32 north but no authority code and a name of its own, so it can
// only be recognized by its definition.
constexpr char kNamelessUtm32[] =
    R"(PROJCS["mine",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],
    UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],
    PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],
    PARAMETER["false_northing",0],UNIT["Meter",1]])";

TEST(SpatialReference, KnowsItsKindAndUnits) {
  // The code before the plus is the horizontal system, the one after it the vertical.
  const auto feet = SpatialReference::FromText(L"EPSG:2263+6360");
  EXPECT_TRUE(feet->IsProjected());
  // The US survey foot, which differs from the international foot of 0.3048 m by about two
  // millionths.
  EXPECT_DOUBLE_EQ(feet->MetersPerUnit(), 1200.0 / 3937);
  EXPECT_EQ(feet->Horizontal().unit.code, 9003);
  // One millimetre in the unit of the system: 0.001 * 3937 / 1200 = 0.00328083 feet.
  EXPECT_NEAR(feet->XYTolerance(), 0.00328083, 1e-8);
  const auto reread = SpatialReference::FromWkt(feet->Wkt());
  EXPECT_EQ(reread->FactoryCode(), 2263);
  ASSERT_TRUE(reread->Vertical());
  EXPECT_EQ(reread->Vertical()->code, 6360);
  EXPECT_DOUBLE_EQ(reread->Vertical()->unit.factor, 1200.0 / 3937);

  EXPECT_DOUBLE_EQ(SpatialReference::Wgs84()->RadiansPerUnit(), std::numbers::pi / 180);
  // The same millimetre as an angle at the equator: 0.001 / 6378137 radians, or 8.983e-9 degrees.
  EXPECT_NEAR(SpatialReference::Wgs84()->XYTolerance(), 8.983e-9, 1e-12);
  EXPECT_TRUE(SpatialReference::FromCode(4979)->IsGeographic());
  // 102100 is another code for Web Mercator and is reported as 3857.
  EXPECT_EQ(SpatialReference::FromCode(102100)->FactoryCode(), 3857);
  // This text gives the unknown system instead of an exception.
  EXPECT_TRUE(SpatialReference::FromWkt("undefined", -1)->IsUnknown());
}

TEST(SpatialReference, ComparesDefinitionsThatHaveNoCode) {
  const auto mine = SpatialReference::FromWkt(kNamelessUtm32);
  EXPECT_TRUE(mine->Equals(*SpatialReference::FromCode(32632)));
  // Zone 33 differs from zone 32 only in its central meridian, 15 instead of 9 degrees.
  EXPECT_FALSE(mine->Equals(*SpatialReference::FromCode(32633)));
  EXPECT_FALSE(mine->Equals(*SpatialReference::Unknown()));
}

TEST(SpatialReference, RefusesWhatNamesNoSystem) {
  // In turn: a code that does not exist, a vertical system alone, a second code that is not
  // vertical, a bare name, WKT that breaks off, and WKT that is closed but has no datum.
  for (const wchar_t* text : {L"9999999", L"5773", L"4326+4326", L"Mercator", L"GEOGCS[\"x\"", L"GEOGCS[\"x\"]"}) {
    EXPECT_THROW(SpatialReference::FromText(text), HrException) << testing::PrintToString(text);
  }
  // A PROJ string, as GDAL's A_SRS takes, is named whole, not as the empty text before its first plus.
  try {
    SpatialReference::FromText(L"+proj=utm +zone=32 +datum=WGS84");
    // Without this, a text that was accepted would skip the handler and the test would pass.
    ADD_FAILURE() << "a PROJ string was taken";
  } catch (const HrException& refused) {
    EXPECT_EQ(refused.GetErrorDescription(),
              L"\"+proj=utm +zone=32 +datum=WGS84\" is not the ID of a coordinate system, such as EPSG:4326, nor its "
              L"WKT.");
  }
}

TEST(Projection, KeepsXEastAndConvertsHeights) {
  // On the central meridian at the equator the result is the false easting, 500000, and northing
  // 0. The height goes from metres to feet, 100 / 0.3048 = 328.08, and the measure is left alone.
  const auto point = MakePoint({9, 0, 100, 7}, SpatialReference::Wgs84()->WithVertical(115700));
  point->Project(SpatialReference::FromText(L"32632+8228"));
  EXPECT_NEAR(point->Position().x, 500000, 1e-6);
  EXPECT_NEAR(point->Position().y, 0, 1e-6);
  EXPECT_DOUBLE_EQ(point->Position().z, 100 / 0.3048);
  EXPECT_EQ(point->Position().m, 7);
  // This system's definition puts northing first.
  EXPECT_NEAR(Projected(Vertex{10, 52}, SpatialReference::Wgs84(), SpatialReference::FromCode(3035)).x, 4321000, 0.01);
}

TEST(Projection, KeepsTheDatumShiftOfABoundSystem) {
  // As PROJ writes "+ellps=intl +towgs84=-87,-98,-121,0,0,0,0" in WKT2; cs2cs takes WGS 84's (9.5, 47.1) to
  // (9.50108405, 47.10088873) there. Read without its binding, the system was the ellipsoid alone, with no shift.
  const auto bound = SpatialReference::FromWkt(R"wkt(BOUNDCRS[SOURCECRS[GEOGCRS["intl",DATUM["intl with a shift",
      ELLIPSOID["International 1924",6378388,297,LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0],CS[ellipsoidal,2],
      AXIS["longitude",east,ANGLEUNIT["degree",0.0174532925199433]],
      AXIS["latitude",north,ANGLEUNIT["degree",0.0174532925199433]]]],
    TARGETCRS[GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]],
      CS[ellipsoidal,2],AXIS["latitude",north,ANGLEUNIT["degree",0.0174532925199433]],
      AXIS["longitude",east,ANGLEUNIT["degree",0.0174532925199433]],ID["EPSG",4326]]],
    ABRIDGEDTRANSFORMATION["to WGS 84",METHOD["Position Vector transformation (geog2D domain)",ID["EPSG",9606]],
      PARAMETER["X-axis translation",-87],PARAMETER["Y-axis translation",-98],PARAMETER["Z-axis translation",-121],
      PARAMETER["X-axis rotation",0],PARAMETER["Y-axis rotation",0],PARAMETER["Z-axis rotation",0],
      PARAMETER["Scale difference",1]]])wkt");
  // Kind, name and ellipsoid must come from the source system inside the binding; the target, WGS
  // 84, has a semi-major axis of 6378137.
  EXPECT_TRUE(bound->IsGeographic());
  EXPECT_EQ(bound->Name(), L"intl");
  EXPECT_EQ(bound->Horizontal().semi_major_axis, 6378388);
  const Vertex shifted = Projected(Vertex{9.5, 47.1}, SpatialReference::Wgs84(), bound);
  EXPECT_NEAR(shifted.x, 9.50108405, 1e-8);
  EXPECT_NEAR(shifted.y, 47.10088873, 1e-8);
  // Writing the system must keep it equal to itself when it is read again.
  EXPECT_TRUE(SpatialReference::FromWkt(bound->Wkt())->Equals(*bound));
}

TEST(Projection, AFailureChangesNothing) {
  // The first vertex can be projected, the second cannot, as there is no latitude of 123. Neither
  // the vertices nor the reference may have changed after the exception, or the line would be left
  // in a mix of two systems.
  const auto line = MakePolyline({{9, 47}, {9, 123}}, SpatialReference::Wgs84());
  EXPECT_THROW(line->Project(SpatialReference::FromCode(32632)), HrException);
  EXPECT_EQ(line->FromPoint(), (Vertex{9, 47}));
  EXPECT_TRUE(line->GetSpatialReference()->IsGeographic());
}

TEST(Projection, AnEnvelopeCoversItsBulgingSides) {
  const auto wgs84 = SpatialReference::Wgs84(), utm = SpatialReference::FromCode(32632);
  const Envelope box = Projected(Envelope{6, 45, 12, 50}, wgs84, utm);
  // In UTM the 45th parallel sags towards the central meridian, so its lowest northing is at 9
  // degrees east and not at the corners at 6 and 12. Projecting the corners alone would cut that
  // strip off.
  EXPECT_NEAR(box.ymin, Projected(Vertex{9, 45}, wgs84, utm).y, 1e-6);
}

TEST(Geodesic, MatchesAPublishedDistance) {
  // Flinders Peak to Buninyong, the worked example of the Geocentric Datum of Australia.
  const Vertex from{144 + 25 / 60.0 + 29.52440 / 3600, -(37 + 57 / 60.0 + 3.72030 / 3600)};
  // Minutes are divided by 60 and seconds by 3600, with south negative: 37 degrees 39 minutes
  // 10.1561 seconds becomes about -37.65282.
  const Vertex to{143 + 55 / 60.0 + 35.38390 / 3600, -(37 + 39 / 60.0 + 10.15610 / 3600)};
  EXPECT_NEAR(GeodesicDistance(from, to, *SpatialReference::FromCode(4283)), 54972.271, 0.001);
}

// A stretch in degrees that runs more than half way round is measured along the line as it is drawn, while the
// distance between its ends goes the short way. The figures were worked out apart: a parallel is a circle of radius
// N cos(latitude) on the ellipsoid, and the sloping line was summed along its drawn course in small steps.
TEST(Geodesic, ALineInDegreesAcrossTheAntimeridianRunsAsItIsDrawn) {
  struct Case {
    Vertex from, to;
    double drawn, short_way;
  };
  // The first line runs over 359.8 degrees of the equator as drawn, while its ends are 0.2 degrees
  // apart. The third goes once round the 66th parallel and ends where it began, so its short way
  // is 0.
  const Case cases[] = {
      {{179.9, 0}, {-179.9, 0}, 40052752.787, 22263.898},
      {{179.9, -17}, {-179.9, -17}, 38313601.908, 21297.165},
      {{180, 66}, {-180, 66}, 16345702.593, 0},
      {{-179.9, 89.9}, {179.9, 89.9}, 70140.372, 38.989},
      {{179.9, 60}, {-179.9, 70}, 16988952.623, 1114946.326},
      // An ordinary line keeps its geodesic length: a meridian from 80 S to 80 N.
      {{0, -80}, {0, 80}, 17770279.744, 17770279.744},
  };
  const auto wgs84 = SpatialReference::Wgs84();
  for (const Case& line : cases) {
    SCOPED_TRACE(testing::Message() << line.from.x << " " << line.from.y << " to " << line.to.x << " " << line.to.y);
    const Vertex ends[] = {line.from, line.to};
    // The drawn length may be off by a share of itself, some 800 m on the first line, but the
    // distance between the ends must be right to a millimetre.
    EXPECT_NEAR(LengthInMeters(CurveView(ends), *wgs84), line.drawn, 2e-5 * line.drawn);
    EXPECT_NEAR(GeodesicDistance(line.from, line.to, *wgs84), line.short_way, 1e-3);
  }
}

TEST(Geodesic, AgreesWithProjOnRandomLinesInSeveralThreads) {
  const auto utm = SpatialReference::FromCode(32632);
  // Runs in several threads at once. A PROJ context must not be used by two threads at a time, so
  // each run creates its own, and its own seeded generator makes a failure repeatable.
  const auto check = [&](uint64_t seed) {
    RandomGenerator random(seed);
    PJ_CONTEXT* context = proj_context_create();
    PJ* ellipsoid = proj_create(context, "+proj=longlat +ellps=WGS84");
    // proj_lp_dist takes longitude and latitude in radians.
    const auto radians = [](const Vertex& v) { return proj_coord(proj_torad(v.x), proj_torad(v.y), 0, 0); };
    for (int round = 0; round < 100; ++round) {
      Path path(random.Integer(2, 8));
      // Longitudes 6 to 12 are those of zone 32, so the same line can be projected below; no
      // stretch comes near half way round, so the geodesic length applies.
      for (Vertex& vertex : path) vertex = {6 + 6 * random.Uniform(), 70 * random.Uniform()};
      double expected = 0;
      for (size_t i = 1; i < path.size(); ++i)
        expected += proj_lp_dist(ellipsoid, radians(path[i - 1]), radians(path[i]));
      const auto line = MakePolyline(path, SpatialReference::Wgs84());
      EXPECT_NEAR(LengthInMeters(line->Curve(), *SpatialReference::Wgs84()), expected, 1e-4);
      // The line now holds metres, yet the length along the ellipsoid must still be the one PROJ
      // gave for the degrees.
      line->Project(utm);
      EXPECT_NEAR(GeodesicLength(line->Curve(), *utm), expected, 1e-4);
    }
    proj_destroy(ellipsoid);
    proj_context_destroy(context);
  };
  std::vector<std::future<void>> threads;
  for (uint64_t seed = 1; seed <= 3; ++seed) threads.push_back(std::async(std::launch::async, check, seed));
  // Waits for each thread and rethrows what it threw, which would otherwise go unseen. `utm` and
  // `check` outlive the threads for the same reason.
  for (auto& thread : threads) thread.get();
}

}  // namespace
}  // namespace kovu
