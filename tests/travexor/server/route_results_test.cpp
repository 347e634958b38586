/*
 * Fills route answers from a small solved street network and checks what they take over: fields,
 * shapes, totals, checksum, metering values and directions, and what is left after a trip through
 * a stream or XML. The fixture puts three stops on the network and hangs a layer on the analysis
 * context, so solver, layer and request share one set of settings. The order within a test is
 * therefore settings, solve, request, fill: a request copies the layer's settings when it is made.
 * The two closing tests work on answers that were filled by hand and need no network.
 */
#include "travexor/server/route_results.h"
#include "travexor/interfaces/class_ids/solvers.h"

#include <gmock/gmock.h>

#include "platform/cartography/map_export.h"
#include "platform/framework/json.h"
#include "platform/framework/json_writer.h"
#include "platform/framework/object_stream.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "tests/support/solving/analysis.h"
#include "tests/travexor/server/solved_layers.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/route_params.h"
#include "travexor/server/stops_checksum.h"

namespace kovu::test {
namespace {

using testing::Contains;
using testing::ElementsAreArray;
using testing::Not;

/// Asks for every part of the answer, or for the geometries alone.
void ReturnAll(RZServerRouteParams& request, bool all) {
  // The eight switches are set through member pointers so that they get the same value. A further
  // record set of the answer needs its switch in this list, or requests from the fixture leave it
  // at the layer's setting.
  for (auto put :
       {&IRZServerRouteParams::put_ReturnRoutes, &IRZServerRouteParams::put_ReturnStops,
        &IRZServerRouteParams::put_ReturnBarriers, &IRZServerRouteParams::put_ReturnPolylineBarriers,
        &IRZServerRouteParams::put_ReturnPolygonBarriers, &IRZServerRouteParams::put_ReturnTraversedEdges,
        &IRZServerRouteParams::put_ReturnTraversedJunctions, &IRZServerRouteParams::put_ReturnTraversedTurns}) {
    Check((request.*put)(all));
  }
  // Stays on for both values of `all`. With false the record sets come back null while the route
  // geometries are still there, which the test of totals and checksum relies on.
  Check(request.put_ReturnRouteGeometries(true));
}

// The members are built in the order of their declaration: the analysis opens the network that
// `town_` holds, so `town_` has to stay ahead of `route_`. The layer gets its context in the
// constructor's body, once the analysis exists.
class RouteResultsTest : public testing::Test {
 protected:
  RouteResultsTest()
      : town_(Streets(kTwoBlocks).Build()), route_(town_.network(), Create<IRZSolver>(CLSID_RZRouteSolver)) {
    // The stops go in as A, C, F, each named by its letter. That is also the order of the visit
    // unless a test asks for the best sequence, and it gives the path A, B, C, F that later checks
    // spell out.
    for (const char letter : std::string_view("ACF")) {
      route_.AddPlace(L"Stops", town_, town_.At(letter), {{L"Name", std::wstring(1, letter)}});
    }
    layer_ = Create<IRZLayer>(CLSID_RZLayer);
    Check(layer_->putref_Context(&route_.context()));
  }

  // A failed fill is reported but does not end the test, so the caller still gets the object. Null
  // `properties` stands for the fixture's own and is not passed on as null. Tests that expect a
  // failure call the answer's Fill themselves.
  Ref<RZServerRouteResults> Fill(RZServerRouteParams& request, IRZServerProperties* properties = nullptr) {
    auto results = Make<RZServerRouteResults>();
    EXPECT_OK(results->Fill(layer_, properties ? properties : properties_.get(), &request));
    return results;
  }

  /// A request on the layer as it is, for every part of the answer.
  Ref<RZServerRouteParams> Request() const {
    // The settings are read from the layer at this moment. A change to the solver afterwards does
    // not reach a request that was already made, which is why tests ask for a new one after
    // changing an option.
    const auto request = Make<RZServerRouteParams>();
    Check(request->InitializeFromLayer(layer_, nullptr, properties_, false));
    Check(request->putref_OutputSpatialReference(nullptr));
    ReturnAll(*request, true);
    return request;
  }

