#pragma once

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framework/json.h"
#include "platform/framework/track_cancel.h"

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
  /// What cancels the request's solve before its end, as its client closing its connection does; none when null.
  Ref<TrackCancel> cancel;
};

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

/// Reads the rest of a request whose headers `parser` has read, as `boost::beast::http::read` does, and may be called
/// again after an error of `stream` such as `would_block`. What may be a chunked body's last chunk, "0" and what
/// follows, goes to the parser only once five bytes of it are in hand, as many as a last chunk takes at the least: the
/// parser, when it reads a last chunk again, asserts that much, and would end the worker on a client whose last chunk
/// and the first byte after it came alone.
template <class Stream>
void ReadBody(Stream& stream, boost::beast::flat_buffer& buffer, RequestParser& parser,
              boost::beast::error_code& error) {
  namespace web = boost::beast::http;
  constexpr size_t kLeastLastChunk = 5;
  const auto may_take = [&] {
    if (buffer.size() == 0) return false;
    return !parser.chunked() || buffer.size() >= kLeastLastChunk ||
           *static_cast<const char*>(buffer.data().data()) != '0';
  };
  error = {};
  while (!parser.is_done()) {
    if (may_take()) {
      buffer.consume(parser.put(buffer.data(), error));
      if (error != web::error::need_more) {
        if (error) return;
        continue;
      }
      error = {};
    }
    // A full buffer holds a line that has not ended, such as a chunk's size line with an extension that goes on.
    const size_t room = boost::beast::read_size(buffer, 65536);
    if (room == 0) {
      error = web::error::buffer_overflow;
      return;
    }
    buffer.commit(stream.read_some(buffer.prepare(room), error));
    if (error == boost::asio::error::eof) {
      error = {};
      if (!parser.got_some()) {
        error = web::error::end_of_stream;
        return;
      }
      parser.put_eof(error);
      return;
    }
    if (error) return;
  }
}

/// The most of a connection's bytes that a worker reads ahead of its parser: a line of a request must fit in it.
inline constexpr size_t kMostBytesReadAhead = 1u << 20;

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

/// The refusal of a REST request whose body the server cannot read, or none: a form or JSON body in a character set
/// other than UTF-8 and ISO-8859-1, or a multipart form. Its parameters would otherwise be misread or not read at all.
std::optional<Refusal> UnreadableBody(const HttpCall& call);

/// The input of a REST request: the parameters of its query and of its form body, then the members of its JSON body,
/// which win. The query is read as UTF-8, a body in the character set that its Content-Type names, UTF-8 where it
/// names none; a body that `UnreadableBody` refuses is left out. Throws E_INVALIDARG for a JSON body that does not
/// read.
Json RequestInput(const HttpCall& call, std::string_view query);

}  // namespace kovu::server
