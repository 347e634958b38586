#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/server/server_config.h"
#include "travexor/server/rest/rest_service.h"

namespace kovu::server {

/// A request as the worker reads it, in hosts/server/http_request.h.
struct HttpCall;

struct HttpReply {
  int status = 200;
  std::string content_type = "text/plain";
  std::string body;
  /// The methods that the address takes, as the Allow header of a refusal of another names them; empty for none.
  std::string allow;
};

/// What one worker process serves: every configured service, each with its own server object, one request at a
/// time. REST lives at {root}/rest/services/{service}/RZServer/..., SOAP at {root}/services/{service}/RZServer.
class ServiceRouter {
 public:
  explicit ServiceRouter(const ServerConfig& config);
  ~ServiceRouter();

  HttpReply Handle(const HttpCall& call);

  /// Ends the request whose answer is out, or failed to go out: the files that its answer names, such as a layer
  /// package, are removed unless the client got it, for no one else can learn their names.
  void EndRequest(bool answer_reached_client);

  /// Whether a request ran out of memory while it was answered. The process may keep the memory that it took, and
  /// another request would fail for want of it: the worker ends once the answer is sent.
  bool RanOutOfMemory() const { return ran_out_of_memory_; }

 private:
  struct Published;

  /// The SOAP endpoint or the REST resources of the service that `rest`, the address below the root's
  /// "/services/" or "/rest/services/", names by its first part.
  HttpReply AnswerSoapAt(std::wstring_view rest, const HttpCall& call, std::string_view query);
  /// `raw_path` is the path as it came, whose segments `rest` ends with, decoded.
  HttpReply AnswerRestAt(std::wstring_view rest, const HttpCall& call, std::string_view raw_path,
                         std::string_view query);

  RestCall MakeRestCall(const HttpCall& call, std::vector<std::wstring> resource, std::string_view query);
  HttpReply AnswerSoap(Published& service, const HttpCall& call, std::string_view query);
  /// A file of a service's output folder, `below` being "{service}/{name}" as the URL gives it; only a plain name
  /// directly in the folder is served, anything else is not found.
  HttpReply AnswerOutputFile(std::string_view below);
  std::wstring PrivilegesOf(std::wstring token) const;
  /// Logs that the request to `target` ran out of memory, and has the worker end after its answer.
  void NoteOutOfMemory(std::string_view target);

  const ServerConfig& config_;
  /// When the request in hand began: the inputs that it names by URL are fetched within its time limit.
  std::chrono::steady_clock::time_point request_began_ = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<Published>> services_;
  bool ran_out_of_memory_ = false;
};

/// Whether a request failed through its own content, so that a SOAP peer should not send it again unchanged: an
/// argument that cannot be read or is wrong, an operation or parameter that is not there, a layer that the service does
/// not have, parameters of another kind than the layer's, a missing privilege, or more than the service's limits take.
/// `description` tells the failures that share a code apart. A solve of a well-formed request that fails, as one that
/// finds no route, cannot open its network or reach a remote server, or runs out of time, is the service's.
bool IsFaultOfRequest(HRESULT code, std::wstring_view description);

/// The exit status of a worker whose server object could not go on, such as one that could not put a layer back.
inline constexpr int kFailedFastExitStatus = 3;
/// The exit status of a worker that ended after a request ran out of memory.
inline constexpr int kOutOfMemoryExitStatus = 4;

/// The exit status of a worker that ended after the coordinate systems that requests brought, which it keeps for its
/// life, passed `ServerConfig::max_coordinate_system_bytes`.
inline constexpr int kCoordinateSystemsExitStatus = 5;

/// What a client is told when its request ran out of memory, with status 503.
inline constexpr std::wstring_view kOutOfMemoryReason =
    L"The answer was too large for the server's memory. Ask for less, such as fewer locations or no lines.";

/// A request past its limit gets this much longer to stop by itself before its worker is ended with SIGALRM.
inline constexpr int kRequestGraceSeconds = 5;

/// From now on a request that outlives its time, which SIGALRM tells, is answered on `socket` with status 503 before
/// the worker ends by that signal, as a SOAP fault when `soap`; -1 answers no one. A client that takes nothing of that
/// answer for `idle_limit` is given up.
void AnswerTimeOutOn(int socket, bool soap = false, std::chrono::milliseconds idle_limit = kIdleLimit);

/// Answers the request in hand, if any, with status 503, `code` and `reason` in its client's form, and ends the worker
/// with `exit_status`: for a server object that must not serve on.
[[noreturn]] void EndWorker(int exit_status, HRESULT code, std::wstring_view reason);

/// What a client whose connection waited to be served when the server stopped is told, in seconds, as `Retry-After`.
inline constexpr int kRetryAfterStopSeconds = 5;

/// Answers each connection that waits on `listening` with status 503 and `Retry-After`, a SOAP fault where its request
/// is for a SOAP address and JSON elsewhere, and closes it; waits for no client beyond a moment for the first bytes of
/// those that have sent none yet. For a stop, after which no worker takes another connection.
void RefuseWaitingConnections(int listening, const ServerConfig& config);

/// Has SIGHUP, the hang-up of the terminal, call `handler` with `flags`, unless the process was started to ignore it,
/// as under nohup, which it then goes on ignoring.
void StopOnHangUp(void (*handler)(int), int flags);

/// Serves connections that `listening` accepts until the process ends. Each request must end within the
/// configured time; one that does not takes the process with it, and the supervisor starts another.
[[noreturn]] void RunWorker(int listening, ServiceRouter& router, const ServerConfig& config);

}  // namespace kovu::server
