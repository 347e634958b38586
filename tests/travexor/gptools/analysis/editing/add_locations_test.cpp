/*
 * Tests how features are loaded into the sublayers of a route layer: locating them on the network,
 * mapping their fields, and appending to or replacing what is there. Most tests build arguments
 * with Loading or OnLayer, run the tool, and read the sublayer back with Column or solve the route
 * to see the effect in minutes. Rows and settings stay in the layer between runs, so the order of
 * runs within a test matters. The last test needs no project and checks the rules for location
 * field mappings directly.
 */
#include <filesystem>

#include "platform/framework/date_text.h"
#include "platform/framework/files.h"
#include "platform/store/field.h"
#include "tests/support/streets/damaged_shape.h"
#include "tests/travexor/gptools/analysis/editing/route_project.h"
#include "travexor/gptools/analysis/editing/location_field_mappings.h"

namespace kovu::test {
namespace {

namespace msg = gp::msg;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using AddLocations = RouteProject;

TEST_F(AddLocations, AppendsClearsAndSorts) {
  const ToolOutcome first = Run(L"AddLocations", Loading());
  EXPECT_THAT(first.Log(), HasSubstr("2 features located out of 2."));
  EXPECT_THAT(first.Codes(Severity::kWarning), ElementsAre());
  EXPECT_NEAR(SolvedMinutes(), 2, 1e-6);

  // Sorting applies to the incoming features alone. Places holds West with rank 2 and East with
  // rank 1, so the new rows come as East, West after the old ones, and their sequence goes on with
  // 3 and 4.
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({{L"sort_field", L"Rank"}})));
  EXPECT_EQ(Column(L"Stops", L"Name"), (Texts{L"West", L"East", L"East", L"West"}));
  EXPECT_EQ(Column(L"Stops", L"Sequence"), (Texts{L"1", L"2", L"3", L"4"}));

  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({{L"append", L"CLEAR"}})));
  EXPECT_EQ(Column(L"Stops", L"Sequence"), (Texts{L"1", L"2"}));
}

TEST_F(AddLocations, ReloadsASublayerFromItself) {
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading()));
  // Source and target are the same table, and CLEAR empties it. The load must therefore get the
  // rows as they were before the clearing, or nothing would be left to load.
  ASSERT_SUCCEEDS(
      Run(L"AddLocations", OnLayer({{L"sub_layer", L"Stops"}, {L"in_table", L"L/Stops"}, {L"append", L"CLEAR"}})));
  EXPECT_EQ(Column(L"Stops", L"Name"), (Texts{L"West", L"East"}));
}

// The sublayer is emptied in the edit that loads it, so a load that fails keeps its rows and says only that.
TEST_F(AddLocations, SaysTheLocationsWereRemovedOnlyWhenTheyWere) {
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading()));
  // The mapping fills CurbApproach from the names, which makes the load fail after the clearing
  // was asked for.
  const ToolOutcome refused =
      Run(L"AddLocations", Loading({{L"append", L"CLEAR"}, {L"field_mappings", L"CurbApproach Name #"}}));
  EXPECT_FALSE(refused.succeeded);
  EXPECT_THAT(refused.Log(), HasSubstr("the sublayer is as it was before"));
  EXPECT_THAT(refused.Log(), Not(HasSubstr("All existing locations removed.")));
  EXPECT_EQ(Column(L"Stops", L"Name"), (Texts{L"West", L"East"}));

  const ToolOutcome cleared = Run(L"AddLocations", Loading({{L"append", L"CLEAR"}}));
  EXPECT_THAT(cleared.Log(), HasSubstr("All existing locations removed."));
  // A plain append removes nothing, so its log must not mention a removal.
  EXPECT_THAT(Run(L"AddLocations", Loading()).Log(), Not(HasSubstr("removed")));
}