  TestNetwork town_;
  Analysis route_;
  Ref<IRZLayer> layer_;
  Ref<IRZServerProperties> properties_ = ServerProperties();
};

TEST_F(RouteResultsTest, CopiesTheSolvedClassesWithoutTheFieldsThatTheSolveLeftMeaningless) {
  Check(route_.settings<IRZRouteSolver>()->put_OutputLines(OutputLineType::kTrueShape));
  ASSERT_OK(route_.Solve());
  const Ref<RZServerRouteResults> results = Fill(*Request());

  const Ref<Table> routes = Get(results, &IRZServerRouteResults::get_Routes);
  ASSERT_TRUE(routes);
  // The copied table's own field list is used to read both tables below, so the comparison covers
  // the fields that were kept, while the omitted ones are checked by name.
  const std::vector<std::wstring> route_fields = FieldNames(*routes);
  EXPECT_THAT(route_fields, Contains(L"Total_Minutes"));
  for (std::wstring_view omitted : {L"Total_Meters", L"StartTime", L"EndTimeUTC"}) {
    EXPECT_THAT(route_fields, Not(Contains(omitted)));
  }
  EXPECT_EQ(RowValues(*routes, route_fields), RowValues(*route_.table(L"Routes"), route_fields));
  EXPECT_FALSE(routes->GetGeometryDef()->has_m);

  const Ref<Table> stops = Get(results, &IRZServerRouteResults::get_Stops);
  ASSERT_TRUE(stops);
  const std::vector<std::wstring> stop_fields = FieldNames(*stops);
  EXPECT_THAT(stop_fields, Not(Contains(L"Cumul_Meters")));
  EXPECT_EQ(RowValues(*stops, stop_fields), RowValues(*route_.table(L"Stops"), stop_fields));
  // Classes without rows come as tables of zero rows. That differs from a class that was not asked
  // for, whose getter gives null.
  for (auto getter : {&IRZServerRouteResults::get_Barriers, &IRZServerRouteResults::get_PolylineBarriers,
                      &IRZServerRouteResults::get_PolygonBarriers}) {
    const Ref<Table> barriers = Get(results, getter);
    ASSERT_TRUE(barriers);
    EXPECT_EQ(barriers->RowCount(), 0);
  }
}

TEST_F(RouteResultsTest, KeepsWhatTheRequestAccumulatedOrTheServerAsksForWhole) {
  route_.Accumulate({L"Meters"});
  ASSERT_OK(route_.Solve());
  EXPECT_THAT(FieldNames(*Get(Fill(*Request()), &IRZServerRouteResults::get_Routes)), Contains(L"Total_Meters"));
  // A request may name the attribute in any case, as the solve reads it; the fields are named as the network spells it.
  const Ref<RZServerRouteParams> in_capitals = Request();
  Check(Require<IRZSolverDefinition>(in_capitals)
            ->put_AccumulateAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"METERS"})));
  const Ref<RZServerRouteResults> results_in_capitals = Fill(*in_capitals);
  EXPECT_THAT(FieldNames(*Get(results_in_capitals, &IRZServerRouteResults::get_Routes)), Contains(L"Total_Meters"));
  EXPECT_THAT(FieldNames(*Get(results_in_capitals, &IRZServerRouteResults::get_Stops)), Contains(L"Cumul_Meters"));

  // Nothing is accumulated any more, so the server property alone can bring the otherwise omitted
  // fields back. The field lists are compared whole, including their order.
  route_.Accumulate({});
  ASSERT_OK(route_.Solve());
  const auto all_fields = ServerProperties({{L"ReturnAllFields", L"TRUE"}});
  const Ref<RZServerRouteResults> results = Fill(*Request(), all_fields);
  EXPECT_TRUE(results->OmittedFields().empty());
  EXPECT_EQ(FieldNames(*Get(results, &IRZServerRouteResults::get_Routes)), FieldNames(*route_.table(L"Routes")));
}

