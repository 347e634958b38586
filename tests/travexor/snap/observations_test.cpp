// From loaded rows to observations: order, validity, courses and accuracies, over several loads.

#include <cmath>
#include <numbers>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/snap/gps_track.h"
#include "travexor/snap/hmm_matcher.h"
#include "travexor/snap/observations.h"

namespace kovu::test {
namespace {

const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                      .Build();
  return town;
}

class Observations : public ::testing::Test {
 protected:
  Observations() { engine.Initialize(Town().network()); }

  std::vector<snap::GPSPoint> Build(const std::vector<GpsFix>& fixes) {
    table.Load(*GpsTable(fixes, Town().network()->GetSpatialReference()), snap::kNoRowLimit, timings);
    return snap::BuildObservations(engine, table);
  }

  snap::SnapToRoadsEngine engine;
  snap::GPSPointTable table;
  snap::SnapToRoadsTimings timings;
};

TEST_F(Observations, ComeInTimeOrderWithEqualTimesLatestReadFirstAndCoursesWithinACircle) {
  const TestNetwork& town = Town();
  const std::vector<snap::GPSPoint> points = Build({
      {.point = town.Point("AB", 0.1)->Position(), .seconds = 10, .course = 725},
      {.point = town.Point("AB", 0.5)->Position(), .seconds = 5, .course = -30},
      {.point = town.Point("AB", 0.9)->Position(), .seconds = 5, .course = INFINITY},
      {.point = town.Point("AB", 0.1)->Position(), .seconds = 12, .course = 90},
  });
  std::vector<size_t> rows;
  for (const snap::GPSPoint& point : points) rows.push_back(point.row);
  EXPECT_EQ(rows, (std::vector<size_t>{2, 1, 0, 3}));
  // A course that is no number is none, which makes the point invalid where others have one.
  EXPECT_FALSE(points[0].valid);
  EXPECT_DOUBLE_EQ(*points[1].course, 330);
  EXPECT_DOUBLE_EQ(*points[2].course, 5);
  EXPECT_NEAR(points[1].distance_to_next, 40, 0.1);
  // At the place of the valid point before it: invalid.
  EXPECT_TRUE(points[2].valid);
  EXPECT_FALSE(points[3].valid);
}

TEST_F(Observations, ALonePointIsInTheNetworksCoordinatesLikeAnyOther) {
  const Ref<Geometry> point = Town().Point("AB", 0.5);
  point->Project(SpatialReference::Wgs84());
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<Table> input = workspace->CreateTable(
      {.name = L"One",
       .fields = {MakeShapeField({.type = GeometryType::kPoint, .spatial_reference = SpatialReference::Wgs84()})}});
  const Ref<Row> row = input->CreateRowBuffer();
  row->SetShape(point.get());
  input->Insert(*row);
  table.Load(*input, snap::kNoRowLimit, timings);
  const std::vector<snap::GPSPoint> points = snap::BuildObservations(engine, table);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].location->Position().x, Town().Point("AB", 0.5)->Position().x, 1e-3);
}

// As a CSV file gives them where its times name their offsets from UTC.
TEST_F(Observations, TimeStampsWithTheirOffsetsComeInTheOrderOfTheirMoments) {
  const TestNetwork& town = Town();
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<Table> input = workspace->CreateTable(
      {.name = L"Zoned",
       .fields = {
           MakeShapeField({.type = GeometryType::kPoint, .spatial_reference = town.network()->GetSpatialReference()}),
           Field{.name = L"location_timestamp", .type = FieldType::kTimestampOffset}}});
  // Local times of 10:00 two hours east of Greenwich, 9:00 and 8:30 in UTC.
  for (const auto& [hour, minute, offset] : {std::tuple(10, 0, 120), {9, 0, 0}, {8, 30, 0}}) {
    const Ref<Row> row = input->CreateRowBuffer();
    row->SetShape(town.Point("AB", 0.5).get());
    row->Set(L"location_timestamp", Make<TimestampOffset>(*OleDate::FromCivil({2026, 5, 4, hour, minute}), offset));
    input->Insert(*row);
  }
  table.Load(*input, snap::kNoRowLimit, timings);
  std::vector<size_t> rows;
  for (const snap::GPSPoint& point : snap::BuildObservations(engine, table)) rows.push_back(point.row);
  EXPECT_EQ(rows, (std::vector<size_t>{0, 2, 1}));
}

