#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace kovu {

/// What a thread remembers of its last failure, for the caller that only received a code.
struct ErrorInfo {
  HRESULT code = E_FAIL;
  std::wstring description;
  std::wstring source;
  std::wstring help_file;
  Guid interface_id;
};

/// Replaces the calling thread's error info; nothing clears it.
void SetErrorInfo(std::optional<ErrorInfo> info);
/// Takes the error info off the calling thread. SetErrorInfo puts it back.
std::optional<ErrorInfo> GetErrorInfo();
/// The description that the thread holds for `code`, left in place; empty if it holds none for that code.
std::wstring ErrorDescription(HRESULT code);

/// Keeps the thread's error info through clean-up code that may fail itself.
class PreserveErrorInfo {
 public:
  PreserveErrorInfo();
  PreserveErrorInfo(const PreserveErrorInfo&) = delete;
  ~PreserveErrorInfo();

 private:
  std::optional<ErrorInfo> saved_;
};

/// A failure with its code. It carries its description, so it can be thrown again on another thread.
class HrException : public std::exception {
 public:
  /// Takes over the description that a failed method left on the thread for this code, if any.
  explicit HrException(HRESULT code);
  /// Also makes the description the thread's error info.
  HrException(HRESULT code, std::wstring_view description);
  HrException(const HrException& other);
  HrException& operator=(const HrException& other);
  // Out of line, so that the vtable and the clean-up are compiled once and not in every file that throws.
  ~HrException() override;

  HRESULT Code() const { return code_; }
  const std::wstring& GetErrorDescription() const { return description_; }
  const char* what() const noexcept override;

 private:
  HRESULT code_;
  std::wstring description_;
  std::string what_;
};

/// Throws a failure; passes a success code on, so that S_FALSE can be told from S_OK.
inline HRESULT Check(HRESULT code) {
  if (Failed(code)) throw HrException(code);
  return code;
}

/// The code of the exception in flight, whose text becomes the thread's error info. Only for use in a catch handler.
HRESULT HResultFromCurrentException() noexcept;

/// Fails with E_NOTIMPL and a message that names a component which this build lacks, such as L"routing services".
[[noreturn]] void NotAvailable(std::wstring_view component);

}  // namespace kovu
