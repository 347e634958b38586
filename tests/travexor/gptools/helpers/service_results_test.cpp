/*
 * Checks both directions of the exchange with a routing service: local rows and task definitions
 * become record sets to send, and the record sets that come back are copied into local classes.
 * The fixture's tests run against a route layer over a small street network, fill it by hand or
 * from JSON, and read the class tables back. ObjectIDs are the common thread, because the service
 * numbers its rows itself and references between rows must be translated to local ids. The
 * remaining tests need no layer and use memory tables or plain maps to check directions, task
 * inputs, unit mappings and travel modes.
 */
#include "travexor/gptools/helpers/service_results.h"
#include "travexor/gptools/helpers/service_directions.h"
#include "travexor/gptools/helpers/service_record_sets.h"

#include <gtest/gtest.h>

#include "platform/cartography/map.h"
#include "platform/framework/files.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/travel_mode_settings.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"

namespace kovu {
namespace {

// Turns an HrException into its code so that a test can compare it with EXPECT_EQ. S_OK means that
// nothing was thrown; an exception of another type is not caught here and fails the test.
HRESULT CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const HrException& error) {
    return error.Code();
  }
  return S_OK;
}

/// Rows as a service sends them, with its own ObjectIDs.
Ref<Table> ServiceRows(std::wstring_view fields, std::wstring_view features) {
  // The ObjectID field is written first with a comma behind it, so `fields` must name at least one
  // further field for the JSON to stay valid. `features` may be empty.
  return gp::RecordSetFromJson(Json::Parse(L"{\"fields\": [{\"name\": \"ObjectID\", \"type\": \"OID\"}, " +
                                           std::wstring(fields) + L"], \"features\": [" + std::wstring(features) +
                                           L"]}"));
}

// Gives each test a fresh route layer on disk. The members are initialised before the constructor
// body runs, which is why the body can already use the network, the workspace and the map.
class ServiceResultsTest : public testing::Test {
 protected:
  // The solver first makes a pattern context from the network's description. The real context is
  // then created from that pattern inside the workspace, and the layer definition is built from
  // the real context, so the steps cannot be reordered.
  ServiceResultsTest() {
    const auto solver = Create<IRZSolver>(CLSID_RZRouteSolver);
    const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, town_->Describe().get(), L"L");
    const Ref<IRZContext> context = CreateSolverContext(*solver, *data_, *pattern, L"L");
    layer_ = CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, L"L", {}, *map_), *context, *map_);
  }

  // Pairs the ObjectID with the name in the order in which the table returns its rows. Tests that
  // index into the result rely on that being the order of insertion.
  std::vector<std::pair<int64_t, std::wstring>> Names(std::wstring_view class_name) {
    std::vector<std::pair<int64_t, std::wstring>> names;
    for (Row& row : layer_->FindClassTable(class_name)->Search())
      names.emplace_back(row.Id(), row.Text(row.FindField(L"Name")));
    return names;
  }

  const test::TestNetwork town_ = test::Streets("A---B").Build();
  // Members are destroyed in reverse order, so the layer, the map and the workspace are released
  // before the folder that holds the database goes.
  const TemporaryFolder folder_;
  const Ref<Workspace> data_ = CreateWorkspace(PathText(folder_.path() / "layers.lms"));
  const Ref<carto::Map> map_ = Make<carto::Map>();
  Ref<AnalysisMapLayer> layer_;
};

