#pragma once

#include "platform/geoprocessing/parameter.h"
#include "travexor/base/resource_string.h"
#include "travexor/base/result.h"

// Puts an RZResultT into words: as the message of a parameter, as a message of the run, or as error info. A result
// that is a plain HRESULT has no words, so these only pass it on. Each returns the HRESULT of the result.
namespace kovu {

/// A failure that is one of the platform's tool messages, with up to two arguments.
inline RZResultT ToolFailure(int32_t number, std::initializer_list<std::wstring_view> texts = {}) {
  return {RZResultT::Status::kFailure, RZResultT::Kind::kToolMessage, static_cast<uint32_t>(number), texts};
}

/// A result that is one of the module's own texts. A result holds only the ID, which this makes known to the readers
/// below; any other ID reads as an empty text.
RZResultT ResourceResult(RZResultT::Status status, const ResourceString& text,
                         std::initializer_list<std::wstring_view> texts = {});

inline bool Failed(const RZResultT& result) { return Failed(result.GetHResult()); }

/// Blank for a plain HRESULT.
GPMessage ResultMessage(const RZResultT& result);

HRESULT ReportRZResult(gp::Parameter& parameter, const RZResultT& result);
HRESULT AddResultMessages(Messages& messages, const RZResultT& result);
/// Gives E_FAIL for every message.
HRESULT ResultToErrorInfo(const RZResultT& result);
/// Ends the tool with a failure; does nothing for any other result.
void ThrowIfFailed(const RZResultT& result);

}  // namespace kovu