TEST_F(RouteResultsTest, TotalsShapesChecksumAndMeteringFollowTheSolve) {
  ASSERT_OK(route_.Solve());
  const Ref<RZServerRouteParams> request = Request();
  ReturnAll(*request, false);
  const Ref<RZServerRouteResults> results = Fill(*request);

  // A to C is two streets, C to F one.
  EXPECT_THAT(Get(results, &IRZServerRouteResults::get_TotalImpedances)->Items(), AreNear({3}));
  EXPECT_THAT(GetPerformanceMetrics().Impedances(), AreNear({3}));
  EXPECT_FALSE(Get(results, &IRZServerRouteResults::get_Routes));
  ASSERT_TRUE(results->RouteGeometries());
  ASSERT_EQ(results->RouteGeometries()->size(), 1u);
  EXPECT_EQ(town_.LettersOn(*As<Geometry>((*results->RouteGeometries())[0])), "ABCF");

  const std::vector<int32_t> source_ids = route_.Column<int32_t>(L"Stops", L"SourceOID");
  Bytes id_bytes;
  // The expected checksum is made of the raw four bytes of the street id of each stop, in stop
  // order: three stops give 12 bytes, which are then encoded as text. Other streets or another
  // order of stops give other bytes.
  for (int32_t id : source_ids) {
    const auto* raw = reinterpret_cast<const uint8_t*>(&id);
    id_bytes.insert(id_bytes.end(), raw, raw + 4);
  }
  const std::wstring checksum = Get(results, &IRZServerSolverResultsImpl::get_Checksum);
  EXPECT_EQ(checksum, EncodeChecksumText(id_bytes));
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringTaskName), L"simple::Route");
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringNumObjects), 1);
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringCostUnits), -1.0);

  // A request that hands back the checksum of its own stops is metered as a repeat: the checksum
  // stays the same, but the task name changes from simple::Route to waypoint::Route.
  Check(request->put_Checksum(checksum));
  const Ref<RZServerRouteResults> again = Fill(*request);
  EXPECT_EQ(Get(again, &IRZServerSolverResultsImpl::get_Checksum), checksum);
  EXPECT_EQ(Get(again, &IRZServerSolverResultsImpl::get_MeteringTaskName), L"waypoint::Route");

  // There is no new solve here. The task name follows the setting that the fresh request copies
  // from the layer, not the rows that were solved.
  Check(route_.settings<IRZRouteSolver>()->put_FindBestSequence(true));
  EXPECT_EQ(Get(Fill(*Request()), &IRZServerSolverResultsImpl::get_MeteringTaskName), L"tsp::Route");
}

TEST_F(RouteResultsTest, AFailedSolveAnswersOnlyItsRecordSets) {
  ASSERT_OK(route_.Solve());
  auto results = Make<RZServerRouteResults>();
  // The error code has to be there before the fill, which reads it. The context does hold a good
  // solve, so the code alone is what keeps totals, geometries, checksum and metering count out of
  // the answer.
  Check(results->put_SolveErrorCode(E_FAIL));
  ASSERT_OK(results->Fill(layer_, properties_, Request()));
  EXPECT_TRUE(Get(results, &IRZServerRouteResults::get_Stops));
  EXPECT_TRUE(Get(results, &IRZServerRouteResults::get_Routes));
  EXPECT_FALSE(Get(results, &IRZServerRouteResults::get_TotalImpedances));
  EXPECT_FALSE(results->RouteGeometries());
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_Checksum), L"");
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringNumObjects), -1);
}

