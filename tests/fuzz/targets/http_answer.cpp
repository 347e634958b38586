/*
 * Feeds each input to the real HTTP client as the raw bytes of a server's answer. ReadHttpAnswer
 * hands the input to a small server on a thread of the same process, then sends it a request and
 * checks the response. The input must be set before the request is sent, as the server copies it
 * once the request's headers have arrived. The mutex guards that one shared string. Connections
 * are served one after the other.
 */
#include "tests/fuzz/targets/http_answer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/framework/gzip.h"
#include "platform/http/http_client.h"

namespace kovu::fuzz {
namespace {

/// A server on the loopback that answers each request with the bytes in hand, then ends its side of the connection.
/// It lives as long as the process.
class LoopbackServer {
 public:
  LoopbackServer() {
    listening_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at 0, so bind picks a free one and several fuzzers can run at once.
    // getsockname then writes the chosen port into the address.
    if (listening_ < 0 || bind(listening_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listening_, 16) != 0 || getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("no loopback server");
    }
    port_ = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }

  uint16_t port() const { return port_; }

  void Answer(std::string bytes) {
    const std::lock_guard lock(mutex_);
    answer_ = std::move(bytes);
  }

 private:
  void Serve() {
    for (;;) {
      const int connection = accept(listening_, nullptr, nullptr);
      if (connection < 0) continue;
      std::string head;
      char piece[4096];
      // Reads up to the blank line that ends the headers, which may arrive in several pieces. A
      // request body is not waited for.
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(connection, piece, sizeof piece, 0);
        if (got <= 0) break;
        head.append(piece, static_cast<size_t>(got));
      }
      std::string answer;
      {
        const std::lock_guard lock(mutex_);
        // Copied under the lock and sent after it, so that a slow client does not hold up Answer.
        answer = answer_;
      }
      for (std::string_view left = answer; !left.empty();) {
        // May send only a part, hence the loop. The client may close early, and without
        // MSG_NOSIGNAL the SIGPIPE would end the whole process.
        const ssize_t sent = send(connection, left.data(), left.size(), MSG_NOSIGNAL);
        if (sent <= 0) break;
        left.remove_prefix(static_cast<size_t>(sent));
      }
      // The client closes first, once it has read what it takes, so that the connections that end leave nothing
      // waiting on this side.
      shutdown(connection, SHUT_WR);
      pollfd waiting{.fd = connection, .events = POLLIN, .revents = 0};
      // Discards what still comes until the client closes, waiting at most 5 seconds for each
      // piece, so that a client that keeps its connection open cannot block the next one for good.
      while (poll(&waiting, 1, 5'000) > 0 && recv(connection, piece, sizeof piece, 0) > 0) {
      }
      close(connection);
    }
  }

  int listening_ = -1;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::string answer_;
};

constexpr size_t kLargestBody = 1 << 20;

}  // namespace

std::vector<std::string> HttpAnswerSeeds() {
  const std::string json = R"({"features":[{"attributes":{"Name":"a"},"geometry":{"x":1,"y":2}}],"f":"json"})";
  const std::string zipped = Gzip(json);
  // Chunk lengths are hexadecimal: "a" is the 10 bytes of {"error":{ and "12" the 18 bytes that
  // follow it. That answer also has a chunk extension, x=y, and a trailer after the last chunk.
  // Changes to the texts must keep these lengths right.
  return {
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
          "\r\n\r\n" + json,
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: application/json\r\n\r\n"
      "a;x=y\r\n{\"error\":{\r\n12\r\n\"code\":498,\"a\":1}}\r\n0\r\nExpires: 0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(zipped.size()) + "\r\n\r\n" +
          zipped,
      "HTTP/1.0 503 Service Unavailable\r\nRetry-After: 5\r\n\r\nbusy until the connection ends",
      "HTTP/1.1 301 Moved Permanently\r\nLocation: https://other.test/x\r\nContent-Length: 0\r\n\r\n",
  };
}

void ReadHttpAnswer(const std::string& input) {
  static LoopbackServer server;
  server.Answer(input);
  http::Request request;
  request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/query?f=json";
  request.max_body_bytes = kLargestBody;
  request.timeouts.read = std::chrono::seconds(5);
  const http::Response response = http::Send(request);
  // A gzipped answer can unpack to far more than was sent, so the limit is checked on the body
  // that the client hands over.
  if (response.body.size() > kLargestBody) throw std::logic_error("a body larger than the client takes");
  response.Find("Content-Type");
}

}  // namespace kovu::fuzz
