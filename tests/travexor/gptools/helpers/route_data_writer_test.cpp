/*
 * Checks that RouteDataWriter turns the classes of a solved analysis into route data. The fixture
 * builds the analysis in memory, Source() describes it to the writer through a lookup by class
 * name together with units and settings, and Written() runs the writer into a database on disk,
 * which the tests read back. The input is arranged so that a value copied without its conversion
 * shows up as a different number. The refusals come from spoiling the source or the analysis
 * first. Projected shapes are compared with the answer of PROJ's cs2cs command, which must be
 * installed.
 */
#include "travexor/gptools/helpers/route_data_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/store/catalog.h"
#include "platform/store/errors.h"
#include "platform/store/insert_cursor.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

/// A solved route in WGS 1984 as the writer reads it: one route of gapped ObjectID in hours and feet, two stops, one
/// of which names the route in other letters, and one point barrier.
class RouteDataWriterTest : public testing::Test {
 protected:
  // The routes and the point barriers each get a spare row that is deleted again, so that the row
  // that matters has ObjectID 2 and not 1. That tells an id that is kept, as the route's, from one
  // that is given anew, as the barrier's.
  RouteDataWriterTest() {
    const Ref<SpatialReference> wgs84 = SpatialReference::Wgs84();
    const auto shape = [&](GeometryType type) { return MakeShapeField({type, wgs84}); };
    const Ref<Table> routes = analysis_->CreateTable({.name = L"Routes",
                                                      .fields = {shape(GeometryType::kPolyline),
                                                                 {.name = L"Name", .type = FieldType::kString},
                                                                 {.name = L"Total_Minutes", .type = FieldType::kDouble},
                                                                 {.name = L"Total_Meters", .type = FieldType::kDouble},
                                                                 {.name = L"StartTime", .type = FieldType::kDate},
                                                                 {.name = L"StartTimeUTC", .type = FieldType::kDate}}});
    const std::vector<Vertex> path{{-74.0, 40.7}, {-73.9, 40.8}};
    routes->Insert({{L"Name", L"spare"}});
    const Ref<Row> route = routes->CreateRowBuffer();
    route->SetShape(MakePolyline(path, wgs84));
    route->Set(L"Name", L"Depot - Client");
    // In the network's units despite the field names: 1.5 hours and 1000 feet, as Source()
    // declares them.
    route->Set(L"Total_Minutes", 1.5);
    route->Set(L"Total_Meters", 1000.0);
    // 10:00 local time and 15:00 UTC on the same day, which make an offset of -300 minutes.
    route->Set(L"StartTime", OleDate{46000 + 10.0 / 24});
    route->Set(L"StartTimeUTC", OleDate{46000 + 15.0 / 24});
    routes->Insert(*route);
    routes->DeleteRows({.where = L"Name = 'spare'"});

    const Ref<Table> stops = analysis_->CreateTable({.name = L"Stops",
                                                     .fields = {shape(GeometryType::kPoint),
                                                                {.name = L"Name", .type = FieldType::kString},
                                                                {.name = L"RouteName", .type = FieldType::kString},
                                                                {.name = L"Sequence", .type = FieldType::kInteger},
                                                                {.name = L"Cumul_Minutes", .type = FieldType::kDouble},
                                                                {.name = L"StopOID", .type = FieldType::kInteger}}});
    for (int i = 0; i < 2; ++i) {
      const Ref<Row> stop = stops->CreateRowBuffer();
      stop->SetShape(MakePoint(path[static_cast<size_t>(i)], wgs84));
      stop->Set(L"Name", i == 0 ? L"Depot" : L"Client");
      stop->Set(L"RouteName", i == 0 ? L"DEPOT - CLIENT" : L"");
      stop->Set(L"Sequence", i + 1);
      stop->Set(L"Cumul_Minutes", i * 1.5);
      // 40 and 41, unlike the stops' own ids 1 and 2, so that a mix-up of the two would show.
      stop->Set(L"StopOID", 40 + i);
      stops->Insert(*stop);
    }
    for (const auto& [name, type] : {std::pair{L"Barriers", GeometryType::kPoint},
                                     {L"PolylineBarriers", GeometryType::kPolyline},
                                     {L"PolygonBarriers", GeometryType::kPolygon}}) {
      analysis_->CreateTable({.name = name,
                              .fields = {shape(type),
                                         {.name = L"Name", .type = FieldType::kString},
                                         {.name = L"Attr_Minutes", .type = FieldType::kDouble}}});
    }
    // The directions of the solve, which describe nothing here.
    analysis_->CreateTable(
        {.name = L"DirectionPoints",
         .fields = {shape(GeometryType::kPoint), {.name = L"RouteID", .type = FieldType::kInteger}}});
    // Though empty, this class must be there: the writer refuses an analysis without it.
    analysis_->CreateTable(
        {.name = L"DirectionLines",
         .fields = {shape(GeometryType::kPolyline), {.name = L"DirectionPointID", .type = FieldType::kInteger}}});
    const Ref<Table> barriers = analysis_->OpenTable(L"Barriers");
    barriers->Insert({{L"Name", L"spare"}});
    barriers->Insert({{L"Name", L"Works"}, {L"Shape", MakePoint({-73.95, 40.75}, wgs84)}, {L"Attr_Minutes", 0.25}});
    barriers->DeleteRows({.where = L"Name = 'spare'"});
  }

