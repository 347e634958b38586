/*
 * Solves a closest-facility analysis on a town of two blocks, fills server results from its layer
 * and compares them with the solved tables. The fixture binds the layer to the analysis's context
 * once, so whatever a test solves later is what Fill reads through that layer. Solver settings are
 * therefore made before Solve, and Solve comes before Fill. Further tests save and load the filled
 * results as streams and XML of several document versions, and hand them the directions written
 * from the same context.
 */
#include "travexor/server/closest_facility_results.h"

#include <gmock/gmock.h>

#include "platform/framework/object_stream.h"
#include "tests/support/solving/analysis.h"
#include "tests/travexor/server/solved_layers.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver_kinds/closest_facility.h"
#include "travexor/server/closest_facility_params.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"

namespace kovu::test {
namespace {

using testing::AnyOf;
using testing::Contains;
using testing::Not;

/// A closest-facility request. Its checksum is set, so that a test can see that the answer does not take it.
class FacilityRequest final : public Request<RZServerClosestFacilityParams> {
 public:
  // The request is built on the solver of the analysis, so that both speak of the same settings.
  explicit FacilityRequest(const IRZSolver& solver) : Request(solver) { checksum = L"unused"; }

  // The route lines follow a flag of their own, while the tables below share the flag all.
  HRESULT get_ReturnCFRouteGeometries(bool* value) override { return Give(value, geometries); }
  HRESULT get_ReturnCFRoutes(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnFacilities(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnIncidents(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnBarriers(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnPolylineBarriers(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnPolygonBarriers(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnTraversedEdges(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnTraversedJunctions(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnTraversedTurns(bool* value) override { return Give(value, all); }
};

/// One facility at A and incidents at C, B and F: the routes cost 2, 1 and 3 minutes.
class ClosestFacilityResultsTest : public testing::Test {
 protected:
  // The analysis is built on the town's network, so town_ has to be declared, and thereby
  // initialised, before closest_.
  ClosestFacilityResultsTest()
      : town_(Streets(kTwoBlocks).Build()),
        closest_(town_.network(), Create<IRZSolver>(CLSID_RZClosestFacilitySolver)) {
    closest_.AddPlace(L"Facilities", town_, town_.At('A'), {{L"Name", std::wstring(L"A")}});
    // The incidents are deliberately out of order by cost: totals of 2, 1, 3 can only come from
    // the order of the incidents, not from sorting.
    for (const char letter : std::string_view("CBF")) {
      closest_.AddPlace(L"Incidents", town_, town_.At(letter), {{L"Name", std::wstring(1, letter)}});
    }
    layer_ = Create<IRZLayer>(CLSID_RZLayer);
    Check(layer_->putref_Context(&closest_.context()));
  }

  // Uses EXPECT_OK, since the ASSERT macros of GoogleTest return without a value and cannot stand
  // in a function that returns one. A failed Fill is reported, and the test goes on with the
  // results as they are.
  Ref<RZServerClosestFacilityResults> Fill(FacilityRequest& request) {
    auto results = Make<RZServerClosestFacilityResults>();
    EXPECT_OK(results->Fill(layer_, properties_, &request));
    return results;
  }

  // Makes a new request on each call, so a test can change the flags of one without touching
  // another.
  Ref<FacilityRequest> Request() const { return Make<FacilityRequest>(closest_.solver()); }

  TestNetwork town_;
  Analysis closest_;
  Ref<IRZLayer> layer_;
  Ref<IRZServerProperties> properties_ = ServerProperties();
};

TEST_F(ClosestFacilityResultsTest, CopiesTheSolvedClassesAndReportsTheLargestTotal) {
  // Plain true shapes carry no measures, which the has_m check on the routes below relies on.
  Check(closest_.settings<IRZClosestFacilitySolver>()->put_OutputLines(OutputLineType::kTrueShape));
  ASSERT_OK(closest_.Solve());
  const Ref<RZServerClosestFacilityResults> results = Fill(*Request());

  // Pairs each getter with the name of the analysis class whose rows it must give back.
  const std::pair<HRESULT (IRZServerClosestFacilityResults::*)(Ref<Table>*), std::wstring_view> copies[] = {
      {&IRZServerClosestFacilityResults::get_CFRoutes, L"CFRoutes"},
      {&IRZServerClosestFacilityResults::get_Facilities, L"Facilities"},
      {&IRZServerClosestFacilityResults::get_Incidents, L"Incidents"},
      {&IRZServerClosestFacilityResults::get_Barriers, L"Barriers"},
      {&IRZServerClosestFacilityResults::get_PolylineBarriers, L"PolylineBarriers"},
      {&IRZServerClosestFacilityResults::get_PolygonBarriers, L"PolygonBarriers"}};
  for (const auto& [getter, name] : copies) {
    const Ref<Table> copy = Get(results, getter);
    ASSERT_TRUE(copy) << ToUtf8(name);
    // Both sides are read through the fields of the copy, so a field that the copy lacks does not
    // fail here. The checks on Total_Minutes and Total_Meters below look at the choice of fields
    // itself.
    EXPECT_EQ(RowValues(*copy, FieldNames(*copy)), RowValues(*closest_.table(name), FieldNames(*copy))) << ToUtf8(name);
  }
  const Ref<Table> routes = Get(results, &IRZServerClosestFacilityResults::get_CFRoutes);
  EXPECT_EQ(routes->RowCount(), 3);
  EXPECT_THAT(FieldNames(*routes), Contains(L"Total_Minutes"));
  EXPECT_THAT(FieldNames(*routes), Not(Contains(L"Total_Meters")));
  EXPECT_FALSE(routes->GetGeometryDef()->has_m);

  EXPECT_THAT(Get(results, &IRZServerClosestFacilityResults::get_TotalImpedances)->Items(), AreNear({2, 1, 3}));
  // The metrics get one number for the whole solve, the largest of the totals: of 2, 1 and 3 that
  // is 3.
  EXPECT_THAT(GetPerformanceMetrics().Impedances(), AreNear({3}));
  ASSERT_TRUE(results->CFRouteGeometries());
  ASSERT_EQ(results->CFRouteGeometries()->size(), 3u);
  // The letters may run either way along the line. Only the first two routes are spelled out,
  // since F lies three streets from A by several ways: A-B-C-F, A-B-E-F and A-D-E-F.
  EXPECT_THAT(town_.LettersOn(*As<Geometry>((*results->CFRouteGeometries())[0])), AnyOf("ABC", "CBA"));
  EXPECT_THAT(town_.LettersOn(*As<Geometry>((*results->CFRouteGeometries())[1])), AnyOf("AB", "BA"));

  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringTaskName), L"ClosestFacility");
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringNumObjects), 3);
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringCostUnits), -1.0);
  // No checksum: the request's is not looked at.
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_Checksum), L"");
}

TEST_F(ClosestFacilityResultsTest, CopiesTheTraversedElementsAndOnlyWhatTheRequestAsksFor) {
  // The traversal is read from the context's result after the solve, so it has to be asked for
  // before it.
  Check(closest_.settings<IRZClosestFacilitySolver>()->put_CreateTraversalResult(true));
  ASSERT_OK(closest_.Solve());
  const Ref<RZServerClosestFacilityResults> results = Fill(*Request());
  // Require stops the test here if the result cannot be queried for its traversal, before any
  // table is compared.
  const auto traversal = Require<IRZTraversalResultQuery>(Get(&closest_.context(), &IRZContext::get_Result));
  const std::pair<ElementType, HRESULT (IRZServerClosestFacilityResults::*)(Ref<Table>*)> elements[] = {
      {ElementType::kEdge, &IRZServerClosestFacilityResults::get_TraversedEdges},
      {ElementType::kJunction, &IRZServerClosestFacilityResults::get_TraversedJunctions},
      {ElementType::kTurn, &IRZServerClosestFacilityResults::get_TraversedTurns}};
  for (const auto& [type, getter] : elements) {
    const Ref<Table> solved = Get(traversal, &IRZTraversalResultQuery::get_ElementClass, type);
    const Ref<Table> copied = Get(results, getter);
    ASSERT_TRUE(solved && copied);
    EXPECT_EQ(RowValues(*copied, FieldNames(*copied)), RowValues(*solved, FieldNames(*copied)));
  }
  // A-B-C, A-B, and three streets to F.
  EXPECT_EQ(Get(results, &IRZServerClosestFacilityResults::get_TraversedEdges)->RowCount(), 6);

  // The same solved layer is filled again with the flags off, so whatever is now absent is absent
  // because of the request and not because of the solve.
  const Ref<FacilityRequest> request = Request();
  request->all = false;
  request->geometries = false;
  const Ref<RZServerClosestFacilityResults> bare = Fill(*request);
  for (auto getter :
       {&IRZServerClosestFacilityResults::get_CFRoutes, &IRZServerClosestFacilityResults::get_Facilities,
        &IRZServerClosestFacilityResults::get_Incidents, &IRZServerClosestFacilityResults::get_TraversedEdges}) {
    EXPECT_FALSE(Get(bare, getter));
  }
  EXPECT_FALSE(bare->CFRouteGeometries());
  // The totals do not hang on any of these flags: there is still one for each of the three routes.
  EXPECT_EQ(Get(bare, &IRZServerClosestFacilityResults::get_TotalImpedances)->Items().size(), 3u);
}

TEST_F(ClosestFacilityResultsTest, RouteLinesKeepTheirMeasuresOnlyWhenTheSolveWroteThem) {
  Check(closest_.settings<IRZClosestFacilitySolver>()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
  ASSERT_OK(closest_.Solve());
  const Ref<RZServerClosestFacilityResults> results = Fill(*Request());
  // The measures show both in the table's geometry definition and in the separate list of route
  // lines. The incidents, which are no lines, stay without them.
  EXPECT_TRUE(Get(results, &IRZServerClosestFacilityResults::get_CFRoutes)->GetGeometryDef()->has_m);
  EXPECT_TRUE(As<Geometry>((*results->CFRouteGeometries())[0])->HasM());
  EXPECT_FALSE(Get(results, &IRZServerClosestFacilityResults::get_Incidents)->GetGeometryDef()->has_m);
}

TEST_F(ClosestFacilityResultsTest, AFailedSolveAnswersOnlyItsRecordSets) {
  ASSERT_OK(closest_.Solve());
  auto results = Make<RZServerClosestFacilityResults>();
  // The error code has to be set before Fill, which reads it to decide what to copy. The solve
  // itself succeeded, so the difference from the other tests comes from this code alone.
  Check(results->put_SolveErrorCode(E_FAIL));
  // Fill still succeeds: a failed solve is a result to report, not an error of the copying.
  ASSERT_OK(results->Fill(layer_, properties_, Request()));
  EXPECT_TRUE(Get(results, &IRZServerClosestFacilityResults::get_Incidents));
  EXPECT_TRUE(Get(results, &IRZServerClosestFacilityResults::get_CFRoutes));
  EXPECT_FALSE(Get(results, &IRZServerClosestFacilityResults::get_TotalImpedances));
  EXPECT_FALSE(Get(results, &IRZServerClosestFacilityResults::get_TraversedEdges));
  EXPECT_FALSE(results->CFRouteGeometries());
  // An empty name and a count of -1 show that nothing was metered, where a good solve gives
  // ClosestFacility and 3.
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringTaskName), L"");
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringNumObjects), -1);
}

