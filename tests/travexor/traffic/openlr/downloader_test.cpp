#include "travexor/traffic/openlr/download/downloader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/com/error.h"
#include "platform/com/hresult.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/track_cancel.h"
#include "tests/support/web/local_server.h"
#include "tests/travexor/traffic/openlr/recording_log.h"
#include "travexor/traffic/providers/traffic_download.h"

namespace kovu::openlr {
namespace {

using kovu::test::LocalServer;
using kovu::test::SelfSignedCertificate;
using namespace std::chrono_literals;

constexpr wchar_t kTrafficSettings[] = L"Software\\KOVU\\Travexor\\Traffic";
constexpr char kToken[] = "secret-feed-token-5f1c";

std::string ReadAll(std::istream& in) { return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}; }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ReadAll(in);
}

TEST(DownloadUrl, IsSplitIntoHostPortAndTarget) {
  struct Case {
    std::wstring_view url;
    bool https;
    std::string host, port, target;
  };
  const Case cases[] = {
      {L"https://feeds.example:8443/a//b?x=1//2", true, "feeds.example", "8443", "/a/b?x=1/2"},
      {L"HTTPS://feeds.example/a", true, "feeds.example", "443", "/a"},
      {L"http://feeds.example/a", false, "feeds.example", "80", "/a"},
      {L"ftp://feeds.example/a", false, "feeds.example", "80", "/a"},
      {L"https://feeds.example", true, "feeds.example", "443", "/"},
      // The port follows an IPv6 address's brackets, and a user part, which the client refuses, stays with the host.
      {L"https://[::1]:8443/a", true, "[::1]", "8443", "/a"},
      {L"https://[fe80::1%25eth0]/a", true, "[fe80::1%25eth0]", "443", "/a"},
      {L"https://alice:s3cret@127.0.0.1:9/a", true, "alice:s3cret@127.0.0.1", "9", "/a"},
      {L"https://alice@[::1]:9/a", true, "alice@[::1]", "9", "/a"},
      // The authority ends at a query or fragment as well, and an "@" in the query is no user part.
      {L"https://h:1?x=a@b", true, "h", "1", "/?x=a@b"},
      {L"https://feeds.example?key=k//1#top", true, "feeds.example", "443", "/?key=k/1#top"},
      {L"feeds.example:8080#f", false, "feeds.example", "8080", "/#f"},
  };
  for (const Case& c : cases) {
    const DownloadTarget target = ParseDownloadUrl(c.url, L"", L"token", {}, 20s);
    EXPECT_EQ(target.is_https, c.https) << ToUtf8(c.url);
    EXPECT_EQ(target.host, c.host) << ToUtf8(c.url);
    EXPECT_EQ(target.port, c.port) << ToUtf8(c.url);
    EXPECT_EQ(target.target, c.target) << ToUtf8(c.url);
    EXPECT_EQ(target.token, "token");
    EXPECT_EQ(target.timeout, 20s);
    EXPECT_TRUE(target.accept_encoding.empty());
  }
}

/// A server of tests/support/web/http_behaviours.py over TLS with a certificate of its own that the user trusts for
/// traffic feeds, and every log text of the test.
class SecureFeedServer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificate_ = new SelfSignedCertificate();
    server_ = new LocalServer("http_behaviours.py", {"--certificate", certificate_->certificate().string(), "--key",
                                                     certificate_->key().string()});
  }
  static void TearDownTestSuite() {
    delete server_;
    delete certificate_;
  }

  static std::wstring Url(const std::string& path) { return FromUtf8(server_->Address(true) + path); }

  /// The status of a download with the token, and the body that reached the parser.
  long Download(const std::wstring& url, std::string* body = nullptr, std::chrono::seconds timeout = 20s) {
    return Downloader::DownloadFile(url, L"", FromUtf8(kToken), {}, timeout, [&](std::istream& content) {
      const std::string read = ReadAll(content);
      if (body) *body = read;
      return 0L;
    });
  }

  void TearDown() override {
    for (const std::wstring& line : log_.Texts())
      EXPECT_EQ(line.find(FromUtf8(kToken)), std::wstring::npos) << ToUtf8(line);
  }

  static SelfSignedCertificate* certificate_;
  static LocalServer* server_;
  const ScopedSetting trust_{kTrafficSettings, L"TrustedCertificates", Json(PathText(certificate_->certificate()))};
  const test::RecordingLog log_;
};
SelfSignedCertificate* SecureFeedServer::certificate_ = nullptr;
LocalServer* SecureFeedServer::server_ = nullptr;