TEST_F(AddLocations, ToleranceTakesEffectAndStaysWithItsClassAlone) {
  // With 20 meters only one of the two points finds a street. The other is still added as a row,
  // with status 1, and gives one warning.
  const ToolOutcome near =
      Run(L"AddLocations", Loading({{L"search_tolerance", L"20 Meters"}, {L"allow_auto_relocate", L"NO_ALLOW"}}));
  EXPECT_THAT(near.Log(), HasSubstr("1 features located out of 2."));
  EXPECT_EQ(near.Codes(Severity::kWarning).size(), 1u);

  // This run names neither setting, yet it reports NO_ALLOW and again leaves the second point
  // unlocated, so both were kept from the run before.
  EXPECT_EQ(Run(L"AddLocations", Loading()).Text(L"allow_auto_relocate"), L"NO_ALLOW");
  EXPECT_EQ(Column(L"Stops", L"Status"), (Texts{L"0", L"1", L"0", L"1"}));
  // Barriers locates the same places without trouble, so the narrow tolerance of Stops did not
  // spread to another class.
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({}, L"Places", L"point barriers")));
  EXPECT_EQ(Column(L"Barriers", L"Status"), (Texts{L"0", L"0"}));
}

TEST_F(AddLocations, QueryAndCriteriaChooseWhatIsLocatedOn) {
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({{L"search_query", L"Streets Name = 'BC'"}})));
  // Both lie at the ends of BC, and the solve leaves them there.
  EXPECT_NEAR(SolvedMinutes(), 1, 1e-6);

  // Streets are switched off and junctions on, so both stops must carry the source number of the
  // junctions. CLEAR removes the rows located on BC, which would otherwise come first in the
  // column.
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({{L"search_criteria", L"Streets NONE;Streets_ND_Junctions SHAPE"},
                                                {L"append", L"CLEAR"}})));
  const std::wstring junctions = std::to_wstring(city_->schema().SystemJunctionSource()->id);
  EXPECT_EQ(Column(L"Stops", L"SourceID"), (Texts{junctions, junctions}));
}

TEST_F(AddLocations, FieldMappingsReplaceTheDefaultOnes) {
  // Each mapping reads as target field, source field and default, with # for none. Name takes the
  // ranks 2 and 1, while Attr_Minutes has no source and gets 2.5 on each stop.
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({{L"field_mappings", L"Name Rank #;Attr_Minutes # 2.5"}})));
  EXPECT_EQ(Column(L"Stops", L"Name"), (Texts{L"2", L"1"}));
  // The 2 minutes of travel plus 2.5 at each of the two stops make 7.
  EXPECT_NEAR(SolvedMinutes(), 7, 1e-6);
  // A source field that isn't in the table gives a warning, not an error, and has a code of its
  // own, apart from that of a target field the sublayer lacks.
  EXPECT_THAT(Run(L"AddLocations", Loading({{L"field_mappings", L"Name Nmae #"}})).Codes(Severity::kWarning),
              ElementsAre(msg::kFieldMissing));
  // A field that the sublayer lacks is passed over too, as a misspelt one or a list of quantities would be.
  const ToolOutcome unknown = Run(L"AddLocations", Loading({{L"field_mappings", L"Name Rank #;Attr_Minutess # 2.5"}}));
  EXPECT_THAT(unknown.Codes(Severity::kWarning), ElementsAre(msg::kSublayerFieldMissing));
  EXPECT_THAT(unknown.Log(), HasSubstr("no field \"Attr_Minutess\""));
}

TEST_F(AddLocations, ANullStaysNullInAWholeNumberField) {
  const Ref<Table> places =
      city_.workspace()->CreateTable({L"Unranked",
                                      {MakeShapeField({GeometryType::kPoint, city_->GetSpatialReference()}),
                                       {L"Rank"},
                                       {L"Level", FieldType::kSmallInteger}}});
  // The first row leaves Rank and Level null and the second sets them to 0, so a null that is
  // turned into 0 on the way would show.
  places->Insert({{L"Shape", city_.Point("AB", 0.5)}});
  places->Insert({{L"Shape", city_.Point("CF", 0.5)}, {L"Rank", 0}, {L"Level", 0}});
  // Both widths of whole number are tried. The fields are added to Stops under the names they have
  // in the source, and the load passes no mapping for them.
  for (const auto& [field, type] : {std::pair{L"Rank", L"LONG"}, {L"Level", L"SHORT"}}) {
    ASSERT_SUCCEEDS(Run(L"AddFieldToAnalysisLayer",
                        OnLayer({{L"sub_layer", L"Stops"}, {L"field_name", field}, {L"field_type", type}})));
  }
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({}, L"Unranked")));
  EXPECT_EQ(Column(L"Stops", L"Rank"), (Texts{L"", L"0"}));
  EXPECT_EQ(Column(L"Stops", L"Level"), (Texts{L"", L"0"}));
}

