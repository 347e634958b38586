/*
 * Runs route analyses on small drawn networks and checks the directions written from them in each
 * output: rows of points, lines and texts, JSON, and street and compact directions objects. The
 * Writers fixture supplies a town with two stops; a test changes settings and then builds a
 * WrittenDirections, whose outputs it compares, so the settings have to be in place first. Other
 * tests call the engine directly: they solve, create the output classes and, where content
 * matters, generate the directions.
 */
#include <gmock/gmock.h>
#include <malloc.h>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/geometry/geometry_json.h"
#include "platform/store/feature_dataset.h"
#include "tests/support/basics/query_plan.h"
#include "tests/travexor/directions/output/written_directions.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/custom_directions.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/solver_kinds.h"

namespace kovu::test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

OleDate OnJuly1(int hour, int minute = 0) { return *OleDate::FromCivil({2025, 7, 1, hour, minute}); }

/// Rewords the first maneuver, removes the departure and tells of ducks halfway along the first edge.
class Ducks final : public Implements<Object, IRZCustomDirections> {
 public:
  HRESULT Initialize(NetworkDataset*, bool* takes_part) override { return Give(takes_part, true); }
  HRESULT Generate(IRZDirectionsResultView* view) override {
    const auto first = [&](auto cursors) { return Require<IRZRouteElementCursor>((*Get(view, cursors))[0]); };
    // The list is edited in place through the reference, which is how the removal reaches the
    // outputs.
    auto& points =
        Get(first(&IRZDirectionsResultView::get_JunctionCursors), &IRZRouteElementCursor::get_DirectionPoints)->Edit();
    points.erase(points.begin());
    // After the removal the first maneuver has moved to index 0; rewording before erasing would
    // need index 1.
    Check(Require<IRZDirectionPoint>(points.at(0))->put_DisplayText(L"Off you go"));

    const auto edge = first(&IRZDirectionsResultView::get_EdgeCursors);
    const auto event = Create<IRZDirectionPoint>(CLSID_RZDirectionPoint);
    Check(event->SetFromEdgeCursor(edge));
    // The text, type and position are put after the edge has been taken over, so they have the
    // last word.
    Check(event->put_DisplayText(L"Mind the ducks"));
    Check(event->put_DirectionPointType(1000));
    // A position is a share of the whole edge: the route enters AB at 0.5 and leaves it at 1, so
    // 0.75 is halfway along the part travelled.
    Check(event->put_Position(0.75));
    Get(edge, &IRZRouteElementCursor::get_DirectionPoints)->push_back(event);
    return S_OK;
  }
};

/// From the middle of AB to the middle of BD: 50 m east and 50 m south, half a minute each.
class Writers : public testing::Test {
 protected:
  Writers() {
    // The network and the analysis below are built before this body runs, so the stops can be
    // placed on the town at once.
    routes_.Add(L"Stops", town_.Point("AB", 0.5, 10), {{L"Name", L"Home"}});
    routes_.Add(L"Stops", town_.Point("BD"), {{L"Name", L"Mill"}});
  }

  Ref<IRZSolverDirectionsDefinition> settings() const { return routes_.settings<IRZSolverDirectionsDefinition>(); }