TEST_F(SecureFeedServer, DeliversTheBodyWithTheTokenInItsOwnField) {
  std::string body;
  ASSERT_EQ(Download(Url("/echo/feed"), &body), S_OK);
  const auto echoed = nlohmann::json::parse(body);
  EXPECT_EQ(echoed["headers"]["x-kovu-authorization"], std::string("Bearer ") + kToken);
  EXPECT_FALSE(echoed["headers"].contains("authorization"));
  EXPECT_FALSE(echoed["headers"].contains("accept-encoding"));
  EXPECT_EQ(echoed["headers"]["user-agent"], "Boost.Beast/351");
  EXPECT_TRUE(log_.Contains(L"Successful download and parse traffic file: "));
}

TEST_F(SecureFeedServer, TakesAnUpperCaseSchemeAsHttps) {
  std::string upper = ToUtf8(Url("/echo/upper"));
  upper.replace(0, 5, "HTTPS");
  std::string body;
  ASSERT_EQ(Download(FromUtf8(upper), &body), S_OK);
  EXPECT_EQ(nlohmann::json::parse(body)["headers"]["x-kovu-authorization"], std::string("Bearer ") + kToken);
}

TEST_F(SecureFeedServer, FailsWithoutCallingTheParserForEveryBrokenAnswer) {
  struct Case {
    std::string path;
    std::wstring_view logged;
  };
  const Case cases[] = {
      {"/status/404", L"HTTP Status 404 is returned when try to download"},
      {"/status/302", L"HTTP Status 302 is returned when try to download"},
      {"/truncated", L"Cannot download traffic file: "},
      {"/gzip?size=100000&cut=1", L"Cannot download traffic file: "},
      {"/big?size=0", L"Cannot download traffic file: "},
  };
  for (const Case& c : cases) {
    bool parsed = false;
    const long result = Downloader::DownloadFile(Url(c.path), L"", FromUtf8(kToken), {}, 20s, [&](std::istream&) {
      parsed = true;
      return 0L;
    });
    EXPECT_EQ(result, E_FAIL) << c.path;
    EXPECT_FALSE(parsed) << c.path;
    EXPECT_TRUE(log_.Contains(c.logged)) << c.path;
  }
}

TEST_F(SecureFeedServer, InflatesAWholeGzipBodyWhateverTheCaseOfItsEncoding) {
  SetAcceptGzipEncoding(true);
  std::string body;
  const long result = Download(Url("/gzip?size=70000"), &body);
  SetAcceptGzipEncoding(false);
  ASSERT_EQ(result, S_OK);
  EXPECT_EQ(body, std::string(70000, 'x'));
  EXPECT_TRUE(log_.Contains(L"Successful decompression of the file: "));
}

TEST_F(SecureFeedServer, ReturnsWhatTheParserReturns) {
  const long result =
      Downloader::DownloadFile(Url("/echo"), L"", L"", {}, 20s, [](std::istream&) { return long{E_INVALIDARG}; });
  EXPECT_EQ(result, E_INVALIDARG);
  EXPECT_TRUE(log_.Contains(L"Cannot parse downloaded traffic file: "));
}

TEST_F(SecureFeedServer, EndsAStalledAnswerAtTheTimeOutAndACancelledOneAtOnce) {
  EXPECT_EQ(Download(Url("/stall?ms=8000"), nullptr, 1s), E_FAIL);  // in the body
  EXPECT_EQ(Download(Url("/slow?ms=8000"), nullptr, 1s), E_FAIL);   // before the header

  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  cancel->Cancel();
  bool parsed = false;
  const long result =
      Downloader::DownloadFile(Url("/echo"), L"", L"", MakeCancellationToken(cancel.get()), 20s, [&](std::istream&) {
        parsed = true;
        return 0L;
      });
  EXPECT_EQ(result, E_FAIL);
  EXPECT_FALSE(parsed);
}

TEST_F(SecureFeedServer, LogsAFeedAddressWithTheValuesOfItsQueryHidden) {
  constexpr char kKey[] = "vendor-key-93a1";
  const std::string query = std::string("?key=") + kKey + "&flowType=absolute";
  SetAcceptGzipEncoding(true);
  EXPECT_EQ(Download(Url("/gzip" + query)), S_OK);
  SetAcceptGzipEncoding(false);
  EXPECT_EQ(Download(Url("/status/404" + query)), E_FAIL);
  EXPECT_EQ(Download(Url("/truncated" + query)), E_FAIL);
  EXPECT_EQ(
      Downloader::DownloadFile(Url("/echo" + query), L"", L"", {}, 20s, [](std::istream&) { return long{E_FAIL}; }),
      E_FAIL);
  for (const std::wstring& line : log_.Texts())
    EXPECT_EQ(line.find(FromUtf8(kKey)), std::wstring::npos) << ToUtf8(line);
  for (const std::wstring_view logged :
       {L"Downloading traffic file: ", L"Successful download and parse traffic file: ", L"HTTP Status 404",
        L"Successful decompression of the file: ", L"Cannot download traffic file: ",
        L"Cannot parse downloaded traffic file: "}) {
    bool shown = false;
    for (const std::wstring& line : log_.Texts())
      shown = shown ||
              (line.find(logged) != std::wstring::npos && line.find(L"?key=***&flowType=***") != std::wstring::npos);
    EXPECT_TRUE(shown) << ToUtf8(logged);
  }
}

