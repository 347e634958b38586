/*
 * Loads small input tables into the classes of an analysis and checks the rows, counts and error
 * codes that result. The fixture builds a town of two streets, AB with a toll and CD, and runs its
 * tests both in memory and in a database. A typical test fills an input table, takes a loader for
 * it, loads, and compares a listing of the class. Loads append, so a listing holds the rows of
 * earlier loads too unless they are deleted in between. Location ranges are also checked without a
 * loader, for what they refuse and how they are saved.
 */
#include <set>

#include "platform/framework/files.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/forward_star.h"
#include "platform/store/catalog.h"
#include "platform/store/errors.h"
#include "tests/support/basics/broken_cursor.h"
#include "tests/travexor/locating/test_analysis.h"
#include "travexor/locating/class_field_map.h"
#include "travexor/locating/errors.h"
#include "travexor/locating/location_fields_agent.h"
#include "travexor/locating/location_ranges.h"

namespace kovu::test {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;

struct LoadOutcome {
  HRESULT code;
  int32_t rows;
  int32_t located;
};

LoadOutcome Load(RZClassLoader& loader, Cursor* input, TrackCancel* cancel = nullptr, LoadOptions options = {},
                 int32_t expected = 0) {
  // LoadEx uses one argument both ways: the expected number of rows goes in, and the number of
  // rows read comes out. That is why the count starts as expected and not as zero.
  LoadOutcome outcome{S_OK, expected, 0};
  outcome.code = loader.LoadEx(input, cancel, options, &outcome.rows, &outcome.located);
  return outcome;
}

class CancelAfter final : public TrackCancel {
 public:
  explicit CancelAfter(int rows) : left_(rows) {}
  // The call that brings the count to zero already says stop. With 2, the first call goes on and
  // the second ends the load, which by then has stored both rows.
  bool Continue() override { return --left_ > 0; }

 private:
  int left_;
};

/// In memory, and in a database.
class ClassLoaderTest : public ::testing::TestWithParam<bool> {
 protected:
  Ref<Table> Points(std::vector<Field> fields = {}) const {
    return InputTable(GeometryType::kPoint, town_->GetSpatialReference(), std::move(fields));
  }
  LoadOutcome LoadInto(std::wstring_view name, Table* input, TrackCancel* cancel = nullptr) const {
    return Load(*analysis_.LoaderFor(name, input), input->Search(), cancel);
  }

