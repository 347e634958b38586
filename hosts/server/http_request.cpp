#include "hosts/server/http_request.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <cctype>
#include <charconv>

#include "hosts/server/request_parameters.h"
#include "platform/http/http_client.h"

namespace kovu::server {
namespace {

namespace beast = boost::beast;
namespace web = boost::beast::http;

/// Whether a Host header's value is a host name or address, with its port if any, as the authority of a URL gives it;
/// answers name addresses by it.
bool IsHostAndPort(std::string_view host) {
  // An IPv6 address, in its brackets, has colons, and a zone after "%".
  constexpr std::string_view kAddressMarks = "-._~%!$&'()*+,;=:";
  const auto made_of = [](std::string_view text, std::string_view marks) {
    return std::ranges::all_of(text, [&](unsigned char c) { return std::isalnum(c) || marks.find(c) != marks.npos; });
  };
  // An empty value is one (a client of HTTP/1.0 may send none), but a port or brackets need a host with them.
  if (host.empty()) return true;
  size_t port_start = host.find(':');
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1 || !made_of(host.substr(1, close - 1), kAddressMarks))
      return false;
    port_start = close + 1;
  } else if (!http::IsHostName(host.substr(0, port_start))) {
    return false;
  }
  const std::string_view port = host.substr(std::min(port_start, host.size()));
  if (port.empty() || port == ":") return true;
  int number = 0;
  const auto [end, error] = std::from_chars(port.data() + 1, port.data() + port.size(), number);
  return port[0] == ':' && std::isdigit(static_cast<unsigned char>(port[1])) && error == std::errc() &&
         end == port.data() + port.size() && number <= 65535;
}

/// Why a request's Host header cannot be served, or null: HTTP/1.1 asks for exactly one, while a client of HTTP/1.0
/// may name none.
const wchar_t* HostProblem(const RequestParser::value_type& request) {
  const size_t hosts = request.count(web::field::host);
  if (hosts > 1) return L"The request names more than one host.";
  if (hosts == 0 && request.version() >= 11) return L"A request of HTTP/1.1 must name its host in a Host header.";
  if (!IsHostAndPort(request[web::field::host])) return L"The request's Host header is no host name or address.";
  return nullptr;
}

/// Whether reading a request failed because the client sent something that is not HTTP, such as a Content-Length that
/// is no number, rather than because it went away or sent too much.
bool IsMalformed(const beast::error_code& error) {
  if (error.category() != web::make_error_code(web::error::bad_target).category()) return false;
  return error != web::error::end_of_stream && error != web::error::partial_message &&
         error != web::error::short_read && error != web::error::need_more && error != web::error::need_buffer;
}

