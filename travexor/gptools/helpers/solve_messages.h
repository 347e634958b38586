#pragma once

#include <optional>
#include <string>

#include "platform/com/hresult.h"
#include "platform/framework/gp_messages.h"
#include "travexor/interfaces/enums.h"

// What a tool tells its user of a solve.
namespace kovu {

/// The number of the tool message that stands for a solve's code, if it has one.
std::optional<int32_t> MessageNumberOf(HRESULT code);

/// Whether a failed solve fails the tool, or only warns.
enum class SolveFailure { kFailsTheTool, kOnlyWarns };
/// Whether an error is followed by the description that the solver left on the thread.
enum class ErrorDetail { kCodeOnly, kAppendSolversText };

/// Adds that message for any code but S_OK and S_FALSE.
void ReportSolveResult(HRESULT code, Messages& messages, SolveFailure failure, ErrorDetail detail);

/// "route", "service area" and so on; empty for a kind that has no such word.
std::wstring GetSolverKindMessage(SolverKind kind);

}  // namespace kovu