  // Members are built in this order and destroyed in reverse. The workspace of the analysis lies
  // in this folder and its network comes from the town, so both must be declared before the
  // analysis, and the class taken from it after.
  const TemporaryFolder folder_;
  const TestNetwork town_ = Streets(R"(
      A---B
      C---D)")
                                .Toll("AB")
                                .Build();
  const TestAnalysis analysis_{town_.network(),
                               GetParam() ? CreateWorkspace(PathText(folder_.path() / "analysis.lms")) : nullptr};
  const Ref<Table> stops_ = analysis_.Class(L"Stops");
};

INSTANTIATE_TEST_SUITE_P(, ClassLoaderTest, ::testing::Bool());

TEST_P(ClassLoaderTest, LaterLoadsCarryOnNamesAndSequences) {
  // The second row lies 9000 off the street, so it is stored without a location and counts as a
  // row but not as located. The third has a name longer than its field.
  const Ref<Table> input = Points({{L"Name", FieldType::kString}, {L"RouteName", FieldType::kString}});
  input->Insert({{L"Shape", town_.Point("AB")}, {L"RouteName", L"north"}});
  input->Insert({{L"Shape", town_.Point("AB", 0.5, 9000)}, {L"RouteName", L"NORTH"}, {L"Name", L"Location 7"}});
  input->Insert({{L"Shape", town_.Point("CD")}, {L"Name", L"A name that is too long"}});

  EXPECT_THAT(LoadInto(L"Stops", input), FieldsAre(S_OK, 3, 2));
  EXPECT_THAT(LoadInto(L"Stops", input), FieldsAre(S_OK, 3, 2));
  EXPECT_THAT(LoadInto(L"Stops", input, Make<CancelAfter>(2)), FieldsAre(E_ABORT, 2, 1));
  // New names continue from the highest number in the class, even one that came from the input:
  // after "Location 7" the next is "Location 8". Sequences run by route regardless of case, so
  // north and NORTH share 1 to 6, while rows without a route count on their own. The long name is
  // cut to 12 characters, and the aborted load leaves two rows.
  EXPECT_THAT(Listing(*stops_, {L"Name", L"RouteName", L"Sequence", L"Status"}),
              ElementsAre("Location 1,north,1,0", "Location 7,NORTH,2,1", "A name that ,,1,0", "Location 8,north,3,0",
                          "Location 7,NORTH,4,1", "A name that ,,2,0", "Location 9,north,5,0", "Location 7,NORTH,6,1"));
}

TEST_P(ClassLoaderTest, DefaultsOfTheFieldMapFillWhatTheInputLacks) {
  const Ref<Table> input = Points({{L"When", FieldType::kTimestampOffset}, {L"Curb", FieldType::kString}});
  input->Insert(
      {{L"Shape", town_.Point("AB")}, {L"When", Make<TimestampOffset>(*OleDate::Parse(L"2026-03-14T14:00"), 120)}});
  const auto map = Make<RZClassFieldMap>();
  // RouteName has no input field at all, and Curb exists but is null in the row, so both defaults
  // are used. When is 14:00 with an offset of 120 minutes, and Due takes the 14:00 unchanged.
  map->SetAsText(L"RouteName # east;CurbApproach Curb 1;Due When #");
  // The second load shows that a route filled from a default counts for the sequence as one from
  // the input does: it goes on to 2.
  for (int load = 0; load < 2; ++load) {
    const Ref<RZClassLoader> loader = analysis_.LoaderFor(L"Stops", input);
    loader->putref_FieldMap(map);
    ASSERT_OK(Load(*loader, input->Search()).code);
  }
  EXPECT_THAT(Listing(*stops_, {L"RouteName", L"Sequence", L"CurbApproach", L"Due"}),
              ElementsAre("east,1,1,3/14/2026 2:00:00 PM", "east,2,1,3/14/2026 2:00:00 PM"));
}

TEST_P(ClassLoaderTest, AStopBesideAProhibitedStreetLandsOnTheNextButABarrierStays) {
  // The restriction is added before Prepare and before both loads, so barriers and stops meet the
  // same prohibited street.
  analysis_.star->AddRestriction(town_.AttributeId(L"Toll"));
  analysis_.Prepare();
  const Ref<Table> input = Points();
  input->Insert({{L"Shape", town_.Point("AB", 0.25, -30)}});
  input->Insert({{L"Shape", town_.Point("CD", 0.5, 4)}});
  LoadInto(L"Barriers", input);
  LoadInto(L"Stops", input);
  const auto where = [&](std::wstring_view name) {
    return Listing(*analysis_.Class(name),
                   {L"SourceOID", L"PosAlong", L"SideOfEdge", L"DistanceToNetworkInMeters", L"Status"});
  };
  // The first point is 30 from AB and 80 from CD. The stop passes over AB and takes object 2 at
  // 80, while the barrier keeps object 1 at 30. The second point, 4 from CD, gives the same result
  // in both classes.
  EXPECT_THAT(where(L"Stops"), ElementsAre("2,0.25,2,80,7", "2,0.5,1,4,0"));
  EXPECT_THAT(where(L"Barriers"), ElementsAre("1,0.25,2,30,0", "2,0.5,1,4,0"));
}

TEST_P(ClassLoaderTest, AMultipointIsLocatedAtItsFirstPoint) {
  const Ref<Table> input = InputTable(GeometryType::kMultipoint, town_->GetSpatialReference());
  const std::vector<Vertex> points{town_.Point("AB", 0.25, 4)->Position(), town_.Point("CD")->Position()};
  input->Insert({{L"Shape", MakeMultipoint(points, town_->GetSpatialReference())}});
  // A multipoint without points has no first point to locate. Its row is still stored, with -1 for
  // the street and no distance, and is counted as read but not as located.
  input->Insert({{L"Shape", MakeMultipoint(std::vector<Vertex>{}, town_->GetSpatialReference())}});

  EXPECT_THAT(LoadInto(L"Stops", input), FieldsAre(S_OK, 2, 1));
  EXPECT_THAT(Listing(*stops_, {L"SourceOID", L"PosAlong", L"DistanceToNetworkInMeters", L"Status"}),
              ElementsAre("1,0.25,4,0", "-1,0,,1"));
  // The stored shape is the first point itself, not moved to the street, because snapping was not
  // asked for.
  EXPECT_EQ(stops_->GetRow(1)->Shape()->Position(), points[0]);
}

TEST_P(ClassLoaderTest, SnapsShapesKeepsIdsAndCopiesStreetFields) {
  const Ref<Table> input = Points();
  for (const char* street : {"AB", "CD"}) input->Insert({{L"Shape", town_.Point(street, 0.5, 20)}});
  const Ref<RZClassLoader> loader = analysis_.LoaderFor(L"Stops", input);
  loader->put_SnapShape(true);
  // The input lies 20 from the street. Snapping brings the shape to 5 from it on the same side,
  // yet the stored distance becomes 0.
  loader->put_SnapOffset(5);
  // The copy holds field indexes, one in the street table and one in Stops, so both must be looked
  // up in the very tables the load uses. The 1 below is the source whose streets are read.
  const SourceFieldCopies::Copy name{L"Name", town_->SourceTable(1)->FieldIndex(L"Name"),
                                     stops_->FieldIndex(L"Street")};
  loader->SetExtraFieldCopies(std::make_shared<ExtraFieldCopies>(ExtraFieldCopies{{1, {L"Name", {name}}}}));
  // Only row 2 is loaded, into an empty class. Without keep_input_ids a listing of ObjectID 2
  // would not show that the input's number was taken over.
  ASSERT_OK(Load(*loader, input->GetRows({2}), nullptr, {.keep_input_ids = true}).code);
  EXPECT_THAT(Listing(*stops_, {L"ObjectID", L"Street", L"DistanceToNetworkInMeters"}), ElementsAre("2,CD,0"));
  EXPECT_TRUE(SameXY(stops_->GetRow(2)->Shape()->Position(), town_.Point("CD", 0.5, 5)->Position()));
}

TEST_P(ClassLoaderTest, StoredLocationsAreUsedUnlessTheyFailVerification) {
  const Ref<Table> input = Points();
  for (const char* street : {"AB", "CD", "CD"}) input->Insert({{L"Shape", town_.Point(street)}});
  LoadInto(L"Barriers", input);
  const Ref<Table> located = analysis_.Class(L"Barriers");
  for (Row& row : located->Update()) {
    // The shapes stay at the middle of their streets, so 0.1 in a result means that the stored
    // fields were used and 0.5 that the shape was located again.
    row.Set(L"PosAlong", 0.1);
    // A build time 3 seconds off, given in days, makes the third row fail the check of the build
    // time alone.
    if (row.Id() == 3) row.Set(L"BuildTime", OleDate{row.Value(L"BuildTime").ToDate().days - 3.0 / 86400});
    row.Store();
  }

  const auto agent = Make<RZLocatorLocationFieldsAgent>();
  agent->put_SourceIDFieldName(L"SourceID");
  agent->put_OIDFieldName(L"SourceOID");
  agent->put_PositionFieldName(L"PosAlong");
  agent->put_SideFieldName(L"SideOfEdge");
  while (Succeeded(analysis_.locator->RemoveLocatorAgent(0))) continue;
  // The loop above empties the list of agents from the front until a removal fails. The network is
  // then set again and the analysis prepared, so that the loads work with the new agent and the
  // toll restriction.
  analysis_.locator->AddLocatorAgent(agent);
  analysis_.locator->putref_NetworkDataset(town_.network(), nullptr);
  analysis_.star->AddRestriction(town_.AttributeId(L"Toll"));
  analysis_.Prepare();

  LoadInto(L"Stops", located);
  Load(*analysis_.LoaderFor(L"Stops", located), located->Search(), nullptr,
       {.verify_located_input = true, .check_input_build_time = true});
  // The first load takes all three stored locations, even the one on the prohibited AB. The second
  // verifies them: AB is refused and its stop lands on CD, the second row passes, and the third is
  // located again because of its build time.
  EXPECT_THAT(Listing(*stops_, {L"SourceOID", L"PosAlong"}),
              ElementsAre("1,0.1", "2,0.1", "2,0.1", "2,0.5", "2,0.1", "2,0.5"));
}

TEST_P(ClassLoaderTest, AChangedShapeClearsALocationAndRanges) {
  const Ref<Table> points = Points();
  points->Insert({{L"Shape", town_.Point("AB", 0.5, 3)}});
  LoadInto(L"Stops", points);
  const Ref<Row> stop = stops_->GetRow(1);
  const auto place = Require<IRZLocationObject>(stop);
  // Writing the location back to the same row fills SnapX, which gives the change of shape
  // something to clear.
  ASSERT_OK(place->put_Location(Get(place, &IRZLocationObject::get_Location)));
  EXPECT_TRUE(stop->Value(L"SnapX").HasValue());
  stop->SetShape(town_.Point('C'));
  stop->Store();
  EXPECT_THAT(Listing(*stops_, {L"SourceID", L"SourceOID", L"SnapX", L"DistanceToNetworkInMeters"}),
              ElementsAre("-1,-1,,"));

  const Ref<Table> areas = InputTable(GeometryType::kPolygon, town_->GetSpatialReference());
  areas->Insert({{L"Shape", MakeCircle(town_.Point("AB")->Position(), 10)}});
  // This circle touches no street. Its row still counts as located, with no ranges, which differs
  // from a barrier whose ranges were cleared.
  areas->Insert({{L"Shape", MakeCircle({0, 0}, 10)}});
  EXPECT_THAT(LoadInto(L"PolygonBarriers", areas), FieldsAre(S_OK, 2, 2));
  const Ref<Table> barriers = analysis_.Class(L"PolygonBarriers");
  EXPECT_THAT(Listing(*barriers, {L"Name"}), ElementsAre("Locations 1", "Locations 2"));
  const auto state = [](Row* row) {
    const auto ranges = Get(Require<IRZLocationRangesObject>(row), &IRZLocationRangesObject::get_LocationRanges);
    return std::pair(Get(ranges, &IRZLocationRanges::get_Located), Get(ranges, &IRZLocationRanges::get_EdgeRangeCount));
  };
  const Ref<Row> barrier = barriers->GetRow(1);
  // The circle cuts one street, which gives one range for each direction of travel.
  EXPECT_EQ(state(barrier), std::pair(true, 2));
  EXPECT_EQ(state(barriers->GetRow(2)), std::pair(true, 0));
  barrier->SetShape(MakeCircle({0, 0}, 10));
  // The ranges are gone as soon as the shape is set; the row has not been stored yet.
  EXPECT_EQ(state(barrier), std::pair(false, 0));
}

TEST_P(ClassLoaderTest, FailuresAreNotReportedAsSuccess) {
  const Ref<Table> areas = InputTable(GeometryType::kPolygon, town_->GetSpatialReference());
  areas->Insert({{L"Shape", MakeCircle(town_.Point("AB")->Position(), 10)}});
  EXPECT_EQ(LoadInto(L"Stops", areas).code, locating_error::kWrongInputGeometry);
  // The cursor fails after its first row. The code must be that of the failure, while the counts
  // still tell of the row that was loaded.
  EXPECT_THAT(Load(*analysis_.LoaderFor(L"PolygonBarriers", areas), Make<BrokenCursor>(*areas)),
              FieldsAre(store_error::kStorage, 1, 1));

  // From here on the locator cannot search, so this comes after the loads that need it. The row is
  // counted as read but not as located.
  Require<IRZLocatorFeatureAgentDefinition>(analysis_.locator->Agents()[0])->put_WhereClause(L"((");
  EXPECT_THAT(LoadInto(L"PolygonBarriers", areas), FieldsAre(store_error::kInvalidSql, 1, 0));
  EXPECT_NE(ErrorDescription(store_error::kInvalidSql), L"");
  // Barriers may land on prohibited streets while stops may not, so a failed barrier load must
  // leave this setting on for the loads that follow.
  EXPECT_TRUE(Get(analysis_.locator, &IRZLocatorDefinition::get_ExcludeRestrictedElements));
}

TEST_P(ClassLoaderTest, AValueThatItsFieldRefusesEndsTheLoadButABlankIsNone) {
  const Ref<Table> input = Points({{L"Due", FieldType::kString}});
  input->Insert({{L"Shape", town_.Point("AB")}, {L"Due", L"09:30"}});
  input->Insert({{L"Shape", town_.Point("CD")}, {L"Due", L"  "}});
  EXPECT_THAT(LoadInto(L"Stops", input), FieldsAre(S_OK, 2, 2));
  EXPECT_THAT(Listing(*stops_, {L"Due"}), ElementsAre("9:30:00 AM", ""));

  input->Insert({{L"Shape", town_.Point("CD")}, {L"Due", L"25:00"}});
  // The bad row is counted as read but not as located, and the two good rows before it keep their
  // counts. The description has to lead a user to the row, the value and the field.
  EXPECT_THAT(LoadInto(L"Stops", input), FieldsAre(locating_error::kInvalidFieldValue, 3, 2));
  EXPECT_EQ(ErrorDescription(locating_error::kInvalidFieldValue),
            L"The row of ObjectID 3 in \"Input\" holds \"25:00\" in Due, which does not suit the field Due.");

  // So does a default of the field map that its field refuses, where it would leave the field empty unseen.
  const auto map = Make<RZClassFieldMap>();
  map->SetAsText(L"CurbApproach # far");
  const Ref<RZClassLoader> loader = analysis_.LoaderFor(L"Stops", input);
  loader->putref_FieldMap(map);
  EXPECT_EQ(Load(*loader, input->Search()).code, locating_error::kInvalidFieldValue);
  EXPECT_EQ(ErrorDescription(locating_error::kInvalidFieldValue),
            L"The field mappings give the field CurbApproach the default value \"far\", which does not suit it.");
  // A curb approach outside its domain would leave every row unlocated.
  for (const std::wstring_view approach : {L"4", L"9"}) {
    map->SetAsText(Format(L"CurbApproach # {}", approach));
    const Ref<RZClassLoader> outside = analysis_.LoaderFor(L"Stops", input);
    outside->putref_FieldMap(map);
    EXPECT_EQ(Load(*outside, input->Search()).code, locating_error::kInvalidFieldValue);
    EXPECT_EQ(ErrorDescription(locating_error::kInvalidFieldValue),
              Format(L"The field mappings give the field CurbApproach the default value \"{}\", which is none of the "
                     L"values of its domain RZCurbApproach.",
                     approach));
  }

  // A default with a fraction for a field of whole numbers is rounded and told of, as the input's numbers are.
  stops_->DeleteAllRows();
  // This map does not name Due, so the "25:00" still in the input is not read and all three rows
  // load. The default 1.5 becomes 2.
  map->SetAsText(L"CurbApproach # 1.5");
  const Ref<RZClassLoader> rounding = analysis_.LoaderFor(L"Stops", input);
  rounding->putref_FieldMap(map);
  EXPECT_THAT(Load(*rounding, input->Search()), FieldsAre(S_OK, 3, 3));
  EXPECT_THAT(Listing(*stops_, {L"CurbApproach"}), ElementsAre("2", "2", "2"));
  // Three rows took the rounded default, but it is told of once, since it belongs to the map and
  // not to a row.
  ASSERT_EQ(rounding->RoundedFields().size(), 1u);
  EXPECT_EQ(rounding->RoundedFields()[0].Warning(),
            L"The field mappings give the field CurbApproach, which holds whole numbers, the default value 1.5; it was "
            L"rounded to the nearest whole number.");
}

TEST_P(ClassLoaderTest, TellsOfEveryTenthRow) {
  const Ref<Table> input = Points();
  for (int i = 0; i < 25; ++i) input->Insert({{L"Shape", town_.Point('A')}});
  std::set<std::wstring> messages;
  const auto cancel = Make<TrackCancel>(
      Make<StepProgressor>([&](const StepProgressor::State& state) { messages.insert(state.message); }));
  stops_->AlterAliasName(L"Visits");
  // The first load does not know how many rows to expect and leaves out the total; the second is
  // told 25. With 25 rows, messages fall due at 10 and 20 in each.
  for (const int32_t expected : {0, 25})
    Load(*analysis_.LoaderFor(L"Stops", input), input->Search(), cancel, {}, expected);
  // The set gives its messages in sorted order, where a blank comes before a closing bracket, so
  // "(10 of 25)" stands before "(10)".
  EXPECT_THAT(messages, ElementsAre(L"Loading into \"Visits\" (10 of 25)", L"Loading into \"Visits\" (10)",
                                    L"Loading into \"Visits\" (20 of 25)", L"Loading into \"Visits\" (20)"));
  EXPECT_EQ(cancel->Progressor()->Current().position, 25);
}

TEST(LocationRanges, RefuseWhatIsNoRangeAndKeepWholeEdgesFirst) {
  const auto ranges = Make<RZLocationRanges>();
  // Element numbers start at 1 and must fit 32 signed bits, so 2 to the power of 31 is the first
  // one too large.
  EXPECT_EQ(ranges->AddJunction(int64_t{1} << 31), locating_error::kInvalidElement);
  EXPECT_EQ(ranges->AddJunction(0), locating_error::kInvalidElement);
  EXPECT_EQ(ranges->AddEdgeRange(0, EdgeDirection::kAlong, 0, 1), locating_error::kInvalidElement);
  EXPECT_EQ(ranges->AddEdgeRange(1, EdgeDirection::kNone, 0, 1), locating_error::kInvalidDirection);
  EXPECT_EQ(ranges->AddEdgeRange(1, EdgeDirection::kAlong, 0.6, 0.5), locating_error::kInvalidRange);
  // A range may have no length, as where a line crosses an edge, but it may not run backwards like
  // 0.6 to 0.5 above. The partial edge is added before the whole one so that the order of adding
  // cannot explain the result.
  ASSERT_OK(ranges->AddEdgeRange(5, EdgeDirection::kAlong, 0.5, 0.5));
  ASSERT_OK(ranges->AddEdgeRange(9, EdgeDirection::kAgainst, 0, 1));

  // Whole edges come first, and an index past the last range is refused and writes nothing.
  ElementId edge = 0;
  EdgeDirection direction{};
  double from = -1;
  double to = -1;
  ASSERT_OK(ranges->QueryEdgeRange(1, &edge, &direction, &from, &to));
  EXPECT_THAT(std::tuple(edge, direction, from, to), FieldsAre(5, EdgeDirection::kAlong, 0.5, 0.5));
  EXPECT_EQ(ranges->QueryEdgeRange(2, &edge, &direction, &from, &to), E_INVALIDARG);
  // The variables still hold the answer of the last good query, which shows that the refused one
  // wrote nothing.
  EXPECT_EQ(edge, 5);
  EXPECT_EQ(ranges->QueryJunction(0, &edge), E_INVALIDARG);

  ObjectStream expected;
  // Edge 9 is whole and is saved without positions, while edge 5 carries its 0.5 and 0.5. The
  // refused elements left no trace, so the count of junctions is 0.
  expected.Write(0, 1, 9, 2, 1, 5, 1, 0.5, 0.5);
  ObjectStream saved;
  ranges->Save(saved);
  EXPECT_EQ(saved.Data(), expected.Data());
}

TEST_P(ClassLoaderTest, ASingleBlankIsNoNameOnlyWhenItComesFromAShapefile) {
  const Field name{L"Name", FieldType::kString, 10};
  const Field shape = MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()});
  const Ref<Table> shapefile = OpenWorkspace(PathText(folder_.path()))->CreateTable({L"Input", {shape, name}});
  // Both inputs have the same fields and the same row, so the kind of table alone makes the
  // difference: the shapefile's blank gives way to "Location 1", and the other is kept as a name.
  for (const Ref<Table>& input : {shapefile, Points({name})}) {
    input->Insert({{L"Shape", town_.Point("CD")}, {L"Name", L" "}});
    EXPECT_THAT(LoadInto(L"Stops", input), FieldsAre(S_OK, 1, 1));
  }
  EXPECT_THAT(Listing(*stops_, {L"Name"}), ElementsAre("Location 1", " "));
}

}  // namespace
// A field that a map gives more than one numbered field fills each of them, unless it is a list by its name.
TEST_P(ClassLoaderTest, AFieldMappedToSeveralNumberedFieldsFillsEachUnlessItIsAList) {
  const Ref<Table> input = Points({{L"Cap", FieldType::kDouble},
                                   {L"CapText", FieldType::kString},
                                   {L"Capacities", FieldType::kString},
                                   {L"Caps", FieldType::kString}});
  input->Insert(
      {{L"Shape", town_.Point("AB")}, {L"Cap", 5.0}, {L"CapText", L"5"}, {L"Capacities", L"5 7"}, {L"Caps", L"5 7"}});
  // "5 7" is split between the two fields when it comes from Capacities. Under the name Caps the
  // same text is taken as one value, which is no number, so the load fails.
  for (const auto& [source, code, loaded] : {std::tuple(L"Cap", S_OK, "5,5"),
                                             {L"CapText", S_OK, "5,5"},
                                             {L"Capacities", S_OK, "5,7"},
                                             {L"Caps", locating_error::kInvalidFieldValue, ""}}) {
    SCOPED_TRACE(testing::Message() << source);
    // Each source starts with an empty class, since rows of the one before would show up in the
    // listing.
    stops_->DeleteAllRows();
    const auto map = Make<RZClassFieldMap>();
    map->SetAsText(Format(L"Capacity_1 {0} #;Capacity_2 {0} #", source));
    const Ref<RZClassLoader> loader = analysis_.LoaderFor(L"Stops", input);
    loader->putref_FieldMap(map);
    EXPECT_EQ(Load(*loader, input->Search()).code, code);
    if (code == S_OK) {
      EXPECT_THAT(Listing(*stops_, {L"Capacity_1", L"Capacity_2"}), ElementsAre(loaded));
    }
  }
}

// A time stamp in text takes its local time, as one of a time stamp field does.
TEST_P(ClassLoaderTest, ATextInIsoFormWithItsOffsetFillsADateField) {
  const Ref<Table> input = Points({{L"Due", FieldType::kString}});
  // The offsets +02:00 and -0530 are read but not applied, so all three texts give 14:00. A shift
  // to a common time would set them hours apart.
  for (const wchar_t* text : {L"2026-03-14T14:00:00+02:00", L"2026-03-14 14:00", L"2026-03-14T14:00:00.000-0530"}) {
    input->Insert({{L"Shape", town_.Point("AB")}, {L"Due", text}});
  }
  EXPECT_THAT(LoadInto(L"Stops", input), FieldsAre(S_OK, 3, 3));
  EXPECT_THAT(Listing(*stops_, {L"Due"}),
              ElementsAre("3/14/2026 2:00:00 PM", "3/14/2026 2:00:00 PM", "3/14/2026 2:00:00 PM"));
}

}  // namespace kovu::test
