/*
 * Solves a small service-area problem on a grid of six junctions and checks the answer filled from
 * the solved layer: its tables, geometry arrays, metering figures, streams and XML. The fixture
 * prepares the network, the settings and two facilities but does not solve, so a test can still
 * change what the solve depends on. Each test then solves and hands a request to Fill, which reads
 * the solved classes through the layer. The requests ask for everything, so a part missing from an
 * answer is due to the solver's settings, a failed solve or the document version.
 */
#include "travexor/server/service_area_results.h"

#include <gmock/gmock.h>

#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "tests/support/solving/analysis.h"
#include "tests/travexor/server/solved_layers.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver_kinds/service_area.h"
#include "travexor/server/messages.h"
#include "travexor/server/service_area_params.h"

namespace kovu::test {
namespace {

using testing::Contains;
using testing::Not;

/// A service-area request.
class AreaRequest final : public Request<RZServerServiceAreaParams> {
 public:
  using Request::Request;

  HRESULT get_ReturnSALineGeometries(bool* value) override { return Give(value, geometries); }
  HRESULT get_ReturnSALines(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnSAPolygonGeometries(bool* value) override { return Give(value, geometries); }
  HRESULT get_ReturnSAPolygons(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnFacilities(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnBarriers(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnPolylineBarriers(bool* value) override { return Give(value, all); }
  HRESULT get_ReturnPolygonBarriers(bool* value) override { return Give(value, all); }
};

/// Facilities at A, with its own breaks "0.5 1.5", and at F, with the default breaks 1, 2 and 3.
class ServiceAreaResultsTest : public testing::Test {
 protected:
  ServiceAreaResultsTest()
      : town_(Streets(kTwoBlocks).Build()), area_(town_.network(), Create<IRZSolver>(CLSID_RZServiceAreaSolver)) {
    const auto solver = area_.settings<IRZServiceAreaSolver>();
    Check(solver->put_DefaultBreaks(Make<DoubleArray>(std::vector<double>{1, 2, 3}).get()));
    Check(solver->put_OutputLines(OutputLineType::kTrueShape));
    Check(solver->put_IncludeSourceInformationOnLines(false));
    area_.AddPlace(L"Facilities", town_, town_.At('A'), {{L"Name", L"A"}, {L"Breaks_Minutes", L"0.5 1.5"}});
    area_.AddPlace(L"Facilities", town_, town_.At('F'), {{L"Name", L"F"}});
    layer_ = Create<IRZLayer>(CLSID_RZLayer);
    // The layer refers to the analysis's own context, so it can be joined to it before the solve
    // and still show what the solve writes.
    Check(layer_->putref_Context(&area_.context()));
  }

  // A failure is reported without stopping, because gtest's fatal assertions cannot stand in a
  // function that returns a value; the caller then gets the object as far as it was filled.
  Ref<RZServerServiceAreaResults> Fill(AreaRequest& request) {
    auto results = Make<RZServerServiceAreaResults>();
    EXPECT_OK(results->Fill(layer_, properties_, &request));
    return results;
  }

  // The request copies the solver as it is at this call, so a setting changed later does not reach
  // it.
  Ref<AreaRequest> Request() const { return Make<AreaRequest>(area_.solver()); }

  // Declared before `area_`, since members are initialised in this order and `area_` is built on
  // this network.
  TestNetwork town_;
  Analysis area_;
  Ref<IRZLayer> layer_;
  Ref<IRZServerProperties> properties_ = ServerProperties();
};

TEST_F(ServiceAreaResultsTest, CopiesTheSolvedClassesAndMetersTheBreaksOfLocatedFacilities) {
  ASSERT_OK(area_.Solve());
  const Ref<RZServerServiceAreaResults> results = Fill(*Request());

  const std::pair<HRESULT (IRZServerServiceAreaResults::*)(Ref<Table>*), std::wstring_view> copies[] = {
      {&IRZServerServiceAreaResults::get_SAPolygons, L"SAPolygons"},
      {&IRZServerServiceAreaResults::get_SALines, L"SALines"},
      {&IRZServerServiceAreaResults::get_Facilities, L"Facilities"},
      {&IRZServerServiceAreaResults::get_Barriers, L"Barriers"},
      {&IRZServerServiceAreaResults::get_PolylineBarriers, L"PolylineBarriers"},
      {&IRZServerServiceAreaResults::get_PolygonBarriers, L"PolygonBarriers"}};
  for (const auto& [getter, name] : copies) {
    const Ref<Table> copy = Get(results, getter);
    ASSERT_TRUE(copy) << ToUtf8(name);
    // The copy's fields decide what is compared on both sides, since the copy of the lines lacks
    // some fields of the solved table. The row IDs must agree too, but shapes only in their vertex
    // count.
    EXPECT_EQ(RowValues(*copy, FieldNames(*copy)), RowValues(*area_.table(name), FieldNames(*copy))) << ToUtf8(name);
  }
  const Ref<Table> lines = Get(results, &IRZServerServiceAreaResults::get_SALines);
  // Two empty tables would also compare equal above, so there must be rows here.
  EXPECT_GT(lines->RowCount(), 0);
  // The request asked for no source information on the lines, so the answer leaves its fields out.
  for (std::wstring_view omitted : {L"SourceID", L"SourceOID", L"FromPosition", L"ToPosition"}) {
    EXPECT_THAT(FieldNames(*lines), Not(Contains(omitted)));
    EXPECT_TRUE(results->OmittedFields().contains(std::wstring(omitted)));
  }
  EXPECT_FALSE(lines->GetGeometryDef()->has_m);

  const int64_t polygon_count = area_.table(L"SAPolygons")->RowCount();
  EXPECT_EQ(polygon_count, 5);
  ASSERT_TRUE(results->SAPolygonGeometries() && results->SALineGeometries());
  EXPECT_EQ(results->SAPolygonGeometries()->size(), static_cast<size_t>(polygon_count));
  EXPECT_EQ(results->SALineGeometries()->size(), static_cast<size_t>(lines->RowCount()));

  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringTaskName), L"ServiceArea");
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringNumObjects), 2 + 3);
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringCostUnits), -1.0);
}

