/*
 * Pairs seeds with readers for a connection's bytes, for request parameters and for the
 * configuration file. ReadHttpRequest feeds its input through Connection to the server's parser,
 * and hands each complete request to ReadCall. ReadCall and ReadRequestParameters take an
 * HrException as an ordinary refusal, while a std::logic_error reports a broken rule and leaves
 * the reader. Just ReadServerConfig keeps state between inputs, in a folder that lasts for the
 * process.
 */
#include "tests/fuzz/targets/server_requests.h"

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hosts/server/http_request.h"
#include "hosts/server/request_parameters.h"
#include "hosts/server/server_config.h"
#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/soap_envelope.h"

namespace kovu::fuzz {
namespace {

namespace beast = boost::beast;
namespace web = boost::beast::http;

/// A connection's bytes as they arrive, a few at a time, and then its end as the client closes it.
class Connection {
 public:
  // The piece size is 1 to 97 bytes and follows from the length alone, so an input splits the same
  // way each time. It is never zero, which would make reads that bring nothing and report no end.
  // An input of 200 bytes gives 1 + 200 % 97 = 7: up to 28 reads of 7 bytes and a last one of 4.
  // The bytes are not copied, so the input must outlive the connection.
  explicit Connection(std::string_view bytes) : bytes_(bytes), piece_(1 + bytes.size() % 97) {}

  template <class Buffers>
  size_t read_some(const Buffers& buffers, beast::error_code& error) {
    error = {};
    if (bytes_.empty()) {
      error = boost::asio::error::eof;
      return 0;
    }
    // buffer_copy also stops at the room in `buffers`, so `taken` can be less than a piece; just
    // that many bytes are dropped, and the rest come with the next read.
    const size_t taken =
        boost::asio::buffer_copy(buffers, boost::asio::buffer(bytes_.data(), std::min(piece_, bytes_.size())));
    bytes_.remove_prefix(taken);
    return taken;
  }
  // Beast asks a synchronous stream for this throwing form as well as the one that sets an error.
  template <class Buffers>
  size_t read_some(const Buffers& buffers) {
    beast::error_code error;
    const size_t taken = read_some(buffers, error);
    if (error) throw beast::system_error(error);
    return taken;
  }

