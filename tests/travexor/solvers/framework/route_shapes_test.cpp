// The lines that are made from what a solver's output has written.

#include <gmock/gmock.h>

#include "platform/framework/files.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/solving/written_routes.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/dissolve_path.h"

namespace kovu::test {
namespace {

using ::testing::DoubleNear;
using ::testing::Pointwise;

/// With the network in memory, and in a database.
class RouteShapes : public ::testing::TestWithParam<bool> {
 protected:
  /// Each leg is a run of letters.
  void WriteRoute(int32_t id, std::vector<std::string_view> legs, bool forward = true) {
    const auto stop = [&](char letter) { return output_.StopAt(town_.JunctionOf(letter)); };
    // A route written backwards goes from its last leg to its first, and each leg from its last
    // stop to its first, while the steps still come from the leg's letters in the order of travel.
    // {"ABD", "DE"} so begins at E and writes E to D, then D to A.
    if (!forward) std::ranges::reverse(legs);
    output_.BeginRoute(id, stop(forward ? legs[0].front() : legs[0].back()), forward);
    for (const std::string_view leg : legs) {
      output_.WriteLeg(stop(forward ? leg.front() : leg.back()), stop(forward ? leg.back() : leg.front()),
                       StepsAlong(town_, leg));
    }
  }

  // Closes the insert cursors before the agent reads the output, so all routes have to be written
  // before this call.
  HRESULT Begin(bool with_measures = true, bool forward = true, TrackCancel* cancel = nullptr) {
    output_.CloseTraversalInsertCursors();
    return agent_->BeginDissolve(context_, kRouteIDField, with_measures, forward, cancel);
  }
  HRESULT Next() { return agent_->NextDissolvedPath(nullptr, &key_, &line_); }

  /// "ABC|CE" for a line of two parts.
  std::string Letters() const {
    std::string letters;
    for (size_t part = 0; part < line_->PartCount(); ++part) {
      if (part > 0) letters += '|';
      for (const Vertex& vertex : line_->Part(part)) letters += town_.LetterAt(vertex.x, vertex.y);
    }
    return letters;
  }

  // Asks for items 0, 1, 2 and so on until the agent has no more. A line without vertices comes
  // back as "" and still counts, so that the expected lists can show which row went without a
  // line.
  std::vector<std::string> StraightLines() {
    std::vector<std::string> lines;
    while (agent_->QueryItem(static_cast<int32_t>(lines.size()), &key_, &line_) == S_OK) lines.push_back(Letters());
    return lines;
  }

  // A zero letter gives the stop an empty point. The returned object ID is what the tests put into
  // FirstStopID and LastStopID of a Routes row.
  int64_t AddStop(char letter, std::wstring_view route, int sequence, int status = 0) {
    const Ref<Geometry> point = letter ? town_.Point(letter) : Make<Geometry>(GeometryType::kPoint);
    return AnalysisClass(*context_, L"Stops")
        ->Insert({{L"Shape", point}, {L"RouteName", route}, {L"Sequence", sequence}, {L"Status", status}});
  }

