#pragma once

#include "platform/geoprocessing/tool.h"

// For the tools that are functions exported by the module rather than classes.
namespace kovu {

/// Null for a parameter that the caller did not pass, which counts as not given.
inline gp::Parameter* GetParameterAt(gp::Parameters* parameters, size_t index) {
  return parameters && index < parameters->size() ? &(*parameters)[index] : nullptr;
}

/// The body of an export. Whatever it throws becomes E_UNEXPECTED, and the messages that it has added stay.
template <class Body>
HRESULT RunExportedTool(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

/// The export that executes a tool class. A failure with a code is added to the messages and returned.
template <class ToolClass>
HRESULT ExecuteExportedTool(gp::Parameters* parameters, TrackCancel* track_cancel, gp::Environment* environment,
                            Messages* messages) noexcept {
  if (!parameters || !track_cancel || !environment || !messages) return E_INVALIDARG;
  return RunExportedTool([&]() -> HRESULT {
    gp::Execution run{*environment, *messages, *track_cancel};
    try {
      Make<ToolClass>()->Execute(*parameters, run);
      return S_OK;
    } catch (const HrException& failure) {
      gp::ReportFailure(failure, *messages);
      return failure.Code();
    }
  });
}

}  // namespace kovu
