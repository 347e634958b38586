#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "platform/com/utf8.h"
#include "platform/framework/track_cancel.h"
#include "tests/support/basics/made_locale.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/web/local_server.h"

namespace kovu::http {
namespace {

using test::LocalServer;
using test::SelfSignedCertificate;
using namespace std::chrono_literals;

Failure FailureOf(const Request& request, TrackCancel* cancel = nullptr) {
  try {
    Send(request, cancel);
  } catch (const HttpError& error) {
    return error.failure();
  }
  ADD_FAILURE() << "no failure for " << request.url;
  return Failure::kBadUrl;
}

std::string DescriptionOf(const Request& request) {
  try {
    Send(request);
  } catch (const HttpError& error) {
    return ToUtf8(error.GetErrorDescription());
  }
  return "";
}

class PlainServer : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new LocalServer("http_behaviours.py", {}); }
  static void TearDownTestSuite() { delete server_; }

  static Request Get(const std::string& path) { return {.url = server_->Address() + path}; }

  static LocalServer* server_;
};
LocalServer* PlainServer::server_ = nullptr;

TEST_F(PlainServer, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
  Request request = Get("/echo?a=1");
  request.method = "POST";
  request.headers = {{"X-Kind", "test"}, {"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = FormBody({{"f", "json"}, {"where", "a = 'b&c'"}});
  Response response = Send(request);
  ASSERT_EQ(response.status, 200);
  EXPECT_EQ(response.Find("content-type"), "application/json");
  auto echoed = nlohmann::json::parse(response.body);
  EXPECT_EQ(echoed["method"], "POST");
  EXPECT_EQ(echoed["target"], "/echo?a=1");
  EXPECT_EQ(echoed["headers"]["x-kind"], "test");
  EXPECT_EQ(echoed["headers"]["host"], "127.0.0.1:" + std::to_string(server_->port()));
  EXPECT_EQ(echoed["body"], "f=json&where=a%20%3D%20%27b%26c%27");
}

TEST_F(PlainServer, ReturnsAnyStatusAndReadsChunkedBodies) {
  Response missing = Send(Get("/status/404"));
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(missing.Succeeded());
  EXPECT_EQ(missing.body, "status 404");
  EXPECT_EQ(Send(Get("/status/503")).status, 503);
  EXPECT_EQ(Send(Get("/chunked")).body, "first second third");
  EXPECT_EQ(Send(Get("/until-close")).body, "the body ends with the connection");
}

// An address is not looked up, so that a request to one goes where no thread can start, as under a tight memory limit.
TEST_F(PlainServer, ARequestToAnAddressNeedsNoThread) {
  const test::NoNewThreads no_threads;
  EXPECT_EQ(Send(Get("/echo")).status, 200);
}

// A host name still needs the resolver's thread. Where it cannot start, the request fails and says why, and the next
// look-up, once a thread can start again, goes through.
TEST_F(PlainServer, ARequestToAHostNameWhereNoThreadCanStartSaysSo) {
  Request request = Get("/echo");
  const size_t host = request.url.find("127.0.0.1");
  ASSERT_NE(host, std::string::npos);
  request.url.replace(host, 9, "localhost");
  {
    const test::NoNewThreads no_threads;
    EXPECT_EQ(FailureOf(request), Failure::kResolve);
    EXPECT_EQ(DescriptionOf(request), "GET " + request.url +
                                          ": cannot resolve localhost: no thread can start to look it up: Resource "
                                          "temporarily unavailable");
  }
  EXPECT_EQ(Send(request).status, 200);
}

TEST_F(PlainServer, TheSchemeMatchesInAnyCase) {
  Request request = Get("/status/200");
  request.url.replace(0, 4, "HtTp");
  EXPECT_EQ(Send(request).status, 200);
  EXPECT_TRUE(IsHttps("HTTPS://x"));
  EXPECT_FALSE(IsHttps("http://x/?u=https://y"));
}

TEST_F(PlainServer, InflatesGzipBodiesWithinTheLimit) {
  EXPECT_EQ(Send(Get("/gzip?size=100000")).body, std::string(100000, 'x'));

  Request capped = Get("/gzip?size=100000");
  capped.max_body_bytes = 50000;
  EXPECT_EQ(FailureOf(capped), Failure::kTooLarge);
  EXPECT_EQ(FailureOf(Get("/gzip?size=100000&cut=1")), Failure::kBadResponse);
}

TEST_F(PlainServer, MatchesAnEncodingInAnyCaseInTheLocaleOfAScriptsHost) {
  // In Turkish the lower case of I is no ASCII letter.
  const test::MadeLocale turkish("tr_TR");
  if (!turkish.missing().empty()) GTEST_SKIP() << turkish.missing();
  for (const char* encoding : {"GZIP", "X-GZIP", "gzip"})
    EXPECT_EQ(Send(Get(std::string("/gzip?size=10&encoding=") + encoding)).body, "xxxxxxxxxx") << encoding;
}

TEST_F(PlainServer, RefusesBodiesOverTheLimitAndCutOrBrokenAnswers) {
  Request big = Get("/big?size=20000");
  big.max_body_bytes = 10000;
  EXPECT_EQ(FailureOf(big), Failure::kTooLarge);
  EXPECT_EQ(FailureOf(Get("/truncated")), Failure::kBadResponse);
  EXPECT_EQ(FailureOf(Get("/hang-up")), Failure::kBadResponse);
  EXPECT_EQ(FailureOf(Get("/garbage")), Failure::kBadResponse);
  // A line that never ends would be kept whole in memory, as long as the server went on with it.
  EXPECT_EQ(Send(Get("/long-chunk-line?size=1000")).body, "x");
  EXPECT_EQ(FailureOf(Get("/long-chunk-line?size=8000000")), Failure::kBadResponse);
}

TEST_F(PlainServer, ReadTimeoutsStopASlowOrStalledServer) {
  for (const char* path : {"/slow?ms=3000", "/stall?ms=3000"}) {
    Request request = Get(path);
    request.timeouts.read = 200ms;
    // Without the timeout the server would answer after 3 s.
    EXPECT_EQ(FailureOf(request), Failure::kTimeout) << path;
  }
  // A total beyond the clock's range is no limit, not one already past.
  Request request = Get("/slow?ms=300");
  request.timeouts.total = std::chrono::milliseconds::max();
  EXPECT_TRUE(Send(request).Succeeded());
}

TEST_F(PlainServer, CancelStopsAWaitingRequest) {
  auto cancel = Make<TrackCancel>();
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    cancel->Cancel();
  });
  Request request = Get("/slow?ms=3000");
  try {
    Send(request, cancel.get());
    ADD_FAILURE() << "not cancelled";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.failure(), Failure::kCancelled);
    EXPECT_EQ(error.Code(), E_ABORT);
  }
  canceller.join();
}

