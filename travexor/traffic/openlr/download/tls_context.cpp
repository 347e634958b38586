#include "travexor/traffic/openlr/download/tls_context.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/http/http_client.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/download/downloader.h"

namespace kovu::openlr {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\KOVU\\Travexor\\Traffic";

/// Host (as written, case counts), client certificate and the user's extra trust file.
using ContextKey = std::tuple<std::string, std::wstring, std::string>;

struct ContextCache {
  std::mutex mutex;
  std::map<ContextKey, std::shared_ptr<const http::TlsClientContext>> contexts;
};

ContextCache& Cache() {
  static ContextCache cache;
  return cache;
}

std::shared_ptr<const http::TlsClientContext> MakeContext(const Downloader& downloader, const ContextKey& key) {
  const auto& [host, certificate_path, trust_file] = key;
  auto context = std::make_shared<http::TlsClientContext>(trust_file);
  const std::filesystem::path certificate = ToPath(certificate_path);
  if (certificate.extension() != L".pem") {
    if (certificate.has_extension() && downloader.error_log().enabled())
      downloader.error_log().Write(
          L"The provided certificate is not supported. Only *.pem certificates are supported.");
    return context;
  }
  const std::string file = ToUtf8(certificate_path);
  if (!context->UseCertificateChainFile(file)) {
    if (downloader.error_log().enabled())
      downloader.error_log().Write(L"The provided PEM file does not contain valid certificate.");
    throw Exception(ErrorCode::kSslValidation);
  }
  if (!context->UsePrivateKeyFile(file)) {
    if (downloader.error_log().enabled())
      downloader.error_log().Write(L"The provided PEM file does not contain valid private key.");
    throw Exception(ErrorCode::kSslValidation);
  }
  return context;
}

}  // namespace

std::string TrustedTrafficCertificates() { return ToUtf8(GetRegString(kSettingsKey, L"TrustedCertificates")); }

std::shared_ptr<const http::TlsClientContext> GetSslContext(const Downloader& downloader,
                                                            const DownloadTarget& target) {
  if (!target.is_https) return nullptr;
  ContextKey key{target.host, target.certificate_path, TrustedTrafficCertificates()};
  ContextCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  auto found = cache.contexts.find(key);
  if (found != cache.contexts.end()) return found->second;
  std::shared_ptr<const http::TlsClientContext> context;
  try {
    context = MakeContext(downloader, key);
  } catch (const std::runtime_error&) {  // the trusted certificates cannot be read
    throw Exception(ErrorCode::kSslValidation);
  }
  cache.contexts.emplace(std::move(key), context);
  return context;
}

}  // namespace kovu::openlr
