/*
 * Sends one HTTP or HTTPS request over a connection of its own and returns the whole answer,
 * inflated if asked. Send builds an Exchange, which parses the URL, then resolves, connects,
 * starts TLS where needed, writes and reads, each stage waiting in Await under a time limit and
 * the cancel flag. Failures leave as HttpError, with the request's secrets masked in the text.
 * Helpers for masking, encoding and parsing URLs stand beside it, as does a replaceable sleep that
 * a mutex guards.
 */
#include "platform/http/http_client.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <charconv>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/com/utf8.h"
#include "platform/framework/track_cancel.h"

namespace kovu::http {

// Keeps the Asio context behind a pointer; Exchange reaches it through native() to open its TLS
// stream.
struct TlsClientContext::Native {
  boost::asio::ssl::context context{boost::asio::ssl::context::tls_client};
};

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// How often a wait looks at the cancel flag.
constexpr milliseconds kCancelPoll{50};
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// What is read ahead of the parser: a line of the answer, such as that of a chunk's size, must fit in it.
constexpr std::size_t kMaxBufferedBytes = 1024 * 1024;

// E_ABORT matters beyond this class: ReportFailure turns it into an abort message instead of an
// error.
HRESULT CodeOf(Failure failure) {
  switch (failure) {
    case Failure::kCancelled:
      return E_ABORT;
    case Failure::kBadUrl:
    case Failure::kInsecureCredentials:
      return E_INVALIDARG;
    default:
      return E_FAIL;
  }
}

/// In ASCII's case rules, as HTTP's names are, whatever the locale: in Turkish I is not the upper case of i.
bool EqualNoCase(std::string_view a, std::string_view b) { return boost::beast::iequals(a, b); }

/// Inflates a gzip body, refusing more than `limit` bytes out and a stream that stops before its end.
std::string Inflate(std::string_view compressed, std::size_t limit,
                    const std::function<void(Failure, std::string)>& fail) {
  // `fail` must throw, since the code after each call assumes that it did not return.
  z_stream stream{};
  // 15 asks for the largest window and the added 16 for a gzip wrapper, so a bare zlib stream is
  // refused.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) fail(Failure::kBadResponse, "cannot start decompressing the body");
  std::string out;
  char buffer[64 * 1024];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (true) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    // Tested after each block, so the output passes the limit by at most one buffer of 64 KiB.
    // With a limit of 100000, the second full block makes 131072 bytes and ends the loop.
    if (out.size() > limit) break;
    if (status == Z_STREAM_END) {
      // Another gzip member may follow.
      if (stream.avail_in == 0) break;
      // The reset keeps the input position, so the next member's bytes are appended to the same
      // output.
      inflateReset(&stream);
      continue;
    }
    if (status != Z_OK) break;
    // The input is used up and the buffer was not filled, so nothing more can come. The status is
    // still Z_OK here, which is reported below as a body cut short. A full buffer may leave output
    // pending and needs another turn.
    if (stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  // Comes before the calls to `fail`, which throw and would leave zlib's state allocated.
  inflateEnd(&stream);
  if (out.size() > limit)
    fail(Failure::kTooLarge, "the decompressed body is larger than " + std::to_string(limit) + " bytes");
  if (status != Z_STREAM_END) fail(Failure::kBadResponse, "the gzip body is cut short or corrupt");
  return out;
}

/// One request on one connection. Each stage runs asynchronously on a private io_context, and the calling thread
/// waits for it in slices, so that a stage can be stopped by its timeout or by cancel.
class Exchange {
 public:
  // Holds the request by reference, so it must outlive the exchange. Parsing the URL here makes a
  // bad one throw before any network use. The total time starts now and so covers the look-up too;
  // without a total, end_ is simply the present moment and Await ignores it.
  Exchange(const Request& request, TrackCancel* cancel)
      : request_(request),
        cancel_(cancel),
        url_(Url::Parse(request.url)),
        end_(EndAfter(request.timeouts.total.value_or(milliseconds::zero()))) {}

  // The checks that need no network come first: secrets over plain http, then the method and
  // headers in BuildMessage. Both streams are locals, so they are destroyed before the io_context
  // they use.
  Response Run() {
    if (!url_.secure && std::ranges::any_of(request_.secrets, [](const std::string& s) { return !s.empty(); }))
      Fail(Failure::kInsecureCredentials, "credentials are sent only over https");
    auto message = BuildMessage();
    auto endpoints = Resolve();
    if (url_.secure) {
      std::shared_ptr<const TlsClientContext> tls = request_.tls_context ? request_.tls_context : OwnTlsContext();
      beast::ssl_stream<beast::tcp_stream> stream(io_, tls->native().context);
      Connect(beast::get_lowest_layer(stream), endpoints);
      Handshake(stream);
      return Transfer(stream, message);
    }
    beast::tcp_stream stream(io_);
    Connect(stream, endpoints);
    return Transfer(stream, message);
  }

 private:
  /// The time `total` from now, or the clock's last time for a total beyond it.
  static Clock::time_point EndAfter(milliseconds total) {
    const Clock::time_point now = Clock::now();
    // Compares in milliseconds before adding, since a huge total added to now would overflow the
    // clock's finer count.
    return total < std::chrono::duration_cast<milliseconds>(Clock::time_point::max() - now) ? now + total
                                                                                            : Clock::time_point::max();
  }

  // Masks the finished text, so a secret is hidden whether it came in through the URL or through
  // the cause.
  [[noreturn]] void Fail(Failure failure, std::string what) const {
    std::string text = request_.method + " " + request_.url + ": " + what;
    throw HttpError(failure, FromUtf8(MaskSecrets(text, request_.secrets)));
  }

  bhttp::request<bhttp::string_body> BuildMessage() const {
    bhttp::verb verb = bhttp::string_to_verb(request_.method);
    if (verb == bhttp::verb::unknown) Fail(Failure::kBadUrl, "unknown method");
    // 11 is Beast's notation for HTTP/1.1.
    bhttp::request<bhttp::string_body> message(verb, url_.target, 11);
    // The Host header names a port only if it is not the scheme's own: https on 8443 gives
    // "host:8443", on 443 just "host".
    bool default_port = url_.port == (url_.secure ? 443 : 80);
    // Url::Parse strips the brackets of an IPv6 address, so they are put back here.
    std::string host = url_.host.find(':') != std::string::npos ? "[" + url_.host + "]" : url_.host;
    message.set(bhttp::field::host, default_port ? host : host + ":" + std::to_string(url_.port));
    message.set(bhttp::field::user_agent, "Travexor");
    if (!request_.accept_encoding.empty()) message.set(bhttp::field::accept_encoding, request_.accept_encoding);
    // The connection serves one request, so the server is told to close it after the answer.
    message.set(bhttp::field::connection, "close");
    for (const Header& header : request_.headers) {
      // A line break would end the header early and start another one, and a colon in the name
      // would move the start of the value.
      if (header.name.find_first_of("\r\n:") != std::string::npos ||
          header.value.find_first_of("\r\n") != std::string::npos)
        Fail(Failure::kBadUrl, "a header holds a line break");
      // `set` replaces a field of the same name, so a caller's header wins over the ones above,
      // and of two with one name the later stays.
      message.set(header.name, header.value);
    }
    message.body() = request_.body;
    // Sets the length. POST and PUT get one even without a body, as "Content-Length: 0", while a
    // GET without a body is sent with none.
    if (!request_.body.empty() || verb == bhttp::verb::post || verb == bhttp::verb::put) message.prepare_payload();
    return message;
  }

  /// Waits for the operation that `start` began, stopping it through `abort` on timeout or cancel.
  template <class Start, class Abort>
  error_code Await(Start start, Abort abort, milliseconds limit, std::string_view stage) {
    std::optional<error_code> result;
    start([&result](error_code code, auto&&...) { result = code; });
    Clock::time_point deadline = Clock::now() + limit;
    // The total replaces the stage's limit when it ends sooner, also in the message. With a total
    // of 10 s of which 8 s are gone and a stage limit of 5 s, the stage gets 2 s and the text says
    // 10000 ms.
    if (request_.timeouts.total && end_ < deadline) {
      deadline = end_;
      limit = std::chrono::duration_cast<milliseconds>(*request_.timeouts.total);
    }
    // An io_context that ran out of work in the stage before is stopped, and would run nothing
    // until restarted.
    io_.restart();
    while (!result) {
      bool cancelled = IsCancelled(cancel_);
      if (cancelled || Clock::now() >= deadline) {
        abort();
        // The aborted operation still delivers its handler, which refers to `result`; throwing
        // before that would leave it a dangling reference.
        while (!result && io_.run_one() > 0) {
        }
        if (cancelled) Fail(Failure::kCancelled, "cancelled while " + std::string(stage));
        Fail(Failure::kTimeout,
             "no answer within " + std::to_string(limit.count()) + " ms while " + std::string(stage));
      }
      // At most 50 ms pass before the flag is read again, and less when the deadline is nearer.
      auto slice = std::min<Clock::duration>(kCancelPoll, deadline - Clock::now());
      io_.run_one_for(slice);
    }
    return *result;
  }

  // Gives the endpoints to try. The results are stored before `done` is called, because `done` is
  // what ends the wait.
  tcp::resolver::results_type Resolve() {
    // An address needs no look-up, nor the thread that the resolver starts for one, which may not start where memory
    // is short.
    const std::string port = std::to_string(url_.port);
    error_code not_an_address;
    const asio::ip::address address = asio::ip::make_address(url_.host, not_an_address);
    if (!not_an_address) return tcp::resolver::results_type::create(tcp::endpoint(address, url_.port), url_.host, port);
    tcp::resolver resolver(io_);
    tcp::resolver::results_type results;
    error_code code = Await(
        [&](auto done) {
          try {
            resolver.async_resolve(url_.host, port, [&results, done](error_code c, tcp::resolver::results_type r) {
              results = std::move(r);
              done(c);
            });
          } catch (const boost::system::system_error& failure) {
            // The resolver looks names up on a thread of its own, which may not start where memory is short.
            Fail(Failure::kResolve,
                 "cannot resolve " + url_.host + ": no thread can start to look it up: " + failure.code().message());
          }
        },
        [&] { resolver.cancel(); }, request_.timeouts.resolve, "resolving the host");
    if (code) Fail(Failure::kResolve, "cannot resolve " + url_.host + ": " + code.message());
    return results;
  }

  // Tries the endpoints in turn until one accepts. The connect limit covers all the attempts
  // together, not each one.
  void Connect(beast::tcp_stream& stream, const tcp::resolver::results_type& endpoints) {
    error_code code =
        Await([&](auto done) { stream.async_connect(endpoints, [done](error_code c, auto&&) { done(c); }); },
              [&] { stream.socket().close(); }, request_.timeouts.connect, "connecting");
    if (code) Fail(Failure::kConnect, "cannot connect to " + url_.host + ": " + code.message());
  }

  std::shared_ptr<const TlsClientContext> OwnTlsContext() const {
    try {
      // The constructor throws if the file cannot be loaded; the catch turns that into a handshake
      // failure that names the file.
      return std::make_shared<const TlsClientContext>(request_.extra_trust_file);
    } catch (const boost::system::system_error&) {
      Fail(Failure::kHandshake, "cannot read the trusted certificates " + request_.extra_trust_file);
    }
  }

  void Handshake(beast::ssl_stream<beast::tcp_stream>& stream) {
    SSL* ssl = stream.native_handle();
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    error_code parsed;
    // Used only to tell a name from an address: an error means that the host is a name.
    asio::ip::make_address(url_.host, parsed);
    if (parsed) {
      // Tells a server with several names which certificate to present. The extension is defined
      // for names, so an address does not set it.
      SSL_set_tlsext_host_name(ssl, url_.host.c_str());
      // A wildcard must be a whole label: "*.example.com" can match, "w*.example.com" cannot.
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      // Ties the certificate to this host. Without it, one issued to a different host by a trusted
      // authority would pass.
      X509_VERIFY_PARAM_set1_host(param, url_.host.c_str(), url_.host.size());
    } else {
      X509_VERIFY_PARAM_set1_ip_asc(param, url_.host.c_str());
    }
    error_code code = Await(
        [&](auto done) { stream.async_handshake(asio::ssl::stream_base::client, [done](error_code c) { done(c); }); },
        [&] { beast::get_lowest_layer(stream).socket().close(); }, request_.timeouts.handshake, "starting TLS");
    if (!code) return;
    // Read before the general failure, so that a rejected certificate gets its own kind and
    // OpenSSL's reason. If the handshake broke elsewhere this is X509_V_OK.
    long verified = SSL_get_verify_result(ssl);
    if (verified != X509_V_OK)
      Fail(Failure::kUntrustedCertificate,
           "the certificate of " + url_.host + " is not trusted: " + X509_verify_cert_error_string(verified));
    Fail(Failure::kHandshake, "TLS with " + url_.host + " failed: " + code.message());
  }

  // Serves plain and TLS streams alike. To abort, it closes the TCP socket underneath, which ends
  // a pending operation on either.
  template <class Stream>
  Response Transfer(Stream& stream, bhttp::request<bhttp::string_body>& message) {
    auto& socket = beast::get_lowest_layer(stream).socket();
    error_code code =
        Await([&](auto done) { bhttp::async_write(stream, message, [done](error_code c, std::size_t) { done(c); }); },
              [&] { socket.close(); }, request_.timeouts.read, "sending the request");
    if (code) Fail(Failure::kTransfer, "cannot send the request: " + code.message());

    bhttp::response_parser<bhttp::string_body> parser;
    parser.header_limit(kMaxHeaderBytes);
    // Bounds the body as it arrives; Inflate applies the same number again to what comes out of
    // it.
    parser.body_limit(request_.max_body_bytes);
    beast::flat_buffer buffer(kMaxBufferedBytes);
    // Reads piece by piece, and the read limit starts anew with each piece. With a limit of 30 s,
    // an answer that sends something every 20 s goes on until it is complete or the total runs
    // out.
    while (!parser.is_done()) {
      code = Await(
          [&](auto done) {
            bhttp::async_read_some(stream, buffer, parser, [done](error_code c, std::size_t) { done(c); });
          },
          [&] { socket.close(); }, request_.timeouts.read, "reading the response");
      // The particular errors must be tested before the category below, to which body_limit and
      // buffer_overflow belong as well.
      if (code == bhttp::error::body_limit)
        Fail(Failure::kTooLarge, "the body is larger than " + std::to_string(request_.max_body_bytes) + " bytes");
      if (code == bhttp::error::buffer_overflow)
        Fail(Failure::kBadResponse,
             "a line of the answer is longer than " + std::to_string(kMaxBufferedBytes) + " bytes");
      // stream_truncated is a TLS connection that ended without its closing alert, so the end of
      // the data cannot be relied on.
      if (code == bhttp::error::partial_message || code == bhttp::error::short_read ||
          code == asio::ssl::error::stream_truncated || (code == asio::error::eof && parser.is_header_done()))
        Fail(Failure::kBadResponse, "the response is cut short");
      if (code == asio::error::eof) Fail(Failure::kBadResponse, "the server closed the connection without an answer");
      // The code serves only to get at Beast's HTTP error category; whatever else the parser
      // objected to lands here.
      if (code && code.category() == bhttp::make_error_code(bhttp::error::bad_version).category())
        Fail(Failure::kBadResponse, "the answer is no valid HTTP: " + code.message());
      if (code) Fail(Failure::kTransfer, "the connection failed: " + code.message());
    }
    error_code ignored;
    // The answer is complete by now, so an error, such as from a peer that has closed already,
    // changes nothing.
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    return ToResponse(parser.release());
  }

  // Takes the message by value so that the body can be moved out. The headers are left as sent:
  // after inflating, Content-Encoding and Content-Length still describe the compressed body.
  Response ToResponse(bhttp::response<bhttp::string_body> message) const {
    Response response;
    response.status = static_cast<int>(message.result_int());
    response.reason = std::string(message.reason());
    for (const auto& field : message)
      response.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    response.body = std::move(message.body());
    auto encoding = response.Find("Content-Encoding");
    // Any other encoding leaves the body as it came.
    if (request_.inflate && encoding && (EqualNoCase(*encoding, "gzip") || EqualNoCase(*encoding, "x-gzip")))
      response.body =
          Inflate(response.body, request_.max_body_bytes, [this](Failure f, std::string what) { Fail(f, what); });
    return response;
  }

  const Request& request_;
  TrackCancel* cancel_;
  Url url_;
  Clock::time_point end_;  ///< Of the whole exchange, when it has a bound.
  asio::io_context io_;
};

std::mutex& SleepMutex() {
  static std::mutex mutex;
  return mutex;
}

// The reference may be used only while SleepMutex is held. It starts out as a real sleep of the
// thread.
std::function<void(milliseconds)>& CurrentSleep() {
  static std::function<void(milliseconds)> sleep = [](milliseconds duration) { std::this_thread::sleep_for(duration); };
  return sleep;
}

/// A secret shorter than this is as likely a part of a word or a number, as a token "t" is of "https".
constexpr std::size_t kShortSecret = 4;

/// A letter, a digit or one of "-._~", of which a token or a key is made.
bool IsValueCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

/// The byte that the escape "%HH" at `at` stands for, if one is there.
std::optional<char> EscapedAt(std::string_view text, std::size_t at) {
  // All three characters must be there, so a "%4" at the end of the text is no escape.
  if (at + 2 >= text.size() || text[at] != '%' || !IsHexDigit(text[at + 1]) || !IsHexDigit(text[at + 2]))
    return std::nullopt;
  unsigned value = 0;
  std::from_chars(text.data() + at + 1, text.data() + at + 3, value, 16);
  return static_cast<char>(value);
}

/// Whether a longer value goes on from the end `at` of a secret, backward or forward: a letter or a digit stands
/// there, maybe behind some of "-._~", which also end a sentence or join a name's parts. An escape "%HH" is read as
/// the byte that it stands for, as in a query given percent-encoded in another's value.
bool GoesOn(std::string_view text, std::size_t at, bool forward) {
  while (forward ? at < text.size() : at > 0) {
    // Going backward, the escape is looked for three characters before the end. In "q%3Dab" with
    // the secret "ab", "%3D" is read as "=", which ends the search; taken singly, the "D" would
    // look like part of a longer value.
    const std::optional<char> escaped = forward   ? EscapedAt(text, at)
                                        : at >= 3 ? EscapedAt(text, at - 3)
                                                  : std::nullopt;
    const char c = escaped ? *escaped : text[forward ? at : at - 1];
    const std::size_t width = escaped ? 3 : 1;
    at = forward ? at + width : at - width;
    if (!IsValueCharacter(c)) return false;
    // Punctuation alone decides nothing and the search moves on: after "ab", the text ".c" makes a
    // longer value, but ". " does not.
    if (c != '-' && c != '.' && c != '_' && c != '~') return true;
  }
  return false;
}

/// Whether the text at `at` is no part of a longer value, no word or number going on from it on either side.
bool StandsWhole(std::string_view text, std::size_t at, std::size_t size) {
  return !GoesOn(text, at, false) && !GoesOn(text, at + size, true);
}

}  // namespace

// Trusts the system's store plus the extra file, and leaves TLS 1.2 and later enabled. A file that
// cannot be loaded throws, whereas the two Use methods report failure by their result.
TlsClientContext::TlsClientContext(const std::string& extra_trust_file) : native_(std::make_unique<Native>()) {
  asio::ssl::context& context = native_->context;
  context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
  error_code ignored;  // without a system store only the extra file is trusted
  context.set_default_verify_paths(ignored);
  if (!extra_trust_file.empty()) context.load_verify_file(extra_trust_file);
  // Without verify_peer a client's handshake would succeed even if the chain or the host did not
  // match, and the host set in Handshake would have no effect.
  context.set_verify_mode(asio::ssl::verify_peer | asio::ssl::verify_fail_if_no_peer_cert);
}

TlsClientContext::~TlsClientContext() = default;

bool TlsClientContext::UseCertificateChainFile(const std::string& path) {
  error_code code;
  native_->context.use_certificate_chain_file(path, code);
  return !code;
}

// Call it after UseCertificateChainFile: the last check compares the key with the certificate
// already loaded, and fails if there is none.
bool TlsClientContext::UsePrivateKeyFile(const std::string& path) {
  error_code code;
  native_->context.use_private_key_file(path, asio::ssl::context::pem, code);
  return !code && SSL_CTX_check_private_key(native_->context.native_handle()) == 1;
}

// For callers without a request; the message therefore names neither a method nor a URL.
std::string InflateGzip(std::string_view compressed, std::size_t limit) {
  return Inflate(compressed, limit, [](Failure failure, std::string what) -> void {
    throw HttpError(failure, FromUtf8("cannot inflate: " + what));
  });
}

// Looks for each secret as given and percent-encoded, the form it takes in a query. Empty ones are
// skipped, as they would match everywhere. A short one must stand alone: "7" turns "port=17&key=7"
// into "port=17&key=***".
std::string MaskSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    const bool whole_only = secret.size() < kShortSecret;
    for (const std::string& form : {secret, PercentEncode(secret)}) {
      for (std::size_t at = text.find(form); at != std::string::npos;) {
        if (whole_only && !StandsWhole(text, at, form.size())) {
          // Moves on by one character, not by the secret's length, so that an overlapping
          // occurrence is not missed.
          at = text.find(form, at + 1);
          continue;
        }
        text.replace(at, form.size(), "***");
        // Resumes behind the stars. A secret "*" would otherwise find itself in its own mask
        // without end.
        at = text.find(form, at + 3);
      }
    }
  }
  return text;
}