TEST_F(PlainServer, CredentialsAreNeverSentOverPlainHttpNorShown) {
  Request request = Get("/echo?token=s3cret");
  request.secrets = {"s3cret"};
  EXPECT_EQ(FailureOf(request), Failure::kInsecureCredentials);
  EXPECT_EQ(DescriptionOf(request).find("s3cret"), std::string::npos) << DescriptionOf(request);
}

TEST(Http, ConnectionFailuresSayWhatFailed) {
  EXPECT_EQ(FailureOf({.url = "http://no-such-host.invalid/"}), Failure::kResolve);
  // A port that nothing listens on: bind one, then close it.
  std::string closed_port;
  {
    LocalServer server("http_behaviours.py", {});
    closed_port = std::to_string(server.port());
  }
  EXPECT_EQ(FailureOf({.url = "http://127.0.0.1:" + closed_port + "/"}), Failure::kConnect);
}

TEST(Http, UrlsAreParsedStrictly) {
  Url url = Url::Parse("HTTPS://[::1]:8443/a/b?c=d#e");
  EXPECT_TRUE(url.secure);
  EXPECT_EQ(url.host, "::1");
  EXPECT_EQ(url.port, 8443);
  EXPECT_EQ(url.target, "/a/b?c=d");
  EXPECT_EQ(Url::Parse("http://host?x=1").target, "/?x=1");
  EXPECT_EQ(Url::Parse("http://host").port, 80);
  for (const char* bad : {"ftp://host/", "host/path", "http:///path", "http://user:pw@host/", "http://host:0/",
                          "http://host:99999/", "http://host:8o/", "http://ho st/", "http://[::1/"}) {
    EXPECT_THROW(Url::Parse(bad), HttpError) << bad;
  }
  // A host is a name of labels of letters, digits, "-" and "_", or an address; what no resolver could find is told so.
  for (const char* name : {"%41", "a..b", ".a", "a-.b", "-x.com", "a<b", "a\"b", "a!b", "a\001b"}) {
    const std::string url = std::string("http://") + name + ":8080/x";
    try {
      Url::Parse(url);
      ADD_FAILURE() << url << " was taken";
    } catch (const HttpError& error) {
      EXPECT_EQ(ToUtf8(error.GetErrorDescription()), "\"" + std::string(name) + "\" is no host name: " + url);
    }
  }
  for (const char* host : {"127.0.0.1", "my_host.example.com.", "xn--mnchen-3ya.de", "localhost", "123", "HOST.Example",
                           "m\xc3\xbcnchen.example"})
    EXPECT_EQ(Url::Parse(std::string("http://") + host + "/").host, host);
}

