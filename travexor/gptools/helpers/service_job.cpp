#include "travexor/gptools/helpers/service_job.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <optional>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/http/http_client.h"
#include "travexor/gptools/helpers/messages.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/layer/class_kinds.h"
#include "travexor/schema/messages.h"

namespace kovu {
namespace {

using gp::JobStatus;
using std::chrono::milliseconds;

/// A fleet's job is watched for the user's cancel this often.
constexpr milliseconds kRound{250};
/// A layer's task waits between its status queries, and every job after a failed query or result fetch, in slices of
/// this, so that a user's cancel is heard at once.
constexpr milliseconds kCancelWatch{50};
constexpr milliseconds kRetryPause{5000};
constexpr int kMaxFailedQueries = 5;
constexpr int kMaxResultAttempts = 5;
constexpr milliseconds kFirstPollInterval{1000};
constexpr milliseconds kMiddlePollInterval{2000};
constexpr milliseconds kLatePollInterval{5000};
constexpr milliseconds kMiddleFrom{15000};
constexpr milliseconds kLateFrom{60000};
/// How long the service has, once the user cancels, to answer the requests of the job.
std::atomic<milliseconds::rep> cancel_grace_ms{10000};

/// Job warnings that keep a solve from giving a usable answer. Sorted.
constexpr std::array<int32_t, 10> kPromotedWarnings{30023, 30089, 30090, 30091, 30092,
                                                    30193, 30212, 30217, 30218, 30247};
/// A job message that mentions this service code is followed by `ServiceSolveFailed`.
constexpr std::wstring_view kServiceFailureCode = L"30209";

bool EndsPolling(JobStatus status) {
  return status == JobStatus::kSucceeded || status == JobStatus::kFailed || status == JobStatus::kTimedOut ||
         static_cast<int32_t>(status) >= static_cast<int32_t>(JobStatus::kCancelled);
}

/// The HRESULT as a signed number and the failure's description, as messages show them.
std::pair<std::wstring, std::wstring> FailureTexts(const HrException& error) {
  std::wstring description = error.GetErrorDescription();
  if (description.empty()) description = std::wstring(Message::NoSource.text);
  return {std::to_wstring(error.Code()), description};
}

/// What the requests of a job watch: the user's cancel, a grace later. A cancel must still let the job ask the
/// service to stop and read how it ended, but a service that does not answer must not hold the run for the minutes
/// that its requests may wait.
class CancelAfterGrace final : public TrackCancel {
 public:
  explicit CancelAfterGrace(TrackCancel* user) : user_(user), grace_(cancel_grace_ms.load()) {}

  bool Continue() override {
    if (!IsCancelled(user_)) return true;
    const auto now = std::chrono::steady_clock::now();
    if (!cancelled_at_) cancelled_at_ = now;
    return now - *cancelled_at_ < grace_;
  }

 private:
  TrackCancel* user_;
  const milliseconds grace_;
  std::optional<std::chrono::steady_clock::time_point> cancelled_at_;
};

/// Whose job it is, which decides when its status is asked and how the user's cancel and the status "cancelled" are
/// taken. A layer's task is asked once each poll interval and stops at the user's cancel, even in the middle of a wait:
/// the service is asked once to cancel, whatever the job's status, and the polling ends; a job that the service
/// cancelled of itself is done. A fleet's job (vehicle routing, last mile) is watched in rounds of a quarter second and
/// asked in the round after each poll interval, and it goes on until the service tells how it ended: the cancel is sent
/// each round while the job executes, since a job that has not started yet would lose it, and once more when the run
/// gives the job up; the status "cancelled" alone cancels the run.
enum class JobOwner { kLayer, kFleet };

/// One job, from its submission on.
class ServiceJob {
 public:
  ServiceJob(ServiceConnectionContext& context, Messages* messages)
      : context_(context),
        messages_(context.messages ? messages : nullptr),
        owner_(IsFleetKind(context.solver_kind) ? JobOwner::kFleet : JobOwner::kLayer),
        requests_cancel_(Make<CancelAfterGrace>(context.cancel)) {}

  HRESULT Run(const std::vector<gp::JobInput>& inputs) {
    if (!context_.server) return E_UNEXPECTED;
    // The server outlives the job, so it must not keep watching the job's cancel, however the job ends.
    struct WatchedRequests {
      gp::GPServer& server;
      ~WatchedRequests() { server.SetCancel(nullptr); }
    } watched{*context_.server};
    context_.server->SetCancel(requests_cancel_.get());
    return RunJob(inputs);
  }