  // The valid source that the tests vary or spoil. The lookup holds its own reference to the
  // workspace and asks it anew at each call, so a class that a test deletes before writing is
  // missing for the writer too. The units say what the numbers in fields such as Total_Minutes
  // mean.
  RouteDataSource Source() const {
    Ref<Workspace> analysis = analysis_;
    return {.kind = RouteDataKind::kRoute,
            .find_class = [analysis](std::wstring_view name) { return analysis->FindTable(name); },
            .travel_mode_json = LR"({"name":"Driving Time"})",
            .impedance_attribute = L"Minutes",
            .time_attribute = L"Minutes",
            .distance_attribute = L"Meters",
            .time_units = Units::kHours,
            .distance_units = Units::kFeet,
            .cost_attributes = {L"Minutes", L"Meters"}};
  }

  // Takes the source by value, since it is moved into the writer. The database has a fixed name in
  // the fixture's folder, which suits one call in a test; the further writes of the refusal test
  // go to memory workspaces instead.
  Ref<Workspace> Written(RouteDataSource source) {
    const Ref<Workspace> output = CreateWorkspace(PathText(folder_.path() / "trip.lms"));
    RouteDataWriter(std::move(source)).Write(*output);
    return output;
  }

  Ref<Workspace> analysis_ = CreateMemoryWorkspace(L"Analysis");
  TemporaryFolder folder_;
};