  TemporaryFolder folder_;
  // Members are built from top to bottom and destroyed in the opposite order, so the folder is
  // there before the database is created in it and outlives the network. A null workspace stands
  // for the network in memory.
  TestNetwork town_ = Streets(R"(
      A---B---C
          |   |
          D---E)")
                          .JunctionMinutes('B', 0.5)
                          .Build(GetParam() ? CreateWorkspace(PathText(folder_.path() / "t.lms")) : nullptr);
  Ref<RZSolver> solver_ = MakeIdleSolver();
  Ref<IRZContext> context_ = BoundContext(*solver_, town_.network(), GetParam() ? town_.workspace() : nullptr);
  WrittenRoutes output_{*context_, town_->CreateForwardStar()};
  Ref<IRZDissolvePathAgent> agent_ = Create<IRZDissolvePathAgent>(CLSID_RZDissolvePathAgent);
  Variant key_;
  Ref<Geometry> line_;
};

INSTANTIATE_TEST_SUITE_P(Stored, RouteShapes, ::testing::Bool());

TEST_P(RouteShapes, HaveAPartForEachLegAndTheImpedanceAsMeasures) {
  WriteRoute(4, {"ABC", "CED"});
  WriteRoute(9, {"EC"});
  // Asking for a path before Begin is an error, not the end of the paths, which gives S_FALSE.
  EXPECT_EQ(Next(), E_UNEXPECTED);
  ASSERT_OK(Begin());

  ASSERT_OK(Next());
  EXPECT_EQ(key_, Variant(4));
  // B stays twice, since its delay makes the measure jump.
  EXPECT_EQ(Letters(), "ABBC|CED");
  std::vector<double> measures;
  for (const Vertex& vertex : line_->Vertices()) measures.push_back(vertex.m);
  // Each street takes a minute and B adds half of one. The first leg has A at 0, B at 1 and 1.5
  // and C at 2.5; the second goes on from 2.5 at C to 3.5 at E and 4.5 at D.
  EXPECT_THAT(measures, Pointwise(DoubleNear(1e-9), {0.0, 1.0, 1.5, 2.5, 2.5, 3.5, 4.5}));
  ASSERT_OK(Next());
  EXPECT_EQ(Letters(), "EC");
  EXPECT_EQ(Next(), S_FALSE);
  // The empty key tells the end from a route that has lost its line, which gives S_FALSE too but
  // keeps its key.
  EXPECT_TRUE(key_.IsEmpty());

  // The stops were written without points, and take them from their edges.
  const Vertex first = output_.ElementClass(ElementType::kJunction)->GetRow(1)->Shape()->Position();
  EXPECT_EQ(town_.LetterAt(first.x, first.y), 'A');
}

TEST_P(RouteShapes, RunInTheDirectionOfTravelWhenWrittenBackwards) {
  WriteRoute(1, {"DBC"}, false);
  WriteRoute(2, {"ABD", "DE"}, false);
  ASSERT_OK(Begin(false, false));
  ASSERT_OK(Next());
  // Route 2 comes first although it was written last: dissolving backwards turns round the order
  // of the routes as well as that of the legs.
  EXPECT_EQ(Letters(), "ABD|DE");
  EXPECT_TRUE(std::isnan(line_->FromPoint().m));
  ASSERT_OK(Next());
  EXPECT_EQ(Letters(), "DBC");
}

TEST_P(RouteShapes, AMissingStreetEmptiesOnlyItsOwnRoute) {
  WriteRoute(1, {"AB"});
  WriteRoute(2, {"DEC"});
  // Only the row of the street goes; the step that was written for it stays in the output, so the
  // loss shows when the line is made.
  town_->SourceTable(TestNetwork::kStreetsSource)->GetRow(town_.EdgeOf("DE").ObjectId())->Delete();
  ASSERT_OK(Begin());
  ASSERT_OK(Next());
  EXPECT_EQ(Letters(), "AB");
  EXPECT_EQ(Next(), S_FALSE);
  EXPECT_EQ(key_, Variant(2));
  EXPECT_TRUE(line_->IsEmpty());
}

TEST_P(RouteShapes, ACancelLeavesTheShapesUnpopulated) {
  WriteRoute(1, {"AB"});
  const auto cancel = Make<TrackCancel>();
  cancel->Cancel();
  EXPECT_EQ(Begin(true, true, cancel), E_ABORT);
  EXPECT_FALSE(Get(output_.Result(), &IRZTraversalResult::get_ShapesPopulated));
}

// North gives "ACE": route names match without regard to case, Sequence and not the order of
// insertion sorts the stops, D with status 3 is left out and E with status 6 is used.
TEST_P(RouteShapes, EachRouteGetsTheStraightLineOfTheStopsThatItUsed) {
  AddStop('A', L"a route without a row", 1);
  AddStop('B', L"a route without a row", 2);
  AddStop('E', L"NORTH", 4, 6);
  AddStop('D', L"North", 2, 3);
  const int64_t north = AddStop('A', L"north", 1);
  AddStop('C', L"North", 3);
  const int64_t still = AddStop('D', L"Still", 1);
  AddStop('D', L"Still", 2);
  // This one empty point empties the whole line of Still, though the two stops before it have a
  // place, and it sets the flag.
  AddStop(0, L"Still", 3);
  for (const int64_t first : {still, north}) AnalysisClass(*context_, L"Routes")->Insert({{L"FirstStopID", first}});

  bool empty_stop = false;
  ASSERT_OK(agent_->CreateSequenceLines(context_, L"Stops", L"Sequence", &empty_stop));
  EXPECT_THAT(StraightLines(), ::testing::ElementsAre("", "ACE"));
  EXPECT_TRUE(empty_stop);
  EXPECT_EQ(agent_->CreateSequenceLines(context_, L"Stops", L"Sequence", &empty_stop), E_UNEXPECTED);
}

TEST_P(RouteShapes, APairLineWithoutAnEndKeepsItsPlace) {
  const int64_t a = AddStop('A', L"", 1);
  // A braced list is evaluated from left to right, so the first pair ends at the empty stop and
  // the second at E.
  for (const int64_t last : {AddStop(0, L"", 2), AddStop('E', L"", 3)}) {
    AnalysisClass(*context_, L"Routes")->Insert({{L"FirstStopID", a}, {L"LastStopID", last}});
  }
  bool no_origin = false;
  bool no_destination = false;
  ASSERT_OK(agent_->CreatePairLines(context_, {nullptr, L"Routes", L"Stops", L"Stops", L"FirstStopID", L"LastStopID"},
                                    &no_origin, &no_destination));
  EXPECT_THAT(StraightLines(), ::testing::ElementsAre("", "AE"));
  EXPECT_FALSE(no_origin);
  EXPECT_TRUE(no_destination);
}

TEST(RouteShapesIn3D, AreCutByTheirTrueLengthAndKeepTheirHeights) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<SpatialReference> reference = SpatialReference::FromCode(32632);
  const Ref<FeatureDataset> group = workspace->CreateFeatureDataset(L"main", reference);
  group->CreateTable({L"Stairs", {MakeShapeField({GeometryType::kPolyline, reference, true})}})
      ->Insert({{L"Shape", MakePolyline({{0, 0, 0}, {0, 0, 30}, {10, 0, 30}}, reference)}});
  const Ref<NetworkDataset> network = CreateNetworkDataset(
      *group, {.name = L"House",
               .elevation_model = ElevationModel::kZCoordinates,
               .sources = {{.name = L"Stairs"}},
               .attributes = {{.name = L"Steps", .evaluators = {{.evaluator = ConstantEvaluator{40}}}}}});
  network->Build();