 private:
  HRESULT RunJob(const std::vector<gp::JobInput>& inputs) {
    options_.output_reference = context_.layer_reference;
    if (HRESULT submitted = Submit(inputs); Failed(submitted)) return submitted;
    if (HRESULT polled = Poll(); Failed(polled)) return polled;
    if (context_.progressor) context_.progressor->SetMessage(Message::ProcessingResults);
    if (HRESULT copied = CopyMessages(); Failed(copied)) return copied;
    context_.final_status = status_;
    if (const std::optional<HRESULT> unsolved = EndWithoutResults()) {
      // Without an error of the service's own the failure would be left unexplained.
      if (*unsolved == E_FAIL && !service_gave_error_) Report(UnsolvedJobEnd(job_id_, status_));
      if (context_.progressor) context_.progressor->SetMessage(Message::NetworkAnalysisDone);
      return *unsolved;
    }
    return FetchResults();
  }

  /// The failure with which the job ends unread, or none when it is done and its results are read. A layer's task is
  /// cancelled by its user alone: once the user cancels, nothing of the job is read into the layer. Otherwise a job
  /// that failed or timed out fails. A fleet's job is cancelled when the service says so, and a user's cancel that came
  /// too late for the service leaves its answer.
  std::optional<HRESULT> EndWithoutResults() const {
    if (owner_ == JobOwner::kLayer && user_cancelled_) return E_ABORT;
    if (status_ == JobStatus::kFailed || status_ == JobStatus::kTimedOut) return E_FAIL;
    if (owner_ == JobOwner::kFleet && status_ == JobStatus::kCancelled) return E_ABORT;
    return std::nullopt;
  }

  /// The user cancelled and the service has not answered within the grace: the job is left to it.
  bool GraceIsOver() { return IsCancelled(requests_cancel_.get()); }

  HRESULT Submit(const std::vector<gp::JobInput>& inputs) {
    try {
      job_id_ = context_.server->SubmitJob(context_.task_name, inputs, options_);
    } catch (const HrException& error) {
      if (error.Code() == gp::E_JOB_REFUSED) {
        Report(gp::Error(gp::msg::kServiceJobRefused));
      } else {
        auto [code, description] = FailureTexts(error);
        Report(gp::Error(gp::msg::kServiceJobNotSubmitted, code, description));
      }
      return error.Code();
    }
    Report(gp::Info(gp::msg::kServiceJobSubmitted, job_id_));
    return S_OK;
  }

  HRESULT Poll() { return owner_ == JobOwner::kLayer ? PollLayerTask() : PollFleetJob(); }

  /// Asks for the status after each poll interval, and stops as soon as the user cancels, even in the middle of a wait.
  HRESULT PollLayerTask() {
    milliseconds elapsed{0};
    while (!EndsPolling(status_)) {
      const milliseconds interval = PollInterval(elapsed);
      if (!WaitUnlessCancelled(interval)) {
        user_cancelled_ = true;
        // The polling ends as cancelled; the job's messages are still read.
        CancelOnService();
        return S_OK;
      }
      elapsed += interval;
      const StatusQuery query = QueryStatus();
      if (query.failure) return *query.failure;
      if (!query.read) WaitUnlessCancelled(kRetryPause);
    }
    return S_OK;
  }

  /// Rounds of a quarter second, each of which heeds the user's cancel, with a status query once the poll interval is
  /// over.
  HRESULT PollFleetJob() {
    milliseconds elapsed{0}, since_query{0}, interval = kFirstPollInterval;
    while (!EndsPolling(status_)) {
      http::Sleep(kRound);
      if (IsCancelled(context_.cancel)) {
        user_cancelled_ = true;
        if (GraceIsOver()) return LeaveJob();
        CancelOnServiceWhileExecuting();
      }
      elapsed += kRound;
      since_query += kRound;
      if (since_query > interval) {
        since_query = milliseconds{0};
        const StatusQuery query = QueryStatus();
        if (query.failure) return *query.failure;
        if (!query.read) {
          // A cancel in the pause is taken in the next round, as one in any other.
          WaitUnlessCancelled(kRetryPause);
          continue;
        }
      }
      interval = PollInterval(elapsed);
    }
    return S_OK;
  }

  /// The first polls are frequent; a long job is asked less often.
  static milliseconds PollInterval(milliseconds elapsed) {
    if (elapsed > kLateFrom) return kLatePollInterval;
    if (elapsed > kMiddleFrom) return kMiddlePollInterval;
    return kFirstPollInterval;
  }