std::string MaskQuery(std::string_view url) {
  const std::size_t query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);
  const std::size_t end = std::min(url.find('#', query), url.size());
  std::string masked(url.substr(0, query + 1));
  for (std::size_t at = query + 1; at <= end;) {
    const std::size_t next = std::min(url.find('&', at), end);
    const std::string_view item = url.substr(at, next - at);
    if (const std::size_t equals = item.find('='); equals != std::string_view::npos) {
      masked.append(item.substr(0, equals)).append("=***");
    } else if (!item.empty()) {
      masked.append("***");
    }
    // Put back only where one stood, so a trailing "&" survives and none is added at the end.
    if (next < end) masked += '&';
    at = next + 1;
  }
  return masked.append(url.substr(end));
}

std::string MaskUserInfo(std::string_view url) {
  constexpr std::string_view kSchemeEnd = "://";
  std::string masked(url);
  // An address given without its scheme begins with its host, or with the user part before it.
  const std::size_t scheme_end = masked.find(kSchemeEnd);
  const std::size_t start = scheme_end == std::string::npos ? 0 : scheme_end + kSchemeEnd.size();
  const std::size_t at = std::string_view(masked).substr(start, masked.find_first_of("/?#", start) - start).rfind('@');
  if (at != std::string_view::npos) masked.replace(start, at, "***");
  return masked;
}

