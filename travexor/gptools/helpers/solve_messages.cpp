#include "travexor/gptools/helpers/solve_messages.h"

#include "platform/geoprocessing/tool_messages.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

constexpr std::pair<HRESULT, int32_t> kMessageNumbers[] = {
    {E_ABORT, msg::kSolveCancelled},
    {MakeHResult(0x80040112), msg::kSolverNotLicensed},
    {MakeHResult(0x80040221), msg::kNetworkSchemaTooNew},
    {MakeHResult(0x80045035), msg::kNoSolution},
    {MakeHResult(0x800450D2), msg::kInvalidInputRows},
    {MakeHResult(0x800450DA), msg::kRoutesViolateConstraints},
    {MakeHResult(0x800450DB), msg::kAssignedStopsViolateConstraints},
    {MakeHResult(0x800450E6), msg::kNoOrdersRouted},
    {MakeHResult(0x80045303), msg::kCredentialsRefused},
    {MakeHResult(0x00045002), msg::kRouteIndexNotUsed},
};

}  // namespace

std::optional<int32_t> MessageNumberOf(HRESULT code) {
  for (const auto& [known, number] : kMessageNumbers) {
    if (known == code) return number;
  }
  return std::nullopt;
}

void ReportSolveResult(HRESULT code, Messages& messages, bool as_warning, bool report) {
  const std::optional<int32_t> number = MessageNumberOf(code);
  if (Succeeded(code) && !number) return;
  const bool is_error = Failed(code) && !as_warning;
  messages.Add(gp::MakeMessage(is_error ? Severity::kError : Severity::kWarning, number.value_or(msg::kSolveFailed)));
  if (is_error && report) gp::ReportFailure(HrException(code), messages);
}

std::wstring GetSolverKindMessage(SolverKind kind) {
  const int32_t number = GetSolverKindTraits(kind).analysis_message;
  return number != 0 ? gp::MessageText(number) : std::wstring();
}

}  // namespace kovu