  /// False, and at once, when the user cancels.
  bool WaitUnlessCancelled(milliseconds duration) {
    for (milliseconds waited{0}; waited < duration; waited += kCancelWatch) {
      if (IsCancelled(context_.cancel)) return false;
      http::Sleep(std::min(kCancelWatch, duration - waited));
    }
    return !IsCancelled(context_.cancel);
  }

  struct StatusQuery {
    bool read = false;
    /// The failure that ends the run: that of the fifth failed query, or E_ABORT once the grace is over.
    std::optional<HRESULT> failure;
  };

  /// Reads the status and shows the job's progress; a failed query is reported.
  StatusQuery QueryStatus() {
    try {
      std::wstring progress;
      status_ = context_.server->Status(context_.task_name, job_id_, &progress);
      NoteAnswer();
      if (context_.progressor && status_ == JobStatus::kExecuting && !progress.empty())
        ReportServiceJobProgress(progress, *context_.progressor, progress_);
      return {.read = true};
    } catch (const HrException& error) {
      auto [code, description] = FailureTexts(error);
      Report(gp::Warning(gp::msg::kServiceJobStatusUnread, code, description));
      if (GraceIsOver()) return {.failure = LeaveJob()};
      if (++failed_queries_ >= kMaxFailedQueries) return {.failure = error.Code()};
      return {};
    }
  }

  /// Whether the service still answers once the user has cancelled, and so would take one more request.
  void NoteAnswer() {
    if (IsCancelled(context_.cancel)) answered_since_cancel_ = true;
  }

  /// The job is left to the service whether or not the request reaches it: the user's cancel holds either way.
  void CancelOnService() {
    try {
      context_.server->CancelJob(context_.task_name, job_id_);
    } catch (const HrException&) {
    }
  }

  /// A job is stopped only while it runs; before that the request would be lost, so it is sent again each round.
  void CancelOnServiceWhileExecuting() {
    try {
      status_ = context_.server->Status(context_.task_name, job_id_);
      NoteAnswer();
      if (status_ == JobStatus::kExecuting) context_.server->CancelJob(context_.task_name, job_id_);
    } catch (const HrException&) {
      // The next round asks again.
    }
  }

  /// The grace is over and the run ends as cancelled. A job that has not started yet would still run to its end for
  /// nothing, so a service that still answers is asked once more to cancel it, with a grace of its own for that
  /// request; the run is cancelled whether or not the service takes it.
  HRESULT LeaveJob() {
    if (answered_since_cancel_) {
      const auto last_request = Make<CancelAfterGrace>(context_.cancel);
      context_.server->SetCancel(last_request.get());
      CancelOnService();
      context_.server->SetCancel(requests_cancel_.get());
    }
    return E_ABORT;
  }

  HRESULT CopyMessages() {
    if (!messages_) return S_OK;
    std::vector<gp::JobMessage> job_messages;
    try {
      job_messages = context_.server->Messages(context_.task_name, job_id_);
    } catch (const HrException&) {
      return S_OK;
    }
    try {
      for (gp::JobMessage& message : job_messages)
        if (message.type == 1) ConvertServiceJobMessage(message);
    } catch (const HrException& error) {
      return error.Code();
    }
    Messages converted;
    for (const gp::JobMessage& message : job_messages) {
      if (message.type == 2) service_gave_error_ = true;
      converted.Add(SeverityOfJobMessage(message.type), 0, message.text);
      // The service's own text is kept: it may be the only one that says why.
      if (message.text.find(kServiceFailureCode) != std::wstring::npos)
        converted.Add(gp::Error(gp::msg::kServiceSolveFailed));
    }
    messages_->Append(converted);
    return S_OK;
  }

  HRESULT FetchResults() {
    for (int attempt = 1; attempt <= kMaxResultAttempts; ++attempt) {
      context_.job_results.clear();
      context_.has_job_results = false;
      try {
        context_.job_results = context_.server->Results(context_.task_name, job_id_, options_);
        context_.has_job_results = true;
        return S_OK;
      } catch (const HrException& error) {
        auto [code, description] = FailureTexts(error);
        Report(gp::Warning(gp::msg::kServiceJobResultsUnread, code, description));
        if (GraceIsOver()) return E_ABORT;
        // Nothing of the job is kept yet, so a cancel in the pause ends the run at once.
        if (!WaitUnlessCancelled(kRetryPause)) return E_ABORT;
      }
    }
    return E_UNEXPECTED;
  }

  void Report(GPMessage message) {
    if (messages_) messages_->Add(std::move(message));
  }