// The stale row shows that a copy without a key field replaces the content of the class: two rows
// are expected afterwards, not three.
TEST_F(ServiceResultsTest, NewRowsTakeTheServicesValuesInTheClassUnitsAndRecordTheirIds) {
  layer_->FindClassTable(L"Routes")->Insert({{L"Name", Variant(L"stale")}});
  Ref<Table> rows = ServiceRows(LR"({"name": "Name", "type": "String"}, {"name": "Total_Seconds", "type": "Double"})",
                                LR"({"attributes": {"ObjectID": 7, "Name": "a", "Total_Seconds": 90}},
                                    {"attributes": {"ObjectID": 17, "Name": "b", "Total_Seconds": 30}})");
  // The field map leads from the service's name to the class's name, while the conversions are
  // keyed by the class's name. Row 7 thus has its 90 seconds sent to Total_Minutes and stored as
  // 90 / 60 = 1.5; row 17 stores 30 / 60 = 0.5.
  const ServiceFieldMap field_map{{L"Total_Seconds", L"Total_Minutes"}};
  const ServiceUnitConversions conversions{{L"Total_Minutes", {Units::kSeconds, Units::kMinutes}}};
  ObjectIdMap ids;
  CopyServiceRecordSetToClass(
      rows.get(), *layer_,
      {.class_name = L"Routes", .field_map = &field_map, .ids = &ids, .conversions = &conversions});
  std::vector<std::pair<std::wstring, double>> copied;
  for (Row& row : layer_->FindClassTable(L"Routes")->Search())
    copied.emplace_back(row.Text(row.FindField(L"Name")), row.Double(row.FindField(L"Total_Minutes")));
  EXPECT_EQ(copied, (std::vector<std::pair<std::wstring, double>>{{L"a", 1.5}, {L"b", 0.5}}));
  ASSERT_EQ(ids.size(), 2u);
  // The service's ids 7 and 17 have a gap and differ from the local ones, so the recorded ids must
  // lead from the service's number to the id that the inserted row received.
  std::vector<std::pair<int64_t, std::wstring>> names = Names(L"Routes");
  EXPECT_EQ(ids.at(7), names[0].first);
  EXPECT_EQ(ids.at(17), names[1].first);
}

TEST_F(ServiceResultsTest, RowsTakeTheServicesShapesAndAnInputThatTheServiceGivesNoneKeepsItsOwn) {
  Ref<Table> stops = layer_->FindClassTable(L"Stops");
  Ref<Row> stop = stops->CreateRowBuffer();
  // Both stops are inserted from this one buffer and so start at the same point (1, 2). Any later
  // difference between them comes from the copy.
  stop->SetShape(MakePoint({.x = 1, .y = 2}).get());
  const int64_t stop_id = stops->Insert(*stop);
  const int64_t other_id = stops->Insert(*stop);
  const Ref<Table> routes =
      gp::RecordSetFromJson(Json::Parse(LR"({"geometryType": "Polyline",
      "fields": [{"name": "ObjectID", "type": "OID"}, {"name": "Name", "type": "String"}],
      "features": [{"attributes": {"ObjectID": 7, "Name": "a"}, "geometry": {"paths": [[[0, 0], [3, 4], [3, 10]]]}},
                   {"attributes": {"ObjectID": 17, "Name": "b"}}]})"));
  CopyServiceRecordSetToClass(routes.get(), *layer_, {.class_name = L"Routes"});
  // The path runs from (0, 0) to (3, 4) and on to (3, 10), which is 5 + 6 = 11 long. A length
  // cannot be negative, so -1 marks a row without a shape.
  std::vector<double> lengths;
  for (Row& row : layer_->FindClassTable(L"Routes")->Search())
    lengths.push_back(row.Shape() ? row.Shape()->Length() : -1);
  EXPECT_EQ(lengths, (std::vector<double>{11, -1})) << "a row without a shape has none";

  // The text passes through Format, hence the doubled braces; the two single pairs take the ids of
  // the stops. The first feature has a point and the second has no geometry at all, which
  // separates a new shape from a missing one.
  const Ref<Table> solved =
      gp::RecordSetFromJson(Json::Parse(Format(LR"({{"geometryType": "Point",
      "fields": [{{"name": "ObjectID", "type": "OID"}}, {{"name": "ORIG_FID", "type": "Integer"}}],
      "features": [{{"attributes": {{"ObjectID": 7, "ORIG_FID": {}}}, "geometry": {{"x": 5, "y": 6}}}},
                   {{"attributes": {{"ObjectID": 17, "ORIG_FID": {}}}}}]}})",
                                               stop_id, other_id)));
  // With a key field the rows are matched by ORIG_FID and updated in place, so the stops keep
  // their ids and can be found again below.
  CopyServiceRecordSetToClass(solved.get(), *layer_, {.class_name = L"Stops", .key_field = L"ORIG_FID"});
  const Ref<Geometry> moved = stops->FindRow(stop_id)->Shape();
  ASSERT_TRUE(moved);
  EXPECT_TRUE(SameXY(moved->Position(), {.x = 5, .y = 6})) << "an input takes the service's shape";
  const Ref<Geometry> kept = stops->FindRow(other_id)->Shape();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(SameXY(kept->Position(), {.x = 1, .y = 2})) << "an input that the service gives no shape keeps its own";
}