TEST_F(ClosestFacilityResultsTest, AContextWithoutTheClassesFails) {
  // A route analysis has a valid context but not the classes of a closest-facility one, so Fill
  // must return an error rather than leave its tables null.
  Analysis route(town_.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
  const Ref<IRZLayer> layer = Create<IRZLayer>(CLSID_RZLayer);
  Check(layer->putref_Context(&route.context()));
  auto results = Make<RZServerClosestFacilityResults>();
  EXPECT_FAILS(kMissingAnalysisClass, results->Fill(layer, properties_, Request()));
}

TEST_F(ClosestFacilityResultsTest, StreamsAndXmlKeepWhatEachVersionKnows) {
  ASSERT_OK(closest_.Solve());
  const Ref<RZServerClosestFacilityResults> results = Fill(*Request());
  Check(results->put_LayerToken(L"_ags_cf"));

  const Bytes saved = SaveObject(results);
  const Ref<RZServerClosestFacilityResults> copy = Require<RZServerClosestFacilityResults>(LoadObject(saved));
  // Saving the loaded copy must give the same bytes, which covers the members that no getter is
  // called for here.
  EXPECT_EQ(SaveObject(copy), saved);
  EXPECT_EQ(Get(copy, &IRZServerSolverResults::get_LayerToken), L"_ags_cf");
  EXPECT_FALSE(Get(copy, &IRZServerClosestFacilityResults::get_TraversedEdges));

  struct Case {
    DocumentVersion version;
    bool polygon_barriers;
  };
  // Polygon barriers are in the stream from version 4 on; versions 2 and 3 leave them out but keep
  // the three routes.
  for (const Case c : {Case{2, false}, Case{3, false}, Case{4, true}}) {
    const auto old = Require<RZServerClosestFacilityResults>(LoadObject(SaveObject(results, c.version)));
    EXPECT_EQ(Get(old, &IRZServerClosestFacilityResults::get_PolygonBarriers) != nullptr, c.polygon_barriers)
        << c.version;
    EXPECT_EQ(Get(old, &IRZServerClosestFacilityResults::get_CFRoutes)->RowCount(), 3) << c.version;
  }
  // Versions 0 and 1 cannot hold these results at all, and loading what was saved gives null
  // instead of throwing.
  for (DocumentVersion version : {0, 1}) EXPECT_FALSE(LoadObject(SaveObject(results, version))) << version;

  const XmlDocument xml = ObjectToXml(results);
  const auto from_xml = Require<RZServerClosestFacilityResults>(ObjectFromXml(xml));
  for (auto getter :
       {&IRZServerClosestFacilityResults::get_CFRoutes, &IRZServerClosestFacilityResults::get_Facilities,
        &IRZServerClosestFacilityResults::get_Incidents, &IRZServerClosestFacilityResults::get_PolylineBarriers}) {
    const Ref<Table> original = Get(results, getter);
    const Ref<Table> read = Get(from_xml, getter);
    ASSERT_TRUE(read);
    // Each side is read through its own fields, unlike in the first test, so a field lost on the
    // way through XML shows up in any table that has rows.
    EXPECT_EQ(RowValues(*read, FieldNames(*read)), RowValues(*original, FieldNames(*original)));
  }
  EXPECT_EQ(Get(from_xml, &IRZServerClosestFacilityResults::get_TotalImpedances)->Items(),
            Get(results, &IRZServerClosestFacilityResults::get_TotalImpedances)->Items());
  ASSERT_TRUE(from_xml->CFRouteGeometries());
  EXPECT_EQ(from_xml->CFRouteGeometries()->size(), 3u);

  // The namespace is mapped to a document version first, and the barriers that this version does
  // not know are left out as they are in a stream.
  const XmlDocument oldest = ObjectToXml(results, XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_93));
  EXPECT_TRUE(oldest.Root().Child(L"CFRoutes"));
  EXPECT_FALSE(oldest.Root().Child(L"PolygonBarriers"));
}