// Accepts one trailing dot, underscores, and bytes from 0x80 up, as in a name written in UTF-8.
// "a." passes, while "a..b", "-a" and the empty text do not.
bool IsHostName(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  // Runs up to and including the size, so that an empty last label is seen and refused.
  for (std::size_t start = 0; start <= host.size();) {
    const std::size_t end = std::min(host.find('.', start), host.size());
    const std::string_view label = host.substr(start, end - start);
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    const bool letters = std::ranges::all_of(label, [](char c) {
      return static_cast<unsigned char>(c) >= 0x80 || (IsValueCharacter(c) && c != '.' && c != '~');
    });
    if (!letters) return false;
    start = end + 1;
  }
  return true;
}

// The HRESULT is coarser than the failure: a timeout and a bad certificate both give E_FAIL, and
// failure_ keeps them apart.
HttpError::HttpError(Failure failure, std::wstring_view description)
    : HrException(CodeOf(failure), description), failure_(failure) {}

HttpError::~HttpError() = default;

// Gives the first header of that name, in any case of its letters. The view points into this
// response and must not outlive it.
std::optional<std::string_view> Response::Find(std::string_view name) const {
  for (const Header& header : headers)
    if (EqualNoCase(header.name, name)) return header.value;
  return std::nullopt;
}

