#include "platform/com/error.h"

#include <fmt/format.h>

#include <utility>

#include "platform/com/utf8.h"

namespace kovu {
namespace {

thread_local std::optional<ErrorInfo> thread_error;

std::string Summary(HRESULT code, std::wstring_view description) {
  return description.empty() ? fmt::format("HrException thrown. ({:#010x})", static_cast<uint32_t>(code))
                             : ToUtf8(description);
}

// Leaves the error info alone when it already tells of this failure, since it may also know the source.
HRESULT Record(HRESULT code, std::wstring_view description) {
  if (description.empty()) {
    thread_error.reset();
  } else if (ErrorDescription(code) != description) {
    thread_error = ErrorInfo{.code = code, .description = std::wstring(description)};
  }
  return code;
}

}  // namespace

void SetErrorInfo(std::optional<ErrorInfo> info) { thread_error = std::move(info); }

std::optional<ErrorInfo> GetErrorInfo() { return std::exchange(thread_error, std::nullopt); }

std::wstring ErrorDescription(HRESULT code) {
  return thread_error && thread_error->code == code ? thread_error->description : std::wstring();
}

HrException::HrException(HRESULT code)
    : code_(code), description_(ErrorDescription(code)), what_(Summary(code, description_)) {}

HrException::HrException(HRESULT code, std::wstring_view description)
    : code_(code), description_(description), what_(Summary(code, description)) {
  thread_error = ErrorInfo{.code = code, .description = description_};
}

HrException::HrException(const HrException& other) = default;
HrException& HrException::operator=(const HrException& other) = default;
HrException::~HrException() = default;

const char* HrException::what() const noexcept { return what_.c_str(); }

PreserveErrorInfo::PreserveErrorInfo() : saved_(GetErrorInfo()) {}

PreserveErrorInfo::~PreserveErrorInfo() { SetErrorInfo(std::move(saved_)); }

HRESULT HResultFromCurrentException() noexcept {
  try {
    throw;
  } catch (const HrException& error) {
    return Record(error.Code(), error.GetErrorDescription());
  } catch (const std::bad_alloc&) {
    return Record(E_OUTOFMEMORY, {});
  } catch (const std::exception& error) {
    return Record(E_FAIL, FromUtf8(error.what()));
  } catch (...) {
    return Record(E_UNEXPECTED, {});
  }
}

void NotAvailable(std::wstring_view component) {
  throw HrException(E_NOTIMPL, L"This version of the software does not include " + std::wstring(component) + L".");
}

}  // namespace kovu
