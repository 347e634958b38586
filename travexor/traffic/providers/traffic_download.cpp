#include "travexor/traffic/providers/traffic_download.h"

#include <boost/beast/core/detail/base64.hpp>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/track_cancel.h"
#include "platform/http/http_client.h"
#include "travexor/traffic/openlr/download/downloader.h"
#include "travexor/traffic/providers/messages.h"
#include "travexor/traffic/providers/temporary_folders.h"

namespace kovu {
namespace {

constexpr int kUnauthorized = 401;
constexpr int kForbidden = 403;
constexpr wchar_t kSettingsKey[] = L"Software\\KOVU\\Travexor\\Traffic";

std::string BasicAuthorization(const TrafficCredentialTexts& credentials) {
  const std::string pair = ToUtf8(credentials.user_name) + ":" + ToUtf8(credentials.password);
  std::string encoded(boost::beast::detail::base64::encoded_size(pair.size()), '\0');
  encoded.resize(boost::beast::detail::base64::encode(encoded.data(), pair.data(), pair.size()));
  return "Basic " + encoded;
}

/// The address with the request's secrets masked, and the password that it may carry before its host, for a message.
std::wstring Masked(std::wstring_view url, const std::vector<std::string>& secrets) {
  constexpr std::string_view kSchemeEnd = "://";
  std::string masked = http::MaskSecrets(ToUtf8(url), secrets);
  if (const size_t scheme_end = masked.find(kSchemeEnd); scheme_end != std::string::npos) {
    const size_t start = scheme_end + kSchemeEnd.size();
    const std::string_view authority =
        std::string_view(masked).substr(start, masked.find_first_of("/?#", start) - start);
    const size_t at = authority.rfind('@');
    const size_t colon = authority.find(':');
    if (at != std::string_view::npos && colon < at) masked.replace(start + colon + 1, at - colon - 1, "***");
  }
  return FromUtf8(masked);
}

void RequireHttpUrl(std::wstring_view url, const std::vector<std::string>& secrets) {
  try {
    http::Url::Parse(ToUtf8(url));
  } catch (const http::HttpError& refused) {
    // The parser's reason comes before the address, which is masked here with the request's secrets.
    const std::wstring& description = refused.GetErrorDescription();
    throw HrException(kDownloadBadUrl, L"The traffic feed address " + Masked(url, secrets) +
                                           L" is no http or https URL: " +
                                           description.substr(0, description.find(L": ")) + L".");
  }
}

/// The vendor knows the client by its certificate: no user name, password or referer goes with it, and the body of
/// any status is kept, for the converter to judge.
void TransferWithCertificate(const TrafficFileRequest& request, std::wstring_view url,
                             const std::filesystem::path& destination, bool accept_gzip,
                             const std::vector<std::string>& secrets) {
  TemporaryFile file(destination);
  std::wstring why;
  const long result = openlr::DownloadTrafficFile(
      destination, request.BuildUrl(url), accept_gzip ? "gzip" : "", request.credentials.client_certificate, {},
      openlr::MakeCancellationToken(request.cancel), request.time_out, request.secrets, &why);
  if (result == S_OK) return file.Keep();
  ThrowIfCancelled(request.cancel);
  // The reason follows the request's own form of the address, which the one named here replaces.
  constexpr std::wstring_view kAfterAddress = L": ";
  if (const size_t address_end = why.find(kAfterAddress);
      why.starts_with(L"GET ") && address_end != std::wstring::npos) {
    why.erase(0, address_end + kAfterAddress.size());
  }
  throw HrException(E_FAIL, L"Cannot download the traffic file " + Masked(url, secrets) +
                                (why.empty() ? L"." : L": " + why + (why.ends_with(L'.') ? L"" : L".")));
}

/// Gives the request its full address, its time-outs, the certificates to trust and its headers; a user name signs
/// in, and the sign-in joins the secrets to mask.
void PrepareGet(http::Request& get, const TrafficFileRequest& request, std::wstring_view url, bool accept_gzip) {
  get.url = ToUtf8(request.BuildUrl(url));
  // A server that sends its answer a little at a time gets no longer than one that sends nothing.
  get.timeouts.read = request.time_out;
  get.timeouts.total = request.time_out;
  get.extra_trust_file = ToUtf8(GetRegString(kSettingsKey, L"TrustedCertificates"));
  if (accept_gzip) get.headers.push_back({"Accept-Encoding", "gzip"});
  if (!request.referer.empty()) get.headers.push_back({"Referer", ToUtf8(request.referer)});
  if (!request.credentials.user_name.empty()) {
    get.headers.push_back({"Authorization", BasicAuthorization(request.credentials)});
    get.secrets.push_back(get.headers.back().value);
    if (!request.credentials.password.empty()) get.secrets.push_back(ToUtf8(request.credentials.password));
  }
}

void ThrowForFailedAnswer(const http::Response& response, const std::wstring& address) {
  if (response.status == kUnauthorized) {
    throw HrException(kDownloadUnauthorized, L"The traffic server refused the sign-in for " + address + L".");
  }
  if (response.status == kForbidden) {
    throw HrException(kDownloadForbidden, L"The traffic server refused the file " + address + L".");
  }
  if (!response.Succeeded()) {
    throw HrException(E_FAIL,
                      L"The traffic server answered " + std::to_wstring(response.status) + L" for " + address + L".");
  }
}

void WriteTrafficFile(const std::filesystem::path& destination, const http::Response& response) {
  TemporaryFile file(destination);
  const auto failed = [&](int error) {
    return HrException(E_FAIL, L"Cannot write the traffic file " + PathText(destination) + L": " +
                                   FromUtf8(std::generic_category().message(error)) + L".");
  };
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  if (!out) throw failed(errno);
  out.write(response.body.data(), static_cast<std::streamsize>(response.body.size()));
  // What the stream could not take shows at the latest when the close writes it out.
  out.close();
  if (!out) throw failed(errno);
  file.Keep();
}

}  // namespace

std::wstring TrafficFileRequest::BuildUrl(std::wstring_view url) const {
  std::wstring full(url);
  if (parameters.empty()) return full;
  full += url.find(L'?') == std::wstring_view::npos ? L'?' : L'&';
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0) full += L'&';
    full += parameters[i].first;
    if (!parameters[i].second.empty()) full += L'=' + parameters[i].second;
  }
  return full;
}

void DownloadTrafficFile(const TrafficFileRequest& request, std::wstring_view url,
                         const std::filesystem::path& destination, bool accept_gzip) {
  http::Request get;
  for (const std::wstring& secret : request.secrets) get.secrets.push_back(ToUtf8(secret));
  RequireHttpUrl(url, get.secrets);
  if (!request.credentials.client_certificate.empty()) {
    TransferWithCertificate(request, url, destination, accept_gzip, get.secrets);
    return;
  }
  PrepareGet(get, request, url, accept_gzip);
  const http::Response response = http::Send(get, request.cancel);
  ThrowForFailedAnswer(response, Masked(url, get.secrets));
  WriteTrafficFile(destination, response);
}

}  // namespace kovu
