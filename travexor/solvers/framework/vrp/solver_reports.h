#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/error.h"
#include "platform/framework/gp_messages.h"
#include "travexor/base/resource_string.h"
#include "travexor/vrp/model/status.h"

namespace kovu {

/// What an engine step that was interrupted tells the solver's caller: that the user cancelled the solve, where the
/// step stops on the track-cancel object, or else an engine error.
enum class Interruption { kEngineError, kCancelled };

/// How a solver that hands its problem to a VRP engine tells of its own failures. Each text ends with where it was
/// raised, the solver's source and the line of the raising statement, so that a user's report leads to the code:
///
///     const VrpSolverReports reports(L"SolversLib\\RZLastMileDeliverySolver");
///     reports.Check(problem.Finalize());  // "VRP engine error encountered (SolversLib\..., line 212, error status 9)"
class VrpSolverReports {
 public:
  explicit constexpr VrpSolverReports(std::wstring_view source) : source_(source) {}

  std::wstring_view source() const { return source_; }

  /// "TEXT (SOURCE, line N)", "Error encountered" when no text is given.
  std::wstring InternalErrorText(std::wstring_view text, uint32_t line) const;
  /// "TEXT (SOURCE, line N, error status S)", "VRP engine error encountered" when no text is given.
  std::wstring EngineErrorText(VRP::Status status, std::wstring_view text, uint32_t line) const;

  /// Reports the internal error text under the code as the thread's error info and returns the code.
  HRESULT InternalError(HRESULT code, std::wstring_view text = {},
                        std::source_location where = std::source_location::current()) const;
  /// Reports the engine error text under solver_error::kEngineFailure, whatever the status, and returns that.
  HRESULT EngineError(VRP::Status status, std::wstring_view text = {},
                      std::source_location where = std::source_location::current()) const;
  /// What a status of the problem model or the engine means to the solver's caller: S_OK for kOk; E_OUTOFMEMORY with
  /// "Out of memory.", or with the text that the engine could not start a thread; E_ABORT with "Solve operation
  /// cancelled by user." where an interruption means that; otherwise the engine error. Every failure is reported.
  HRESULT FromStatus(VRP::Status status, Interruption interruption = Interruption::kEngineError,
                     std::source_location where = std::source_location::current()) const;

  /// The throwing forms, for the steps of a solve.
  [[noreturn]] void Fail(HRESULT code, std::wstring_view text = {},
                         std::source_location where = std::source_location::current()) const;
  void Check(VRP::Status status, Interruption interruption = Interruption::kEngineError,
             std::source_location where = std::source_location::current()) const;

 private:
  std::wstring_view source_;
};

/// Tells of one bad input row, or of another matter that does not stop the solve: the message with its arguments is
/// added as a warning under solver_error::kInvalidInputRows. Without a message list the text is dropped and the answer
/// is S_OK; otherwise it is the result of adding, and the caller stops only on a failure. A placeholder beyond the
/// arguments fails.
HRESULT WarnOfInput(Messages* messages, const ResourceString& message,
                    std::initializer_list<MessageArgument> arguments);

/// "CLASS (ObjectID = ID) has the same Name value as (ObjectID = EARLIER)."
HRESULT WarnOfDuplicateName(Messages* messages, std::wstring_view class_name, int64_t object_id,
                            int64_t earlier_object_id);
/// A row whose time lies more than a year after a time of another row, which the engine cannot plan across.
HRESULT WarnOfSpanOverOneYear(Messages* messages, std::wstring_view class_name, std::wstring_view row,
                              std::wstring_view field, std::wstring_view earlier_field,
                              std::wstring_view earlier_class_name, std::wstring_view earlier_row);
/// A route whose pre-assigned orders cannot all be met within their inbound or outbound times.
HRESULT WarnOfPreassignmentOutsideInboundOutbound(Messages* messages, std::wstring_view route_class_name,
                                                  std::wstring_view route_name, std::wstring_view order_class_name);

/// The text of the performance metrics that an internal solve left in its messages: the first message under
/// kPerformanceMetricsCode. Empty when the solver does not return metrics (`wanted`) or there is none. E_POINTER
/// without a message list, E_INVALIDARG without a text.
HRESULT FindPerformanceMetrics(bool wanted, const Messages* messages, std::wstring* text);
/// The first informative message of an internal solve that has no code. The same failures.
HRESULT FindFirstPlainMessage(const Messages* messages, std::wstring* text);
/// What an internal solve said of the route index: its messages under solver_error::kRouteIndexNotUsed, in order.
std::vector<GPMessage> RouteIndexMessagesOf(const Messages& messages);

}  // namespace kovu