TEST_F(ServiceResultsTest, AFieldGivesWayOnlyToAnotherFieldThatTheMapSendsToItsName) {
  // The service row holds 120 in Total_Seconds and 2 in Total_Minutes, so the value found in the
  // class's Total_Minutes tells which of the two fields was copied. No conversions are passed, so
  // 120 arrives as 120.
  const struct {
    const char* name;
    ServiceFieldMap field_map;
    double expected;
  } cases[] = {
      {"a rename to the same name keeps the value", {{L"Total_Minutes", L"Total_Minutes"}}, 2},
      {"a rename from another field wins over the field of that name", {{L"Total_Seconds", L"Total_Minutes"}}, 120},
      {"a field renamed away is not taken for the one that replaces it",
       {{L"Total_Seconds", L"Total_Minutes"}, {L"Total_Minutes", L"Total_Kilometers"}},
       120},
      {"without a map each field goes to its own name", {}, 2},
  };
  // The cases share one layer. This works because a copy without a key field empties Routes first,
  // so the first row found is the one of the current case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<Table> rows =
        ServiceRows(LR"({"name": "Total_Seconds", "type": "Double"}, {"name": "Total_Minutes", "type": "Double"})",
                    LR"({"attributes": {"ObjectID": 7, "Total_Seconds": 120, "Total_Minutes": 2}})");
    // The map is passed by pointer in the last case too, where it is empty: an empty map leaves
    // the fields their own names.
    CopyServiceRecordSetToClass(rows.get(), *layer_, {.class_name = L"Routes", .field_map = &c.field_map});
    Ref<Row> route = layer_->FindClassTable(L"Routes")->Search()->Next();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->Double(route->FindField(L"Total_Minutes")), c.expected);
  }
}

TEST_F(ServiceResultsTest, ServiceRowsUpdateTheRowsThatTheirKeyNames) {
  Ref<Table> stops = layer_->FindClassTable(L"Stops");
  for (const wchar_t* name : {L"one", L"two", L"three"}) stops->Insert({{L"Name", Variant(name)}});
  // The expectations below count on from this id and assume that the three inserts received
  // consecutive numbers.
  const int64_t first = Names(L"Stops").front().first;
  // ORIG_FID is a string field here, so the key has to be read as a number from text. The rows
  // name the first and third stop, then 999, which no stop has, and "x", which is no number.
  Ref<Table> rows =
      ServiceRows(LR"({"name": "Name", "type": "String"}, {"name": "ORIG_FID", "type": "String"})",
                  L"{\"attributes\": {\"ObjectID\": 5, \"Name\": \"first\", \"ORIG_FID\": \"" + std::to_wstring(first) +
                      L"\"}}, " + L"{\"attributes\": {\"ObjectID\": 6, \"Name\": \"third\", \"ORIG_FID\": \"" +
                      std::to_wstring(first + 2) + L"\"}}, " +
                      LR"({"attributes": {"ObjectID": 8, "Name": "none", "ORIG_FID": "999"}},
                                        {"attributes": {"ObjectID": 9, "Name": "bad", "ORIG_FID": "x"}})");
  CopyServiceRecordSetToClass(rows.get(), *layer_, {.class_name = L"Stops", .key_field = L"ORIG_FID"});
  // The second stop, which no service row names, keeps its name, and the two rows with unusable
  // keys neither add a stop nor raise an error.
  EXPECT_EQ(Names(L"Stops"), (std::vector<std::pair<int64_t, std::wstring>>{
                                 {first, L"first"}, {first + 1, L"two"}, {first + 2, L"third"}}));
}