TEST_F(RouteResultsTest, RouteLinesKeepTheirMeasuresOnlyWhenTheSolveWroteThem) {
  Check(route_.settings<IRZRouteSolver>()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
  ASSERT_OK(route_.Solve());
  const Ref<RZServerRouteResults> results = Fill(*Request());
  EXPECT_TRUE(Get(results, &IRZServerRouteResults::get_Routes)->GetGeometryDef()->has_m);
  EXPECT_TRUE(As<Geometry>((*results->RouteGeometries())[0])->HasM());
}

TEST_F(RouteResultsTest, AContextWithoutTheClassesFails) {
  // The context lies on the same network, but the solver is of another kind, so its classes are
  // not those that a route answer copies.
  Analysis closest(town_.network(), Create<IRZSolver>(CLSID_RZODCostMatrixSolver));
  const Ref<IRZLayer> layer = Create<IRZLayer>(CLSID_RZLayer);
  Check(layer->putref_Context(&closest.context()));
  auto results = Make<RZServerRouteResults>();
  EXPECT_FAILS(kMissingAnalysisClass, results->Fill(layer, properties_, Request()));
  EXPECT_FAILS(E_INVALIDARG, results->Fill(nullptr, properties_, Request()));
}

TEST_F(RouteResultsTest, StreamsKeepWhatEachDocumentVersionKnows) {
  ASSERT_OK(route_.Solve());
  const Ref<RZServerRouteResults> results = Fill(*Request());
  auto messages = Make<Messages>();
  messages->AddWarning(L"Slow streets.", 7);
  Check(results->putref_SolveMessages(messages));
  Check(results->put_LayerToken(L"_ags_1234"));

  const Ref<RZServerRouteResults> copy = Require<RZServerRouteResults>(LoadObject(SaveObject(results)));
  // Saving the copy again must give the same bytes, which catches a member that is written but not
  // read back. The traversal is absent from the copy all the same, so it is no part of the stream.
  EXPECT_EQ(SaveObject(copy), SaveObject(results));
  EXPECT_EQ(Get(copy, &IRZServerSolverResults::get_LayerToken), L"_ags_1234");
  EXPECT_EQ(Get(copy, &IRZServerSolverResults::get_SolveMessages)->All(), messages->All());
  EXPECT_EQ(Get(copy, &IRZServerSolverResultsImpl::get_Checksum),
            Get(results, &IRZServerSolverResultsImpl::get_Checksum));
  const Ref<Table> stops = Get(copy, &IRZServerRouteResults::get_Stops);
  EXPECT_EQ(RowValues(*stops, FieldNames(*stops)),
            RowValues(*Get(results, &IRZServerRouteResults::get_Stops), FieldNames(*stops)));
  EXPECT_FALSE(Get(copy, &IRZServerRouteResults::get_TraversedEdges));

  struct Case {
    DocumentVersion version;
    bool token;
    bool polygon_barriers;
  };
  // Each case gives an older version and whether token and polygon barriers survive it: both are
  // absent at 2 and 3 and present at 4 and 7. The stops come through in all four.
  for (const Case c : {Case{2, false, false}, Case{3, false, false}, Case{4, true, true}, Case{7, true, true}}) {
    const Ref<RZServerRouteResults> old = Require<RZServerRouteResults>(LoadObject(SaveObject(results, c.version)));
    EXPECT_EQ(Get(old, &IRZServerSolverResults::get_LayerToken), c.token ? L"_ags_1234" : L"") << c.version;
    EXPECT_EQ(Get(old, &IRZServerRouteResults::get_PolygonBarriers) != nullptr, c.polygon_barriers) << c.version;
    EXPECT_TRUE(Get(old, &IRZServerRouteResults::get_Stops)) << c.version;
    // The checksum came with version 8.
    EXPECT_EQ(Get(old, &IRZServerSolverResultsImpl::get_Checksum), L"") << c.version;
  }
  for (DocumentVersion version : {0, 1}) EXPECT_FALSE(LoadObject(SaveObject(results, version))) << version;
}

TEST_F(RouteResultsTest, XmlCarriesTheRecordSetsWhole) {
  ASSERT_OK(route_.Solve());
  const Ref<RZServerRouteResults> results = Fill(*Request());
  const Ref<RZServerRouteResults> copy = Require<RZServerRouteResults>(ObjectFromXml(ObjectToXml(results)));
  for (auto getter :
       {&IRZServerRouteResults::get_Routes, &IRZServerRouteResults::get_Stops, &IRZServerRouteResults::get_Barriers,
        &IRZServerRouteResults::get_PolygonBarriers, &IRZServerRouteResults::get_PolylineBarriers}) {
    const Ref<Table> original = Get(results, getter);
    const Ref<Table> read = Get(copy, getter);
    ASSERT_TRUE(read);
    EXPECT_EQ(FieldNames(*read), FieldNames(*original));
    EXPECT_EQ(RowValues(*read, FieldNames(*read)), RowValues(*original, FieldNames(*original)));
  }
  EXPECT_EQ(Get(copy, &IRZServerRouteResults::get_TotalImpedances)->Items(),
            Get(results, &IRZServerRouteResults::get_TotalImpedances)->Items());
  ASSERT_TRUE(copy->RouteGeometries());
  EXPECT_EQ(town_.LettersOn(*As<Geometry>((*copy->RouteGeometries())[0])), "ABCF");
  // The traversal travels only in the live answer.
  const auto traversal = Require<IRZTraversalResultQuery>(Get(&route_.context(), &IRZContext::get_Result));
  const std::pair<ElementType, HRESULT (IRZServerRouteResults::*)(Ref<Table>*)> elements[] = {
      {ElementType::kEdge, &IRZServerRouteResults::get_TraversedEdges},
      {ElementType::kJunction, &IRZServerRouteResults::get_TraversedJunctions},
      {ElementType::kTurn, &IRZServerRouteResults::get_TraversedTurns}};
  for (const auto& [type, getter] : elements) {
    const Ref<Table> solved = Get(traversal, &IRZTraversalResultQuery::get_ElementClass, type);
    const Ref<Table> copied = Get(results, getter);
    ASSERT_TRUE(solved && copied);
    EXPECT_EQ(RowValues(*copied, FieldNames(*copied)), RowValues(*solved, FieldNames(*copied)));
  }
  // The three edges are the streets A to B, B to C and C to F.
  EXPECT_EQ(Get(results, &IRZServerRouteResults::get_TraversedEdges)->RowCount(), 3);
  EXPECT_FALSE(Get(copy, &IRZServerRouteResults::get_TraversedEdges));
}

TEST_F(RouteResultsTest, ShapesComeInTheSpatialReferenceThatTheRequestAsksFor) {
  ASSERT_OK(route_.Solve());
  const Ref<RZServerRouteParams> request = Request();
  Check(request->putref_OutputSpatialReference(SpatialReference::Wgs84()));
  const Ref<RZServerRouteResults> results = Fill(*request);
  const Ref<Table> stops = Get(results, &IRZServerRouteResults::get_Stops);
  EXPECT_EQ(stops->GetSpatialReference()->FactoryCode(), 4326);
  const std::vector<Ref<Row>> solved = route_.Rows(L"Stops");
  const Ref<Cursor> cursor = stops->Search();
  // The copied rows are read in step with the solved ones, so both must come in the same order.
  // The expected shape is a copy, because projecting changes a geometry in place and would
  // otherwise alter the solved row.
  for (const Ref<Row>& row : solved) {
    const Ref<Row> copied = cursor->Next();
    ASSERT_TRUE(copied);
    Ref<Geometry> expected = row->ShapeCopy();
    expected->Project(SpatialReference::Wgs84());
    EXPECT_NEAR(copied->Shape()->Vertices()[0].x, expected->Vertices()[0].x, 1e-9);
    EXPECT_NEAR(copied->Shape()->Vertices()[0].y, expected->Vertices()[0].y, 1e-9);
  }
  const Ref<Geometry> line = As<Geometry>((*results->RouteGeometries())[0]);
  EXPECT_EQ(line->GetSpatialReference()->FactoryCode(), 4326);
}

TEST_F(RouteResultsTest, TakesCopiesOfTheDirectionsThatTheSolveWrote) {
  ASSERT_OK(route_.Solve());
  const Ref<RZServerRouteResults> results = Fill(*Request());
  const Ref<IRZDirectionsOutput> output = WriteDirections(route_.context());
  ASSERT_OK(results->put_Directions(Request(), output));

  const auto written =
      As<IRZStreetDirectionsContainer>(Get(output, &IRZDirectionsOutput::get_StreetDirectionsContainer));
  ASSERT_TRUE(results->Directions());
  ASSERT_EQ(Get(results->Directions(), &IRZStreetDirectionsArray::get_Count), 1);
  const Ref<IRZStreetDirections> route = Get(results->Directions(), &IRZStreetDirectionsArray::get_Element, 0);
  // The array belongs to the answer, but its element is the very object that the directions output
  // holds. A change made through one of them is seen through the other.
  EXPECT_TRUE(SameObject(route, Get(written, &IRZStreetDirectionsContainer::get_RouteDirections, 0)));
  EXPECT_GT(Get(route, &IRZStreetDirections::get_DirectionCount), 2);
  const Ref<IRZCompactStreetDirectionsArray> compact = Get(results, &IRZServerRouteResults::get_CompactDirections);
  ASSERT_TRUE(compact);
  EXPECT_EQ(Get(compact, &IRZCompactStreetDirectionsArray::get_Count), 1);

  const Variant points = Get(results, &IRZServerSolverResultsImpl::get_DirectionPoints);
  ASSERT_TRUE(points.GetBytes());
  const std::string text(points.GetBytes()->begin(), points.GetBytes()->end());
  EXPECT_EQ(text, ToUtf8(Get(output, &IRZDirectionsOutput::get_DirectionPointsJsonWriter)->text()));
  EXPECT_NO_THROW(Json::ParseUtf8(text));

  const Bytes saved = SaveObject(results);
  const Ref<RZServerRouteResults> copy = Require<RZServerRouteResults>(LoadObject(saved));
  EXPECT_EQ(SaveObject(copy), saved);
  ASSERT_TRUE(copy->Directions());
  EXPECT_EQ(
      Get(Get(copy->Directions(), &IRZStreetDirectionsArray::get_Element, 0), &IRZStreetDirections::get_DirectionCount),
      Get(route, &IRZStreetDirections::get_DirectionCount));
  const Ref<RZServerRouteResults> from_xml = Require<RZServerRouteResults>(ObjectFromXml(ObjectToXml(results)));
  ASSERT_TRUE(from_xml->Directions());
  EXPECT_EQ(Get(from_xml->Directions(), &IRZStreetDirectionsArray::get_Count), 1);
}

TEST(RouteResults, ANewerStreamIsRefusedBeforeAnyChange) {
  auto results = Make<RZServerRouteResults>();
  Check(results->put_LayerToken(L"kept"));
  // The stream holds nothing but its leading version number. Loading has to refuse on that number
  // before it resets a member, so the token that was set earlier must still be there.
  ObjectStream newer;
  newer.Write(int16_t{3});
  EXPECT_THROW(results->Load(newer), HrException);
  EXPECT_EQ(Get(results, &IRZServerSolverResults::get_LayerToken), L"kept");
}

TEST(RouteResults, XmlOfOldNamespacesLeavesOutWhatTheyDoNotKnow) {
  auto results = Make<RZServerRouteResults>();
  auto messages = Make<Messages>();
  messages->AddError(-2147024809, L"No route.");
  Check(results->putref_SolveMessages(messages));
  Check(results->put_SolveErrorCode(-2147024809));
  Check(results->put_LayerToken(L"token"));
  const auto picture = Make<carto::MapImage>();
  picture->width = 2;
  picture->height = 1;
  // The data ends in a zero byte on purpose: a form that took the bytes for text ending at a zero
  // would bring back four bytes instead of five.
  picture->data = {0x89, 'P', 'N', 'G', 0};
  Check(results->putref_MapImage(picture));
  const auto same_picture = [&](const Ref<RZServerRouteResults>& read) {
    const auto image = As<carto::MapImage>(Get(read, &IRZServerSolverResults::get_MapImage));
    return image && image->width == 2 && image->height == 1 && image->data == picture->data;
  };

  const Ref<RZServerRouteResults> copy = Require<RZServerRouteResults>(ObjectFromXml(ObjectToXml(results)));
  EXPECT_EQ(Get(copy, &IRZServerSolverResults::get_SolveErrorCode), -2147024809);
  EXPECT_EQ(Get(copy, &IRZServerSolverResults::get_LayerToken), L"token");
  EXPECT_EQ(Get(copy, &IRZServerSolverResults::get_SolveMessages)->All(), messages->All());
  EXPECT_TRUE(same_picture(copy));
  EXPECT_TRUE(same_picture(Require<RZServerRouteResults>(LoadObject(SaveObject(results)))));

  // The oldest namespace has no place for the error code and the token, so they read back as 0 and
  // empty text, while messages and picture are kept.
  const XmlDocument oldest = ObjectToXml(results, XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_92));
  const Ref<RZServerRouteResults> old = Require<RZServerRouteResults>(ObjectFromXml(oldest));
  EXPECT_EQ(Get(old, &IRZServerSolverResults::get_SolveErrorCode), 0);
  EXPECT_EQ(Get(old, &IRZServerSolverResults::get_LayerToken), L"");
  EXPECT_TRUE(Get(old, &IRZServerSolverResults::get_SolveMessages));
  EXPECT_TRUE(same_picture(old));

  const Ref<RZServerRouteResults> empty = Make<RZServerRouteResults>();
  // Members that were not set are left out of the XML altogether and not written as empty
  // elements.
  const XmlDocument bare = ObjectToXml(empty, XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_93));
  EXPECT_FALSE(bare.Root().Child(L"SolveMessages"));
  EXPECT_FALSE(bare.Root().Child(L"MapImage"));
}

}  // namespace
}  // namespace kovu::test
