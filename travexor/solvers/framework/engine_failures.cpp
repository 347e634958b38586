/*
 * Translates what the engines report into HRESULTs and HrException. A VRP status first becomes an
 * HRESULT in HResultOf, and CheckStatus then picks the message by that code alone. A search
 * engine's exception takes its own path through EngineFailure.
 */
#include "travexor/solvers/framework/engine_failures.h"

#include "platform/com/calls.h"
#include "platform/framework/text.h"
#include "travexor/base/messages.h"

namespace kovu {

HRESULT HResultOf(VRP::Status status) {
  using enum VRP::Status;
  switch (status) {
    case kOk:
      return S_OK;
    case kRefused:
      return E_FAIL;
    case kOutOfMemory:
      return E_OUTOFMEMORY;
    // These three cannot be told apart once they are an HRESULT, and CheckStatus gives them the
    // same message.
    case kAlreadyPresent:
    case kForeignObject:
    case kInvalidArgument:
      return E_INVALIDARG;
    case kMissingObject:
      return E_POINTER;
    case kInterrupted:
      return E_ABORT;
    case kNotImplemented:
      return E_NOTIMPL;
    default:
      return E_UNEXPECTED;
  }
}

void CheckStatus(VRP::Status status) {
  switch (const HRESULT code = HResultOf(status)) {
    case E_OUTOFMEMORY:
      throw HrException(code, Message::OutOfMemory);
    case E_INVALIDARG:
      throw HrException(code, Message::InvalidArgument);
    case E_ABORT:
      throw HrException(code, Message::SolveCancelled);
    case E_UNEXPECTED:
      throw HrException(code, Message::UnexpectedError);
    // S_OK, E_FAIL, E_POINTER and E_NOTIMPL have no message here, so Check decides on them by the
    // bare code.
    default:
      Check(code);
  }
}

// Only builds the exception; the caller has to throw it.
HrException EngineFailure(const rz::Err& error) {
  using enum rz::Err::Code;
  switch (error.code()) {
    case cancelled:
      return HrException(E_ABORT, Message::SolveCancelled);
    case invalid_argument:
      return HrException(E_INVALIDARG, FromUtf8(error.what()));
    default:
      return HrException(E_FAIL, FromUtf8(error.what()));
  }
}

}  // namespace kovu
