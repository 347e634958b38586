/*
 * Solves a route layer in an edit session and checks what is left behind after success,
 * cancellation and failure. A solve's result is cached for the layer and can be kept as a document
 * in its database, from which a thread that has not read it yet loads it. The remaining tests set
 * the solver to follow the clock and check when its time of day is replaced and when it is put
 * back.
 */
#include "travexor/gptools/framework/layer_solve.h"

#include <ctime>
#include <functional>
#include <future>

#include "platform/com/class_registry.h"
#include "platform/framework/base64.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/persist.h"
#include "platform/framework/time_zone.h"
#include "tests/support/basics/private_settings.h"
#include "tests/travexor/gptools/framework/route_layer_fixture.h"
#include "travexor/gptools/framework/layer_results.h"

namespace kovu {
namespace {

using ::testing::Contains;
using Clock = IRZTimeAwareSolverSettings;

class LayerSolve : public test::RouteLayerFixture {
 protected:
  // Stops add up over calls within a test, so an empty list solves again with those already there.
  HRESULT Solve(std::initializer_list<const char*> streets) {
    AddStops(streets);
    gp::Execution run{environment_, *messages_, *cancel_};
    return SolveLayerInEditSession(*layer_, *LayerValue(), run);
  }

  /// Makes the solver follow the clock, from a time that is so many seconds ago.
  double Lag(double seconds) {
    Check(Require<IRZDateTimeSynchronizeSolverDefinition>(solver_)->put_DateTimeSynchronizeUsage(
        DateTimeSynchronizeUsage::kNow));
    Check(clock_->put_TimeOfDayIsUTC(true));
    // Times are in days, so 3600 seconds is 1/24 of a day. A negative number gives a time in the
    // future.
    Check(clock_->put_TimeOfDay(UtcNow().days - seconds / 86400));
    // The time is read back rather than computed, so that tests can compare it exactly with what
    // the solver holds later.
    return Get(clock_, &Clock::get_TimeOfDay);
  }

  const Ref<TrackCancel> cancel_ = Make<TrackCancel>();
  // This is the fixture's solver seen through another interface, so setting the clock changes the
  // solver itself.
  const Ref<Clock> clock_ = Require<Clock>(solver_);
};

TEST_F(LayerSolve, KeepsItsResultAndACancelledOneChangesNothing) {
  EXPECT_FALSE(LayerHasTraversedEdges(*layer_));
  // This stop has no shape. It brings the message 30025 but does not stop the solve.
  layer_->FindClassTable(L"Stops")->Insert({{L"Name", L"Nowhere"}, {L"Sequence", 1}});
  ASSERT_OK(Solve({"AB", "BC"}));
  EXPECT_THAT(MessageCodes(), Contains(30025));
  EXPECT_TRUE(LayerHasTraversedEdges(*layer_));
  EXPECT_EQ(GetCachedLayerResult(*layer_), Get(layer_->Context(), &IRZContext::get_Result));
  cancel_->Cancel();
  EXPECT_EQ(Solve({}), E_ABORT);
  EXPECT_FALSE(data_->IsBeingEdited());
  // The one route is still that of the first solve.
  EXPECT_EQ(layer_->FindClassTable(L"Routes")->RowCount(), 1);
}

/// Stands for a kept result whose reading runs out of memory.
class Hungry final : public ZFCloneBase<Object> {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("Hungry"), L"Hungry"};

  // Only a version is written, so the bytes are sound and reading them gets as far as Load.
  void Save(ObjectStream& stream) const override { stream.WriteVersion(1, {1}); }
  void Load(ObjectStream&) override { throw HrException(E_OUTOFMEMORY); }
};

// Registers the class so that it can be created when its saved bytes are read.
const ClassTable kClasses(L"test", {Creatable<Hungry>()});

/// The traversed junctions and edges of the result.
std::pair<int64_t, int64_t> ElementCounts(const Ref<IRZResult>& result) {
  const auto traversal = As<IRZTraversalResultQuery>(result);
  // No table has -1 rows, so a missing result cannot be mistaken for an empty one.
  if (!traversal) return {-1, -1};
  const auto count = [&](ElementType type) {
    return Require<Table>(Get(traversal, &IRZTraversalResultQuery::get_ElementClass, type))->RowCount();
  };
  return {count(ElementType::kJunction), count(ElementType::kEdge)};
}

TEST_F(LayerSolve, AKeptResultReadsBackFromItsBytesAndFromTheBase64OfOlderProjects) {
  ASSERT_OK(Solve({"AB", "BC"}));
  KeepLayerResult(*layer_, layer_->Context());
  const std::pair<int64_t, int64_t> solved = ElementCounts(Get(layer_->Context(), &IRZContext::get_Result));
  EXPECT_GT(solved.second, 0);
  // This must match the name under which the result is kept, since the test replaces that document
  // below.
  const std::wstring document = L"traversal result of " + layer_->Definition().layers.front()->data.dataset;
  const std::optional<StoredDocument> kept = data_->FindStoredDocument(document);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->is_text);