// Each load keeps the positions of its own fields, and rows of different loads may share an object ID.
TEST_F(Observations, RowsOfTwoLoadsKeepTheirOwnFieldsAndTheirOwnOutputRows) {
  const TestNetwork& town = Town();
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<Table> second = workspace->CreateTable(
      {.name = L"Second",
       .fields = {Field{.name = L"horizontal_accuracy", .type = FieldType::kDouble},
                  Field{.name = L"location_timestamp", .type = FieldType::kDate},
                  MakeShapeField(
                      {.type = GeometryType::kPoint, .spatial_reference = town.network()->GetSpatialReference()})}});
  const Ref<Row> row = second->CreateRowBuffer();
  row->SetShape(town.Point("BE", 0.5, 3).get());
  row->Set(L"horizontal_accuracy", Variant(7.0));
  row->Set(L"location_timestamp", Variant(OleDate{OleDate::FromCivil({2026, 5, 4, 8, 0, 20, 0})->days}));
  second->Insert(*row);

  const auto snap =
      SnapObject(*town.network(), {{.point = town.Point("AB", 0.3, 3)->Position(), .seconds = 0, .accuracy = 5},
                                   {.point = town.Point("AB", 0.8, 3)->Position(), .seconds = 8, .accuracy = 5}});
  snap->LoadPoints(kSnapInputPoints, second.get(), snap::kNoRowLimit);
  const auto result = Solve(*snap);
  ASSERT_TRUE(result->GetSolveSucceeded());
  const auto& results = result->builder().point_results;
  ASSERT_EQ(results.size(), 3u);
  // The second load's row has the object ID 1 too, and comes last in time.
  EXPECT_EQ(results[0].point_oid, results[2].point_oid);
  EXPECT_EQ(results[2].row, 2u);
  EXPECT_EQ(results[2].location.oid, town.EdgeOf("BE").ObjectId());
}

// An infinite accuracy says nothing of where the fix is, as a negative one does; taken as it stands it made every
// street of the network a state of that fix (a single one in a New York track took gigabytes).
TEST_F(Observations, AnInfiniteAccuracyMakesThePointInvalidAsANegativeOneDoes) {
  const TestNetwork& town = Town();
  const std::vector<snap::GPSPoint> points = Build({
      {.point = town.Point("AB", 0.1)->Position(), .seconds = 0, .accuracy = 5},
      {.point = town.Point("AB", 0.3)->Position(), .seconds = 2, .accuracy = INFINITY},
      {.point = town.Point("AB", 0.5)->Position(), .seconds = 4, .accuracy = -INFINITY},
      {.point = town.Point("AB", 0.7)->Position(), .seconds = 6, .accuracy = NAN},
      {.point = town.Point("AB", 0.8)->Position(), .seconds = 8, .accuracy = -1},
      {.point = town.Point("AB", 0.9)->Position(), .seconds = 10, .accuracy = 1e6},
  });
  std::vector<bool> valid;
  for (const snap::GPSPoint& point : points) valid.push_back(point.valid);
  EXPECT_EQ(valid, (std::vector<bool>{true, false, false, true, false, true}));
  // A NaN is kept as no value: the fix has no accuracy and is searched within the tolerance.
  EXPECT_FALSE(points[3].horizontal_accuracy);
  EXPECT_DOUBLE_EQ(*points[5].effective_accuracy, 1e6);
}

TEST_F(Observations, AnAccuracyOfZeroStillGivesANumberForTheEmission) {
  const TestNetwork& town = Town();
  std::vector<snap::GPSPoint> points = Build({{.point = town.Point("AB", 0.5, 0.2)->Position(), .accuracy = 0},
                                              {.point = town.Point("AB", 0.9, 3)->Position(), .accuracy = 0.3}});
  engine.PrepareSolve();
  engine.tolerance_in_map_units = 50;
  snap::EdgeInfoCache cache(engine);
  std::vector<std::vector<snap::GPSPointState>> states;
  for (const snap::GPSPoint& point : points) states.push_back(snap::FindCandidateStates(engine, cache, point));
  snap::HiddenMarkovModel hmm{.observations = points, .states = states};
  for (size_t k = 0; k < points.size(); ++k) {
    ASSERT_FALSE(states[k].empty());
    const double emission = snap::ComputeEmissionProbability(hmm, k, 0);
    EXPECT_TRUE(std::isfinite(emission));
    // No better than a perfect fix with the floor of 1 m.
    EXPECT_LE(emission, -0.5 * std::log(2 * M_PI));
  }
}