  // Takes local time, which for this town is W. Europe Standard Time and in July two hours ahead
  // of UTC. Both settings are put: the usage says that the time is the start of the route.
  void StartAt(OleDate local) {
    const auto times = routes_.settings<IRZTimeAwareSolverSettings>();
    Check(times->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
    Check(times->put_TimeOfDay(local.days));
  }

  // Must stay ahead of routes_, which is built from its network.
  TestNetwork town_ = Streets(R"(
      A---B---C
          |
          D)")
                          .Name("ABC", L"High Street")
                          .Name("BD", L"Mill Lane")
                          .TimeZone(L"W. Europe Standard Time")
                          .Build();
  Analysis routes_ = RouteAnalysis(town_.network());
  Ref<IRZDirectionsEngine> engine_ = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  Ref<IRZDirectionsOutput> output_ = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
};

TEST_F(Writers, PointsLieOnTheRouteAndOwnTheirLines) {
  const WrittenDirections written(routes_);
  EXPECT_THAT(written.Column(L"DirectionPoints", L"DirectionPointType"), ElementsAre("51", "52", "305", "50"));
  EXPECT_THAT(written.Column(L"DirectionPoints", L"StopID"), ElementsAre("1", "", "", "2"));
  // Directions of travel, clockwise from north: 90 is east along AB and 180 south along BD. The
  // points of the two stops begin no line and have no azimuth.
  EXPECT_THAT(written.Column(L"DirectionPoints", L"Azimuth"), ElementsAre("", "90", "180", ""));
  EXPECT_THAT(written.Column(L"DirectionPoints", L"ArrivalTime"), Each(""));
  // The lines belong to the points that begin them, which have the IDs 2 and 3.
  EXPECT_THAT(written.Column(L"DirectionLines", L"DirectionPointID"), ElementsAre("2", "3"));
  const auto points = written.Rows(L"DirectionPoints");
  EXPECT_LT(Distance(points[0]->Shape()->Position(), town_.Point("AB")->Position()), 1e-6);
  EXPECT_EQ(town_.LettersOn(*points[2]->Shape()), "B");
  // The measure is the running time: half a minute has gone by at B.
  EXPECT_NEAR(points[2]->Shape()->Position().m, 0.5, 1e-6);

  const auto turn = written.Street()[2];
  // Each text is listed with the number of its type in front. The turn covers 50 m and half a
  // minute, hence less than 1 minute.
  EXPECT_THAT(TypedTextsOf(turn),
              ElementsAre("0 Turn right onto Mill Lane", "11 50.0 meters", "5 Drive 50.0 meters (less than 1 minute)",
                          "3 50.0 meters", "4 less than 1 minute", "12 Mill Lane"));
  EXPECT_THAT(TypedTextsOf(written.Compact()[2]), ElementsAre("12 Mill Lane"));
  EXPECT_EQ(Get(turn, &IDirectionManeuver::get_ManeuverType), DirectionsManeuverType::kTurnRight);
  EXPECT_NEAR(Get(turn, &IDirectionManeuver::get_TurnAngle), 90, 1e-3);
  EXPECT_NEAR(Get(turn, &IDirectionManeuver::get_GeneralBearing), 180, 1e-3);
  ASSERT_EQ(Get(turn, &IRZStreetDirection::get_ResultElementCount), 1);
  EXPECT_EQ(Get(Get(turn, &IRZStreetDirection::get_ResultElement, 0), &IRZTraversalResultElement::get_SourceOID),
            town_.EdgeOf("BD").ObjectId());
}

// The directions keep the values of these elements, and make an element's object only when a caller first asks for it.
TEST(StreetDirections, AManeuverOverSeveralEdgesListsEachOfThem) {
  const TestNetwork town = Streets("A---B---C---D---E").Name("ABCDE", L"High Street").Build();
  Analysis routes = RouteAnalysis(town.network());
  routes.Add(L"Stops", town.Point("AB"), {{L"Name", L"Home"}});
  routes.Add(L"Stops", town.Point("DE"), {{L"Name", L"Work"}});
  const WrittenDirections written(routes);

  const auto along = written.Street()[1];
  EXPECT_THAT(TypedTextsOf(along), Contains("0 Head east on High Street"));
  std::vector<int64_t> edges;
  for (int32_t i = 0; i < Get(along, &IRZStreetDirection::get_ResultElementCount); ++i) {
    // The count is taken afresh in each round, before the fetch, because elements fetched earlier
    // stay alive in the direction.
    const int32_t objects = ModuleObjectCount();
    const auto element = Get(along, &IRZStreetDirection::get_ResultElement, i);
    EXPECT_EQ(ModuleObjectCount(), objects + 1) << "an element's object is made when it is first fetched";
    EXPECT_EQ(Get(along, &IRZStreetDirection::get_ResultElement, i), element) << "fetched again";
    EXPECT_EQ(ModuleObjectCount(), objects + 1);
    if (Get(element, &IRZTraversalResultElement::get_ElementType) == ElementType::kEdge) {
      edges.push_back(Get(element, &IRZTraversalResultElement::get_SourceOID));
    }
  }
  EXPECT_THAT(edges, ElementsAre(town.EdgeOf("AB").ObjectId(), town.EdgeOf("BC").ObjectId(),
                                 town.EdgeOf("CD").ObjectId(), town.EdgeOf("DE").ObjectId()));
}

/// Gives the streets a small integer field, set on those that the filter finds.
void SetLevelField(Table& streets, std::wstring_view field, std::wstring_view where, int value) {
  // High is filled in two calls, once for each street; the second call must not add the field
  // again.
  if (streets.FindField(field) < 0) streets.AddField({std::wstring(field), FieldType::kSmallInteger});
  for (Row& row : streets.Update({.where = std::wstring(where)})) {
    row.Set(field, value);
    row.Store();
  }
}

// Where a street has no level of its own at an end, its line and the point there take the level of the street before
// or after, and write none where neither has one: Mill Lane has no levels, and Oak Road only that of its far end.
TEST(DirectionRows, ALineTakesTheLevelsOfTheStreetsAroundItAndWritesNoneWhereTheyHaveNone) {
  const TestNetwork town = Streets(R"(
      A---B---C
              |
              D---E---F)")
                               .Name("ABC", L"High Street")
                               .Name("CD", L"Mill Lane")
                               .Name("DEF", L"Oak Road")
                               .Adapt([](NetworkSchema& schema, Workspace& workspace) {
                                 Table& streets = *workspace.OpenTable(L"Streets");
                                 SetLevelField(streets, L"Low", L"Name = 'High Street'", 1);
                                 SetLevelField(streets, L"High", L"Name = 'High Street'", 2);
                                 SetLevelField(streets, L"High", L"Name = 'Oak Road'", 3);
                                 // One level is mapped to two fields, Low and High, one for each
                                 // end of an edge.
                                 schema.sources[0].directions->field_mappings = {{L"Level", L"", L"Low", L"High"}};
                               })
                               .Build();
  Analysis routes = RouteAnalysis(town.network());
  routes.Add(L"Stops", town.Point("AB"), {{L"Name", L"Home"}});
  routes.Add(L"Stops", town.Point("EF"), {{L"Name", L"Work"}});
  const WrittenDirections written(routes);

  EXPECT_THAT(written.Column(L"DirectionPoints", L"DisplayText"),
              ElementsAre("Start at Home", "Head east on High Street", "Turn right onto Mill Lane",
                          "Turn left onto Oak Road", "Finish at Work, on the left"));
  // The start and the departure lie on High Street and take its 1. The turn at C takes the 2 that
  // ends High Street, as Mill Lane has nothing. At D neither Mill Lane nor the near end of Oak
  // Road has a level, so the field stays empty, and the finish takes Oak Road's 3.
  EXPECT_THAT(written.Column(L"DirectionPoints", L"Level"), ElementsAre("1", "1", "2", "", "3"));
  EXPECT_THAT(written.Column(L"DirectionLines", L"FromLevel"), ElementsAre("1", "2", ""));
  EXPECT_THAT(written.Column(L"DirectionLines", L"ToLevel"), ElementsAre("2", "", "3"));
  std::vector<std::string> json;
  for (const Json& point : written.points_json[L"features"].items()) json.push_back(point[L"attributes"].ToUtf8());
  for (const Json& line : written.lines_json[L"features"].items()) json.push_back(line[L"attributes"].ToUtf8());
  // Five points are followed by three lines, so 2 and 3 are the points at C and D, and 6 and 7 the
  // lines of Mill Lane and Oak Road. Where there is no level the attribute is left out altogether.
  ASSERT_EQ(json.size(), 8u);
  EXPECT_THAT(json[2], HasSubstr(R"("Level":2)"));
  EXPECT_THAT(json[3], Not(HasSubstr("Level")));
  EXPECT_THAT(json[6], AllOf(HasSubstr(R"("FromLevel":2)"), Not(HasSubstr("ToLevel"))));
  EXPECT_THAT(json[7], AllOf(Not(HasSubstr("FromLevel")), HasSubstr(R"("ToLevel":3)")));
}

TEST(StreetDirections, DueNorthIsZeroAndTheSummaryHasNoPoint) {
  const TestNetwork town = Streets(R"(
      A
      |
      B)")
                               .Name("AB", L"North Road")
                               .Build();
  Analysis routes = RouteAnalysis(town.network());
  // A is at the top of the drawing, so going from 0.9 to 0.1 of AB leads due north.
  routes.Add(L"Stops", town.Point("AB", 0.9), {{L"Name", L"South"}});
  routes.Add(L"Stops", town.Point("AB", 0.1), {{L"Name", L"North"}});
  const WrittenDirections written(routes);

  // A bearing of zero is a value and must not be taken for a missing one, which is written empty.
  EXPECT_THAT(written.Column(L"DirectionPoints", L"Azimuth"), ElementsAre("", "0", ""));
  std::wstring xml;
  ASSERT_OK(Require<IRZStreetDirectionsContainerImpl>(written.street)->GetXMLDocumentText(&xml));
  EXPECT_THAT(ToUtf8(xml), testing::HasSubstr(R"(depart_bearing="0.000000")"));
  EXPECT_THAT(ToUtf8(xml), testing::Not(testing::HasSubstr(R"(x="0.000000" y="0.000000")")));
  size_t points = 0;
  // The search begins at the first maneuver point and then counts every POINT with a name,
  // whatever it is called, so an extra one for the summary after it would make the total exceed
  // the number of directions.
  for (size_t at = xml.find(L"<POINT name=\"maneuver\""); at != xml.npos; at = xml.find(L"<POINT name=", at + 1)) {
    ++points;
  }
  EXPECT_EQ(points, written.Street().size());
}

TEST_F(Writers, StopsAreDetailedInLocalTimeAndPointsInUtc) {
  StartAt(OnJuly1(8));
  Check(routes_.settings<IRZRouteSolver>()->put_UseTimeWindows(true));
  // The drive takes one minute, so arrival is at 8:01. The window opens at 8:11, which makes a
  // wait of 10 minutes, and 5 minutes of service follow: 1 + 10 + 5 is the total of 16, and the
  // finish is at 8:16.
  routes_.Edit(L"Stops", 2,
               {{L"TimeWindowStart", OnJuly1(8, 11)}, {L"TimeWindowEnd", OnJuly1(13)}, {L"Attr_Minutes", 5.0}});
  const WrittenDirections written(routes_);

  EXPECT_THAT(written.Column(L"Directions", L"Text", L"SubItemType = 2"),
              ElementsAre("Time window: 7/1/2025 8:11 AM to 7/1/2025 1:00 PM", "Service time: 5 minutes",
                          "Wait time: 10 minutes"));
  // Every detail carries the time of arrival at the stop, not that at which the wait or the
  // service ends.
  EXPECT_THAT(written.Column(L"Directions", L"ArriveTime", L"SubItemType = 2"), Each("7/1/2025 8:01:00 AM"));
  // The same arrival in UTC: 8:01 less the offset of 120 minutes is 6:01.
  EXPECT_EQ(written.Column(L"DirectionPoints", L"ArrivalTime").back(), "7/1/2025 6:01:00 AM");
  EXPECT_THAT(written.Column(L"DirectionPoints", L"ArrivalUTCOffset"), Each("120"));
  EXPECT_EQ(written.points_json[L"features"][0][L"attributes"][L"ArrivalTime"].AsInt64(),
            OnJuly1(6).ToUnixMilliseconds());
  EXPECT_THAT(TypedTextsOf(written.Summary()),
              ElementsAre("5 Total time: 16 minutes", "5 Total distance: 100.0 meters", "5 Total wait time: 10 minutes",
                          "5 Start time: 7/1/2025 8:00 AM", "5 Finish time: 7/1/2025 8:16 AM", "3 100.0 meters",
                          "4 16 minutes", "10 8:16 AM", "11 100.0 meters"));
  EXPECT_NEAR(Get(written.Summary(), &IRZStreetDirection::get_DriveTime), 1, 1e-6);

  // With the last argument false no times are written: the details of the stops vanish and the
  // total distance is worded as a driving distance.
  const WrittenDirections untimed(routes_, nullptr, false);
  EXPECT_TRUE(untimed.Rows(L"Directions", L"SubItemType = 2").empty());
  EXPECT_THAT(TypedTextsOf(untimed.Street()[2]), Contains("5 Drive 50.0 meters"));
  EXPECT_THAT(TypedTextsOf(untimed.Summary()), Contains("5 Driving distance: 100.0 meters"));
}

TEST_F(Writers, AWaitAloneIsNoServiceTime) {
  StartAt(OnJuly1(8));
  Check(routes_.settings<IRZRouteSolver>()->put_UseTimeWindows(true));
  // Home has 0.1 minutes of service, while Mill opens at 8:07 and is given none, so the wait there
  // must not bring a row for service.
  routes_.Edit(L"Stops", 1, {{L"Attr_Minutes", 0.1}});
  routes_.Edit(L"Stops", 2, {{L"TimeWindowStart", OnJuly1(8, 7)}, {L"TimeWindowEnd", OnJuly1(9)}});
  EXPECT_THAT(WrittenDirections(routes_).Column(L"Directions", L"Type", L"SubItemType = 2"),
              ElementsAre("9", "6", "8"));
}

TEST_F(Writers, ACustomGeneratorShowsInEveryOutput) {
  // The generator stays on the network for the second run below, so there it is the output type
  // that leaves out the event.
  town_->SetCustomDirections(Make<Ducks>());
  Check(settings()->put_DirectionsOutputType(DirectionsOutputType::kComplete));
  const WrittenDirections written(routes_);
  // The departure is gone, and so the reworded maneuver comes first. The event's text stands at
  // index 1, between the maneuver it belongs to and the next.
  const auto story =
      ElementsAre("Off you go", "Mind the ducks", "Turn right onto Mill Lane", testing::HasSubstr("Mill"));
  EXPECT_THAT(written.Column(L"DirectionPoints", L"DisplayText"), story);
  EXPECT_THAT(written.Column(L"Directions", L"Text"), story);
  EXPECT_THAT(written.Column(L"Directions", L"SubItemType"), ElementsAre("1", "3", "1", "1"));
  EXPECT_EQ(written.points_json[L"features"][1][L"attributes"][L"DisplayText"].AsString(), L"Mind the ducks");
  EXPECT_EQ(Get(written.Compact()[0], &IRZCompactStreetDirection::get_Text), L"Off you go");
  for (IDirectionManeuver* first : std::array<IDirectionManeuver*, 2>{written.Street()[0], written.Compact()[0]}) {
    const auto event = Require<IRZStreetDirectionEvent>(Get(first, &IDirectionManeuver::get_Events)->Items().at(0));
    EXPECT_THAT(TypedTextsOf(event), ElementsAre("0 Mind the ducks"));
    EXPECT_LT(
        Distance(Get(event, &IRZStreetDirectionEvent::get_Point)->Position(), town_.Point("AB", 0.75)->Position()),
        1e-6);
  }

  Check(settings()->put_DirectionsOutputType(DirectionsOutputType::kCompleteNoEvents));
  const WrittenDirections plain(routes_);
  EXPECT_EQ(plain.Rows(L"Directions").size(), 3u);
  EXPECT_EQ(Get(plain.Street()[0], &IDirectionManeuver::get_Events), nullptr);
}

TEST_F(Writers, LesserOutputTypesLeaveOutShapesAndThenDirections) {
  Check(settings()->put_DirectionsOutputType(DirectionsOutputType::kInstructionsOnly));
  const WrittenDirections instructions(routes_);
  EXPECT_EQ(instructions.Rows(L"Directions")[2]->Shape(), nullptr);
  EXPECT_EQ(Get(instructions.Street()[2], &IRZStreetDirection::get_ManeuverPoint), nullptr);
  // The extent is still worked out although no shape is given out: half of BD is 50 m high.
  EXPECT_NEAR(Get(instructions.Street()[2], &IRZStreetDirection::get_Envelope)->Bounds().Height(), 50, 1e-6);
  EXPECT_EQ(Get(instructions.Compact()[2], &IRZCompactStreetDirection::get_CompressedGeometry), L"");

  Check(settings()->put_DirectionsOutputType(DirectionsOutputType::kSummaryOnly));
  // The extent of the summary must not depend on whether the solver writes lines of its own, so
  // both cases are run.
  for (const OutputLineType lines : {OutputLineType::kTrueShape, OutputLineType::kNone}) {
    Check(routes_.settings<IRZRouteSolver>()->put_OutputLines(lines));
    const WrittenDirections summary(routes_);
    EXPECT_TRUE(summary.Street().empty() && summary.Compact().empty());
    EXPECT_NEAR(Get(summary.Summary(), &IRZStreetDirection::get_Envelope)->Bounds().Width(), 50, 1e-6);
    EXPECT_FALSE(summary.lines_json.Has(L"hasM"));
  }
}

TEST_F(Writers, ShapesAreProjectedAndJsonIsRounded) {
  Check(settings()->putref_DirectionsOutputSpatialReference(SpatialReference::Wgs84()));
  const WrittenDirections written(routes_,
                                  PropertySet::Of({{L"GeometryPrecision", L"3"}, {L"SkipFieldAliases", true}}));
  const Ref<Geometry> corner = town_.Point('B');
  corner->Project(SpatialReference::Wgs84());
  const double x = corner->Position().x;
  // Rows and objects keep full precision; rounding to three decimals applies to the JSON, where x
  // is compared with round(x * 1000) / 1000.
  EXPECT_NEAR(written.Rows(L"DirectionPoints")[2]->Shape()->Position().x, x, 1e-9);
  EXPECT_NEAR(Get(written.Street()[2], &IRZStreetDirection::get_ManeuverPoint)->Position().x, x, 1e-9);
  EXPECT_EQ(written.points_json[L"features"][2][L"geometry"][L"x"].AsDouble(), std::round(x * 1000) / 1000);
  EXPECT_EQ(written.points_json[L"spatialReference"][L"wkid"].AsInt64(), 4326);
  EXPECT_FALSE(written.points_json.Has(L"fieldAliases"));
}

TEST_F(Writers, LinesAreMeasuredWhenTheSolverWritesMeasuredLines) {
  for (const OutputLineType lines : {OutputLineType::kTrueShape, OutputLineType::kTrueShapeWithMeasure}) {
    Check(routes_.settings<IRZRouteSolver>()->put_OutputLines(lines));
    const WrittenDirections written(routes_);
    // The member hasM is left out, not written as false, when the lines have no measure.
    EXPECT_EQ(written.lines_json.Has(L"hasM"), lines == OutputLineType::kTrueShapeWithMeasure);
  }
}

TEST_F(Writers, HeightsStayInRowsWhenOtherOutputsDropThem) {
  const TestNetwork hill = Streets("A---B---C").Rising().Build();
  Analysis climb = RouteAnalysis(hill.network());
  for (const char* street : {"AB", "BC"}) climb.Add(L"Stops", hill.Point(street));
  for (const bool with_z : {true, false}) {
    const WrittenDirections written(climb, PropertySet::Of({{L"returnGeometryZ", with_z}}));
    const Vertex end = written.Rows(L"DirectionLines").back()->Shape()->ToPoint();
    // The street rises by a tenth of x, and the rows show it whichever way returnGeometryZ is set.
    EXPECT_NEAR(end.z, hill.Point("BC")->Position().x / 10, 1e-6);
    EXPECT_EQ(GeometryFromJson(written.lines_json[L"features"][0][L"geometry"])->HasZ(), with_z);
    EXPECT_EQ(Get(written.Street()[0], &IRZStreetDirection::get_ManeuverPoint)->HasZ(), with_z);
  }
}

TEST_F(Writers, ARouteThatStaysWhereItIsHasItsStops) {
  Analysis still = RouteAnalysis(town_.network());
  for (int i = 0; i < 2; ++i) still.Add(L"Stops", town_.Point('B'));
  const WrittenDirections written(still);
  EXPECT_THAT(written.Column(L"DirectionPoints", L"StopID", L"DirectionPointType <= 51"), ElementsAre("1", "2"));
  EXPECT_EQ(town_.LettersOn(*Get(written.Street().back(), &IRZStreetDirection::get_ManeuverPoint)), "B");
}

TEST_F(Writers, ClassesHaveTheFieldsThatTheAnalysisNeeds) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const auto dataset = workspace->CreateFeatureDataset(L"Trips", SpatialReference::Wgs84());
  // A field of this name added to the stops is taken over as the last field of the points, with
  // the value of the stop.
  routes_.table(L"Stops")->AddField({L"StopOID"});
  routes_.Edit(L"Stops", 2, {{L"StopOID", 77}});
  ASSERT_OK(routes_.Solve());
  // The spatial reference asked for is 3857, but the class inside the feature dataset has that of
  // the dataset, 4326.
  ASSERT_OK(engine_->CreateDirectionFeatureOutputsInSpatialReference(dataset, SpatialReference::FromCode(3857),
                                                                     L"Turns", {}, &routes_.context(), output_));
  const Ref<Table> points = workspace->OpenTable(L"Turns");
  std::vector<std::wstring> names;
  for (const Field& field : *points->GetFields()) names.push_back(field.name);
  EXPECT_EQ(Join(names, L" "),
            L"ObjectID Shape RouteID Sequence DirectionPointType StopID DisplayText ArrivalTime ArrivalUTCOffset Name "
            L"ExitName AlternateName IntersectingName BranchName TowardName Level ShortVoiceInstruction "
            L"VoiceInstruction Azimuth StopOID");
  EXPECT_EQ(points->GetSpatialReference()->FactoryCode(), 4326);
  EXPECT_EQ(Require<ICodedValueDomain>((*points->GetFields())[4].domain)->CodeCount(), 46);
  EXPECT_FAILS(E_UNEXPECTED, engine_->CreateDirectionsTextOutput(points, {}, &routes_.context(), output_));