// A time that knows its offset from UTC, as a CSV file or GDAL writes one, is loaded at its own clock where the time
// fields are local, and at its moment in UTC where they are in UTC, as the solver then reads them.
TEST_F(AddLocations, ATimeWithItsOffsetIsLoadedInTheZoneOfTheTimeFields) {
  const Ref<Table> places =
      city_.workspace()->CreateTable({L"Due",
                                      {MakeShapeField({GeometryType::kPoint, city_->GetSpatialReference()}),
                                       {L"Opens", FieldType::kTimestampOffset}}});
  places->Insert({{L"Shape", city_.Point("AB", 0.5)},
                  {L"Opens", Make<TimestampOffset>(*ParseIsoDate(L"2024-03-05T08:30:00"), 120)}});
  ASSERT_SUCCEEDS(Run(
      L"MakeRouteAnalysisLayer",
      {{L"network_data_source", city_->CatalogPath()}, {L"layer_name", L"U"}, {L"time_zone_for_time_fields", L"UTC"}}));
  for (const auto& [layer, loaded] : {std::pair{L"L", L"2024-03-05T08:30:00"}, {L"U", L"2024-03-05T06:30:00"}}) {
    ASSERT_SUCCEEDS(Run(L"AddLocations", {{L"in_network_analysis_layer", layer},
                                          {L"sub_layer", L"Stops"},
                                          {L"in_table", PathOf(L"Due")},
                                          {L"field_mappings", L"TimeWindowStart Opens #"}}));
    const Ref<Row> stop = Reopen(layer)->FindClassTable(L"Stops")->GetRow(1);
    EXPECT_EQ(FormatIsoDate(stop->Value(L"TimeWindowStart").ToDate()), loaded) << layer;
  }
}

TEST_F(AddLocations, WarnsOfNumbersWithAFractionRoundedForAWholeNumberField) {
  const Ref<Table> places = city_.workspace()->CreateTable(
      {L"Halves",
       {MakeShapeField({GeometryType::kPoint, city_->GetSpatialReference()}), {L"Level", FieldType::kDouble}}});
  // Only 2.5 has a fraction, and it is the example the warning quotes. It lies halfway between two
  // whole numbers and is expected as 2, while 3.0 passes unchanged.
  places->Insert({{L"Shape", city_.Point("AB", 0.5)}, {L"Level", 2.5}});
  places->Insert({{L"Shape", city_.Point("CF", 0.5)}, {L"Level", 3.0}});
  ASSERT_SUCCEEDS(Run(L"AddFieldToAnalysisLayer",
                      OnLayer({{L"sub_layer", L"Stops"}, {L"field_name", L"Level"}, {L"field_type", L"LONG"}})));
  const ToolOutcome loaded = Run(L"AddLocations", Loading({}, L"Halves"));
  ASSERT_TRUE(loaded.succeeded) << loaded.Log();
  EXPECT_THAT(loaded.Log(), HasSubstr("\"Level\" gives the field Level, which holds whole numbers, numbers with a "
                                      "fraction such as 2.5; they were rounded to the nearest whole number."));
  EXPECT_EQ(Column(L"Stops", L"Level"), (Texts{L"2", L"3"}));
}

