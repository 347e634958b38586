/*
 * Solves origin-destination cost matrices on a town of two blocks and checks the matrix that the
 * server results take from the layer. A test adds origins and destinations, solves, and calls
 * Fill; MatrixOf then unpacks the matrix from the results. The order in which places are added
 * sets their index in the matrix, which the expected costs depend on. A cost of -1 stands for a
 * pair without a cost.
 */
#include "travexor/server/od_cost_matrix_results.h"
#include "travexor/interfaces/class_ids/solvers.h"

#include <gmock/gmock.h>

#include "platform/framework/object_stream.h"
#include "tests/support/solving/analysis.h"
#include "tests/travexor/server/solved_layers.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver_kinds/od_cost_matrix.h"
#include "travexor/server/od_cost_matrix_params.h"

namespace kovu::test {
namespace {

/// Each street takes a minute.
constexpr std::string_view kTwoBlocks = R"(
    A---B---C
    |   |   |
    D---E---F)";

/// The parameters of an OD request: its return flags, and the solver's settings through a copy of the solver.
class ODRequest final : public Request<RZServerODCostMatrixParams> {
 public:
  explicit ODRequest(const IRZSolver& solver) : Request(solver) {}

  bool lines = true;
  // Cleared through Fill(false) to get results without a matrix.
  bool matrix = true;

  HRESULT get_ReturnODLines(bool* value) override { return Give(value, lines); }
  HRESULT get_ReturnOrigins(bool* value) override { return Give(value, true); }
  HRESULT get_ReturnDestinations(bool* value) override { return Give(value, true); }
  HRESULT get_ReturnODMatrix(bool* value) override { return Give(value, matrix); }
  HRESULT get_ReturnBarriers(bool* value) override { return Give(value, false); }
  HRESULT get_ReturnPolylineBarriers(bool* value) override { return Give(value, false); }
  HRESULT get_ReturnPolygonBarriers(bool* value) override { return Give(value, false); }
};

// The solver writes no OD lines and keeps a full matrix instead, so the costs in these tests come
// from the matrix. The layer is bound to the context before any place is added; places and solves
// that follow are seen through it.
class ODResultsTest : public testing::Test {
 protected:
  ODResultsTest()
      : town_(Streets(kTwoBlocks).Build()), od_(town_.network(), Create<IRZSolver>(CLSID_RZODCostMatrixSolver)) {
    Check(od_.settings<IRZODCostMatrixSolver>()->put_PopulateODLines(false));
    Check(od_.settings<IRZODCostMatrixSolver>()->put_MatrixResultType(ODCostMatrixType::kFull));
    layer_ = Create<IRZLayer>(CLSID_RZLayer);
    Check(layer_->putref_Context(&od_.context()));
  }

  void AddOrigin(char letter, Analysis::Values values = {}) {
    od_.AddPlace(L"Origins", town_, town_.At(letter), values);
  }
  void AddDestination(char letter) { od_.AddPlace(L"Destinations", town_, town_.At(letter)); }

  // Makes a new request and new results on each call, so one solve can be filled several times
  // with different flags.
  Ref<RZServerODCostMatrixResults> Fill(bool matrix = true) {
    const auto request = Make<ODRequest>(od_.solver());
    request->matrix = matrix;
    auto results = Make<RZServerODCostMatrixResults>();
    EXPECT_OK(results->Fill(layer_, nullptr, request));
    return results;
  }

  static ODMatrix MatrixOf(RZServerODCostMatrixResults& results) {
    const std::optional<ODMatrix> matrix = Get(&results, &IRZServerODCostMatrixResults::get_ODMatrix);
    EXPECT_TRUE(matrix);
    // Falls back to an empty matrix, so that a missing one is reported as a failed check and not
    // read through an empty optional.
    return matrix.value_or(ODMatrix());
  }