TEST_F(ServiceAreaResultsTest, MetersOneBreakPerFacilityOnlyForAnIntegerOverride) {
  ASSERT_OK(area_.Solve());
  struct Case {
    Variant value;
    int64_t metered;
  };
  // The integer 1 counts one break for each of the two facilities, which gives 2. The integer 0
  // keeps the full count of 2 + 3 = 5, and so does the text "1", whose type is not an integer.
  for (const Case& c : {Case{Variant(int32_t{1}), 2}, Case{Variant(int32_t{0}), 5}, Case{Variant(L"1"), 5}}) {
    // One solve serves all cases, because the override takes effect when the results are filled.
    Check(area_.settings<IRZSolverOverrides>()->put_SolverOverrides(
        PropertySet::Of({{L"MeterSingleBreakPerFacility", c.value}})));
    EXPECT_EQ(Get(Fill(*Request()), &IRZServerSolverResultsImpl::get_MeteringNumObjects), c.metered)
        << ToUtf8(c.value.ToString());
  }
}

TEST_F(ServiceAreaResultsTest, SourceInformationAndMeasuresStayWhenTheSolveWroteThem) {
  // Both settings must be in place before the solve, which decides the fields and measures of the
  // line class; Fill carries them over.
  const auto solver = area_.settings<IRZServiceAreaSolver>();
  Check(solver->put_IncludeSourceInformationOnLines(true));
  Check(solver->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
  ASSERT_OK(area_.Solve());
  const Ref<RZServerServiceAreaResults> results = Fill(*Request());
  const Ref<Table> lines = Get(results, &IRZServerServiceAreaResults::get_SALines);
  EXPECT_THAT(FieldNames(*lines), Contains(L"SourceOID"));
  EXPECT_TRUE(lines->GetGeometryDef()->has_m);
  EXPECT_TRUE(As<Geometry>((*results->SALineGeometries())[0])->HasM());
}

TEST_F(ServiceAreaResultsTest, AFailedSolveAnswersOnlyItsRecordSets) {
  ASSERT_OK(area_.Solve());
  auto results = Make<RZServerServiceAreaResults>();
  // The solve itself succeeded, so the layer holds full classes; this code alone, set before Fill,
  // makes it leave out the geometries and the metering.
  Check(results->put_SolveErrorCode(E_FAIL));
  ASSERT_OK(results->Fill(layer_, properties_, Request()));
  EXPECT_TRUE(Get(results, &IRZServerServiceAreaResults::get_SAPolygons));
  EXPECT_FALSE(results->SAPolygonGeometries());
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringTaskName), L"");
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringNumObjects), -1);
  // Service areas carry no directions.
  Variant bytes;
  EXPECT_EQ(results->get_DirectionLines(&bytes), E_NOTIMPL);
  EXPECT_OK(results->put_Directions(nullptr, nullptr));

  // A route solver's context lacks classes that a service-area answer needs, and Fill fails on
  // that rather than giving an answer with gaps.
  Analysis route(town_.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
  const Ref<IRZLayer> layer = Create<IRZLayer>(CLSID_RZLayer);
  Check(layer->putref_Context(&route.context()));
  EXPECT_FAILS(kMissingAnalysisClass, Make<RZServerServiceAreaResults>()->Fill(layer, properties_, Request()));
}

