/*
 * Calls the directions engine through its public interface and checks its languages, its field
 * mappings, the runs it refuses, how it reacts to a cancel and its performance metrics. The
 * fixture's Generate passes the solved two-street route, one shared output object and the route's
 * messages to the engine, and returns the bare HRESULT so that failures can be compared. What a
 * test sets on the output or the solver stays in force for the later runs of that test.
 */
#include <gmock/gmock.h>

#include "tests/support/basics/failures.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/street_directions.h"

namespace kovu::DirectionsX {
namespace {

class DirectionsEngine : public testing::Test {
 protected:
  // Null rows mean that no selection of routes is passed, and a null cancel that nobody can stop
  // the run.
  HRESULT Generate(ObjectArray* rows = nullptr, TrackCancel* cancel = nullptr) {
    return engine_->GenerateContextDirections(rows, routes_.context(), cancel, output_, routes_.messages);
  }

  Ref<IRZDirectionsEngine> engine_ = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  Ref<IRZDirectionsOutput> output_ = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  test::DescribedRoutes routes_{test::Streets("A---B---C").Build(), "AB", "BC"};
};

TEST_F(DirectionsEngine, FallsBackToTheInterfaceLanguage) {
  const std::wstring fallback = Get(engine_, &IRZDirectionsEngine::get_DefaultLanguage);
  EXPECT_THAT(Get(engine_, &IRZDirectionsEngine::get_SupportedLanguages)->Items(), testing::Contains(fallback));
  // Neither a tag in unusual case with an underscore nor a language without a match is an error;
  // both lead to the default.
  EXPECT_EQ(Get(engine_, &IRZDirectionsEngine::BestLanguageMatch, L"EN_gb"), fallback);
  EXPECT_EQ(Get(engine_, &IRZDirectionsEngine::BestLanguageMatch, L"tlh"), fallback);
}

TEST_F(DirectionsEngine, DescribesTheFieldMappings) {
  const auto fields = Get(engine_, &IRZDirectionsEngine::get_FieldMappingDescriptors)
                          ->ElementsWithInterface<IDirectionsFieldMappingDescriptor>();
  ASSERT_EQ(fields.size(), 3u);
  // The display name depends on the direction asked for: a from-to pair names its against side
  // "(To)".
  EXPECT_EQ(Get(fields[0], &IDirectionsFieldMappingDescriptor::get_DisplayName, EdgeDirection::kAgainst),
            L"Level (To)");
  EXPECT_TRUE(Get(fields[1], &IDirectionsFieldMappingDescriptor::get_IsFromToPair));
  EXPECT_FALSE(Get(fields[2], &IDirectionsFieldMappingDescriptor::get_IsFromToPair));
}

TEST_F(DirectionsEngine, RefusesWhatItCannotRun) {
  EXPECT_EQ(engine_->GenerateContextDirections(nullptr, routes_.context(), nullptr, output_, nullptr), E_INVALIDARG);
  const auto cancel = Make<TrackCancel>();
  // Cancelled before the run starts, so the engine has to notice it without any work done.
  cancel->Cancel();
  EXPECT_EQ(Generate(nullptr, cancel), E_ABORT);
  // An empty array is not the same as null: it selects no route at all and is refused.
  EXPECT_EQ(Generate(Make<ObjectArray>()), MakeHResult(0x80045026));
  // Comes last because the writer stays set on output_ and would make every later run in this test
  // fail.
  ASSERT_OK(output_->putref_DirectionLinesJsonWriter(Make<JsonWriter>()));
  EXPECT_EQ(Generate(), E_UNEXPECTED);
}

/// Counts how often a run asks whether to go on, and says no from the given look on; 0 never does.
class CancelAtLook final : public TrackCancel {
 public:
  explicit CancelAtLook(int look = 0) : cancel_at_(look) {}
  // The count goes up in the first operand, so every call is counted. With 3, looks 1 and 2 go on
  // while 3 and later ones stop; with 0 the first operand is always false and the second lets the
  // run go on.
  bool Continue() override { return ++looks < cancel_at_ || cancel_at_ == 0; }

  int looks = 0;