  TestNetwork town_;
  Analysis od_;
  Ref<IRZLayer> layer_;
};

// The costs run over the origins first, then the destinations. With A and D against C, F and E
// they are A-C 2, D-C 3, A-F 3, D-F 2, A-E 2 and D-E 1.
TEST_F(ODResultsTest, TheMatrixHoldsEveryPairWithTheOriginFastest) {
  AddOrigin('A');
  AddOrigin('D');
  AddDestination('C');
  AddDestination('F');
  AddDestination('E');
  ASSERT_OK(od_.Solve());
  const Ref<RZServerODCostMatrixResults> results = Fill();
  const ODMatrix matrix = MatrixOf(*results);
  ASSERT_EQ(matrix.origins, 2u);
  ASSERT_EQ(matrix.destinations, 3u);
  ASSERT_EQ(matrix.attributes, 1u);
  // By hand: a minute a street.
  EXPECT_THAT(matrix.costs, testing::ElementsAre(2, 3, 3, 2, 2, 1));
  // Origin 1 is D and destination 2 is E: with two origins the index is 1 + 2 * 2 = 5, the last of
  // the six costs.
  EXPECT_EQ(matrix.At(1, 2, 0), 1);
  // Object IDs start at 1, while positions in the matrix start at 0.
  EXPECT_EQ(Get(results, &IRZServerODCostMatrixResults::get_OriginOIDIndex)->Items(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Get(results, &IRZServerODCostMatrixResults::get_DestinationOIDIndex)->Items(),
            (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Get(results, &IRZServerODCostMatrixResults::get_CostAttributeNameIndex)->Items(),
            std::vector<std::wstring>{L"Minutes"});
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringTaskName), L"ODCostMatrix");
  // Metering counts pairs: 2 origins times 3 destinations.
  EXPECT_EQ(Get(results, &IRZServerSolverResultsImpl::get_MeteringNumObjects), 6);
  EXPECT_EQ(Get(results, &IRZServerODCostMatrixResults::get_Origins)->RowCount(), 2);
}

TEST_F(ODResultsTest, TargetCountsAndCutoffsOfOriginsLimitTheirRows) {
  AddOrigin('A', {{L"TargetDestinationCount", 2}});
  AddOrigin('D', {{L"Cutoff_Minutes", 2.0}});
  for (char letter : std::string_view("CFEC")) AddDestination(letter);
  ASSERT_OK(od_.Solve());
  const ODMatrix matrix = MatrixOf(*Fill());
  // A reaches E and C at 2 (both rows of C count), F at 3; D reaches E at 1, F at 2 and C at 3.
  const std::vector<double> from_a = {matrix.At(0, 0, 0), matrix.At(0, 1, 0), matrix.At(0, 2, 0), matrix.At(0, 3, 0)};
  // Three destinations tie at 2 minutes for the two places that A has, so which of them is kept is
  // left open. Only the number of missing costs, 4 - 2 = 2, and the loss of F, the farthest, are
  // certain.
  EXPECT_EQ(std::count(from_a.begin(), from_a.end(), -1.0), 2);
  EXPECT_EQ(matrix.At(0, 1, 0), -1);
  const std::vector<double> from_d = {matrix.At(1, 0, 0), matrix.At(1, 1, 0), matrix.At(1, 2, 0), matrix.At(1, 3, 0)};
  // The cutoff includes its own value: F at exactly 2 minutes is kept, while both rows of C at 3
  // are dropped.
  EXPECT_EQ(from_d, (std::vector<double>{-1, 2, 1, -1}));
}

// Nothing is solved here. One origin and one destination still give two costs, one for Minutes and
// one for Meters: accumulating Minutes, already the impedance, adds no second entry.
TEST_F(ODResultsTest, WithoutASolvedMatrixEveryCostIsNone) {
  AddOrigin('A');
  AddDestination('C');
  od_.Accumulate({L"Meters", L"Minutes"});
  const ODMatrix matrix = MatrixOf(*Fill());
  EXPECT_EQ(matrix.costs, (std::vector<double>{-1, -1}));
}

TEST_F(ODResultsTest, StreamsAndXmlKeepTheMatrix) {
  AddOrigin('A');
  AddOrigin('D');
  AddDestination('F');
  ASSERT_OK(od_.Solve());
  const Ref<RZServerODCostMatrixResults> results = Fill();
  const Bytes saved = SaveObject(results);
  const auto copy = Require<RZServerODCostMatrixResults>(LoadObject(saved));
  EXPECT_EQ(SaveObject(copy), saved);
  EXPECT_EQ(MatrixOf(*copy), MatrixOf(*results));
  // Documents hold the results from those of release 10.0 on, the first that knew cost matrices.
  for (const DocumentVersion version : {kCurrentDocumentVersion, DocumentVersion{7}, DocumentVersion{4}}) {
    SCOPED_TRACE(version);
    const auto from_xml = Require<RZServerODCostMatrixResults>(ObjectFromXml(ObjectToXml(results, version)));
    EXPECT_EQ(MatrixOf(*from_xml), MatrixOf(*results));
  }
  // Version 3 is refused in two ways: writing XML throws, while a stream can be written but loads
  // as null.
  EXPECT_THROW(ObjectToXml(results, 3), HrException);
  EXPECT_FALSE(LoadObject(SaveObject(results, 3)));

  const Ref<RZServerODCostMatrixResults> without = Fill(false);
  EXPECT_FALSE(Get(without, &IRZServerODCostMatrixResults::get_OriginOIDIndex));
  EXPECT_FALSE(Get(Require<RZServerODCostMatrixResults>(LoadObject(SaveObject(without))),
                   &IRZServerODCostMatrixResults::get_ODMatrix));
}

// One origin, one destination and one attribute leave a single cost of 8 bytes at the end, after
// three counts of 4 bytes, so the counts begin 20 bytes before the end.
TEST_F(ODResultsTest, MatrixSizesThatTheDataCannotHoldAreRefused) {
  AddOrigin('A');
  AddDestination('F');
  ASSERT_OK(od_.Solve());
  Bytes saved = SaveObject(Fill());
  // The three counts stand just before the one cost at the end.
  const size_t counts = saved.size() - sizeof(double) - 3 * sizeof(uint32_t);
  // The first value is far beyond any data. The second is only one too many: two costs need 16
  // bytes and 8 are left.
  for (uint32_t huge : {0xFFFFFFFFu, 2u}) {
    Bytes damaged = saved;
    // Copied bytewise, since the offset need not be aligned for a uint32_t.
    std::memcpy(&damaged[counts], &huge, sizeof huge);
    EXPECT_THROW(LoadObject(damaged), HrException) << huge;
  }

  const XmlDocument document = ObjectToXml(Fill());
  XmlNode names = document.Root().Child(L"CostAttributeNameIndex");
  // A second attribute name calls for two costs, but the document still holds one.
  names.AddChild(L"String").AddText(L"Meters");
  EXPECT_THROW(ObjectFromXml(document), HrException);
}

}  // namespace
}  // namespace kovu::test