TEST_F(ClosestFacilityResultsTest, TakesCopiesOfTheDirectionsThatTheSolveWrote) {
  ASSERT_OK(closest_.Solve());
  const Ref<RZServerClosestFacilityResults> results = Fill(*Request());
  const Ref<IRZDirectionsOutput> output = WriteDirections(closest_.context());
  // The directions are written from the solved context and handed over after Fill, as a step of
  // their own. One call feeds the full directions, the compact ones and the direction lines, each
  // read back below.
  ASSERT_OK(results->put_Directions(Request(), output));
  ASSERT_TRUE(results->Directions());
  // One set of directions for each route, so 3.
  EXPECT_EQ(Get(results->Directions(), &IRZStreetDirectionsArray::get_Count), 3);
  const auto compact = Get(results, &IRZServerClosestFacilityResults::get_CompactDirections);
  ASSERT_TRUE(compact);
  EXPECT_EQ(Get(compact, &IRZCompactStreetDirectionsArray::get_Count), 3);
  // The lines arrive as a variant of bytes that holds the writer's JSON text in UTF-8, not as a
  // string.
  const Variant lines = Get(results, &IRZServerSolverResultsImpl::get_DirectionLines);
  ASSERT_TRUE(lines.GetBytes());
  EXPECT_EQ(std::string(lines.GetBytes()->begin(), lines.GetBytes()->end()),
            ToUtf8(Get(output, &IRZDirectionsOutput::get_DirectionLinesJsonWriter)->text()));

  const auto copy = Require<RZServerClosestFacilityResults>(LoadObject(SaveObject(results)));
  ASSERT_TRUE(copy->Directions());
  EXPECT_EQ(Get(copy->Directions(), &IRZStreetDirectionsArray::get_Count), 3);
  // A stream keeps the directions but not the direction lines, so the loaded copy has no bytes
  // here.
  EXPECT_FALSE(Get(copy, &IRZServerSolverResultsImpl::get_DirectionLines).GetBytes());
}

}  // namespace
}  // namespace kovu::test