TEST_F(AddLocations, WarnsOnceOfTextsCutToTheirField) {
  // The letter takes two bytes in UTF-8, so the 600 letters are 1200 bytes. The expected 500 are
  // letters; a limit counted in bytes would leave only 250.
  const std::wstring long_name(600, L'\u00fc');
  // A GeoPackage or a CSV file tells no length, and one of a length is warned of before the load.
  for (const int32_t length : {0, 600}) {
    const std::wstring table = L"Long" + std::to_wstring(length);
    city_.workspace()
        ->CreateTable({table,
                       {MakeShapeField({GeometryType::kPoint, city_->GetSpatialReference()}),
                        {.name = L"Name", .type = FieldType::kString, .length = length}}})
        ->Insert({{L"Shape", city_.Point("AB", 0.5)}, {L"Name", long_name}});
    // CLEAR drops the row of the previous length, so the column holds a single name.
    const ToolOutcome cut = Run(L"AddLocations", Loading({{L"append", L"CLEAR"}}, table));
    EXPECT_THAT(cut.Codes(Severity::kWarning), ElementsAre(msg::kTextFieldShorter)) << length;
    EXPECT_EQ(Column(L"Stops", L"Name"), (Texts{long_name.substr(0, 500)}));
  }
  // Texts that fit are loaded without a word.
  EXPECT_THAT(Run(L"AddLocations", Loading()).Codes(Severity::kWarning), ElementsAre());
}

TEST_F(AddLocations, SnapsBesideTheStreet) {
  ASSERT_SUCCEEDS(
      Run(L"AddLocations", Loading({{L"snap_to_position_along_network", L"SNAP"}, {L"snap_offset", L"3 Meters"}})));
  // The second stop lies on CF. Its stored shape must be beside the street at the 3 meters asked
  // for, so it's compared with a point built at that offset.
  EXPECT_NEAR(Reopen()->FindClassTable(L"Stops")->GetRow(2)->Shape()->Position().y,
              city_.Point("CF", 0.5, -3)->Position().y, 0.01);
}

TEST_F(AddLocations, BearingPicksTheStreetThatRunsThatWay) {
  const Ref<Table> fixes = CreateFeatures(L"Fixes", GeometryType::kPoint);
  for (const wchar_t* name : {L"Bearing", L"BearingTol"}) fixes->AddField({name, FieldType::kDouble});
  // 5 m from BC, and 20 m from BD, which runs south.
  fixes->Insert({{L"Shape", city_.Point("BC", 0.2, 5)}, {L"Bearing", 180.0}, {L"BearingTol", 20.0}});
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({}, L"Fixes")));
  // SourceOID is the row number of the street found, which leads back to its name. With no stop
  // loaded, at() throws instead of reading past the end.
  const int street = std::stoi(Column(L"Stops", L"SourceOID").at(0));
  EXPECT_EQ(city_.workspace()->OpenTable(L"Streets")->GetRow(street)->Value(L"Name").Text(), L"BD");
}

TEST_F(AddLocations, PassesOverAStreetWhoseShapeCannotBeRead) {
  const Ref<Table> streets = city_.workspace()->OpenTable(L"Streets");
  // The street's id is looked up before its shape is damaged, while the table can still be read as
  // usual.
  const int64_t damaged = streets->Search({.where = L"Name = 'AB'"})->Next()->Id();
  DamageStoredShape(folder_.path() / "city.lms" / "data.gpkg", "Streets", damaged);
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading()));
  const Texts streets_found = Column(L"Stops", L"SourceOID");
  // Both stops must still be loaded; the size is asserted first because the next line reads an
  // element.
  ASSERT_EQ(streets_found.size(), 2u);
  EXPECT_NE(streets_found[0], std::to_wstring(damaged));
}

