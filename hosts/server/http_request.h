#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framework/json.h"

// A client's request as a worker reads it from its connection: what the parser made of it, the refusal of one that
// cannot be served, and the call that the router answers.

namespace kovu::server {

/// An HTTP request as the worker reads it.
struct HttpCall {
  std::string method = "GET";
  /// Path and query.
  std::string target;
  std::string content_type;
  std::string authorization;
  /// The "Host" header, for the addresses that answers name.
  std::string host;
  /// The "X-Forwarded-Proto" header, by which a proxy says that its client came over https.
  std::string forwarded_proto;
  std::string body;
};

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

/// A request that is answered with an error before its connection closes.
struct Refusal {
  boost::beast::http::status status;
  const wchar_t* reason;
};

/// What reading a request up to `error` comes to: its refusal, or none. None is either a request read whole that the
/// router may handle, or, when there is an `error`, a client that went away and is not answered.
std::optional<Refusal> RefusalOf(const RequestParser& parser, const boost::beast::error_code& error);

/// The call that the router handles for a request read whole and not refused. `local_address` names this server as
/// the client reached it, for a request that names no host.
HttpCall CallOf(const RequestParser::value_type& request, std::string_view local_address);

/// The input of a REST request: the parameters of its query and of its form body, then the members of its JSON body,
/// which win. Throws E_INVALIDARG for parameters that are not UTF-8, or a JSON body that does not read.
Json RequestInput(const HttpCall& call, std::string_view query);

}  // namespace kovu::server