// A record set that lacks its key field is an error for the whole copy, unlike a single row with
// an unusable key, which is passed over. The class must still hold its row afterwards.
TEST_F(ServiceResultsTest, AMissingKeyFieldIsAnErrorAndTouchesNothing) {
  layer_->FindClassTable(L"Stops")->Insert({{L"Name", Variant(L"kept")}});
  Ref<Table> rows =
      ServiceRows(LR"({"name": "Name", "type": "String"})", LR"({"attributes": {"ObjectID": 1, "Name": "x"}})");
  // The failure is reported twice: as a code to the caller and as one message that names the cause
  // to the user.
  auto messages = Make<Messages>();
  EXPECT_EQ(CodeOf([&] {
              CopyServiceRecordSetToClass(
                  rows.get(), *layer_, {.class_name = L"Stops", .key_field = L"ORIG_FID", .messages = messages.get()});
            }),
            E_UNEXPECTED);
  ASSERT_EQ(messages->size(), 1u);
  EXPECT_EQ(messages->All()[0].code, gp::msg::kServiceKeyFieldMissing);
  EXPECT_EQ(Names(L"Stops").size(), 1u);
  // An unknown class fails with the same code, here without a message collector.
  EXPECT_EQ(CodeOf([&] { CopyServiceRecordSetToClass(rows.get(), *layer_, {.class_name = L"NoSuchClass"}); }),
            E_UNEXPECTED);

  // A job without this output leaves the inputs as they are, and empties a class of its own results.
  CopyServiceRecordSetToClass(nullptr, *layer_, {.class_name = L"Stops", .key_field = L"ORIG_FID"});
  EXPECT_EQ(Names(L"Stops").size(), 1u);
  layer_->FindClassTable(L"Routes")->Insert({{L"Name", Variant(L"stale")}});
  CopyServiceRecordSetToClass(nullptr, *layer_, {.class_name = L"Routes"});
  // Without a key field the class holds results, so a missing output must not leave those of an
  // earlier solve behind.
  EXPECT_TRUE(Names(L"Routes").empty());
}