TEST_F(SecureFeedServer, RefusesAServerWhoseCertificateNobodyTrusts) {
  const SelfSignedCertificate other;
  const LocalServer untrusted("http_behaviours.py",
                              {"--certificate", other.certificate().string(), "--key", other.key().string()});
  bool parsed = false;
  const long result = Downloader::DownloadFile(FromUtf8(untrusted.Address(true) + "/echo"), L"", FromUtf8(kToken), {},
                                               20s, [&](std::istream&) {
                                                 parsed = true;
                                                 return 0L;
                                               });
  EXPECT_EQ(result, E_FAIL);
  EXPECT_FALSE(parsed);
  EXPECT_TRUE(log_.Contains(L"is not trusted"));
}

TEST(FeedDownload, NeverSendsATokenOverPlainHttp) {
  const LocalServer server("http_behaviours.py", {});
  const test::RecordingLog log;
  bool parsed = false;
  const long result = Downloader::DownloadFile(FromUtf8(server.Address() + "/echo"), L"", FromUtf8(kToken), {}, 20s,
                                               [&](std::istream&) {
                                                 parsed = true;
                                                 return 0L;
                                               });
  EXPECT_EQ(result, E_FAIL);
  EXPECT_FALSE(parsed);
  for (const std::wstring& line : log.Texts()) EXPECT_EQ(line.find(FromUtf8(kToken)), std::wstring::npos);

  std::string body;
  EXPECT_EQ(Downloader::DownloadFile(FromUtf8(server.Address() + "/echo"), L"", L"", {}, 20s,
                                     [&](std::istream& content) {
                                       body = ReadAll(content);
                                       return 0L;
                                     }),
            S_OK);
  EXPECT_FALSE(nlohmann::json::parse(body)["headers"].contains("x-kovu-authorization"));
}

/// A server that asks every client for a certificate, and that certificate with its key in one PEM file.
class ClientCertificateServer : public SecureFeedServer {
 protected:
  void SetUp() override {
    std::ofstream(folder_.path() / "client.pem") << ReadFile(client_.certificate()) << ReadFile(client_.key());
    std::ofstream(folder_.path() / "certificate-only.pem") << ReadFile(client_.certificate());
    server_with_ca_.emplace(
        "http_behaviours.py",
        std::vector<std::string>{"--certificate", certificate_->certificate().string(), "--key",
                                 certificate_->key().string(), "--client-ca", client_.certificate().string()});
  }

  std::wstring Address(const std::string& path) const { return FromUtf8(server_with_ca_->Address(true) + path); }

  SelfSignedCertificate client_;
  TemporaryFolder folder_;
  std::optional<LocalServer> server_with_ca_;
};

TEST_F(ClientCertificateServer, ProviderDownloadPresentsTheCertificateAndKeepsTheBodyOfAnyStatus) {
  const std::filesystem::path file = folder_.path() / "feed.bin";
  // Its path may go beyond ASCII.
  const std::filesystem::path certificate = folder_.path() / "Schlüssel.pem";
  std::filesystem::copy_file(folder_.path() / "client.pem", certificate);
  ASSERT_EQ(DownloadTrafficFile(file, Address("/echo/file"), "", PathText(certificate), L"", {}, 20s), S_OK);
  EXPECT_TRUE(nlohmann::json::parse(ReadFile(file))["client_certificate"].get<bool>());

  ASSERT_EQ(
      DownloadTrafficFile(file, Address("/status/404"), "", PathText(folder_.path() / "client.pem"), L"", {}, 20s),
      S_OK);
  EXPECT_EQ(ReadFile(file), "status 404");
}

TEST_F(ClientCertificateServer, ProviderDownloadKeepsAGzipBodyAsItCame) {
  const std::filesystem::path file = folder_.path() / "feed.gz";
  ASSERT_EQ(DownloadTrafficFile(file, Address("/gzip?size=5000"), "gzip", PathText(folder_.path() / "client.pem"), L"",
                                {}, 20s),
            S_OK);
  const std::string stored = ReadFile(file);
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(stored[0]), 0x1F);
  EXPECT_EQ(static_cast<uint8_t>(stored[1]), 0x8B);
}

