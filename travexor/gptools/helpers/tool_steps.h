#pragma once

#include "platform/com/calls.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/base/messages.h"

namespace kovu {

/// The message, followed by the reason that the call which gave `code` left on the thread; an allocation that failed
/// leaves none, and is named.
inline GPMessage WithReason(GPMessage message, HRESULT code) {
  std::wstring reason = ErrorDescription(code);
  if (reason.empty() && code == E_OUTOFMEMORY) reason = Message::OutOfMemory;
  if (!reason.empty()) message.text += L" " + reason;
  return message;
}

/// Ends the tool with `failure` and its reason when the step throws; a step that was cancelled only ends it.
template <class Step>
void RunStep(GPMessage failure, Step&& step) {
  const HRESULT code = Guard(step);
  if (code == E_ABORT) throw HrException(E_ABORT, ErrorDescription(code));
  if (Failed(code)) throw gp::ToolError(WithReason(std::move(failure), code), code);
}

}  // namespace kovu