// A user part is refused, and the address that the refusal names keeps it hidden: it can hold a password or a token.
TEST(Http, ARefusedUrlIsNamedWithoutItsUserPart) {
  for (const char* url : {"https://alice:s3cret@portal.example.com/portal/self", "http://s3cret@portal.example.com",
                          "https://alice:s3cret@portal.example.com/a b", "alice:s3cret@portal.example.com/portal"}) {
    try {
      Url::Parse(url);
      ADD_FAILURE() << url << " was taken";
    } catch (const HttpError& error) {
      const std::string description = ToUtf8(error.GetErrorDescription());
      EXPECT_EQ(description.find("s3cret"), std::string::npos) << description;
      EXPECT_NE(description.find("***@portal.example.com"), std::string::npos) << description;
    }
  }
  EXPECT_EQ(MaskUserInfo("https://a:b@host/p@q?x=y@z"), "https://***@host/p@q?x=y@z");
  EXPECT_EQ(MaskUserInfo("https://host/p@q"), "https://host/p@q");
  EXPECT_EQ(MaskUserInfo("a:b@host:8443"), "***@host:8443");
  EXPECT_EQ(MaskUserInfo("host/p@q"), "host/p@q");
}

TEST(Http, PercentEncodingKeepsOnlyAsciiLettersInTheLocaleOfAScriptsHost) {
  // In Latin-1 the byte of é is a letter.
  const test::MadeLocale latin("de_DE", "ISO-8859-1");
  if (!latin.missing().empty()) GTEST_SKIP() << latin.missing();
  EXPECT_EQ(PercentEncode("Az09-._~ \xE9\xC4"), "Az09-._~%20%E9%C4");
}

