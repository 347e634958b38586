#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/framework/gp_messages.h"
#include "platform/geoprocessing/gp_server.h"

// Running one asynchronous job of a routing service's task, from submission to its results.
namespace kovu {

class Messages;
class StepProgressor;
struct ServiceConnectionContext;

/// Submits the context's task with `inputs`, polls the job until it ends, copies its messages into `messages` (the
/// warnings that stop a solve become errors) and stores its results and final status in the context. Returns S_OK
/// once the results are stored; E_ABORT when it was cancelled, which for a fleet (vehicle routing, last mile) is a job
/// that the service ended as cancelled and for every other kind a job that the user cancelled: the service is asked
/// to cancel it and the polling stops there, with the last status read as the final one; E_ABORT too, for any kind,
/// when the user cancels in the pause after a failed fetch of the results;
/// E_FAIL when the job failed or timed out; E_UNEXPECTED when its results could not be read; otherwise the failure of
/// the submission or of the fifth failed status query. Every other end of a job counts as done: its results are read.
/// Messages are added only when both the context and `messages` are given.
HRESULT RunServiceJob(ServiceConnectionContext& context, const std::vector<gp::JobInput>& inputs, Messages* messages);

/// Gives the service another time than its ten seconds to answer the requests of a job once the user cancels, for as
/// long as the object lives, so that a test of a service that stops answering need not wait the whole of it.
class ScopedServiceCancelGrace {
 public:
  explicit ScopedServiceCancelGrace(std::chrono::milliseconds grace);
  ScopedServiceCancelGrace(const ScopedServiceCancelGrace&) = delete;
  ScopedServiceCancelGrace& operator=(const ScopedServiceCancelGrace&) = delete;
  ~ScopedServiceCancelGrace();

 private:
  std::chrono::milliseconds previous_;
};

/// The stepped phase that progress texts open and close, carried from one text to the next.
struct ServiceProgressState {
  bool between_phases = true;
  int32_t last_percent = 0;
};

/// Shows one progress text of a job, a JSON object with "type", "percent" and "message"; other texts change nothing.
void ReportServiceJobProgress(std::wstring_view progress, StepProgressor& progressor, ServiceProgressState& state);

/// The severity of a job's message by its type: 1 a warning, 2 an error, anything else information.
Severity SeverityOfJobMessage(int32_t type);

/// The error that tells how a job ended unsolved, for a job whose own messages give no error to say why.
GPMessage UnsolvedJobEnd(std::wstring_view job_id, gp::JobStatus status);

/// The warnings of a job that are errors to a solve, by their code.
bool IsPromotedServiceWarning(int32_t code);

/// Makes a warning "WARNING n: ..." with a promoted code an error "ERROR n: ...". Throws E_UNEXPECTED for a code
/// that does not fit 32 bits.
void ConvertServiceJobMessage(gp::JobMessage& message);

}  // namespace kovu
