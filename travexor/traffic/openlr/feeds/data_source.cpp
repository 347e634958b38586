#include "travexor/traffic/openlr/feeds/data_source.h"

#include <filesystem>

#include "platform/com/hresult.h"
#include "platform/framework/files.h"
#include "travexor/traffic/openlr/config/openlr_log.h"
#include "travexor/traffic/openlr/download/downloader.h"
#include "travexor/traffic/openlr/feeds/decode_runner.h"

namespace kovu::openlr {

std::wstring JoinFeedUrl(std::wstring_view base, std::wstring_view file_name) {
  std::wstring url(base);
  if (file_name.empty()) return url;
  if (!url.empty() && url.back() != L'/') url += L'/';
  return url + std::wstring(file_name);
}

long DataSource::Init(std::chrono::seconds timeout) {
  const ParseFunction parse = [this](std::istream& content) { return Read(content); };
  const auto download = [&](std::wstring_view base, std::wstring_view certificate, std::wstring_view token) {
    return Downloader::DownloadFile(JoinFeedUrl(base, file_name), certificate, token, cancellation, timeout, parse);
  };
  if (!url.empty()) return download(url, certificate_path, {});
  if (portal_sign_on) return download(portal_sign_on->feed_url, certificate_path, portal_sign_on->GetToken());
  if (server_sign_on) return download(server_sign_on->feed_url, {}, server_sign_on->GetToken());
  std::error_code error;
  if (!local_path.empty() && std::filesystem::exists(ToPath(local_path), error))
    return ParseLocalTrafficFile(local_path, parse);

  if (const OpenLrLog log = LogOpenLr(LogLevel::kDetail); log.enabled())
    log.Write(L"There is no valid configuration for processing traffic");
  return static_cast<long>(E_UNEXPECTED);
}

}  // namespace kovu::openlr