TEST_F(AddLocations, ARefusedOrCancelledLoadLeavesTheRowsAndTheSettings) {
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading()));
  // Each entry pairs arguments with the one code they must give. They cover settings, mappings,
  // the input table and the sublayer, so a refusal at any of these points is tried.
  const std::pair<Arguments, int32_t> refused[] = {
      {Loading({{L"sort_field", L"Nothing"}}), msg::kSortFieldMissing},
      {Loading({{L"search_tolerance", L"-1 Meters"}}), msg::kNegativeSearchTolerance},
      {Loading({{L"search_query", L"Streets Nothing = 1"}}), msg::kSearchSettingsInvalid},
      {Loading({{L"search_criteria", L"Rivers SHAPE"}}), msg::kSearchSettingsInvalid},
      {Loading({{L"field_mappings", L"SourceID Rank #;SourceOID Rank #"}}), msg::kLocationFieldMissing},
      {Loading({{L"snap_to_position_along_network", L"SNAP"}, {L"snap_offset", L"-1 Meters"}}),
       msg::kMustNotBeNegative},
      {Loading({}, L"Streets"), msg::kWrongGeometryType},
      {Loading({}, L"Nothing"), msg::kDataMissing},
      {Loading({}, L"Places", L"Routes"), msg::kNotInDomain},
  };
  // The binding is a copy, so CLEAR can be added to it. With CLEAR, a run that got too far before
  // being refused would empty Stops, which the checks on the names below would show.
  for (auto [arguments, number] : refused) {
    arguments.push_back({L"append", L"CLEAR"});
    EXPECT_THAT(Run(L"AddLocations", arguments).Codes(), ElementsAre(number));
  }

  // Sorted by rank, a finished replacement would hold East before West. Finding West, East after a
  // cancelled run therefore shows that the old rows are still there, not equal new ones.
  const Arguments replacing =
      Loading({{L"append", L"CLEAR"}, {L"sort_field", L"Rank"}, {L"search_tolerance", L"1 Meters"}});
  int checks = 0;
  // The number passed on grows by one with each cancelled run until a run gets through. The bound
  // of 50 ends the loop if none does.
  for (; !RunCancelled(L"AddLocations", replacing, checks).succeeded; ++checks) {
    ASSERT_LT(checks, 50);
    EXPECT_EQ(Column(L"Stops", L"Name"), (Texts{L"West", L"East"}));
    // This run is refused for its missing table but still reports the tolerance in force. It must
    // be 5000 meters, not the 1 meter of the cancelled run.
    EXPECT_EQ(Run(L"AddLocations", Loading({}, L"Nothing")).Text(L"search_tolerance"), L"5000 Meters");
  }
  // The first run to succeed has a number of at least 4, so those with 0 to 3 were all cancelled
  // and left the layer as it was.
  EXPECT_GE(checks, 4);
  // Only a negative tolerance is refused.
  EXPECT_THAT(Run(L"AddLocations", Loading({{L"search_tolerance", L"0 Meters"}, {L"append", L"CLEAR"}})).Codes(),
              testing::IsEmpty());
}

// A GeoJSON file without features names no shape type; it is refused for what it is, not as points.
TEST_F(AddLocations, AnEmptyTableThatDeclaresNoShapeTypeIsRefusedAsSuch) {
  const std::filesystem::path file = folder_.path() / "empty.geojson";
  WriteFile(file, R"({"type": "FeatureCollection", "features": []})");
  const Arguments polygons = OnLayer({{L"sub_layer", L"Polygon Barriers"}, {L"in_table", PathText(file)}});
  const ToolOutcome refused = Run(L"AddLocations", polygons);
  // The code is the same as for a table of the wrong shapes, so only the text of the log tells the
  // two refusals apart.
  EXPECT_THAT(refused.Codes(), ElementsAre(msg::kWrongGeometryType));
  EXPECT_THAT(refused.Log(), HasSubstr("is empty and declares no shape type, so it cannot stand for features of the "
                                       "type polygon."));
  EXPECT_THAT(refused.Log(), Not(HasSubstr("does not hold the kind of shapes")));
  // Where points are asked for, it loads as no points.
  EXPECT_THAT(Run(L"AddLocations", OnLayer({{L"sub_layer", L"Stops"}, {L"in_table", PathText(file)}})).Log(),
              HasSubstr("0 features located out of 0."));
}

