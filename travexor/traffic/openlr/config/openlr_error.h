#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <system_error>

// The failures of the traffic feeds and OpenLR code: a numbering of its own, with a text for each number. The
// numbers are stable: the cache tool reports a failure by its text, and code 6 is the quiet end of a cancel.
namespace kovu::openlr {

enum class ErrorCode : int {
  kInvalidArguments = 0,
  kUnexpected = 1,
  kHresultFailure = 2,
  kLmsFailure = 3,
  kSystemFailure = 4,
  kScriptingFailure = 5,
  kCanceled = 6,
  kSslValidation = 7,
  kConfigFileInvalid = 8,
  kConfigPathInvalid = 9,
  kConfigFeedsInvalid = 10,
  kConfigServicesInvalid = 11,
  kNetworkConfigInvalid = 12,
  kNoServiceOrFeedsForNetwork = 13,
  kCacheTableOpenFailed = 14,
  kCacheTableInvalid = 15,
  kFeedInfoDownloadFailed = 16,
  kServerConnectionFailed = 17,
  kActivePortalFailed = 18,
  kPortalConnectionFailed = 19,
  kTemporaryCacheMissedFeed = 20,
  kNoTrafficConfig = 21,
  kNoCacheBuildData = 22,
  kServiceAndFeedsTogether = 23,
  kCacheClearFailed = 24,
  kNotImplemented = 25,
};

/// The text of any code; "An unsupported error occurred" for a number outside the table.
std::wstring_view OpenLrErrorMessage(int code);
inline std::wstring_view OpenLrErrorMessage(ErrorCode code) { return OpenLrErrorMessage(static_cast<int>(code)); }

/// The one exception of the OpenLR code. Reporting looks at the code alone; the system error (an OpenSSL error for
/// TLS failures) and the detail (the list of bad configuration entries) are there for a debugger.
class Exception : public std::exception {
 public:
  explicit Exception(ErrorCode code, std::error_code system_error = {}, std::wstring detail = {})
      : code_(code), system_error_(system_error), detail_(std::move(detail)) {}

  ErrorCode code() const { return code_; }
  const std::error_code& system_error() const { return system_error_; }
  const std::wstring& detail() const { return detail_; }
  /// The same text for every code: "Network dataset query error!".
  const char* what() const noexcept override;

 private:
  ErrorCode code_;
  std::error_code system_error_;
  std::wstring detail_;
};

/// What a failed call on a database object throws from the OpenLR cache code: a plain std::exception, no code.
[[noreturn]] void ThrowPlatformFailure();

}  // namespace kovu::openlr