  const Ref<IRZContext> context = BoundContext(*MakeIdleSolver(), network);
  WrittenRoutes output(*context, network->CreateForwardStar());
  const Edge up = network->EdgeById(1);
  // The stairs climb 30 and then run 10 on the level, 40 in all, so a fraction of 0.25 lies at a
  // height of 10. Cut by its length in plan, the line would begin on the level part instead.
  output.BeginRoute(1, output.StopOn(up, 0.25));
  output.WriteLeg(output.StopOn(up, 0.25), output.StopAt(up.ToJunction()), std::array{PathStep{.edge = up}});
  output.CloseTraversalInsertCursors();

  const auto agent = Create<IRZDissolvePathAgent>(CLSID_RZDissolvePathAgent);
  ASSERT_OK(agent->BeginDissolve(context, kRouteIDField, true, true, nullptr));
  Variant key;
  const Ref<Geometry> line = Get(agent, &IRZDissolvePathAgent::NextDissolvedPath, nullptr, &key);
  // The rest of the stairs costs 0.75 of 40, which is 30. The corner still has the measure 0,
  // since the measures follow the length in plan and the vertical run has none.
  EXPECT_THAT(line->Vertices(),
              ::testing::ElementsAre(Vertex{0, 0, 10, 0}, Vertex{0, 0, 30, 0}, Vertex{10, 0, 30, 30}));

  // Such a context cannot move to a flat network.
  const auto flat = Make<NetworkDescription>();
  EXPECT_EQ(Get(context, &IRZContext::get_Solver)->Bind(context, flat, nullptr), MakeHResult(0x80045102));
}

}  // namespace
}  // namespace kovu::test
