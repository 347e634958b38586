#pragma once

#include <string_view>

#include "platform/com/error.h"

namespace kovu {

/// The source that the error info of every solver names.
inline constexpr std::wstring_view kSolverErrorSource = L"Kovu Travexor Solvers";

/// Makes a solver's failure the thread's error info and returns its code.
inline HRESULT ReportSolverError(HRESULT code, std::wstring_view message, const Guid& iid = {}) {
  SetErrorInfo(ErrorInfo{.code = code,
                         .description = std::wstring(message),
                         .source = std::wstring(kSolverErrorSource),
                         .interface_id = iid});
  return code;
}

}  // namespace kovu
