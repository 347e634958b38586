/*
 * Turns the result code of a solve into messages for the tool's user. ReportSolveResult looks the
 * code up through MessageNumberOf, settles whether it is an error or a warning, and may then add
 * the solver's own description. GetSolverKindMessage is separate and only finds the word for an
 * analysis kind.
 */
#include "travexor/gptools/helpers/solve_messages.h"

#include <algorithm>

#include "platform/geoprocessing/tool_messages.h"
#include "travexor/layer/class_kinds.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

/// The platform's codes for a class that is not licensed, and for a network whose schema is newer than this module.
constexpr HRESULT kNotLicensed = MakeHResult(0x80040112);
constexpr HRESULT kSchemaTooNew = MakeHResult(0x80040221);

// The search takes the first match, so a code should stand here once. A success code listed here
// is reported too, as a warning.
constexpr std::pair<HRESULT, int32_t> kMessageNumbers[] = {
    {E_ABORT, msg::kSolveCancelled},
    {kNotLicensed, msg::kSolverNotLicensed},
    {kSchemaTooNew, msg::kNetworkSchemaTooNew},
    {solver_error::kNoSolution, msg::kNoSolution},
    {solver_error::kInvalidInputRows, msg::kInvalidInputRows},
    {solver_error::kRoutesViolateConstraints, msg::kRoutesViolateConstraints},
    {solver_error::kAssignedStopsViolateConstraints, msg::kAssignedStopsViolateConstraints},
    {solver_error::kNoOrdersRouted, msg::kNoOrdersRouted},
    {solver_error::kCredentialsRefused, msg::kCredentialsRefused},
    {solver_error::kRouteIndexNotUsed, msg::kRouteIndexNotUsed},
};

}  // namespace

std::optional<int32_t> MessageNumberOf(HRESULT code) {
  for (const auto& [known, number] : kMessageNumbers) {
    if (known == code) return number;
  }
  return std::nullopt;
}

void ReportSolveResult(HRESULT code, Messages& messages, SolveFailure failure, ErrorDetail detail) {
  const std::optional<int32_t> number = MessageNumberOf(code);
  // Success codes without a number of their own are silent; a failure without one goes on and gets
  // the general kSolveFailed.
  if (Succeeded(code) && !number) return;
  // A success code that has a message stays a warning even under kFailsTheTool.
  const bool is_error = Failed(code) && failure == SolveFailure::kFailsTheTool;
  messages.Add(gp::MakeMessage(is_error ? Severity::kError : Severity::kWarning, number.value_or(msg::kSolveFailed)));
  if (!Failed(code) || detail != ErrorDetail::kAppendSolversText) return;
  const HrException solver_failure(code);
  if (is_error) return gp::ReportFailure(solver_failure, messages);
  // A run that goes on past the failure still says why the solve failed, as a warning.
  const std::wstring& reason = solver_failure.GetErrorDescription();
  // The same text may already be among the messages, and is then not added a second time.
  const auto says_it = [&](const GPMessage& held) { return held.text == reason; };
  if (!reason.empty() && std::ranges::none_of(messages.All(), says_it)) {
    messages.Add({Severity::kWarning, code, reason});
  }
}

std::wstring GetSolverKindMessage(SolverKind kind) {
  // The number 0 in the traits marks a kind without a word, so it must not be looked up as a
  // message.
  const int32_t number = GetSolverKindTraits(kind).analysis_message;
  return number != 0 ? gp::MessageText(number) : std::wstring();
}

}  // namespace kovu
