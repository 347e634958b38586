/*
 * Turns a feed URL into one HTTP request and either hands the body to a parser from memory or
 * stores it in a file. ParseDownloadUrl splits the URL into a DownloadTarget, MakeRequest builds
 * the client's request from it, and Download or FetchFile sends that request. DownloadFile and
 * DownloadTrafficFile wrap these two: they log the outcome with the URL masked and turn a failed
 * request into E_FAIL. Download inflates a gzip body before delivering it, while FetchFile writes
 * the bytes unchanged. The mutable state that downloads share here is the atomic gzip switch,
 * which DownloadFile reads anew on each call.
 */
#include "travexor/traffic/openlr/download/downloader.h"

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <istream>
#include <streambuf>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/http/http_client.h"
#include "travexor/traffic/openlr/download/tls_context.h"

namespace kovu::openlr {
namespace {

constexpr int kOk = 200;
constexpr long kSuccess = 0;
constexpr long kFailure = static_cast<long>(E_FAIL);
/// The user agent of every traffic download, which vendors' servers may log.
constexpr char kUserAgent[] = "Boost.Beast/351";
/// The largest file a feed download keeps in memory, before and after inflating: the HTTP client's bound.
const std::size_t kMaxFileBytes = http::Request{}.max_body_bytes;

std::atomic<bool> accept_gzip_encoding = false;

/// Reads a range of bytes in place; it cannot seek.
class MemoryBuffer : public std::streambuf {
 public:
  MemoryBuffer(const char* data, std::size_t size) {
    char* begin = const_cast<char*>(data);  // the get area is never written
    // The whole range becomes the get area at once. The base class's underflow reports end of
    // file, so a reader gets exactly `size` bytes and then the end.
    setg(begin, begin, begin + size);
  }
};

/// The URL that the HTTP client requests for the target, and names in its error texts.
std::string RequestUrl(const DownloadTarget& target) {
  return (target.is_https ? "https://" : "http://") + target.host + ":" + target.port + target.target;
}

/// The request of a download: all stages bounded by the target's time-out, the token a secret that goes over HTTPS
/// only.
http::Request MakeRequest(const Downloader& downloader, const DownloadTarget& target) {
  http::Request request;
  request.url = RequestUrl(target);
  const auto timeout = std::chrono::duration_cast<http::milliseconds>(target.timeout);
  request.timeouts = {.resolve = timeout, .connect = timeout, .handshake = timeout, .read = timeout, .total = timeout};
  request.headers.push_back({"User-Agent", kUserAgent});
  request.accept_encoding = target.accept_encoding;
  request.max_body_bytes = kMaxFileBytes;
  request.tls_context = GetSslContext(downloader, target);
  request.secrets = target.url_secrets;
  if (!target.token.empty()) request.secrets.push_back(target.token);
  return request;
}

std::wstring Wide(std::string_view text) { return FromUtf8(text); }

/// A feed's address as the log names it: the user part before its host, which can hold a password, and the values of
/// its query, which can hold a vendor's key, as "***".
std::wstring Shown(std::string_view url) { return Wide(http::MaskUserInfo(http::MaskQuery(url))); }

/// The reason phrase of the response, or the standard one of its status.
std::string ReasonOf(const http::Response& response) {
  if (!response.reason.empty()) return response.reason;
  static const std::pair<int, const char*> kReasons[] = {
      {301, "Moved Permanently"}, {302, "Found"},
      {304, "Not Modified"},      {400, "Bad Request"},
      {401, "Unauthorized"},      {403, "Forbidden"},
      {404, "Not Found"},         {500, "Internal Server Error"},
      {502, "Bad Gateway"},       {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  for (const auto& [status, reason] : kReasons)
    if (status == response.status) return reason;
  return "<unknown-status>";
}

bool IsGzipEncoded(const http::Response& response) {
  // The whole header value must be "gzip", in any case. A list such as "gzip, br" does not match,
  // and its body is passed on as it came.
  auto encoding = response.Find("Content-Encoding");
  return encoding && EqualsNoCase(Wide(*encoding), L"gzip");
}

/// Collapses every run of '/' to one, the query included.
std::string CollapseSlashes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  return out;
}

}  // namespace

bool AcceptGzipEncoding() { return accept_gzip_encoding; }
void SetAcceptGzipEncoding(bool accept) { accept_gzip_encoding = accept; }

DownloadTarget ParseDownloadUrl(std::wstring_view url, std::wstring_view certificate_path, std::wstring_view token,
                                CancellationToken cancellation, std::chrono::seconds timeout) {
  DownloadTarget target;
  target.url = ToUtf8(url);
  // An alias of `target.url`, from which the views below are cut, so the URL must stay unchanged
  // until the last piece is copied out.
  const std::string& text = target.url;
  std::size_t scheme_end = text.find("://", 3);
  std::size_t authority = 0;
  if (scheme_end != std::string::npos) {
    target.is_https = EqualsNoCase(Wide(std::string_view(text).substr(0, scheme_end)), L"https");
    authority = scheme_end + 3;
  }
  // The authority ends where the path, the query or the fragment begins; a target that starts with a query or a
  // fragment is asked of the root.
  const std::size_t slash = text.find_first_of("/?#", authority);
  // Without a slash the count is npos less `authority`, still far beyond the text, and substr cuts
  // it at the end of the string.
  const std::string_view host_port = std::string_view(text).substr(authority, slash - authority);
  // The port follows the host, which comes after any user part and may be an IPv6 address in brackets; the user
  // part stays with the host, for the client to refuse.
  const std::size_t user_end = host_port.rfind('@');
  // The last '@' ends the user part, so a colon inside a password is not taken for the port's. In
  // "user:pw@host:8080" the host starts at 8 and the colon found is the one at 12, which gives the
  // host "user:pw@host" and the port "8080".
  const std::size_t host_start = user_end == std::string_view::npos ? 0 : user_end + 1;
  const std::size_t bracket =
      host_port.substr(host_start).starts_with('[') ? host_port.find(']', host_start) : std::string_view::npos;
  // For a bracketed address the search begins at the closing bracket: in "[::1]:8443" that is
  // index 4, the colon is at 5, and the host keeps "[::1]".
  const std::size_t colon = host_port.find(':', bracket == std::string_view::npos ? host_start : bracket);
  target.host = std::string(host_port.substr(0, colon));
  if (colon != std::string_view::npos) {
    const std::string_view port = host_port.substr(colon + 1);
    target.port = std::string(port.substr(0, port.find(':')));
  }
  if (target.port.empty()) target.port = target.is_https ? "443" : "80";
  if (slash == std::string::npos) {
    target.target = "/";
  } else {
    target.target = CollapseSlashes(std::string_view(text).substr(slash));
    if (!target.target.starts_with('/')) target.target.insert(0, 1, '/');
  }
  target.token = ToUtf8(token);
  target.certificate_path = certificate_path;
  target.timeout = timeout;
  target.cancellation = std::move(cancellation);
  return target;
}

Downloader::Downloader() : error_log_(LogOpenLr(LogLevel::kFailure)), detail_log_(LogOpenLr(LogLevel::kDetail)) {}

long Downloader::DownloadFile(std::wstring_view url, std::wstring_view certificate_path, std::wstring_view token,
                              const CancellationToken& cancellation, std::chrono::seconds timeout,
                              const ParseFunction& parse) {
  const OpenLrLog progress = LogOpenLr(LogLevel::kProgress);
  const OpenLrLog failure = LogOpenLr(LogLevel::kFailure);
  const LogStopwatch stopwatch;
  const std::wstring shown = Shown(ToUtf8(url));
  if (progress.enabled()) progress.Write(L"Downloading traffic file: " + shown);

  // Stays empty until `parse` has returned, which is how a download that delivered nothing is told
  // from a parser that reported a failure.
  std::optional<long> result;
  std::string requested;  // the client's texts name the URL that it requests, with its query
  try {
    DownloadTarget target = ParseDownloadUrl(url, certificate_path, token, cancellation, timeout);
    requested = RequestUrl(target);
    if (AcceptGzipEncoding()) target.accept_encoding = "gzip";
    // `deliver` runs inside this call, before Download returns, so capturing `result` by reference
    // is sound.
    Downloader().Download(target, [&](std::istream& content) { result = parse(content); });
  } catch (const std::exception& error) {
    result.reset();
    std::wstring what = Wide(error.what());
    // The client's texts carry the URL with its port, which `shown` does not match, so that form
    // is replaced by its masked one. `requested` is still empty when reading the URL threw, and
    // then there is nothing to replace.
    if (!requested.empty()) what = ReplaceAll(what, Wide(requested), Wide(http::MaskQuery(requested)));
    if (failure.enabled()) failure.Write(L"Cannot download traffic file: " + shown + L" : " + what);
  }

  // An empty optional never equals a value, so a download without delivery takes the failure
  // branch. After an exception this adds a second entry, with the elapsed time, to the one that
  // gave the reason.
  if (result == kSuccess) {
    if (progress.enabled())
      progress.WriteTimed(L"Successful download and parse traffic file: " + shown, stopwatch.Elapsed());
  } else if (failure.enabled()) {
    const wchar_t* what = result ? L"Cannot parse downloaded traffic file: " : L"Cannot download traffic file: ";
    failure.WriteTimed(what + shown, stopwatch.Elapsed());
  }
  return result.value_or(kFailure);
}

// Returns without calling `deliver` on a status other than 200, an empty body or a failed inflate.
// The caller learns of these only by the callback not having run; errors thrown by the client pass
// through.
void Downloader::Download(const DownloadTarget& target, const std::function<void(std::istream&)>& deliver) const {
  http::Request request = MakeRequest(*this, target);
  if (!target.token.empty()) request.headers.push_back({"X-Kovu-Authorization", "Bearer " + target.token});
  request.inflate = false;  // inflated below, where its failure and its time are logged
  const http::Response response = http::Send(request, target.cancellation.track_cancel());

  const std::wstring shown = Shown(target.url);
  if (response.status != kOk) {
    if (detail_log_.enabled())
      detail_log_.Write(fmt::format(L"HTTP Status {} is returned when try to download '{}'. Details: {}",
                                    response.status, shown, Wide(ReasonOf(response))));
    return;
  }
  if (detail_log_.enabled()) detail_log_.Write(L"Successfully read response's header for '" + shown + L"'");
  if (response.body.empty()) return;

  std::string_view content = response.body;
  // Declared outside the branch because `content` may point into it until `deliver` returns.
  std::vector<char> inflated;
  if (IsGzipEncoded(response)) {
    const LogStopwatch stopwatch;
    inflated = InflateGzip(response.body.data(), static_cast<uint32_t>(response.body.size()));
    // A valid gzip stream that inflates to nothing also ends here, since InflateGzip returns an
    // empty vector for both.
    if (inflated.empty()) {
      if (error_log_.enabled()) error_log_.Write(L"Failed to decompress the file, downloaded from: " + shown);
      return;
    }
    if (detail_log_.enabled())
      detail_log_.WriteTimed(L"Successful decompression of the file: " + shown, stopwatch.Elapsed());
    content = std::string_view(inflated.data(), inflated.size());
  }
  // Buffer and stream live on this stack over `content`, so `deliver` must finish reading before
  // it returns and must not keep the stream.
  MemoryBuffer buffer(content.data(), content.size());
  std::istream stream(&buffer);
  deliver(stream);
}

bool Downloader::FetchFile(const DownloadTarget& target, const std::filesystem::path& destination,
                           std::wstring* why) const {
  const auto failed = [&](const std::wstring& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  http::Request request = MakeRequest(*this, target);
  if (!target.token.empty()) request.headers.push_back({"Authorization", "Bearer " + target.token});
  request.inflate = false;  // stored as it came

  // Opened before the request goes out, so an unwritable destination costs no transfer. Truncation
  // happens here as well: a request that then fails leaves an empty file, whatever was there
  // before.
  std::ofstream file(destination, std::ios::binary | std::ios::trunc);
  if (!file) {
    if (error_log_.enabled()) error_log_.Write(L"Failed to create output file:" + PathText(destination));
    return failed(L"cannot create " + PathText(destination));
  }
  http::Response response;
  try {
    response = http::Send(request, target.cancellation.track_cancel());
  } catch (const http::HttpError& error) {
    // Failures of the exchange itself become a false result with a reason. Other kinds are
    // rethrown, and DownloadTrafficFile catches them.
    switch (error.failure()) {
      case http::Failure::kTimeout:
      case http::Failure::kCancelled:
      case http::Failure::kTransfer:
      case http::Failure::kBadResponse:
      case http::Failure::kTooLarge:
        if (error_log_.enabled())
          error_log_.Write(L"Failed to download with the error: " + error.GetErrorDescription());
        return failed(error.GetErrorDescription());
      default:
        throw;
    }
  }
  file.write(response.body.data(), static_cast<std::streamsize>(response.body.size()));
  // Closing flushes what the stream still buffers, so the test after it catches a failed write as
  // well as a failed flush, such as on a full disk.
  file.close();
  if (!file) {
    if (error_log_.enabled())
      error_log_.Write(L"Failed to download with the error: cannot write " + PathText(destination));
    return failed(L"cannot write " + PathText(destination));
  }
  return true;
}

std::vector<char> InflateGzip(const char* data, uint32_t size) {
  if (!data || size == 0) return {};
  try {
    // The size bound applies to the inflated data, so a small body that expands beyond it is not
    // inflated without limit. Only the client's HttpError becomes an empty result; other
    // exceptions, such as a failed allocation, reach the caller.
    const std::string inflated = http::InflateGzip(std::string_view(data, size), kMaxFileBytes);
    return std::vector<char>(inflated.begin(), inflated.end());
  } catch (const http::HttpError&) {
    return {};
  }
}

long DownloadTrafficFile(const std::filesystem::path& destination, std::wstring_view url, std::string accept_encoding,
                         std::wstring_view certificate_path, std::wstring_view token,
                         const CancellationToken& cancellation, std::chrono::seconds timeout,
                         const std::vector<std::wstring>& url_secrets, std::wstring* why) {
  const OpenLrLog progress = LogOpenLr(LogLevel::kProgress);
  const OpenLrLog failure = LogOpenLr(LogLevel::kFailure);
  const LogStopwatch stopwatch;
  std::vector<std::string> secrets;
  for (const std::wstring& secret : url_secrets) secrets.push_back(ToUtf8(secret));
  // Masks the user part and the secrets given, unlike Shown, which masks the values of the query.
  // A credential in the query must therefore be listed in `url_secrets` to stay out of the log.
  const std::wstring shown = Wide(http::MaskUserInfo(http::MaskSecrets(ToUtf8(url), secrets)));
  if (progress.enabled()) progress.Write(L"Downloading traffic file: " + shown);
  try {
    const Downloader downloader;
    DownloadTarget target = ParseDownloadUrl(url, certificate_path, token, cancellation, timeout);
    target.accept_encoding = std::move(accept_encoding);
    target.url_secrets = secrets;
    // On false, FetchFile has already set `why`, so only the timing is logged below. The catch
    // block sets it for the exceptions.
    if (downloader.FetchFile(target, destination, why)) {
      if (progress.enabled())
        progress.WriteTimed(L"Successful download and parse traffic file: " + shown, stopwatch.Elapsed());
      return kSuccess;
    }
    if (failure.enabled()) failure.WriteTimed(L"Cannot download requested file: " + shown, stopwatch.Elapsed());
  } catch (const std::exception& error) {
    const std::wstring reason = Wide(http::MaskSecrets(error.what(), secrets));
    if (failure.enabled()) failure.Write(L"Exception throw while trying to download: " + shown + L" : " + reason);
    if (why != nullptr) *why = reason;
  }
  return kFailure;
}

}  // namespace kovu::openlr
