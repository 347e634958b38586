/*
 * Turns engine statuses and a solver's own failures into result codes with a text that tells where
 * they arose, and moves notices between message lists. Failures pass down through one chain: the
 * status is mapped to a code, the text is built with source and line, and the result is either
 * reported and returned or thrown. The source location is taken once, at the outermost call, and
 * handed on unchanged through the chain. The helpers for warnings and for searching an internal
 * solve's messages mostly return a code instead of throwing, so their callers must look at it.
 */
#include "travexor/solvers/framework/vrp/solver_reports.h"

#include "travexor/base/messages.h"
#include "travexor/base/solver_error.h"
#include "travexor/interfaces/solver.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/framework/vrp/messages.h"

namespace kovu {
namespace {

// The text is emptied before the search, so S_OK with an empty text means that nothing matched,
// and a text left from an earlier call cannot pass for a result. With both pointers null the
// answer is E_POINTER, since the list is checked first.
HRESULT FindFirst(const Messages* messages, std::wstring* text, auto matches) {
  if (messages == nullptr) return E_POINTER;
  if (text == nullptr) return E_INVALIDARG;
  text->clear();
  try {
    for (const GPMessage& message : messages->All()) {
      if (matches(message)) {
        *text = message.text;
        break;
      }
    }
    return S_OK;
  } catch (...) {
    return HResultFromCurrentException();
  }
}

}  // namespace

std::wstring VrpSolverReports::InternalErrorText(std::wstring_view text, uint32_t line) const {
  return FormatPositionalMessage(L"%1 (%2, line %3)", {text.empty() ? L"Error encountered" : text, source_, line});
}

std::wstring VrpSolverReports::EngineErrorText(VRP::Status status, std::wstring_view text, uint32_t line) const {
  return FormatPositionalMessage(
      L"%1 (%2, line %3, error status %4)",
      {text.empty() ? L"VRP engine error encountered" : text, source_, line, static_cast<uint32_t>(status)});
}

HRESULT VrpSolverReports::InternalError(HRESULT code, std::wstring_view text, std::source_location where) const {
  return ReportSolverError(code, InternalErrorText(text, where.line()), IRZSolver::kIid);
}

HRESULT VrpSolverReports::EngineError(VRP::Status status, std::wstring_view text, std::source_location where) const {
  return ReportSolverError(solver_error::kEngineFailure, EngineErrorText(status, text, where.line()), IRZSolver::kIid);
}

// `where` must be passed on to EngineError; left to its default there, it would name the line of
// this function instead of the caller's.
HRESULT VrpSolverReports::FromStatus(VRP::Status status, Interruption interruption, std::source_location where) const {
  switch (status) {
    case VRP::Status::kOk:
      return S_OK;
    case VRP::Status::kOutOfMemory:
      return ReportSolverError(E_OUTOFMEMORY, Message::OutOfMemory, IRZSolver::kIid);
    case VRP::Status::kThreadNotStarted:
      return ReportSolverError(E_OUTOFMEMORY, Message::VrpThreadNotStarted, IRZSolver::kIid);
    case VRP::Status::kInterrupted:
      if (interruption == Interruption::kCancelled)
        return ReportSolverError(E_ABORT, Message::SolveCancelled, IRZSolver::kIid);
      // An interruption that does not mean a cancelled solve is told like any other engine
      // failure, with its status number in the text.
      [[fallthrough]];
    default:
      return EngineError(status, {}, where);
  }
}

void VrpSolverReports::Fail(HRESULT code, std::wstring_view text, std::source_location where) const {
  throw HrException(code, InternalErrorText(text, where.line()));
}

// The exception carries the code alone, because FromStatus has already reported the text; Fail
// reports nothing beforehand and so puts its text into the exception.
void VrpSolverReports::Check(VRP::Status status, Interruption interruption, std::source_location where) const {
  const HRESULT code = FromStatus(status, interruption, where);
  if (Failed(code)) throw HrException(code);
}

HRESULT WarnOfInput(Messages* messages, const ResourceString& message,
                    std::initializer_list<MessageArgument> arguments) {
  try {
    // Formatted before the list is looked at, so a placeholder without an argument fails even when
    // there is no list to add to.
    std::wstring text = FormatPositionalMessage(message.text, arguments);
    if (messages != nullptr) messages->Add(Severity::kWarning, solver_error::kInvalidInputRows, text);
    return S_OK;
  } catch (...) {
    return HResultFromCurrentException();
  }
}

HRESULT WarnOfDuplicateName(Messages* messages, std::wstring_view class_name, int64_t object_id,
                            int64_t earlier_object_id) {
  return WarnOfInput(messages, Message::VrpDuplicateName, {class_name, object_id, earlier_object_id});
}

HRESULT WarnOfSpanOverOneYear(Messages* messages, std::wstring_view class_name, std::wstring_view row,
                              std::wstring_view field, std::wstring_view earlier_field,
                              std::wstring_view earlier_class_name, std::wstring_view earlier_row) {
  return WarnOfInput(messages, Message::VrpSpanOverOneYear,
                     {class_name, row, field, earlier_field, earlier_class_name, earlier_row});
}

HRESULT WarnOfPreassignmentOutsideInboundOutbound(Messages* messages, std::wstring_view route_class_name,
                                                  std::wstring_view route_name, std::wstring_view order_class_name) {
  return WarnOfInput(messages, Message::VrpPreassignmentOutsideInboundOutbound,
                     {route_class_name, route_name, order_class_name});
}

HRESULT FindPerformanceMetrics(bool wanted, const Messages* messages, std::wstring* text) {
  if (!wanted) {
    // The same pointer checks as in FindFirst, in the same order, so that a wrong call fails alike
    // whether metrics are wanted or not.
    if (messages == nullptr) return E_POINTER;
    if (text == nullptr) return E_INVALIDARG;
    text->clear();
    return S_OK;
  }
  return FindFirst(messages, text, [](const GPMessage& message) { return message.code == kPerformanceMetricsCode; });
}

HRESULT FindFirstPlainMessage(const Messages* messages, std::wstring* text) {
  return FindFirst(messages, text, [](const GPMessage& message) {
    // Both conditions count: a warning with code 0 is passed over, as is an informative message
    // with a code.
    return message.code == 0 && message.severity == Severity::kInformative;
  });
}

// Unlike the two searches above, this catches nothing, so an exception such as one for lack of
// memory reaches the caller.
std::vector<GPMessage> RouteIndexMessagesOf(const Messages& messages) {
  std::vector<GPMessage> found;
  for (GPMessage& message : messages.All()) {
    if (message.code == solver_error::kRouteIndexNotUsed) found.push_back(std::move(message));
  }
  return found;
}

}  // namespace kovu