TEST_F(ServiceResultsTest, RecordSetsKeepTheLocalObjectIdsAndTheAcceptedFieldsAlone) {
  Ref<Table> stops = layer_->FindClassTable(L"Stops");
  std::vector<int64_t> ids;
  for (const wchar_t* name : {L"O'Neil", L"B", L"C"}) ids.push_back(stops->Insert({{L"Name", Variant(name)}}));
  // Deleting the middle stop leaves a gap in the ids. A record set that numbered its rows anew
  // would give the third stop the second id, and the check on ids[2] would fail.
  stops->GetRow(ids[1])->Delete();
  Ref<Workspace> memory = CreateMemoryWorkspace(L"Specialties");
  Ref<Table> specialties =
      memory->CreateTable({.name = L"OrderSpecialties",
                           .fields = {Field{.name = L"OrderName", .type = FieldType::kString},
                                      Field{.name = L"SpecialtyName", .type = FieldType::kString}}});
  // Specialties are joined to an order by its name. The apostrophe in O'Neil would end a quoted
  // literal if the name went into a query as it is. The empty specialty must add nothing, so the
  // result is "Truck Cold" with a single space.
  for (auto [order, specialty] : {std::pair(L"O'Neil", L"Truck"), std::pair(L"O'Neil", L""),
                                  std::pair(L"O'Neil", L"Cold"), std::pair(L"C", L"X")})
    specialties->Insert({{L"OrderName", Variant(order)}, {L"SpecialtyName", Variant(specialty)}});
  const std::unordered_set<std::wstring> accepted{L"Name"};
  // Packed joins the values of the listed fields with spaces. Name is listed twice and NoSuchField
  // is not in the table, so the third stop gives "C C": the repeat counts and the unknown field is
  // skipped.
  RecordSetShape shape{.accepted = &accepted,
                       .packed = {{L"Packed", {L"Name", L"NoSuchField", L"Name"}}},
                       .extra_fields = {Field{.name = L"SpecialtyNames", .type = FieldType::kString},
                                        Field{.name = L"Packed", .type = FieldType::kString}},
                       .specialties = specialties.get()};
  Ref<Table> record_set = CopyTableToRecordSet(*stops, shape);
  std::vector<std::wstring> names;
  for (const Field& field : *record_set->GetFields()) names.push_back(field.name);
  // The order is fixed: the shape, the accepted fields, the extra fields as they were given, and
  // the ObjectID last. Other fields of Stops must not appear.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Shape", L"Name", L"SpecialtyNames", L"Packed", L"ObjectID"}));
  std::vector<std::tuple<int64_t, std::wstring, std::wstring>> rows;
  for (Row& row : record_set->Search())
    rows.emplace_back(row.Id(), row.Text(row.FindField(L"SpecialtyNames")), row.Text(row.FindField(L"Packed")));
  EXPECT_EQ(rows, (std::vector<std::tuple<int64_t, std::wstring, std::wstring>>{
                      {ids[0], L"Truck Cold", L"O'Neil O'Neil"}, {ids[2], L"X", L"C C"}}));
  // No row was inserted into Barriers, and the result is null, not an empty record set.
  EXPECT_EQ(FillServiceRecordSetFromClass(*layer_, L"Barriers", {}, nullptr), nullptr);
}

// Three kinds of reference are translated here: routes through the map that is passed in, stops
// through ORIG_FID, and direction points through the ids that they receive when they are copied.
TEST(ServiceDirections, AreKeyedToTheLayersOwnRows) {
  Ref<Workspace> memory = CreateMemoryWorkspace(L"Directions");
  auto integer = [](const wchar_t* name) { return Field{.name = name, .type = FieldType::kInteger}; };
  Ref<Table> points =
      memory->CreateTable({.name = L"DirectionPoints", .fields = {integer(L"RouteID"), integer(L"StopID")}});
  Ref<Table> lines =
      memory->CreateTable({.name = L"DirectionLines", .fields = {integer(L"RouteID"), integer(L"DirectionPointID")}});
  // Outputs are found by position. For the route solver the test fills position 4 with the stops,
  // 9 with the direction points and 10 with the direction lines, and leaves the others empty.
  std::vector<gp::JobOutput> outputs(11);
  outputs[4].table = ServiceRows(LR"({"name": "ORIG_FID", "type": "Integer"})",
                                 LR"({"attributes": {"ObjectID": 7, "ORIG_FID": 100}},
                                     {"attributes": {"ObjectID": 17, "ORIG_FID": 107}})");
  outputs[9].table = ServiceRows(LR"({"name": "RouteID", "type": "Integer"}, {"name": "StopID", "type": "Integer"})",
                                 LR"({"attributes": {"ObjectID": 3, "RouteID": 27, "StopID": 17}},
                                     {"attributes": {"ObjectID": 8, "RouteID": 27, "StopID": 7}})");
  outputs[10].table =
      ServiceRows(LR"({"name": "RouteID", "type": "Integer"}, {"name": "DirectionPointID", "type": "Integer"})",
                  LR"({"attributes": {"ObjectID": 1, "RouteID": 27, "DirectionPointID": 8}})");
  // Route 27 becomes 2. Point 3 refers to the service's stop 17, whose ORIG_FID is 107, and point
  // 8 refers to stop 7, whose ORIG_FID is 100.
  CopyDirectionResultFromRecordSets(outputs, SolverKind::kRoute, *points, *lines, {{27, 2}});
  std::vector<std::tuple<int64_t, int32_t, int32_t>> copied_points;
  for (Row& row : points->Search())
    copied_points.emplace_back(row.Id(), row.Int(row.FindField(L"RouteID")), row.Int(row.FindField(L"StopID")));
  ASSERT_EQ(copied_points.size(), 2u);
  EXPECT_EQ(std::get<1>(copied_points[0]), 2);
  EXPECT_EQ(std::get<2>(copied_points[0]), 107);
  EXPECT_EQ(std::get<2>(copied_points[1]), 100);
  std::vector<std::pair<int32_t, int32_t>> copied_lines;
  for (Row& row : lines->Search())
    copied_lines.emplace_back(row.Int(row.FindField(L"RouteID")), row.Int(row.FindField(L"DirectionPointID")));
  // The line names the service's point 8, which was copied second, so it must now hold the local
  // id of the second point. Points therefore have to be copied before lines.
  EXPECT_EQ(copied_lines,
            (std::vector<std::pair<int32_t, int32_t>>{{2, static_cast<int32_t>(std::get<0>(copied_points[1]))}}));

  // With ten outputs the position of the direction lines no longer exists, which must be an error
  // and not a read past the end.
  outputs.resize(10);
  EXPECT_EQ(CodeOf([&] { CopyDirectionResultFromRecordSets(outputs, SolverKind::kRoute, *points, *lines, {}); }),
            E_UNEXPECTED);
}