TEST_F(ClientCertificateServer, FailsForACertificateWithoutItsKeyOrOfAnotherKind) {
  const std::filesystem::path file = folder_.path() / "feed.bin";
  EXPECT_EQ(DownloadTrafficFile(file, Address("/echo/a"), "", PathText(folder_.path() / "certificate-only.pem"), L"",
                                {}, 20s),
            E_FAIL);
  EXPECT_TRUE(log_.Contains(L"The provided PEM file does not contain valid private key."));

  // A certificate of another kind is left out; this server then refuses the connection.
  std::filesystem::copy_file(folder_.path() / "client.pem", folder_.path() / "client.p12");
  EXPECT_EQ(DownloadTrafficFile(file, Address("/echo/b"), "", PathText(folder_.path() / "client.p12"), L"", {}, 20s),
            E_FAIL);
  EXPECT_TRUE(log_.Contains(L"The provided certificate is not supported. Only *.pem certificates are supported."));
}

TEST_F(ClientCertificateServer, ASetUpThatFailedIsTriedAgainOnTheNextDownload) {
  const std::filesystem::path pem = folder_.path() / "mended.pem";
  std::ofstream(pem) << ReadFile(client_.certificate());
  const std::filesystem::path file = folder_.path() / "feed.bin";
  EXPECT_EQ(DownloadTrafficFile(file, Address("/echo/a"), "", PathText(pem), L"", {}, 20s), E_FAIL);

  std::ofstream(pem) << ReadFile(client_.certificate()) << ReadFile(client_.key());
  ASSERT_EQ(DownloadTrafficFile(file, Address("/echo/b"), "", PathText(pem), L"", {}, 20s), S_OK);
  EXPECT_TRUE(nlohmann::json::parse(ReadFile(file))["client_certificate"].get<bool>());
}

TEST_F(ClientCertificateServer, ProvidersFetchTheirFilesWithTheCertificateOrLeaveNone) {
  TrafficFileRequest request;
  request.credentials = {.user_name = L"ignored", .client_certificate = PathText(folder_.path() / "client.pem")};
  request.parameters = {{L"key", L"value"}};
  const std::filesystem::path file = folder_.path() / "vendor.bin";
  kovu::DownloadTrafficFile(request, Address("/echo/vendor"), file, false);
  const auto echoed = nlohmann::json::parse(ReadFile(file));
  EXPECT_TRUE(echoed["client_certificate"].get<bool>());
  EXPECT_EQ(echoed["target"], "/echo/vendor?key=value");
  EXPECT_FALSE(echoed["headers"].contains("authorization"));

  std::filesystem::remove(file);
  EXPECT_THROW(kovu::DownloadTrafficFile(request, Address("/truncated"), file, false), HrException);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ClientCertificateServer, ProvidersKeepAKeyOfTheirUrlOffPlainHttpAndOutOfEveryLog) {
  constexpr wchar_t kKey[] = L"vendor-key-93a1";
  TrafficFileRequest request;
  request.credentials = {.client_certificate = PathText(folder_.path() / "client.pem")};
  request.secrets = {kKey};
  const std::filesystem::path file = folder_.path() / "vendor.bin";
  kovu::DownloadTrafficFile(request, Address("/echo/vendor-key-93a1/content.proto"), file, false);
  EXPECT_EQ(nlohmann::json::parse(ReadFile(file))["target"], "/echo/vendor-key-93a1/content.proto");

  const LocalServer plain("http_behaviours.py", {});
  EXPECT_THROW(kovu::DownloadTrafficFile(request, FromUtf8(plain.Address() + "/echo/vendor-key-93a1/content.proto"),
                                         file, false),
               HrException);
  EXPECT_FALSE(std::filesystem::exists(file));
  for (const std::wstring& line : log_.Texts()) EXPECT_EQ(line.find(kKey), std::wstring::npos) << ToUtf8(line);
}

TEST_F(ClientCertificateServer, ProviderDownloadFailsForADestinationThatCannotBeMade) {
  const std::filesystem::path file = folder_.path() / "no such folder" / "feed.bin";
  EXPECT_EQ(DownloadTrafficFile(file, Address("/echo"), "", PathText(folder_.path() / "client.pem"), L"", {}, 20s),
            E_FAIL);
  EXPECT_TRUE(log_.Contains(L"Failed to create output file:"));
}

}  // namespace
}  // namespace kovu::openlr