 private:
  const int cancel_at_;
};

// A long route is looked at for the user's cancel all along, not only before and after it: a route of twelve streets
// is asked far more often than one of two. A cancel at any look ends the run as cancelled, and the containers hold the
// route whole or not at all, both alike: once one output has taken the route, the others take it too.
TEST_F(DirectionsEngine, HearsTheCancelAllAlongARoute) {
  test::DescribedRoutes long_route{test::Streets("A---B---C---D---E---F---G---H---I---J---K---L---M").Build(), "AB",
                                   "LM"};
  struct Run {
    HRESULT outcome = S_OK;
    int looks = 0;
    std::vector<int32_t> street;  ///< The number of directions of each route in the containers.
    std::vector<int32_t> compact;
  };
  // Makes one run into fresh containers, so what they hold afterwards comes from this run alone.
  const auto run = [&](test::DescribedRoutes& routes, int cancel_at) {
    const auto street = Create<IRZStreetDirectionsContainer>(CLSID_RZStreetDirectionsContainer);
    const auto compact = Create<IRZCompactStreetDirectionsContainer>(CLSID_RZCompactStreetDirectionsContainer);
    Check(output_->putref_StreetDirectionsContainer(street));
    Check(output_->putref_CompactStreetDirectionsContainer(compact));
    const auto tracker = Make<CancelAtLook>(cancel_at);
    // Braced initializers are evaluated in order, so looks is read only after the run has ended.
    Run done{
        .outcome = engine_->GenerateContextDirections(nullptr, routes.context(), tracker, output_, routes.messages),
        .looks = tracker->looks};
    for (int32_t route = 0; route < Get(street, &IRZStreetDirectionsContainer::get_RouteDirectionsCount); ++route) {
      done.street.push_back(Get(Get(street, &IRZStreetDirectionsContainer::get_RouteDirections, route),
                                &IRZStreetDirections::get_DirectionCount));
    }
    for (int32_t route = 0; route < Get(compact, &IRZCompactStreetDirectionsContainer::get_Count); ++route) {
      done.compact.push_back(Get(Get(compact, &IRZCompactStreetDirectionsContainer::get_Item, route),
                                 &IRZCompactStreetDirections::get_DirectionCount));
    }
    return done;
  };
  // The run without a cancel sets the measure: how many looks there are to try, and what a whole
  // route amounts to.
  const Run whole = run(long_route, 0);
  ASSERT_OK(whole.outcome);
  ASSERT_EQ(whole.street.size(), 1u);
  ASSERT_EQ(whole.compact.size(), 1u);
  // From AB to LM the route passes the eleven junctions B to L, the short one only B. One look per
  // junction therefore makes at least ten more.
  EXPECT_GE(whole.looks - run(routes_, 0).looks, 10) << "the junctions of a route are not looked at";
  // Tries every look of the whole run once, the last one included, so no point of cancellation is
  // left out.
  for (int look = 1; look <= whole.looks; ++look) {
    SCOPED_TRACE(look);
    const Run cancelled = run(long_route, look);
    EXPECT_EQ(cancelled.outcome, E_ABORT);
    // A shorter list of directions matches neither side, so a route cut off halfway fails here.
    EXPECT_THAT(cancelled.street, testing::AnyOf(testing::IsEmpty(), whole.street));
    EXPECT_THAT(cancelled.compact, testing::AnyOf(testing::IsEmpty(), whole.compact));
    EXPECT_EQ(cancelled.street.empty(), cancelled.compact.empty()) << "one container has the route, the other not";
  }
}

TEST_F(DirectionsEngine, ReportsMetricsWhenTheOverrideIsOne) {
  // Only the text "1" asks for metrics; a boolean true does not. As the first round leaves no
  // message, the single one after the second round belongs to "1".
  for (const auto& [value, count] : {std::pair(Variant(true), 0u), std::pair(Variant(L"1"), 1u)}) {
    ASSERT_OK(Require<IRZSolverOverrides>(routes_.solver())
                  ->put_SolverOverrides(PropertySet::Of({{L"ReturnPerformanceMetrics", value}})));
    ASSERT_OK(Generate());
    ASSERT_EQ(routes_.messages->size(), count);
  }
  const GPMessage metrics = routes_.messages->All()[0];
  EXPECT_EQ(metrics.code, 30348);
  EXPECT_EQ(Json::Parse(metrics.text)[L"Component"].AsString(), L"RZDirectionsEngine");
}

}  // namespace
}  // namespace kovu::DirectionsX