TEST(ServiceRecordSets, VehicleRoutingInputsGainTheLocalFieldsThatTheTaskLacks) {
  const Json orders = Json::Parse(
      LR"({"name": "Orders", "defaultValue": {"geometryType": "Point",
      "fields": [{"name": "ObjectID", "type": "OID"}, {"name": "Name", "type": "String"}]}})");
  Ref<Workspace> memory = CreateMemoryWorkspace(L"Local");
  // Name is already in the task's definition and must not be added twice; PosAlong and SourceID
  // are missing there.
  Ref<Table> local = memory->CreateTable({.name = L"Orders",
                                          .fields = {Field{.name = L"Name", .type = FieldType::kString},
                                                     Field{.name = L"PosAlong", .type = FieldType::kDouble},
                                                     Field{.name = L"SourceID", .type = FieldType::kInteger}}});
  auto names = [](const Table& table) {
    std::vector<std::wstring> found;
    for (const Field& field : *table.GetFields()) found.push_back(field.name);
    return found;
  };
  // The missing fields go behind those of the task, with SourceID ahead of PosAlong although the
  // local table declares them the other way round.
  EXPECT_EQ(names(*PrepareServiceRecordSet(orders, local.get(), L"Orders")),
            (std::vector<std::wstring>{L"Shape", L"ObjectID", L"Name", L"SourceID", L"PosAlong"}));
  // Without a local table the barrier fields are added all the same, so they do not depend on it.
  EXPECT_EQ(names(*PrepareServiceRecordSet(orders, nullptr, L"PolylineBarriers")),
            (std::vector<std::wstring>{L"Shape", L"ObjectID", L"Name", L"BarrierType", L"ScaledTimeFactor",
                                       L"ScaledDistanceFactor", L"ScaledCostFactor"}));
  // A parameter without a default value gives no schema to start from, so it is refused.
  EXPECT_EQ(CodeOf([&] { PrepareServiceRecordSet(Json::Parse(LR"({"name": "x"})"), nullptr, L"Orders"); }),
            E_UNEXPECTED);
}