  // Generating must get along without a field that was deleted after the class was created.
  points->DeleteField(L"DisplayText");
  ASSERT_OK(engine_->GenerateContextDirections(nullptr, &routes_.context(), nullptr, output_, Make<Messages>()));
  EXPECT_THAT(points->SelectIds({.where = L"StopOID = 77"}), ElementsAre(4));
}

TEST_F(Writers, ATargetThatIsNoContainerIsRefused) {
  ASSERT_OK(routes_.Solve());
  // An array can be put as the container without complaint; the refusal comes when the directions
  // are generated.
  ASSERT_OK(output_->putref_StreetDirectionsContainer(Make<ObjectArray>()));
  EXPECT_EQ(engine_->GenerateContextDirections(nullptr, &routes_.context(), nullptr, output_, Make<Messages>()),
            E_UNEXPECTED);
}

/// A run asks twice for each route whether to go on.
class HeapWatch final : public TrackCancel {
 public:
  bool Continue() override {
    const struct mallinfo2 heap = mallinfo2();
    // Samples are taken only while there is reserved room, since growing the vector would itself
    // add to the heap being measured; without a reserve nothing is recorded. The sum covers blocks
    // in use and those mapped directly.
    if (bytes.size() < bytes.capacity()) bytes.push_back(static_cast<double>(heap.uordblks + heap.hblkhd));
    return true;
  }