TEST_F(ServiceAreaResultsTest, StreamsAndXmlKeepWhatEachVersionKnows) {
  ASSERT_OK(area_.Solve());
  const Ref<RZServerServiceAreaResults> results = Fill(*Request());

  const Bytes saved = SaveObject(results);
  const auto copy = Require<RZServerServiceAreaResults>(LoadObject(saved));
  EXPECT_EQ(SaveObject(copy), saved);
  struct Case {
    DocumentVersion version;
    bool polygon_barriers;
  };
  // Version 4 is the first that keeps the polygon barriers; versions 2 and 3 drop that table and
  // still load with all five polygons.
  for (const Case c : {Case{2, false}, Case{3, false}, Case{4, true}}) {
    const auto old = Require<RZServerServiceAreaResults>(LoadObject(SaveObject(results, c.version)));
    EXPECT_EQ(Get(old, &IRZServerServiceAreaResults::get_PolygonBarriers) != nullptr, c.polygon_barriers) << c.version;
    EXPECT_EQ(Get(old, &IRZServerServiceAreaResults::get_SAPolygons)->RowCount(), 5) << c.version;
  }
  // Versions 0 and 1 cannot hold the object at all: saving does not fail, but loading gives null.
  for (DocumentVersion version : {0, 1}) EXPECT_FALSE(LoadObject(SaveObject(results, version))) << version;
  ObjectStream newer;
  newer.Write(int16_t{2});
  EXPECT_THROW(Make<RZServerServiceAreaResults>()->Load(newer), HrException);

  const auto from_xml = Require<RZServerServiceAreaResults>(ObjectFromXml(ObjectToXml(results)));
  for (auto getter :
       {&IRZServerServiceAreaResults::get_SAPolygons, &IRZServerServiceAreaResults::get_SALines,
        &IRZServerServiceAreaResults::get_Facilities, &IRZServerServiceAreaResults::get_PolygonBarriers}) {
    const Ref<Table> original = Get(results, getter);
    const Ref<Table> read = Get(from_xml, getter);
    ASSERT_TRUE(read);
    // Each side names its own fields here, so a field lost in the XML would make its rows shorter
    // and the comparison fail.
    EXPECT_EQ(RowValues(*read, FieldNames(*read)), RowValues(*original, FieldNames(*original)));
  }
  ASSERT_TRUE(from_xml->SAPolygonGeometries());
  EXPECT_EQ(from_xml->SAPolygonGeometries()->size(), 5u);
  EXPECT_EQ(As<Geometry>((*from_xml->SAPolygonGeometries())[0])->Type(), GeometryType::kPolygon);

  // The namespace is mapped to a document version, and that version leaves out the polygon
  // barriers as versions 2 and 3 do in a stream.
  const XmlDocument older = ObjectToXml(results, XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_93));
  EXPECT_TRUE(older.Root().Child(L"SAPolygons"));
  EXPECT_FALSE(older.Root().Child(L"PolygonBarriers"));
}

}  // namespace
}  // namespace kovu::test