TEST(Http, MaskSecretsHidesPlainAndEncodedForms) {
  EXPECT_EQ(MaskSecrets("token=a+b/c&x=a%2Bb%2Fc", {"a+b/c", ""}), "token=***&x=***");
  // A secret of a few characters is masked where it stands whole, not in every word or number that holds it; a longer
  // one wherever it is.
  const struct {
    const char* text;
    const char* secret;
    const char* masked;
  } cases[] = {
      {"GET https://127.0.0.1:9/portal/self?token=t&f=json: cannot connect to 127.0.0.1", "t",
       "GET https://127.0.0.1:9/portal/self?token=***&f=json: cannot connect to 127.0.0.1"},
      {"Authorization: Bearer 1", "1", "Authorization: Bearer ***"},
      {"the key ab/ at /x/ab%2F/y, not in cab/ or ab%2F0", "ab/", "the key *** at /x/***/y, not in cab/ or ab%2F0"},
      {"token=s3cret&next=pres3creted", "s3cret", "token=***&next=pre***ed"},
      // A point that ends a sentence, and a query that stands percent-encoded in another's value, part no value.
      {"The token ab. is not valid", "ab", "The token ***. is not valid"},
      {"Authorization: Bearer t...", "t", "Authorization: Bearer ***..."},
      {"next=https%3A%2F%2Fh%2Fself%3Ftoken%3Dab%26f%3Djson", "ab",
       "next=https%3A%2F%2Fh%2Fself%3Ftoken%3D***%26f%3Djson"},
      // Still a part of an address, a name or an escape.
      {"GET http://127.0.0.1:9/v1.csv?a-b=%41b", "1", "GET http://127.0.0.1:9/v1.csv?a-b=%41b"},
      {"GET http://127.0.0.1:9/v1.csv?a-b=%41b", "b", "GET http://127.0.0.1:9/v1.csv?a-b=%41b"},
      {"GET http://127.0.0.1:9/v1.csv?a-b=%41b", "v1", "GET http://127.0.0.1:9/v1.csv?a-b=%41b"},
  };
  for (const auto& [text, secret, masked] : cases) EXPECT_EQ(MaskSecrets(text, {secret}), masked) << text;
}

TEST(Http, SleepCanBeReplaced) {
  std::vector<milliseconds> slept;
  {
    ScopedSleep instead([&](milliseconds duration) { slept.push_back(duration); });
    Sleep(5000ms);
  }
  EXPECT_EQ(slept, std::vector<milliseconds>{5000ms});
  auto started = std::chrono::steady_clock::now();
  Sleep(20ms);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
}

class TlsServer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificate_ = new SelfSignedCertificate;
    server_ = new LocalServer("http_behaviours.py",
                              {"--certificate", certificate_->certificate(), "--key", certificate_->key()});
  }
  static void TearDownTestSuite() {
    delete server_;
    delete certificate_;
  }

  static SelfSignedCertificate* certificate_;
  static LocalServer* server_;
};
SelfSignedCertificate* TlsServer::certificate_ = nullptr;
LocalServer* TlsServer::server_ = nullptr;

TEST_F(TlsServer, ACertificateOfItsOwnIsNotTrusted) {
  Request request{.url = server_->Address(true) + "/echo"};
  EXPECT_EQ(FailureOf(request), Failure::kUntrustedCertificate);
  EXPECT_NE(DescriptionOf(request).find("not trusted"), std::string::npos);
}

TEST_F(TlsServer, ATrustedCertificateCarriesCredentials) {
  Request request{.url = server_->Address(true) + "/echo?token=s3cret", .secrets = {"s3cret"}};
  request.extra_trust_file = certificate_->certificate();
  Response response = Send(request);
  ASSERT_EQ(response.status, 200);
  EXPECT_EQ(nlohmann::json::parse(response.body)["target"], "/echo?token=s3cret");
  EXPECT_EQ(
      Send({.url = server_->Address(true) + "/gzip?size=10", .extra_trust_file = certificate_->certificate()}).body,
      "xxxxxxxxxx");
}

TEST(Tls, TheCertificateMustNameTheHost) {
  SelfSignedCertificate elsewhere("DNS:elsewhere.test");
  LocalServer server("http_behaviours.py", {"--certificate", elsewhere.certificate(), "--key", elsewhere.key()});
  Request request{.url = server.Address(true) + "/echo", .extra_trust_file = elsewhere.certificate()};
  EXPECT_EQ(FailureOf(request), Failure::kUntrustedCertificate);
}

TEST_F(TlsServer, PlainHttpToATlsServerFails) {
  Request request{.url = server_->Address(false) + "/echo"};
  request.timeouts.read = 2000ms;
  Failure failure = FailureOf(request);
  EXPECT_TRUE(failure == Failure::kBadResponse || failure == Failure::kTransfer || failure == Failure::kTimeout);
}

}  // namespace
}  // namespace kovu::http