TEST_F(RouteDataWriterTest, KeepsRouteAndStopIdsAndConvertsToMinutesMetersAndUtc) {
  const Ref<Workspace> output = Written(Source());
  const Ref<Table> info = output->OpenTable(L"RouteInfo");
  ASSERT_EQ(info->SelectIds(), std::vector<int64_t>{2});
  const Ref<Row> route = info->GetRow(2);
  // 1.5 hours are 90 minutes, and 1000 feet of 0.3048 meters are 304.8 meters.
  EXPECT_DOUBLE_EQ(route->Double(info->FieldIndex(L"TotalMinutes")), 90);
  EXPECT_DOUBLE_EQ(route->Double(info->FieldIndex(L"TotalMeters")), 304.8);
  EXPECT_EQ(route->Int(info->FieldIndex(L"StartUTCOffset")), -300);
  // The routes class has no end time, so the field is there but null.
  EXPECT_TRUE(route->IsNull(info->FieldIndex(L"EndTime")));
  EXPECT_EQ(route->Text(info->FieldIndex(L"Version")), L"1.0.0");
  const Json costs = Json::Parse(route->Text(info->FieldIndex(L"TotalCosts")));
  // The costs by attribute are not converted: they stay at 1.5 hours and 1000 feet.
  EXPECT_DOUBLE_EQ(costs[L"Minutes"].AsDouble(), 1.5);
  EXPECT_DOUBLE_EQ(costs[L"Meters"].AsDouble(), 1000);
  const Json settings = Json::Parse(route->Text(info->FieldIndex(L"AnalysisSettings")));
  EXPECT_EQ(settings[L"travelMode"][L"name"].AsString(), L"Driving Time");
  EXPECT_FALSE(settings[L"findBestSequence"].AsBool());

  const Ref<Table> stops = output->OpenTable(L"Stops");
  // This kind has one field more than the fleet kind: StopOID, at the end.
  EXPECT_EQ(stops->GetFields()->Count(), 28);
  EXPECT_EQ((*stops->GetFields())[27].name, L"StopOID");
  for (const Row& stop : stops->Search()) {
    // Both name the only route, the first in other letters and the second not at all.
    EXPECT_EQ(stop.Int(stops->FieldIndex(L"RouteID")), 2);
    // A name the stop brings is kept as it is spelled; an empty one is filled with the route's.
    EXPECT_EQ(stop.Text(stops->FieldIndex(L"RouteName")), stop.Id() == 1 ? L"DEPOT - CLIENT" : L"Depot - Client");
    EXPECT_DOUBLE_EQ(stop.Double(stops->FieldIndex(L"CumulativeMinutes")), (stop.Id() - 1) * 90.0);
    EXPECT_EQ(stop.Int(stops->FieldIndex(L"StopOID")), 39 + stop.Id());
    EXPECT_TRUE(stop.IsNull(stops->FieldIndex(L"ServiceMinutes")));
  }

  const Ref<Table> barriers = output->OpenTable(L"Barriers");
  // The barrier was row 2 of the analysis and is numbered anew from 1. Its cost is taken over as
  // it stands, with no conversion from hours.
  ASSERT_EQ(barriers->SelectIds(), std::vector<int64_t>{1});
  EXPECT_DOUBLE_EQ(barriers->GetRow(1)->Double(barriers->FieldIndex(L"AddedCost")), 0.25);
  EXPECT_TRUE(barriers->GetRow(1)->IsNull(barriers->FieldIndex(L"FullEdge")));
  // An empty class is still written, so a reader finds it there with no rows.
  EXPECT_EQ(output->OpenTable(L"PolygonBarriers")->RowCount(), 0);
}

TEST_F(RouteDataWriterTest, FleetStopsNameNoInputStopAndFleetSettingsAreFixed) {
  RouteDataSource fleet = Source();
  fleet.kind = RouteDataKind::kFleet;
  // Both settings are the reverse of what a fleet gets, so the checks below show that the source's
  // values are overridden and not just passed on.
  fleet.find_best_sequence = true;
  fleet.preserve_last_stop = false;
  const Ref<Workspace> output = Written(std::move(fleet));
  const Ref<Table> stops = output->OpenTable(L"Stops");
  ASSERT_EQ(stops->GetFields()->Count(), 27);
  EXPECT_EQ((*stops->GetFields())[26].name, L"DepartureUTCOffset");
  EXPECT_LT(stops->FindField(L"StopOID"), 0);
  for (const Row& stop : stops->Search()) EXPECT_EQ(stop.Int(stops->FieldIndex(L"RouteID")), 2);
  const Ref<Table> info = output->OpenTable(L"RouteInfo");
  const Json settings = Json::Parse(info->GetRow(2)->Text(info->FieldIndex(L"AnalysisSettings")));
  EXPECT_FALSE(settings[L"findBestSequence"].AsBool());
  EXPECT_TRUE(settings[L"preserveLastStop"].AsBool());
}

