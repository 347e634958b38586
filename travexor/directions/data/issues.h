#pragma once

#include "platform/framework/gp_messages.h"
#include "travexor/directions/core/model/errors.h"
#include "travexor/directions/data/core_names.h"

// The core's errors and warnings as codes and messages for the caller.
namespace kovu::DirectionsX {

HRESULT DirectionsErrorHResult(error_code code);
/// The message of the issue's code, with the issue's text in its place.
std::wstring DirectionsErrorText(const directions_messages::coded_issue& issue);

/// Moves the issues into the messages. Throws E_FAIL afterwards unless they were all warnings.
void ReportDirectionsIssues(directions_messages& issues, Messages& messages);

}  // namespace kovu::DirectionsX
