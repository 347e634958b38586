#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/error.h"

// One HTTP client for everything that talks to a web service: routing services and traffic feeds. A request is sent
// and its whole response read in one call; there is no connection kept between calls.
namespace kovu {

class TrackCancel;

namespace http {

using std::chrono::milliseconds;

/// One header line. Names match without regard to case.
struct Header {
  std::string name;
  std::string value;
};

/// How long each stage of a request may take. A stage that takes longer fails with `Failure::kTimeout`.
struct Timeouts {
  milliseconds resolve{15'000};
  milliseconds connect{15'000};
  milliseconds handshake{15'000};
  /// Both sending the request and each wait for more of the response.
  milliseconds read{120'000};
  /// The whole exchange, from resolving to the last byte of the body; none for no bound beyond the stages'.
  std::optional<milliseconds> total;
};

/// A TLS set-up that requests can share: the peer is verified against the system's trust store, and the client may
/// present a certificate of its own. Safe to share between threads once set up.
class TlsClientContext {
 public:
  /// `extra_trust_file`: a PEM file of certificates trusted beside the system's store; empty for the store alone.
  explicit TlsClientContext(const std::string& extra_trust_file = {});
  TlsClientContext(const TlsClientContext&) = delete;
  TlsClientContext& operator=(const TlsClientContext&) = delete;
  ~TlsClientContext();

  /// The certificate chain that the client presents, from a PEM file; false when the file holds none.
  bool UseCertificateChainFile(const std::string& path);
  /// The private key of that certificate, from a PEM file; false when the file holds none or another one.
  bool UsePrivateKeyFile(const std::string& path);

  struct Native;
  Native& native() const { return *native_; }

 private:
  std::unique_ptr<Native> native_;
};

struct Request {
  std::string method = "GET";
  /// "http://" or "https://", in any case; the port defaults to 80 or 443.
  std::string url;
  std::vector<Header> headers;
  std::string body;
  Timeouts timeouts;
  /// Texts that are credentials (a token, a password), wherever they appear in the URL, headers or body. A request
  /// that has any is refused over plain HTTP, and error texts show them as "***".
  std::vector<std::string> secrets;
  /// The largest body that is read, after decompression.
  std::size_t max_body_bytes = 512u << 20;
  /// A PEM file of certificates trusted beside the system's trust store; empty for the store alone.
  std::string extra_trust_file;
  /// Used in place of a set-up of the request's own, `extra_trust_file` then unread; null for none.
  std::shared_ptr<const TlsClientContext> tls_context;
  /// Sent when not empty.
  std::string accept_encoding = "gzip";
  /// A gzip-encoded body is inflated; false keeps it as it came.
  bool inflate = true;
};

/// A response of any status; only a failure to get one throws.
struct Response {
  int status = 0;
  std::string reason;
  std::vector<Header> headers;
  /// Already decompressed when the server sent it gzip-encoded.
  std::string body;

  /// The first header of that name; none when absent.
  std::optional<std::string_view> Find(std::string_view name) const;
  bool Succeeded() const { return status >= 200 && status < 300; }
};

/// What went wrong with a request.
enum class Failure {
  kBadUrl,                ///< The URL is no http or https URL.
  kInsecureCredentials,   ///< Credentials would go over plain HTTP.
  kResolve,               ///< The host name was not found.
  kConnect,               ///< No connection to any address of the host.
  kHandshake,             ///< TLS failed, for another reason than the certificate.
  kUntrustedCertificate,  ///< The server's certificate is not trusted, or not for this host.
  kTimeout,
  kCancelled,
  kTransfer,     ///< The connection failed while sending or reading.
  kBadResponse,  ///< The response is no HTTP, or its body is cut short or fails to decompress.
  kTooLarge,     ///< The body is larger than `Request::max_body_bytes`.
};

/// Carries `E_ABORT` when cancelled, `E_INVALIDARG` for a request that cannot be sent, otherwise `E_FAIL`; the
/// description names the host and what failed, never a credential.
class HttpError : public HrException {
 public:
  HttpError(Failure failure, std::wstring_view description);
  ~HttpError() override;
  Failure failure() const { return failure_; }

 private:
  Failure failure_;
};

/// Sends the request and reads the response. `cancel` is watched while it waits; null never cancels.
Response Send(const Request& request, TrackCancel* cancel = nullptr);

/// A form body, "name=value&...", each side percent-encoded.
std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields);
/// Percent-encodes everything but letters, digits and "-._~".
std::string PercentEncode(std::string_view text);

/// A URL split into its parts; throws `HttpError` with `Failure::kBadUrl` for anything else than http and https.
struct Url {
  bool secure = false;  ///< https
  std::string host;     ///< Without the brackets of an IPv6 address.
  uint16_t port = 0;
  std::string target;  ///< Path and query; "/" when the URL has none.

  static Url Parse(std::string_view url);
};

/// The text with each secret, as it stands or percent-encoded, shown as "***"; for anything that is logged or shown. A
/// secret of fewer than four characters is masked only where it stands whole, with no letter or digit going on from it
/// on either side (past any of "-._~", and with an escape "%HH" read as its byte), as after "token=", "%3D" or in a
/// path's step, and before a sentence's point; a longer one wherever it is.
std::string MaskSecrets(std::string text, const std::vector<std::string>& secrets);
/// The URL with each value of its query, or an item without one, shown as "***": a vendor may hand out its addresses
/// with a key or token there.
std::string MaskQuery(std::string_view url);
/// The URL with the user part before its host, which can hold a password or a token, shown as "***".
std::string MaskUserInfo(std::string_view url);

/// Whether the text is a host name or an IPv4 address: labels of letters, digits, "-" and "_" between points, none
/// empty and none beginning or ending with "-", and a point after the last at most. Bytes beyond ASCII, of a name in
/// another script, are left to the resolver.
bool IsHostName(std::string_view host);

/// Inflates a gzip stream of one or more members. Throws `HttpError` with `Failure::kTooLarge` past `limit` bytes out
/// and `Failure::kBadResponse` for a stream that is corrupt or stops before its end.
std::string InflateGzip(std::string_view compressed, std::size_t limit);

/// Whether the URL's scheme is https, in any case.
bool IsHttps(std::string_view url);

/// Waits; retry loops call this, so that tests can replace it.
void Sleep(milliseconds duration);

/// Replaces `Sleep` in this process for as long as it lives.
class ScopedSleep {
 public:
  explicit ScopedSleep(std::function<void(milliseconds)> sleep);
  ScopedSleep(const ScopedSleep&) = delete;
  ScopedSleep& operator=(const ScopedSleep&) = delete;
  ~ScopedSleep();

 private:
  std::function<void(milliseconds)> previous_;
};

}  // namespace http
}  // namespace kovu