TEST(ServiceFieldMappings, AccumulatedAttributesMapFromTheirUnitSuffixes) {
  // These are the units that the network stores. The service reports times in minutes and
  // distances in miles instead, as the two unit arguments below say, so some fields need
  // converting on their way back.
  const AttributeUnits units{{L"Hours", Units::kHours},
                             {L"Minutes", Units::kMinutes},
                             {L"Km", Units::kKilometers},
                             {L"Count", Units::kUnknown}};
  ServiceFieldMap field_map;
  ServiceUnitConversions conversions;
  AddAccumulatedAttributeFieldMappings(L"Cumul_", Units::kMinutes, Units::kMiles, units,
                                       {L"Hours", L"Minutes", L"Km", L"Count"}, field_map, conversions);
  // The service's field is the prefix, the attribute and a unit keyword joined by underscores. An
  // attribute with unknown units is neither a time nor a distance and ends in Other.
  EXPECT_EQ(field_map, (ServiceFieldMap{{L"Cumul_Hours_Minutes", L"Cumul_Hours"},
                                        {L"Cumul_Minutes_Minutes", L"Cumul_Minutes"},
                                        {L"Cumul_Km_Miles", L"Cumul_Km"},
                                        {L"Cumul_Count_Other", L"Cumul_Count"}}));
  // Hours and Km differ from the service's units and get a conversion, keyed by the local field.
  // Minutes already agrees, and Count has no unit to convert.
  ASSERT_EQ(conversions.size(), 2u);
  EXPECT_EQ(conversions.at(L"Cumul_Hours").from, Units::kMinutes);
  EXPECT_EQ(conversions.at(L"Cumul_Hours").to, Units::kHours);
  EXPECT_EQ(conversions.at(L"Cumul_Km").from, Units::kMiles);

  // With the wait prefix only the time attribute is mapped; Km is left out without an error.
  ServiceFieldMap waits;
  ServiceUnitConversions wait_conversions;
  AddAccumulatedAttributeFieldMappings(L"wait_", Units::kMinutes, Units::kMiles, units, {L"Hours", L"Km"}, waits,
                                       wait_conversions);
  EXPECT_EQ(waits, (ServiceFieldMap{{L"wait_Hours_Minutes", L"wait_Hours"}}));
  // An attribute that the units do not list is an error, since no suffix can be chosen for it.
  EXPECT_EQ(CodeOf([&] {
              AddAccumulatedAttributeFieldMappings(L"Cumul_", Units::kMinutes, Units::kMiles, units, {L"Nope"}, waits,
                                                   wait_conversions);
            }),
            E_UNEXPECTED);
  // The second argument is the fallback for a unit without a keyword, as with millimeters. Unknown
  // units have a keyword of their own and ignore it.
  EXPECT_EQ(UnitsToKeyword(Units::kUnknown, L"x"), L"Other");
  EXPECT_EQ(UnitsToKeyword(Units::kMillimeters, L"x"), L"x");
}

TEST(ServiceFieldMappings, EachRoleOfATravelModeFindsItsOwnUnits) {
  NetworkSchema network;
  network.attributes = {NetworkAttribute{.name = L"Minutes", .units = Units::kMinutes},
                        NetworkAttribute{.name = L"Meters", .units = Units::kMeters}};
  // The impedance is written in lower case while the network says "Minutes", so the attribute must
  // be found regardless of case. The result keeps the spelling of the travel mode.
  TravelModeSettings mode{
      .impedance_attribute = L"minutes", .time_attribute = L"Minutes", .distance_attribute = L"Meters"};
  TravelModeAttributeUnits units = ReadTravelModeAttributeUnits(mode, network);
  EXPECT_EQ(units.impedance, L"minutes");
  EXPECT_EQ(units.impedance_units, Units::kMinutes);
  EXPECT_EQ(units.time_units, Units::kMinutes);
  EXPECT_EQ(units.distance_units, Units::kMeters);
  EXPECT_FALSE(units.impedance_is_length);
}

}  // namespace
}  // namespace kovu