Response Send(const Request& request, TrackCancel* cancel) {
  // A call that is cancelled beforehand ends here, before the URL is even parsed.
  ThrowIfCancelled(cancel);
  return Exchange(request, cancel).Run();
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // As a plain char, a byte from 0x80 up may be negative, and its shifted value would index
    // before the start of kHex. The byte 0xE9 gives "%E9".
    auto byte = static_cast<uint8_t>(c);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // Every pair adds at least "=", so the body is empty only before the first. The pair "a b",
    // "1&2" gives "a%20b=1%262".
    if (!body.empty()) body += '&';
    body += PercentEncode(name) + "=" + PercentEncode(value);
  }
  return body;
}

bool IsHttps(std::string_view url) { return url.size() >= 8 && EqualNoCase(url.substr(0, 8), "https://"); }

Url Url::Parse(std::string_view text) {
  // Never returns; its result type only lets callers write `return bad(...)`. The message leaves
  // out the query and masks a user part, as either may hold a secret.
  auto bad = [&](std::string_view why) -> Url {
    throw HttpError(Failure::kBadUrl, FromUtf8(std::string(why) + ": " + MaskUserInfo(text.substr(0, text.find('?')))));
  };
  Url url;
  std::string_view rest;
  if (IsHttps(text)) {
    url.secure = true;
    rest = text.substr(8);
  } else if (text.size() >= 7 && EqualNoCase(text.substr(0, 7), "http://")) {
    rest = text.substr(7);
  } else {
    return bad("not an http or https URL");
  }
  if (rest.find_first_of("\r\n \t") != std::string_view::npos) return bad("the URL holds blanks or line breaks");
  std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  // The fragment is for the client and is not sent to a server.
  tail = tail.substr(0, tail.find('#'));
  if (authority.find('@') != std::string_view::npos) return bad("user names in the URL are not supported");
  std::string_view port;
  // The colons inside the brackets belong to the address, so the port is looked for behind the
  // closing one. IsHostName is not applied to such a host, as it would refuse the colons.
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return bad("an unclosed IPv6 address");
    url.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return bad("text after the IPv6 address");
      port = after.substr(1);
    }
  } else {
    // With several colons the last one splits, and IsHostName then refuses the colon left in the
    // host.
    std::size_t colon = authority.rfind(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (url.host.empty()) return bad("no host");
  if (!authority.starts_with('[') && !IsHostName(url.host)) return bad("\"" + url.host + "\" is no host name");
  url.port = url.secure ? 443 : 80;
  if (!port.empty()) {
    if (port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; }))
      return bad("a bad port");
    int value = std::stoi(std::string(port));
    if (value < 1 || value > 65535) return bad("a bad port");
    url.port = static_cast<uint16_t>(value);
  }
  // A target must begin with a slash, so one is put before a bare query.
  url.target = tail.empty() ? "/" : tail.starts_with('?') ? "/" + std::string(tail) : std::string(tail);
  return url;
}

void Sleep(milliseconds duration) {
  std::function<void(milliseconds)> sleep;
  {
    std::lock_guard lock(SleepMutex());
    // Copies the function and calls it after the lock is gone; a long sleep would otherwise hold
    // up other sleepers and any ScopedSleep.
    sleep = CurrentSleep();
  }
  sleep(duration);
}

// Replaces the sleep for the whole process, not just for this thread, and keeps the one before.
// Nested objects must end in reverse order, or an earlier function would be put back over a later
// one.
ScopedSleep::ScopedSleep(std::function<void(milliseconds)> sleep) {
  std::lock_guard lock(SleepMutex());
  previous_ = std::exchange(CurrentSleep(), std::move(sleep));
}

ScopedSleep::~ScopedSleep() {
  std::lock_guard lock(SleepMutex());
  CurrentSleep() = std::move(previous_);
}

}  // namespace kovu::http