 private:
  std::string_view bytes_;
  size_t piece_;
};

/// What the router reads of a call: its path, and the parameters of a REST request or the envelope of a SOAP one.
void ReadCall(const server::HttpCall& call) {
  const size_t query_start = call.target.find('?');
  const std::string_view target = call.target;
  try {
    server::DecodePath(target.substr(0, query_start));
    // Without a '?', query_start + 1 would wrap round to 0 and pass the whole target as the query,
    // hence the test.
    server::RequestInput(call, query_start == std::string::npos ? std::string_view() : target.substr(query_start + 1));
    // Compares the start alone, so that "text/xml; charset=utf-8" counts too.
    if (call.content_type.starts_with("text/xml")) ReadSoapEnvelope(call.body);
  } catch (const HrException&) {
    // A request that the router refuses with an error answer.
  }
}

}  // namespace

std::vector<std::string> HttpRequestSeeds() {
  // The head must end with a line break of its own. The length is counted from the body, so a
  // changed body keeps its framing.
  const auto with_body = [](std::string head, std::string_view body) {
    return head.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n\r\n").append(body);
  };
  SoapMessage names{std::wstring(L"GetRZLayerNames")};
  XMLSerializeData parameters = names.Parameters();
  parameters.Add(L"LayerType", std::wstring(L"kovuRZServerRouteLayer"));
  // Chunk sizes are hexadecimal and must follow their text: 9 bytes for the first chunk, then 11,
  // which is 17 bytes, for the second. In the Host seed the refused request stands last, because
  // the reader stops at the first refusal.
  return {
      "GET /rest/services/town/RZServer/networkLayers/Route?f=json&token=t%2B1&stops=1,2;3,4 HTTP/1.1\r\n"
      "Host: localhost:8080\r\nAuthorization: Bearer tok-1\r\nX-Forwarded-Proto: https\r\n\r\n",
      with_body("POST /rest/services/town/RZServer/networkLayers/Route/solve HTTP/1.1\r\nHost: [::1]:8080\r\n"
                "Content-Type: Application/X-WWW-Form-Urlencoded; Charset=UTF-8\r\nExpect: 100-continue\r\n",
                "stops=%7B%22features%22%3A%5B%5D%7D&f=pjson&a"),
      "POST /rest/services/town/RZServer/networkLayers/Route/solve?f=json HTTP/1.1\r\nHost: h\r\n"
      "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
      "9;name=value\r\n{\"stops\":\r\n11\r\n\"1,2;3,4\",\"x\":[]}\r\n0\r\nTrailer-Field: 1\r\n\r\n",
      "GET /rest/services/town/RZServer?f=json HTTP/1.1\r\nHost: h\r\nConnection: keep-alive\r\n\r\n"
      "HEAD /rest/directories/output/town/a.json HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n",
      with_body("POST /services/town/RZServer HTTP/1.0\r\nContent-Type: text/xml; charset=utf-8\r\n"
                "SOAPAction: \"GetRZLayerNames\"\r\n",
                WriteSoapEnvelope(names)),
      "DELETE /services/town/RZServer?wsdl HTTP/1.1\r\nHost: h\r\nHost: g\r\n\r\n",
      // Host headers of each form: a scoped address, a name ending in its root, an empty port, and one refused.
      "GET /rest/info HTTP/1.1\r\nHost: [fe80::1%25eth0]:65535\r\n\r\nGET /rest/info HTTP/1.1\r\n"
      "Host: xn--bcher-kva.Test.:0080\r\n\r\nGET /rest/info HTTP/1.1\r\nHost: h:\r\n\r\n"
      "GET /rest/info HTTP/1.1\r\nHost: a..b:65536\r\n\r\n",
  };
}

void ReadHttpRequest(const std::string& input) {
  Connection connection(input);
  // Lives outside the loop because a read can run past the end of one request; what is left over
  // begins the next.
  beast::flat_buffer buffer;
  // Each request on the connection until one is refused, or the client goes or says that it sends no more.
  for (;;) {
    // A Beast parser takes a single message, so each request needs a new one, with its body limit
    // set before anything is read.
    server::RequestParser parser;
    parser.body_limit(server::ServerConfig().max_request_bytes);
    beast::error_code error;
    // A client that waits to be told to go on sends its body once told, and here all of it has come.
    web::read_header(connection, buffer, parser, error);
    if (!error) server::ReadBody(connection, buffer, parser, error);
    // The end of the input also arrives here as an error, which is what ends the loop after the
    // last request.
    if (server::RefusalOf(parser, error) || error) return;
    const server::RequestParser::value_type& request = parser.get();
    ReadCall(server::CallOf(request, "127.0.0.1:8080"));
    // HTTP/1.1 stays open unless the client says close; HTTP/1.0 closes unless it asks to stay, so
    // the SOAP seed ends after one request.
    if (!request.keep_alive()) return;
  }
}

std::vector<std::string> RequestParameterSeeds() {
  // The first seed has a form body with empty pairs and a name without a value, the second a JSON
  // body and the malformed escape "%zz". Each body is read both ways, so each is also tried as the
  // kind it is not.
  return {
      "/rest/services/Vaduz%20S%C3%BCd/RZServer/networkLayers/Route%2Fx/solve?f=json&token=a%2Bb+c&stops=1,2;3,4&"
      "outputLines=kovuRZOutputLineNone&returnRoutes=true&geometryPrecision=2&stops=%5B1%2C2%5D&travelMode=4.5&"
      "travelMode=1e20\n"
      "barriers=%7B%22features%22%3A%5B%7B%22geometry%22%3A%7B%22x%22%3A1%2C%22y%22%3A2%7D%7D%5D%7D&&=&x",
      "/a//b/?a=-1.5e3&b=null&c=%7Bbroken&d=%E2%82%AC&e=%zz&%C3%A9t%C3%A9\n"
      R"({"stops":{"features":[]},"f":"pjson","token":"t","startTime":1.5e12})",
  };
}

void ReadRequestParameters(const std::string& input) {
  // Without a line break the whole input is the target and the body is empty.
  const size_t line_end = input.find('\n');
  const std::string_view target = std::string_view(input).substr(0, line_end);
  const std::string_view body =
      line_end == std::string::npos ? std::string_view() : std::string_view(input).substr(line_end + 1);
  const size_t query_start = target.find('?');
  const std::string_view path = target.substr(0, query_start);
  const std::string_view query = query_start == std::string_view::npos ? "" : target.substr(query_start + 1);
  try {
    // No segment may decode into two.
    const std::wstring decoded = server::DecodePath(path);
    // The path "/a%2Fb" has one slash; decoded to "/a/b" it would have two, and the counts would
    // differ. Refusing such a path with an HrException is accepted.
    if (std::ranges::count(decoded, L'/') != std::ranges::count(path, '/')) {
      throw std::logic_error("a path that decodes into other segments");
    }
  } catch (const HrException&) {
  }
  for (const char* content_type : {"application/x-www-form-urlencoded", "application/json"}) {
    // The try is inside the loop so that a body refused as a form is still read as JSON.
    try {
      server::HttpCall call{.method = "POST", .target = std::string(target), .content_type = content_type};
      call.body = body;
      server::RequestInput(call, query);
    } catch (const HrException&) {
    }
  }
}

std::vector<std::string> ServerConfigSeeds() {
  // "project", "users.json" and "token.txt" are names that ReadServerConfig writes into its
  // folder; change them in both places.
  return {
      R"({"port": 8080, "root": "/travexor/", "workers": 3, "queueLimit": 16, "requestTimeLimitMilliseconds": 30000,)"
      R"( "maxRequestBytes": 1048576, "fetchHosts": ["data.test", "127.0.0.1"], "outputDirectory": "out",)"
      R"( "users": "users.json", "owningSystem": {"url": "https://portal.test/", "tokenFile": "token.txt",)"
      R"( "trustedCertificates": "ca.pem"}, "services": [{"project": "project", "name": "town centre",)"
      R"( "description": "The town", "properties": {"CheckPrivilege": "true", "Route_MaxStops": 50}},)"
      R"( {"project": "project/", "name": "second"}], "misspelt": 1})",
      R"({"services": [{"project": "project"}]})",
  };
}

void ReadServerConfig(const std::string& input) {
  static const TemporaryFolder folder;
  // Runs once, on the first input. These files stay for later inputs, and server.json alone is
  // written anew each time.
  static const bool prepared = [] {
    std::filesystem::create_directories(folder.path() / "project");
    WriteFile(folder.path() / "users.json", R"({"tok-1": {"user": "ana", "privileges": ["routing"]}})");
    WriteFile(folder.path() / "token.txt", "portal-token\n");
    return true;
  }();
  (void)prepared;
  WriteFile(folder.path() / "server.json", input);
  server::ServerConfig config = server::ReadConfigFile(folder.path() / "server.json");
  // The output goes to a folder of the test's own, wherever the file puts it.
  const std::filesystem::path output = folder.path() / "output";
  config.output_directory = output;
  try {
    server::PrepareOutputFolders(config);
    for (const server::ServiceConfig& service : config.services) {
      // Each service's folder must be a direct child of the output folder. For a service named
      // "a/b", output/a/b has the parent output/a and would throw, as would output/../x, whose
      // parent is output/.. in this comparison of paths as written.
      if (service.output_directory.parent_path() != output) throw std::logic_error("an output folder elsewhere");
    }
  } catch (const HrException&) {
  }
  // Clears the folders made for this input, so that the next one does not find them already there.
  std::filesystem::remove_all(output);
}

}  // namespace kovu::fuzz