// A CSV file holds points or nothing, so where lines or polygons are asked for, naming its coordinates does not help.
TEST_F(AddLocations, ACsvFileForLinesOrPolygonsIsSaidToHoldPointsOnly) {
  const std::filesystem::path file = folder_.path() / "lines.csv";
  // The line stands as text in the WKT column, and the row has coordinates as well. Neither makes
  // the file acceptable for lines or polygons.
  WriteFile(file, "Name,WKT,x,y\nA,\"LINESTRING(0 0,1 1)\",0,0\n");
  // This form already names the coordinate columns and the reference system. It must be refused
  // like the plain path, and the hint about naming columns must not appear.
  const std::wstring points = PathText(file) + L"?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632";
  for (const auto& [sub_layer, table] : {std::pair(L"Line Barriers", PathText(file)),
                                         {L"Polygon Barriers", PathText(file)},
                                         {L"Line Barriers", points}}) {
    const ToolOutcome refused = Run(L"AddLocations", OnLayer({{L"sub_layer", sub_layer}, {L"in_table", table}}));
    EXPECT_THAT(refused.Codes(), ElementsAre(msg::kWrongGeometryType)) << ToUtf8(table);
    EXPECT_THAT(refused.Log(), HasSubstr("A CSV file holds points only: give the features in a GeoJSON file, a "
                                         "shapefile or a table of a GeoPackage."))
        << ToUtf8(table);
    EXPECT_THAT(refused.Log(), Not(HasSubstr("X_POSSIBLE_NAMES=lon"))) << ToUtf8(table);
  }
}

TEST(LocationFieldMappings, NeedOneWholeKind) {
  // Stops accept either Locations or the four point fields together, whereas the barrier classes
  // for lines and polygons accept Locations only. A default counts as mapped, so "SideOfEdge # 1"
  // passes and "SideOfEdge # #" does not. Locations is recognized in lower case too.
  const struct {
    std::wstring text;
    std::wstring class_name;
    int32_t problem;
    std::wstring names = {};
  } cases[] = {
      {L"SourceID a #;SourceOID b #;PosAlong c #;SideOfEdge # 1", L"Stops", 0},
      {L"locations a #", L"PolygonBarriers", 0},
      {L"SourceID a #;SourceOID b #;PosAlong c #", L"Stops", msg::kLocationFieldMissing, L"\"SideOfEdge\""},
      {L"SourceOID b #", L"Stops", msg::kLocationFieldMissing, L"\"Locations\""},
      {L"SourceID a #;SourceOID b #;PosAlong c #;SideOfEdge # #", L"Stops", msg::kLocationFieldUnmapped},
      {L"Locations # #", L"PolygonBarriers", msg::kLocationFieldUnmapped},
      {L"Locations a #;SourceID b #", L"PolygonBarriers", msg::kPointFieldsForRanges},
      {L"SourceID a #;SourceOID b #;PosAlong c #;SideOfEdge d #", L"PolylineBarriers", msg::kPointFieldsForRanges},
      {L"SourceOID b #", L"PolygonBarriers", msg::kPointFieldsForRanges},
      {L"Locations a #;SourceID b #", L"Stops", msg::kLocationFieldsOfBothKinds},
  };
  for (const auto& [text, class_name, problem, names] : cases) {
    const Ref<RZClassFieldMap> map = Make<RZClassFieldMap>();
    map->SetAsText(text);
    const LocationFieldCheck check = CheckLocationFieldMappings(*map, class_name);
    // Even an incomplete or wrong mapping counts as a wish to use location fields; the problem is
    // then reported beside it.
    EXPECT_TRUE(check.use_location_fields);
    // Where no problem is found, an empty message stands in for it, so the expected code 0 means
    // that the mapping is accepted.
    EXPECT_EQ(check.problem.value_or(GPMessage()).code, problem) << ToUtf8(text);
    EXPECT_THAT(ToUtf8(check.problem.value_or(GPMessage()).text), HasSubstr(ToUtf8(names)));
  }
}

}  // namespace
}  // namespace kovu::test