// In longitude and latitude a candidate's distance is the one on the ground, and so is the bearing of its street: one
// that runs north-east at 47 degrees north bears 45 degrees, where its degrees run at 56.
TEST(ObservationsInDegrees, MeasureCandidatesOnTheGround) {
  const Ref<SpatialReference> wgs84 = SpatialReference::Wgs84();
  const double north = 1 / 111320.0, east = north / std::cos(47 * std::numbers::pi / 180);
  const auto at = [&](double x, double y) { return Vertex{9 + x * east, 47 + y * north}; };
  const Ref<FeatureDataset> dataset = CreateMemoryWorkspace()->CreateFeatureDataset(L"main", wgs84);
  const Ref<Table> streets = dataset->CreateTable({L"Streets", {MakeShapeField({GeometryType::kPolyline, wgs84})}});
  streets->Insert({{L"Shape", MakePolyline({at(0, 0), at(1000, 1000)}, wgs84)}});
  const Ref<NetworkDataset> network = CreateNetworkDatasetFromTemplate(*dataset, R"(<NetworkDataset name="Lines">
      <Sources><EdgeSource name="Streets"/></Sources>
      <Attributes><Cost name="Meters" units="Meters"><Field source="Streets">!Shape!</Field></Cost></Attributes>
      <TravelModes default="Drive"><TravelMode name="Drive" impedance="Meters" distance="Meters"/></TravelModes>
    </NetworkDataset>)");
  network->Build();

  snap::SnapToRoadsEngine engine;
  engine.Initialize(network);
  snap::GPSPointTable table;
  snap::SnapToRoadsTimings timings;
  table.Load(
      *GpsTable({{.point = at(1000, 0), .seconds = 0, .course = 45}, {.point = at(1500, 1000), .seconds = 5}}, wgs84),
      snap::kNoRowLimit, timings);
  const std::vector<snap::GPSPoint> points = snap::BuildObservations(engine, table);
  engine.PrepareSolve();
  engine.tolerance_in_map_units = 1000 * north;
  snap::EdgeInfoCache cache(engine);
  const std::vector<snap::GPSPointState> states = snap::FindCandidateStates(engine, cache, points[0]);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_NEAR(states[0].location.position_along_feature, 0.5, 2e-3);
  EXPECT_NEAR(states[0].location.distance_to_candidate, 707, 2);
  EXPECT_NEAR(states[0].location.bearing_along, 45, 0.5);
}

// A point at the end of the first part of a street, and one at the start of its second, are on the edges of their
// own parts, though both lie at half the street's length.
TEST(ObservationsOnAStreetOfTwoParts, AreOnTheEdgeOfTheirOwnPart) {
  const TestNetwork town = StreetInTwoParts();
  const int64_t street = town.map().streets[LinkOf(town.map(), "AB").street].oid;
  snap::SnapToRoadsEngine engine;
  engine.Initialize(town.network());
  snap::GPSPointTable table;
  snap::SnapToRoadsTimings timings;
  const Ref<SpatialReference> reference = town.network()->GetSpatialReference();
  table.Load(*GpsTable({{.point = town.Point('B')->Position(), .seconds = 0},
                        {.point = town.Point('C')->Position(), .seconds = 5}},
                       reference),
             snap::kNoRowLimit, timings);
  const std::vector<snap::GPSPoint> points = snap::BuildObservations(engine, table);
  engine.PrepareSolve();
  engine.tolerance_in_map_units = 10;
  snap::EdgeInfoCache cache(engine);
  const auto on_street = [&](const snap::GPSPoint& point) {
    for (const snap::GPSPointState& state : snap::FindCandidateStates(engine, cache, point)) {
      if (state.location.oid == street) return state;
    }
    throw std::logic_error("The point is not on the street.");
  };
  const snap::GPSPointState at_b = on_street(points.at(0));
  const snap::GPSPointState at_c = on_street(points.at(1));
  EXPECT_EQ(at_b.from_position, 0);
  EXPECT_EQ(at_b.fraction_on_element, 1);
  EXPECT_EQ(at_c.from_position, 0.5);
  EXPECT_EQ(at_c.fraction_on_element, 0);
}

}  // namespace
}  // namespace kovu::test