  // Each thread keeps the results that it has read, so another reads the database.
  const auto read_on_another_thread = [&] {
    // The async policy forces a new thread. A deferred call would run on this one, which may
    // already hold the result.
    return std::async(std::launch::async, [&] { return ElementCounts(GetCachedLayerResult(*layer_)); }).get();
  };
  EXPECT_EQ(read_on_another_thread(), solved);
  // The same bytes are put back as Base64 text under the same name, and must give the same counts.
  data_->PutDocument(document, ToBase64Utf8(Bytes(kept->content.begin(), kept->content.end())));
  EXPECT_EQ(read_on_another_thread(), solved);

  // One that cannot be read is none, so that the tools solve again rather than fail.
  const Bytes damaged(kept->content.begin(), kept->content.begin() + std::ssize(kept->content) / 2);
  for (const auto& put :
       std::initializer_list<std::function<void()>>{[&] { data_->PutDocumentBytes(document, damaged); },
                                                    [&] { data_->PutDocument(document, L"not Base64!"); }}) {
    put();
    EXPECT_EQ(read_on_another_thread(), (std::pair<int64_t, int64_t>{-1, -1}));
  }
  // A want of memory is no fault of the bytes, and fails the tool.
  data_->PutDocumentBytes(document, SaveObject(Make<Hungry>().get()));
  // The exception is thrown on the other thread, and get() throws it again here, where it can be
  // checked.
  EXPECT_FAILS(E_OUTOFMEMORY, std::async(std::launch::async, [&] { GetCachedLayerResult(*layer_); }).get());
}

TEST_F(LayerSolve, AFailureIsReportedAndPutsTheTimeOfDayBack) {
  // An hour is far more than the lag that is left alone, so an unchanged time afterwards is not
  // due to that allowance.
  const double before = Lag(3600);
  EXPECT_TRUE(Failed(Solve({"AB", "DE"})));
  EXPECT_THAT(MessageCodes(), ::testing::IsSupersetOf({30160, 30212}));
  EXPECT_EQ(Get(clock_, &Clock::get_TimeOfDay), before);
  EXPECT_FALSE(data_->IsBeingEdited());
}

TEST_F(LayerSolve, ATimeThatLagsOnlyALittleIsKept) {
  // Without the setting that Lag makes, there is no earlier time to report.
  EXPECT_EQ(SynchronizeSolverTimeOfDay(*solver_), std::nullopt);
  // Two seconds behind is kept, 40 seconds behind is not, and neither is ten minutes ahead.
  for (const auto& [seconds, kept] : {std::pair(2, true), {40, false}, {-600, false}}) {
    const double before = Lag(seconds);
    // The earlier time is returned whether or not it was replaced, so a caller can restore it in
    // either case.
    EXPECT_EQ(SynchronizeSolverTimeOfDay(*solver_), before);
    EXPECT_EQ(Get(clock_, &Clock::get_TimeOfDay) == before, kept) << seconds;
  }
}

// The machine's clock is local as the process's zone gives it, even where that is a rule rather than a zone's name.
TEST_F(LayerSolve, TheLocalClockIsThatOfTheProcesssZone) {
  Check(Require<IRZDateTimeSynchronizeSolverDefinition>(solver_)->put_DateTimeSynchronizeUsage(
      DateTimeSynchronizeUsage::kNow));
  Check(clock_->put_TimeOfDayIsUTC(false));
  double local = 0;
  std::optional<double> previous;
  {
    // In this POSIX form the sign is reversed: -14 means 14 hours ahead of UTC.
    const test::ScopedVariable zone("TZ", "<+14>-14");
    tzset();
    // The time is two seconds behind the local clock, a lag that is kept. If the zone were taken
    // for UTC, it would seem to be 14 hours ahead and would be replaced.
    Check(clock_->put_TimeOfDay(UtcNow().days + 14.0 / 24 - 2.0 / 86400));
    local = Get(clock_, &Clock::get_TimeOfDay);
    previous = SynchronizeSolverTimeOfDay(*solver_);
  }
  // The C library holds on to the zone it last read, so it has to read TZ again once the
  // variable's scope has ended.
  tzset();
  EXPECT_EQ(previous, local);
  EXPECT_EQ(Get(clock_, &Clock::get_TimeOfDay), local);
}

}  // namespace
}  // namespace kovu