TEST_F(RouteDataWriterTest, RefusesWhatItCannotWrite) {
  RouteDataSource bad_mode = Source();
  // A bare name is not JSON, which the text of a travel mode has to be.
  bad_mode.travel_mode_json = L"Driving Time";
  EXPECT_THROW(Written(bad_mode), HrException);
  {
    // A route whose ObjectID is beyond 32 bits, which no RouteID of its stops can hold.
    const Ref<Table> routes = analysis_->OpenTable(L"Routes");
    InsertCursor rows(*routes);
    // 2147483648, one more than the largest signed 32-bit number, 2147483647.
    rows.buffer().SetId(int64_t{1} << 31);
    rows.buffer().Set(routes->FieldIndex(L"Name"), L"Far");
    // The row goes in with the id set above instead of the next free one, and is flushed before
    // the writer reads the table.
    rows.InsertKeepingId(rows.buffer());
    rows.Flush();
    try {
      RouteDataWriter(Source()).Write(*CreateMemoryWorkspace(L"Out"));
      ADD_FAILURE() << "A route's ObjectID beyond 32 bits was written";
    } catch (const HrException& failure) {
      EXPECT_EQ(failure.Code(), store_error::kIdTooLarge);
    }
    // Taken out again so that the next refusal is not caused by this id.
    routes->DeleteRows({.where = L"Name = 'Far'"});
  }
  // Without directions, only the directions engine can make the empty direction classes.
  analysis_->DeleteDataset(L"DirectionLines");
  try {
    RouteDataWriter(Source()).Write(*CreateMemoryWorkspace(L"Out"));
    ADD_FAILURE() << "Route data was written without its direction classes";
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), E_UNEXPECTED);
  }
  analysis_->DeleteDataset(L"Stops");
  EXPECT_THROW(RouteDataWriter(Source()).Write(*CreateMemoryWorkspace(L"Out")), HrException);
}

/// What PROJ's own command makes of longitude and latitude in UTM zone 18 north.
std::vector<double> ProjectedByCs2cs(double longitude, double latitude) {
  // EPSG:4326 puts latitude before longitude, so the two arguments are swapped on the way in. 17
  // digits carry a double over without loss, and the four decimals that come back are far finer
  // than the 0.01 meters the test allows.
  std::ostringstream command;
  command.precision(17);
  command << "echo " << latitude << " " << longitude << " | cs2cs -f %.4f EPSG:4326 EPSG:32618 2>&1";
  FILE* pipe = popen(command.str().c_str(), "r");
  char buffer[256] = {};
  const size_t read = fread(buffer, 1, sizeof buffer - 1, pipe);
  EXPECT_EQ(pclose(pipe), 0) << std::string(buffer, read);
  std::istringstream out(std::string(buffer, read));
  double x = 0, y = 0;
  // Easting comes before northing in the output. If the text holds no numbers, x and y are zero
  // and the comparison in the test fails.
  out >> x >> y;
  return {x, y};
}

TEST_F(RouteDataWriterTest, ProjectsEveryShapeIntoTheOutputSystem) {
  RouteDataSource source = Source();
  source.output_spatial_reference = SpatialReference::FromCode(32618);
  const Ref<Workspace> output = Written(std::move(source));
  // The empty polygon class must get the output system as well, though it has no shape to project.
  for (const wchar_t* name : {L"RouteInfo", L"Stops", L"Barriers", L"PolygonBarriers"}) {
    EXPECT_EQ(output->OpenTable(name)->GetSpatialReference()->FactoryCode(), 32618) << ToUtf8(name);
  }
  const Ref<Table> stops = output->OpenTable(L"Stops");
  // Row 2 is the stop at the second vertex, -73.9 and 40.8, where the route's line ends too, so
  // one expected point serves both.
  const Vertex client = stops->GetRow(2)->Shape()->Position();
  const std::vector<double> expected = ProjectedByCs2cs(-73.9, 40.8);
  EXPECT_NEAR(client.x, expected[0], 0.01);
  EXPECT_NEAR(client.y, expected[1], 0.01);
  const Vertex end = output->OpenTable(L"RouteInfo")->GetRow(2)->Shape()->ToPoint();
  EXPECT_NEAR(end.x, expected[0], 0.01);
  EXPECT_NEAR(end.y, expected[1], 0.01);
}

}  // namespace
}  // namespace kovu