  std::vector<double> bytes;
};

TEST_F(Writers, AFileDatabaseIndexesTheRouteOfEachPointAndThePointOfEachLine) {
  ASSERT_OK(routes_.Solve());
  const TemporaryFolder folder;
  const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "directions.lms"));
  ASSERT_OK(engine_->CreateDirectionFeatureOutputs(database, {}, {}, &routes_.context(), output_));
  const std::string file = (folder.path() / "directions.lms/data.gpkg").string();
  // The plan has to search the index by the key, as (RouteID=?) shows, and not just scan it.
  EXPECT_THAT(QueryPlan(file, "SELECT ObjectID FROM DirectionPoints WHERE RouteID = 1"),
              testing::AllOf(HasSubstr("INDEX"), HasSubstr("(RouteID=?)")));
  EXPECT_THAT(QueryPlan(file, "SELECT ObjectID FROM DirectionLines WHERE DirectionPointID = 1"),
              testing::AllOf(HasSubstr("INDEX"), HasSubstr("(DirectionPointID=?)")));
}

TEST_F(Writers, MemoryStaysFlatOverThousandsOfRoutes) {
  constexpr size_t kRoutes = 3000;
  for (size_t route = 0; route < kRoutes; ++route) {
    for (const char* street : {"AB", "BD"})
      routes_.Add(L"Stops", town_.Point(street), {{L"RouteName", std::to_wstring(route)}});
  }
  ASSERT_OK(routes_.Solve());
  const TemporaryFolder folder;
  const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "directions.lms"));
  ASSERT_OK(engine_->CreateDirectionFeatureOutputs(database, {}, {}, &routes_.context(), output_));
  ASSERT_OK(engine_->CreateDirectionsTextOutput(database, {}, &routes_.context(), output_));
  const auto watch = Make<HeapWatch>();
  // Two samples for each route make about 6000; there is room for twice as many, so the vector
  // does not run full.
  watch->bytes.reserve(4 * kRoutes);
  ASSERT_OK(engine_->GenerateContextDirections(nullptr, &routes_.context(), watch, output_, Make<Messages>()));

  EXPECT_EQ(database->OpenTable(L"DirectionPoints")->RowCount(), int64_t{4 * kRoutes});
  // What does grow is the database's page cache and the entries that wait for its spatial index.
  const double growth_per_route = (watch->bytes.back() - watch->bytes.end()[-4000]) / 2000;
  // The comparison reaches back 4000 samples, which at two for each route is about 2000 routes,
  // and so leaves out the growth during the first thousand or so.
  RecordProperty("bytes_per_route", static_cast<int>(growth_per_route));
  EXPECT_LT(growth_per_route, 4000);
}

}  // namespace
}  // namespace kovu::test
