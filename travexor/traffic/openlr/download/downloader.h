#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/config/openlr_log.h"

// Fetching traffic files over HTTP or HTTPS, through the one HTTP client: one GET on a new connection, no retry, no
// redirect followed. A bearer token is sent over HTTPS only.
namespace kovu::openlr {

/// Whether feed downloads ask for gzip; false until a configuration file sets "acceptGZipEncoding".
bool AcceptGzipEncoding();
void SetAcceptGzipEncoding(bool accept);

/// One request, as `ParseDownloadUrl` reads it from a URL.
struct DownloadTarget {
  std::string host;               ///< UTF-8, as written in the URL; an IPv6 address keeps its brackets.
  std::string port;               ///< As written; "443" for https and "80" otherwise when the URL gives none.
  std::string target;             ///< Path, query and fragment, runs of '/' collapsed to one.
  std::string url;                ///< The whole URL, for log texts.
  std::string token;              ///< Bearer token; empty for none.
  std::wstring certificate_path;  ///< Client certificate (PEM); empty for none.
  std::chrono::seconds timeout{300};
  bool is_https = false;  ///< The scheme is "https" in any case.
  CancellationToken cancellation;
  std::string accept_encoding;  ///< Not sent when empty.
  /// Texts of the URL that are credentials, such as a vendor's key: like the token they never go over plain HTTP,
  /// and no log or error text shows them.
  std::vector<std::string> url_secrets;
};

/// Reads the URL. Its host and port run from after "://", or from the start of a URL without one, to the first '/',
/// '?' or '#'; a target that is only a query or a fragment is asked of "/", as is an empty one.
DownloadTarget ParseDownloadUrl(std::wstring_view url, std::wstring_view certificate_path, std::wstring_view token,
                                CancellationToken cancellation, std::chrono::seconds timeout);

/// Reads a fetched file and returns 0, or a failure status in the HRESULT manner.
using ParseFunction = std::function<long(std::istream& content)>;

/// Holds the two log handles of one download: failures and step details. Each download makes its own on the stack.
class Downloader {
 public:
  Downloader();

  /// Fetches a feed file and hands its body, inflated when it came gzip-encoded, to `parse` once. Returns what
  /// `parse` returned, or E_FAIL when nothing was delivered: a failed request, a status other than 200, an empty,
  /// cut or undecodable body, a time-out or a cancel. The time-out and the cancel bound every stage of the request.
  static long DownloadFile(std::wstring_view url, std::wstring_view certificate_path, std::wstring_view token,
                           const CancellationToken& cancellation, std::chrono::seconds timeout,
                           const ParseFunction& parse);

  /// Runs the request and calls `deliver` with the body when there is one to deliver. Throws for a request that
  /// could not be made.
  void Download(const DownloadTarget& target, const std::function<void(std::istream&)>& deliver) const;

  /// Writes the body of any status to `destination`, as it came. True when the whole response arrived, else false
  /// with the reason in `why` when given; throws for a request that could not be made.
  bool FetchFile(const DownloadTarget& target, const std::filesystem::path& destination,
                 std::wstring* why = nullptr) const;

  const OpenLrLog& error_log() const { return error_log_; }
  const OpenLrLog& detail_log() const { return detail_log_; }

 private:
  OpenLrLog error_log_;
  OpenLrLog detail_log_;
};

/// Inflates a gzip stream; empty for anything else, also for a stream that stops before its end.
std::vector<char> InflateGzip(const char* data, uint32_t size);

/// The classic providers' download: the body of one GET, of any status, into `destination`, a gzip-encoded body as
/// it came. S_OK when the whole response was written, else E_FAIL, with the reason in `why` when given, its secrets
/// masked; never throws. The token travels in the Authorization field; `url_secrets` are the credentials that the URL
/// itself carries.
long DownloadTrafficFile(const std::filesystem::path& destination, std::wstring_view url, std::string accept_encoding,
                         std::wstring_view certificate_path, std::wstring_view token,
                         const CancellationToken& cancellation, std::chrono::seconds timeout,
                         const std::vector<std::wstring>& url_secrets = {}, std::wstring* why = nullptr);

}  // namespace kovu::openlr