  ServiceConnectionContext& context_;
  Messages* messages_;
  const JobOwner owner_;
  gp::ResultOptions options_;
  std::wstring job_id_;
  JobStatus status_ = JobStatus::kNew;
  bool service_gave_error_ = false;
  bool user_cancelled_ = false;
  bool answered_since_cancel_ = false;
  int failed_queries_ = 0;  ///< Over the whole run, not only in a row.
  ServiceProgressState progress_;
  Ref<CancelAfterGrace> requests_cancel_;
};

}  // namespace

ScopedServiceCancelGrace::ScopedServiceCancelGrace(milliseconds grace)
    : previous_(cancel_grace_ms.exchange(grace.count())) {}

ScopedServiceCancelGrace::~ScopedServiceCancelGrace() { cancel_grace_ms.store(previous_.count()); }

GPMessage UnsolvedJobEnd(std::wstring_view job_id, JobStatus status) {
  std::wstring how = L"as failed";
  if (status == JobStatus::kTimedOut) how = L"when its time ran out";
  if (status == JobStatus::kCancelled) how = L"as cancelled";
  if (status == JobStatus::kDeleted) how = L"as deleted";
  // A status that the protocol does not name is told as it came.
  if (static_cast<int32_t>(status) > static_cast<int32_t>(JobStatus::kDeleted)) {
    how = L"with the status " + std::to_wstring(static_cast<int32_t>(status));
  }
  return gp::Error(gp::msg::kServiceJobEndedUnsolved, job_id, how);
}

Severity SeverityOfJobMessage(int32_t type) {
  switch (type) {
    case 1:
      return Severity::kWarning;
    case 2:
      return Severity::kError;
    default:
      return Severity::kInformative;
  }
}

bool IsPromotedServiceWarning(int32_t code) { return std::ranges::binary_search(kPromotedWarnings, code); }

void ConvertServiceJobMessage(gp::JobMessage& message) {
  // "WARNING ", the code's digits and a colon begin the text. Read by hand: a regular expression recurses over every
  // digit, and a service's text of a hundred thousand of them overflowed the stack.
  constexpr std::wstring_view kWarning = L"WARNING ";
  const std::wstring_view text = message.text;
  if (!text.starts_with(kWarning)) return;
  const size_t colon = text.find_first_not_of(L"0123456789", kWarning.size());
  if (colon == kWarning.size() || colon == std::wstring_view::npos || text[colon] != L':') return;
  const std::wstring_view digits = text.substr(kWarning.size(), colon - kWarning.size());
  const std::string narrow = ToUtf8(digits);
  int32_t code = 0;
  auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), code);
  if (error != std::errc() || end != narrow.data() + narrow.size()) {
    const std::wstring shown = digits.size() > 20 ? std::wstring(digits.substr(0, 20)) + L"..." : std::wstring(digits);
    throw HrException(E_UNEXPECTED, L"The service message code " + shown + L" is too large.");
  }
  if (!IsPromotedServiceWarning(code)) return;
  message.text = L"ERROR " + std::wstring(text.substr(kWarning.size()));
  message.type = 2;
}

void ReportServiceJobProgress(std::wstring_view progress, StepProgressor& progressor, ServiceProgressState& state) {
  std::optional<Json> json = Json::TryParse(progress);
  if (!json || !json->IsObject()) return;
  const Json* type = json->Find(L"type");
  if (type && type->IsString() && EqualsNoCase(type->AsString(), L"step")) {
    if (const Json* percent = json->Find(L"percent"); percent && percent->IsNumber()) {
      if (state.between_phases) progressor.Start(100);
      // A service's percent is shown as far as it goes into the phase, whole or not.
      state.last_percent = static_cast<int32_t>(std::clamp(percent->AsDouble(), 0.0, 100.0));
      progressor.SetPosition(state.last_percent);
    }
    state.between_phases = false;
  } else {
    if (!state.between_phases) {
      if (state.last_percent < 100) {
        progressor.SetPosition(100);
        state.last_percent = 100;
      }
      progressor.Hide();
    }
    state.between_phases = true;
  }
  // A step without words keeps those of the step before.
  if (const Json* message = json->Find(L"message"); message && message->IsString() && !message->AsString().empty())
    progressor.SetMessage(message->AsString());
}

HRESULT RunServiceJob(ServiceConnectionContext& context, const std::vector<gp::JobInput>& inputs, Messages* messages) {
  return ServiceJob(context, messages).Run(inputs);
}

}  // namespace kovu
