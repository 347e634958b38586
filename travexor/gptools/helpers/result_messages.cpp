#include "travexor/gptools/helpers/result_messages.h"

#include <mutex>

namespace kovu {
namespace {

using Kind = RZResultT::Kind;
using Status = RZResultT::Status;

/// The module's texts that have gone into results.
class KnownTexts {
 public:
  void Add(const ResourceString& text) {
    const std::lock_guard lock(mutex_);
    texts_[text.id] = text.text;
  }

  std::wstring_view Find(uint16_t id) {
    const std::lock_guard lock(mutex_);
    return texts_[id];
  }

 private:
  std::mutex mutex_;
  std::map<uint16_t, std::wstring_view> texts_;
};

KnownTexts& Texts() {
  static KnownTexts texts;
  return texts;
}

Severity SeverityOf(Status status) {
  if (status == Status::kFailure) return Severity::kError;
  return status == Status::kWarning ? Severity::kWarning : Severity::kInformative;
}

}  // namespace

RZResultT ResourceResult(Status status, const ResourceString& text, std::initializer_list<std::wstring_view> texts) {
  Texts().Add(text);
  return {status, Kind::kResourceMessage, text.id, texts};
}

GPMessage ResultMessage(const RZResultT& result) {
  if (result.GetKind() == Kind::kHResult) return {};
  const Severity severity = SeverityOf(result.GetStatus());
  const auto code = static_cast<int32_t>(result.Code());
  if (result.GetKind() == Kind::kToolMessage) return {severity, code, gp::MessageText(code, result.Texts())};
  return {severity, severity == Severity::kInformative ? S_OK : result.GetHResult(),
          gp::FillPlaceholders(Texts().Find(static_cast<uint16_t>(code)), result.Texts())};
}

HRESULT ReportRZResult(gp::Parameter& parameter, const RZResultT& result) {
  if (result.GetKind() != Kind::kHResult) parameter.message = ResultMessage(result);
  return result.GetHResult();
}

HRESULT AddResultMessages(Messages& messages, const RZResultT& result) {
  if (result.GetKind() != Kind::kHResult) messages.Add(ResultMessage(result));
  return result.GetHResult();
}

HRESULT ResultToErrorInfo(const RZResultT& result) {
  if (result.GetKind() == Kind::kHResult) return result.GetHResult();
  SetErrorInfo(ErrorInfo{.code = E_FAIL, .description = ResultMessage(result).text});
  return E_FAIL;
}

void ThrowIfFailed(const RZResultT& result) {
  if (!Failed(result)) return;
  if (result.GetKind() == Kind::kHResult) throw HrException(result.GetHResult());
  throw gp::ToolError(ResultMessage(result));
}

}  // namespace kovu
