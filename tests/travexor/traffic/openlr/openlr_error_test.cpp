/*
 * Covers the error texts, the cancellation token and the log in its state without a logger. The
 * token tests go from an empty token over one made from a null object to a real cancel object,
 * whose state is asked through IsCanceled and ThrowIfCanceled.
 */
#include "travexor/traffic/openlr/config/openlr_error.h"

#include <gtest/gtest.h>

#include "platform/framework/track_cancel.h"
#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/config/openlr_log.h"

namespace kovu::openlr {
namespace {

TEST(OpenLrError, EveryCodeHasItsTextAndOthersShareOne) {
  EXPECT_EQ(OpenLrErrorMessage(ErrorCode::kCanceled), L"Operation was canceled");
  EXPECT_EQ(OpenLrErrorMessage(ErrorCode::kSslValidation), L"OpenLR ssl validation failure");
  EXPECT_EQ(OpenLrErrorMessage(ErrorCode::kNotImplemented), L"Functionality is not implemented");
  EXPECT_EQ(OpenLrErrorMessage(0), L"Invalid arguments");
  EXPECT_EQ(OpenLrErrorMessage(-1), L"An unsupported error occurred");
  EXPECT_EQ(OpenLrErrorMessage(26), L"An unsupported error occurred");
  EXPECT_STREQ(Exception(ErrorCode::kFeedInfoDownloadFailed).what(), "Network dataset query error!");
}

class FailingCancel : public TrackCancel {
 public:
  // Stands for a cancel object that cannot answer.
  bool Continue() override { throw std::runtime_error("no answer"); }
};

TEST(CancellationToken, AsksTheCancelObjectOfItsState) {
  EXPECT_FALSE(IsCanceled({}));
  EXPECT_NO_THROW(ThrowIfCanceled({}));
  EXPECT_FALSE(IsCanceled(MakeCancellationToken(nullptr)));

  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  const CancellationToken token = MakeCancellationToken(cancel.get());
  // Copied before the cancel, yet it reports it: a token refers to the cancel object and does not
  // store its state.
  const CancellationToken copy = token;
  EXPECT_FALSE(IsCanceled(copy));
  cancel->Cancel();
  EXPECT_TRUE(IsCanceled(copy));
  try {
    ThrowIfCanceled(token);
    ADD_FAILURE();
  } catch (const Exception& error) {
    EXPECT_EQ(error.code(), ErrorCode::kCanceled);
  }

  const Ref<FailingCancel> failing = Make<FailingCancel>();
  // An exception from the cancel object counts as cancelled and does not leave IsCanceled.
  EXPECT_TRUE(IsCanceled(MakeCancellationToken(failing.get())));
}

// Holds only while no logger factory is installed, so tests that install one must take it back.
TEST(OpenLrLog, IsDisabledWithoutAFactory) {
  for (LogLevel level : {LogLevel::kDetail, LogLevel::kProgress, LogLevel::kWarning, LogLevel::kFailure})
    EXPECT_FALSE(LogOpenLr(level).enabled());
}

}  // namespace
}  // namespace kovu::openlr