/// The "charset" parameter of a media type that `CallOf` has put in lower case, without its quotes; empty when there
/// is none.
std::string_view CharsetOf(std::string_view content_type) {
  for (size_t start = content_type.find(';'); start != std::string_view::npos;) {
    const size_t end = content_type.find(';', start + 1);
    std::string_view parameter = content_type.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
    const size_t equals = parameter.find('=');
    const auto trim = [](std::string_view text) {
      const size_t first = text.find_first_not_of(" \t");
      return first == std::string_view::npos ? std::string_view()
                                             : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    if (equals != std::string_view::npos && trim(parameter.substr(0, equals)) == "charset") {
      std::string_view value = trim(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
    start = end;
  }
  return {};
}

/// The character set in which a form or JSON body of `content_type` is read; none for one that the server does not
/// read. Some clients name ISO-8859-1 on every form, even on one that is all ASCII, and ASCII is a part of it.
std::optional<Charset> BodyCharset(std::string_view content_type) {
  const std::string_view charset = CharsetOf(content_type);
  if (charset.empty() || charset == "utf-8" || charset == "utf8") return Charset::kUtf8;
  if (charset == "iso-8859-1" || charset == "latin1" || charset == "l1" || charset == "us-ascii") {
    return Charset::kLatin1;
  }
  return std::nullopt;
}

bool IsForm(std::string_view content_type) { return content_type.starts_with("application/x-www-form-urlencoded"); }
bool IsJson(std::string_view content_type) { return content_type.starts_with("application/json"); }

}  // namespace

std::optional<Refusal> UnreadableBody(const HttpCall& call) {
  if (call.method != "POST" || call.body.empty()) return std::nullopt;
  const std::string_view type = call.content_type;
  if (type.starts_with("multipart/")) {
    return Refusal{web::status::unsupported_media_type,
                   L"The server does not read a multipart body. Send the parameters as an "
                   L"application/x-www-form-urlencoded or application/json body."};
  }
  if ((!IsForm(type) && !IsJson(type)) || BodyCharset(type)) return std::nullopt;
  return Refusal{web::status::unsupported_media_type,
                 L"The server reads a form or JSON body only in UTF-8 or ISO-8859-1, not in the character set the "
                 L"request names."};
}

std::optional<Refusal> RefusalOf(const RequestParser& parser, const beast::error_code& error) {
  if (error == beast::error::timeout) {
    return Refusal{web::status::request_timeout, L"The request did not arrive whole within the server's time limit."};
  }
  if (error == web::error::body_limit) {
    return Refusal{web::status::payload_too_large, L"The request is larger than this server takes."};
  }
  if (error == web::error::header_limit) {
    return Refusal{web::status::request_header_fields_too_large,
                   L"The request's address and headers are longer than this server takes. Send the parameters as "
                   L"the form body of a POST."};
  }
  if (error == web::error::buffer_overflow) {
    return Refusal{web::status::bad_request, L"A line of the request is longer than this server reads."};
  }
  if (IsMalformed(error)) return Refusal{web::status::bad_request, L"The request is no valid HTTP."};
  if (error) return std::nullopt;
  // The parser reads a body whose codings do not end in chunked as none, and what follows as the next request; a proxy
  // in front may read it otherwise, so that its client could slip a request past it.
  if (parser.get().count(web::field::transfer_encoding) > 0 && !parser.chunked()) {
    return Refusal{web::status::bad_request,
                   L"The request's Transfer-Encoding does not end in chunked, so its body has no length."};
  }
  if (const wchar_t* problem = HostProblem(parser.get())) return Refusal{web::status::bad_request, problem};
  return std::nullopt;
}

HttpCall CallOf(const RequestParser::value_type& request, std::string_view local_address) {
  HttpCall call;
  call.method = std::string(request.method_string());
  call.target = std::string(request.target());
  // A media type is a word of any case, as its parameters' names are.
  call.content_type = std::string(request[web::field::content_type]);
  std::ranges::transform(call.content_type, call.content_type.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  call.authorization = std::string(request[web::field::authorization]);
  call.host = std::string(request[web::field::host]);
  // A client of HTTP/1.0 may name no host, or any client an empty one; the addresses in its answers then name this
  // server as it reached it.
  if (call.host.empty()) call.host = std::string(local_address);
  call.forwarded_proto = std::string(request["X-Forwarded-Proto"]);
  call.body = request.body();
  return call;
}

Json RequestInput(const HttpCall& call, std::string_view query) {
  Parameters parameters = DecodeForm(query);
  if (UnreadableBody(call)) return ParametersJson(parameters);
  const Charset charset = BodyCharset(call.content_type).value_or(Charset::kUtf8);
  if (call.method == "POST" && IsForm(call.content_type)) {
    for (auto& parameter : DecodeForm(call.body, charset)) parameters.push_back(std::move(parameter));
  }
  Json input = ParametersJson(parameters);
  if (call.method == "POST" && IsJson(call.content_type) && !call.body.empty()) {
    SetMembers(input,
               charset == Charset::kUtf8 ? Json::ParseUtf8(call.body) : Json::Parse(DecodeText(call.body, charset)));
  }
  return input;
}

}  // namespace kovu::server
