/*
 * Checks that progress and messages can be reported from several threads at once, and that
 * cancelling is noticed.
 */
#include <thread>

#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

TEST(Progress, IsReportedFromWorkerThreadsWhileDetached) {
  // Plain integers, so the totals below hold only if the callbacks run one at a time.
  int changes = 0;
  int told = 0;
  const auto progressor = Make<StepProgressor>([&](const StepProgressor::State&) { ++changes; });
  const auto messages = Make<Messages>([&](const GPMessage&) { ++told; });
  const auto track_cancel = Make<TrackCancel>(progressor);
  {
    const DetachedProgressor progress(track_cancel);
    // The progressor is already taken, so a second detaching gets null.
    EXPECT_EQ(DetachedProgressor(track_cancel).get(), nullptr);
    progress->Start(5000);
    // Declared after `progress`, so the threads are joined before the progressor goes back.
    std::vector<std::jthread> workers;
    for (int worker = 0; worker < 4; ++worker) {
      workers.emplace_back([&] {
        for (int step = 0; step < 1000 && track_cancel->Continue(); ++step) {
          progress->Step();
          messages->AddWarning(L"slow");
        }
      });
    }
  }
  EXPECT_EQ(track_cancel->Progressor(), progressor);
  EXPECT_EQ(progressor->Current().position, 4000);
  EXPECT_FALSE(progressor->Current().visible);
  // One change for the start, 4 * 1000 for the steps and one for hiding at the end.
  EXPECT_EQ(changes, 4002);
  EXPECT_EQ(told, 4000);
  EXPECT_EQ(messages->MaxSeverity(), Severity::kWarning);

  track_cancel->Cancel();
  EXPECT_FAILS(E_ABORT, ThrowIfCancelled(track_cancel));
  // Without a tracker nothing can be cancelled, so nothing is thrown.
  EXPECT_FAILS(S_OK, ThrowIfCancelled(nullptr));
}

}  // namespace
}  // namespace kovu
