#include "hosts/server/http_worker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "hosts/server/http_request.h"
#include "hosts/server/published_server.h"
#include "platform/com/hresult.h"
#include "platform/com/utf8.h"
#include "platform/geometry/coordinate_system.h"
#include "tests/support/basics/child_process.h"
#include "travexor/server/messages.h"

namespace kovu::server {
namespace {

struct Ending {
  int status = 0;
  std::string answer;
};

/// How a worker ends when `end` runs in it during a request whose client is at the other end of a socket pair, and what
/// that client reads; the client may have gone before that.
Ending WorkerThatEnds(const std::function<void(int socket)>& end, bool client_gone = false) {
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  if (client_gone) close(ends[0]);
  test::ChildProcess worker([&] { end(ends[1]); });
  close(ends[1]);
  Ending ending;
  // A worker stuck in its ending fails the test.
  ending.status = worker.Wait(std::chrono::seconds(10));
  if (client_gone) return ending;
  char buffer[512];
  for (ssize_t part; (part = read(ends[0], buffer, sizeof buffer)) > 0;) ending.answer.append(buffer, part);
  close(ends[0]);
  return ending;
}

/// Fills the buffers of a connection whose other end reads nothing, and answers what it sent.
std::string FillUnread(int socket) {
  const std::string part(4096, 'x');
  std::string sent;
  for (ssize_t taken; (taken = send(socket, part.data(), part.size(), MSG_DONTWAIT)) > 0;) sent.append(part, 0, taken);
  return sent;
}

/// How a worker whose request outlives its time ends: it answers on its end if `answered`. The client has read
/// nothing of an earlier answer when `unread`, and gives up on it after a short while.
Ending RequestThatOutlivesItsTime(bool answered, bool client_gone = false, bool soap = false,
                                  std::string* unread = nullptr) {
  return WorkerThatEnds(
      [&](int socket) {
        if (unread) *unread = FillUnread(socket);
        AnswerTimeOutOn(socket, soap, std::chrono::milliseconds(100));
        if (!answered) AnswerTimeOutOn(-1);
        raise(SIGALRM);
      },
      client_gone);
}

TEST(AnswerTimeOutOn, TellsTheClientThatItsRequestRanPastTheTimeLimit) {
  const Ending answered = RequestThatOutlivesItsTime(true);
  EXPECT_TRUE(WIFSIGNALED(answered.status) && WTERMSIG(answered.status) == SIGALRM);
  EXPECT_TRUE(answered.answer.starts_with("HTTP/1.1 503")) << answered.answer;
  EXPECT_NE(answered.answer.find("ran past the server's time limit"), std::string::npos) << answered.answer;
  EXPECT_NE(answered.answer.find("application/json"), std::string::npos) << answered.answer;
  EXPECT_NE(answered.answer.find(R"("code":503)"), std::string::npos) << answered.answer;

  // A SOAP client reads a fault, as it does for every other failure.
  const Ending soap = RequestThatOutlivesItsTime(true, false, true);
  EXPECT_TRUE(soap.answer.starts_with("HTTP/1.1 503")) << soap.answer;
  EXPECT_NE(soap.answer.find("text/xml"), std::string::npos) << soap.answer;
  EXPECT_NE(soap.answer.find("<faultstring>The request ran past the server's time limit and was ended.</faultstring>"),
            std::string::npos)
      << soap.answer;

  // Between requests the signal answers no one.
  const Ending between = RequestThatOutlivesItsTime(false);
  EXPECT_TRUE(WIFSIGNALED(between.status) && WTERMSIG(between.status) == SIGALRM);
  EXPECT_EQ(between.answer, "");

  // A client that has hung up does not change how the worker ends, so the log still says why.
  const Ending hung_up = RequestThatOutlivesItsTime(true, true);
  EXPECT_TRUE(WIFSIGNALED(hung_up.status) && WTERMSIG(hung_up.status) == SIGALRM)
      << (WIFSIGNALED(hung_up.status) ? strsignal(WTERMSIG(hung_up.status)) : "not signalled");

  // Nor does one that reads nothing: the worker gives up on it and ends all the same.
  std::string unread;
  const Ending not_reading = RequestThatOutlivesItsTime(true, false, false, &unread);
  EXPECT_TRUE(WIFSIGNALED(not_reading.status) && WTERMSIG(not_reading.status) == SIGALRM)
      << (WIFSIGNALED(not_reading.status) ? strsignal(WTERMSIG(not_reading.status)) : "not signalled");
  EXPECT_TRUE(not_reading.answer.starts_with(std::string(4096, 'x'))) << not_reading.answer.substr(0, 100);
  EXPECT_EQ(not_reading.answer.find("HTTP/1.1 503"), std::string::npos);
}

TEST(ServiceHost, AnswersTheRequestInHandBeforeItsServerObjectEndsTheWorker) {
  struct Case {
    int32_t code;
    bool soap;
    int exit_status;
    std::string told;
  };
  const Case cases[] = {
      {13022, false, kOutOfMemoryExitStatus, R"("code":503,"message":"RZLayer [Matrix]: Could not allocate)"},
      {13022, true, kOutOfMemoryExitStatus, "<faultstring>RZLayer [Matrix]: Could not allocate"},
      {13021, false, kFailedFastExitStatus, R"(send the request again.","details":["0x8000FFFF"])"},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> log;
    const Ending ending = WorkerThatEnds([&](int socket) {
      ServiceHost host(ServiceConfig{}, {}, [&](std::wstring_view line) { log.emplace_back(line); });
      AnswerTimeOutOn(socket, c.soap);
      host.FailFast(L"RZLayer [Matrix]: Could not allocate enough contiguous memory.", c.code);
    });
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == c.exit_status) << ending.status;
    EXPECT_TRUE(ending.answer.starts_with("HTTP/1.1 503")) << ending.answer;
    EXPECT_NE(ending.answer.find(c.told), std::string::npos) << ending.answer;
    EXPECT_NE(ending.answer.find(c.soap ? "text/xml" : "application/json"), std::string::npos) << ending.answer;
    EXPECT_NE(ending.answer.find("Connection: close"), std::string::npos) << ending.answer;
  }
  // With no request in hand, the worker just ends.
  const Ending between = WorkerThatEnds([](int) {
    AnswerTimeOutOn(-1);
    ServiceHost(ServiceConfig{}, {}, nullptr).FailFast(L"RZLayer [Matrix]: Connections to the data are stale.", 13019);
  });
  EXPECT_TRUE(WIFEXITED(between.status) && WEXITSTATUS(between.status) == kFailedFastExitStatus) << between.status;
  EXPECT_EQ(between.answer, "");
}

TEST(ServiceHost, LogsWhatItIsGivenOnOneLine) {
  std::vector<std::wstring> log;
  ServiceHost host(ServiceConfig{}, {}, [&](std::wstring_view line) { log.emplace_back(line); });
  // A message of the solve quotes the name of a location that the request gave.
  host.Log(ServerLogLevel::kWarning, L"RZServer.Solve", 13003, L"Name = \"A\u2028B\u0085C\" \\\"q\\\"\r\n[1] forged",
           -1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], LR"(RZServer.Solve 13003 Name = "A\u2028B\u0085C" \"q\"\u000D\u000A[1] forged)");
}

TEST(ServiceHost, NamesItsServiceOnEachLine) {
  // Two services can publish a layer of one name; their lines still tell them apart. A name of the configuration
  // that holds a line break cannot begin a line of its own.
  std::vector<std::wstring> log;
  for (const wchar_t* name : {L"Vaduz", L"moscow", L"North\n[1] South"}) {
    ServiceHost host(ServiceConfig{.name = name}, {}, [&](std::wstring_view line) { log.emplace_back(line); });
    host.Log(ServerLogLevel::kInfo, L"RZServer.Solve", 9999, L"numObjects=1; taskName=Route::::simple::Route", 0.25);
  }
  const std::vector<std::wstring> expected = {
      L"Vaduz: RZServer.Solve 9999 numObjects=1; taskName=Route::::simple::Route (0.250 s)",
      L"moscow: RZServer.Solve 9999 numObjects=1; taskName=Route::::simple::Route (0.250 s)",
      L"North\\u000A[1] South: RZServer.Solve 9999 numObjects=1; taskName=Route::::simple::Route (0.250 s)"};
  EXPECT_EQ(log, expected);
}

/// The bytes of address space that this process has mapped.
rlim_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

TEST(ServiceRouter, AnswersAnAddressWithNothingThereWith404ThoughItsBodyCannotBeRead) {
  // A body that it cannot read is refused with 415 only at an address that takes it: the server's test shows that, on
  // a service of its own.
  ServerConfig config;
  ServiceRouter router(config);
  for (const std::string content_type :
       {"application/x-www-form-urlencoded; charset=windows-1252", "multipart/form-data; boundary=b",
        "application/x-www-form-urlencoded; charset=iso-8859-1"}) {
    for (const std::string target : {"/rest/services/Town/RZServer/networkLayers/Route/solve",
                                     "/rest/services/Town/Other/networkLayers/Route/solve"}) {
      const HttpCall call{.method = "POST", .target = target, .content_type = content_type, .body = "stops=Z%FCrich"};
      EXPECT_EQ(router.Handle(call).status, 404) << target << " " << content_type;
    }
  }
  // SOAP reads its envelope in the character set that the envelope names, and the output folders read no body.
  for (const std::string target : {"/services/Town/RZServer", "/rest/directories/output/Town/a.zip"}) {
    const HttpCall other{
        .method = "POST", .target = target, .content_type = "multipart/form-data; boundary=b", .body = "stops=x"};
    EXPECT_NE(router.Handle(other).status, 415) << target;
  }
}

TEST(IsFaultOfRequest, CountsParametersOfAnotherKindAsTheRequestsButNotAnInterfaceThatTheServiceLacks) {
  struct Case {
    HRESULT code;
    std::wstring description;
    bool requests;
  };
  const Case cases[] = {
      {E_NOINTERFACE, Message::ParametersOfAnotherKind(L"Route", L"RZServerRouteParams"), true},
      {E_NOINTERFACE, Message::ParametersOfAnotherKind(L"", L""), true},
      // Objects of the service's own: a network whose edge has no shape, an answer without its XML form, and an
      // internal object of another kind, which says nothing more.
      {E_NOINTERFACE, L"An edge of the route has no shape.", false},
      {E_NOINTERFACE, L"RZServerRouteResults cannot be written as XML.", false},
      {E_NOINTERFACE, L"", false},
      {E_NOINTERFACE, L"The parameters of the request are", false},
      {E_INVALIDARG, L"", true},
      {kPrivilegeMissing, L"", true},
      {E_FAIL, Message::ParametersOfAnotherKind(L"Route", L"RZServerRouteParams"), false},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(IsFaultOfRequest(each.code, each.description), each.requests)
        << std::hex << each.code << " " << ToUtf8(each.description);
  }
}

TEST(ServiceRouter, AnswersARequestThatRunsOutOfMemoryWith503AndHasTheWorkerEnd) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "The sanitizers' allocators end the program rather than fail an allocation.";
#endif
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string log_path = testing::TempDir() + "out_of_memory.log";
  test::ChildProcess worker([&] {
    close(ends[0]);
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(log, STDERR_FILENO);
    ServerConfig config;
    ServiceRouter router(config);
    HttpCall call;
    // Its address alone, read as wide text, needs far more than the worker is left. The log names its start, whose
    // line break (NEL, as the request's bytes give it) stays in the line.
    call.target = "/rest/services/\xC2\x85[1] forged" + std::string(64u << 20, 'a');
    const rlimit limit{MappedBytes() + (128u << 20), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    const HttpReply reply = router.Handle(call);
    const std::string told =
        std::to_string(reply.status) + (router.RanOutOfMemory() ? " ends " : " serves ") + reply.body;
    (void)!write(ends[1], told.data(), told.size());
  });
  close(ends[1]);
  // What the worker tells is far less than the pipe holds, so that it ends before it is read.
  const int status = worker.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string told;
  char buffer[512];
  for (ssize_t part; (part = read(ends[0], buffer, sizeof buffer)) > 0;) told.append(buffer, part);
  close(ends[0]);
  EXPECT_TRUE(told.starts_with("503 ends ")) << told;
  EXPECT_NE(told.find(R"("code":503)"), std::string::npos) << told;
  EXPECT_NE(told.find("The answer was too large for the server's memory."), std::string::npos) << told;
  EXPECT_NE(told.find("0x8007000E"), std::string::npos) << told;
  std::ifstream log_file(log_path);
  const std::string log((std::istreambuf_iterator<char>(log_file)), std::istreambuf_iterator<char>());
  std::remove(log_path.c_str());
  EXPECT_NE(log.find("the request to /rest/services/\\u0085[1] forged"), std::string::npos) << log;
  EXPECT_EQ(log.find("\xC2\x85"), std::string::npos) << log;
}

/// What a client reads until the worker closes the connection, `chunk` bytes at the most at a time, waiting ten seconds
/// at the most for each part and `pause` after it.
std::string ReadUntilClosed(int client, std::chrono::milliseconds pause = {}, size_t chunk = 4096) {
  const timeval wait{.tv_sec = 10, .tv_usec = 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  char buffer[4096];
  for (ssize_t part; (part = recv(client, buffer, std::min(chunk, sizeof buffer), 0)) > 0;) {
    answer.append(buffer, part);
    std::this_thread::sleep_for(pause);
  }
  return answer;
}

/// A worker that serves on a port of the loopback address, each connection that it accepts sending through a buffer of
/// `send_buffer` bytes when given; it ends with the test, which can read its log. `alongside` runs on a thread of its
/// own in the worker's process while it serves.
class Worker {
 public:
  explicit Worker(const ServerConfig& config, int send_buffer = 0, const std::function<void()>& alongside = {}) {
    listening_ = socket(AF_INET, SOCK_STREAM, 0);
    if (send_buffer > 0) setsockopt(listening_, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listening_, reinterpret_cast<sockaddr*>(&address_), sizeof address_), 0);
    EXPECT_EQ(listen(listening_, 4), 0);
    socklen_t length = sizeof address_;
    EXPECT_EQ(getsockname(listening_, reinterpret_cast<sockaddr*>(&address_), &length), 0);
    EXPECT_EQ(pipe(log_), 0);
    process_.emplace([&] {
      dup2(log_[1], STDERR_FILENO);
      ServiceRouter router(config);
      if (alongside) std::thread(alongside).detach();
      RunWorker(listening_, router, config);
    });
    close(log_[1]);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    try {
      Stop();
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
    close(log_[0]);
    close(listening_);
  }

  /// A client that has sent `text`, receiving through a buffer of `receive_buffer` bytes when given.
  int ClientSending(std::string_view text, int receive_buffer = 0) const {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) setsockopt(client, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    EXPECT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address_), sizeof address_), 0);
    EXPECT_EQ(send(client, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    return client;
  }

  int listening() const { return listening_; }

  /// How the worker ended by itself, as waitpid tells it; one that has not within ten seconds fails the test.
  int Ended() {
    const int status = process_->Wait(std::chrono::seconds(10));
    process_.reset();
    return status;
  }

  /// Ends the worker and answers what it logged. The worker serves until SIGTERM ends it.
  std::string Stop() {
    if (process_) {
      kill(process_->pid(), SIGTERM);
      const int status = process_->Wait();
      process_.reset();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
    std::string log;
    char buffer[4096];
    for (ssize_t part; (part = read(log_[0], buffer, sizeof buffer)) > 0;) log.append(buffer, part);
    return log;
  }

 private:
  int listening_ = -1;
  sockaddr_in address_{};
  int log_[2] = {-1, -1};
  std::optional<test::ChildProcess> process_;
};

/// What the worker answers to a chunked POST to an address that it does not serve: `body` sent with the head, or, with
/// a `pause`, after it a byte at a time.
std::string AnswerToChunkedPost(const Worker& worker, std::string_view body, std::chrono::milliseconds pause = {}) {
  std::string request =
      "POST /elsewhere HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  if (pause.count() == 0) request += body;
  const int client = worker.ClientSending(request);
  for (const char byte : pause.count() == 0 ? std::string_view() : body) {
    std::this_thread::sleep_for(pause);
    send(client, &byte, 1, MSG_NOSIGNAL);
  }
  const std::string answer = ReadUntilClosed(client);
  close(client);
  return answer;
}

TEST(RunWorker, AnswersAClientThatStopsPartwayThroughItsRequestAndServesTheNext) {
  ServerConfig config;
  config.request_time_limit = std::chrono::milliseconds(300);
  Worker worker(config);
  // One client stops within its headers, the other within its body; neither closes its connection.
  for (const std::string_view part : {"POST /rest/services/x HTTP/1.1\r\nHost: here\r\n",
                                      "POST /rest/services/x HTTP/1.1\r\nHost: here\r\nContent-Length: "
                                      "100\r\n\r\nstops="}) {
    const int slow = worker.ClientSending(part);
    const std::string answer = ReadUntilClosed(slow);
    close(slow);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 408")) << answer;
    EXPECT_NE(answer.find("did not arrive whole within the server's time limit"), std::string::npos) << answer;
  }
  const int next = worker.ClientSending("GET /elsewhere HTTP/1.1\r\nHost: here\r\nConnection: close\r\n\r\n");
  EXPECT_NE(ReadUntilClosed(next).find("There is nothing at this address."), std::string::npos);
  close(next);
}

TEST(RunWorker, TellsAClientThatItHasNoFileLeftToTakeItsConnectionWithA503) {
  // Once told, the worker's process opens files until it may open no more, and says when it has.
  int go[2];
  int full[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(full), 0);
  Worker worker(ServerConfig{}, 0, [&] {
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) return;
    while (open("/dev/null", O_RDONLY) >= 0) {
    }
    (void)!write(full[1], &byte, 1);
    // The thread lasts as long as the worker: the undefined-behaviour sanitizer checks the type of what ends it
    // through a pipe, which it could not open now.
    for (;;) pause();
  });
  const auto answer_to_get = [&] {
    const int client = worker.ClientSending("GET /elsewhere HTTP/1.1\r\nHost: here\r\nConnection: close\r\n\r\n");
    std::string answer = ReadUntilClosed(client);
    close(client);
    return answer;
  };
  EXPECT_TRUE(answer_to_get().starts_with("HTTP/1.1 404"));
  char byte = 1;
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  ASSERT_EQ(read(full[0], &byte, 1), 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string answer = answer_to_get();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
    EXPECT_NE(answer.find("The server has too many files open to take the request."), std::string::npos) << answer;
  }
  const std::string log = worker.Stop();
  EXPECT_NE(log.find("too many files open"), std::string::npos) << log;
  for (const int end : {go[0], go[1], full[0], full[1]}) close(end);
}

TEST(RunWorker, WaitsBetweenAcceptsThatFailAndSaysWhyOnce) {
  // Once the listening socket is shut, each accept fails with "Invalid argument", while poll answers at once. The
  // worker's process then tells how much of half a second it spent working.
  int go[2];
  int spent[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(spent), 0);
  Worker worker(ServerConfig{}, 0, [&] {
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) return;
    const auto cpu = [] {
      timespec now{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
      return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto before = cpu();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto milliseconds =
        static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(cpu() - before).count());
    (void)!write(spent[1], &milliseconds, sizeof milliseconds);
  });
  const int client = worker.ClientSending("GET /elsewhere HTTP/1.1\r\nHost: here\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(ReadUntilClosed(client).starts_with("HTTP/1.1 404"));
  close(client);
  // The worker shares the socket, which the shutdown ends for both.
  ASSERT_EQ(shutdown(worker.listening(), SHUT_RD), 0);
  char byte = 1;
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  int32_t milliseconds = 0;
  ASSERT_EQ(read(spent[0], &milliseconds, sizeof milliseconds), static_cast<ssize_t>(sizeof milliseconds));
  EXPECT_LT(milliseconds, 100) << "the worker calls accept again and again at once";
  const std::string log = worker.Stop();
  const std::string told = "The server cannot accept a connection: Invalid argument.";
  EXPECT_NE(log.find(told), std::string::npos) << log;
  EXPECT_EQ(log.find(told), log.rfind(told)) << log;
  for (const int end : {go[0], go[1], spent[0], spent[1]}) close(end);
}

/// Requests for `count` answers of some 7 KB each, which name a service that is not there, sent before any is read.
struct LargeAnswers {
  std::string name = [] {
    std::string name(7000, 'n');
    for (size_t i = 0; i < name.size(); i += 100) name[i] = static_cast<char>('a' + i / 100 % 26);
    return name;
  }();

  std::string Asking(int count) const {
    std::string requests;
    for (int i = 1; i <= count; ++i) {
      requests += "GET /rest/services/" + name + "/RZServer HTTP/1.1\r\nHost: here\r\n";
      requests += i == count ? "Connection: close\r\n\r\n" : "\r\n";
    }
    return requests;
  }

  int AnswersIn(const std::string& text) const {
    int count = 0;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) ++count;
    return count;
  }
};

TEST(RunWorker, GivesUpOnAClientThatTakesNoneOfItsAnswersYetServesASlowReaderWhole) {
  ServerConfig config;
  config.idle_limit = std::chrono::milliseconds(400);
  constexpr int kBuffer = 4096;
  Worker worker(config, kBuffer);
  const LargeAnswers large;

  // This client reads nothing of answers that fill its connection many times over; the next is served all the same.
  const int stalled = worker.ClientSending(large.Asking(32), kBuffer);
  const int slow = worker.ClientSending(large.Asking(12), kBuffer);
  // It reads a little at a time, for longer than the worker waits on a client that takes nothing.
  const std::string answer = ReadUntilClosed(slow, std::chrono::milliseconds(40));
  close(slow);
  EXPECT_EQ(large.AnswersIn(answer), 12) << answer.size();
  EXPECT_TRUE(answer.ends_with("}")) << answer.substr(answer.size() - std::min<size_t>(answer.size(), 200));

  // The one that read nothing has lost the rest of its answers.
  EXPECT_LT(large.AnswersIn(ReadUntilClosed(stalled)), 32);
  close(stalled);
  const std::string log = worker.Stop();
  EXPECT_NE(log.find("a client took nothing of its answer for 400 ms; its connection is closed"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("took nothing", log.find("took nothing") + 1), std::string::npos) << log;
}

TEST(RunWorker, GivesUpOnAClientThatTakesItsAnswersAFewBytesAtATimeYetServesASteadyReaderWhole) {
  ServerConfig config;
  config.idle_limit = std::chrono::milliseconds(2'000);
  config.request_time_limit = std::chrono::milliseconds(20);
  constexpr int kBuffer = 4096;
  Worker worker(config, kBuffer);
  const LargeAnswers large;
  // This client is never idle for long, yet needs some 8 s for answers that it may take in an eighth of a second each.
  const int trickling = worker.ClientSending(large.Asking(12), kBuffer);
  const auto started = std::chrono::steady_clock::now();
  const std::string answer = ReadUntilClosed(trickling, std::chrono::milliseconds(100), 1024);
  close(trickling);
  EXPECT_LT(large.AnswersIn(answer), 12) << answer.size();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  // The next client takes some 200 KB a second: each answer takes it longer than a request may, but far less than that
  // and a second more for each 64 KB.
  const int steady = worker.ClientSending(large.Asking(12), kBuffer);
  const std::string steady_answer = ReadUntilClosed(steady, std::chrono::milliseconds(5), 1024);
  close(steady);
  EXPECT_EQ(large.AnswersIn(steady_answer), 12) << steady_answer.size();
  const std::string log = worker.Stop();
  const std::string_view too_slow = "a client took its answer too slowly; its connection is closed";
  EXPECT_NE(log.find(too_slow), std::string::npos) << log;
  EXPECT_EQ(log.find(too_slow, log.find(too_slow) + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("took nothing"), std::string::npos) << log;
}

TEST(RunWorker, ServesAReaderWholeThatTakesItsAnswerSteadilyThoughSlowerThanItsSendBufferWouldFree) {
  ServerConfig config;
  config.idle_limit = std::chrono::milliseconds(150);
  // The system tells of room in a buffer of some 128 KB only once about 43 KB of it is free: this client, at some
  // 100 KB a second, takes longer than the worker may wait on a client that takes nothing.
  Worker worker(config, 64 << 10);
  const LargeAnswers large;
  const int steady = worker.ClientSending(large.Asking(40), 4096);
  const std::string answer = ReadUntilClosed(steady, std::chrono::milliseconds(40));
  close(steady);
  EXPECT_EQ(large.AnswersIn(answer), 40) << answer.size();
  const std::string log = worker.Stop();
  EXPECT_EQ(log.find("a client took"), std::string::npos) << log;
}

TEST(RunWorker, RefusesARequestOfHttp11ThatDoesNotNameOneHost) {
  ServerConfig config;
  Worker worker(config);
  struct Case {
    std::string_view request;
    std::string_view status;
    std::string_view told;
  };
  const Case cases[] = {
      {"GET /elsewhere HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 400", "must name its host"},
      {"GET /elsewhere HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.1 400", "more than one host"},
      {"GET /elsewhere HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.1 400", "more than one host"},
      {"GET /elsewhere HTTP/1.1\r\nHost: there/x?\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: a b\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      // Answers would name addresses by them that no client can reach: two ports, a port that is no number, an IPv6
      // address that is not in brackets or whose brackets are not closed.
      {"GET /elsewhere HTTP/1.1\r\nHost: there:80:90\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: there:8o\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: ::1\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: [::1:8081\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: [::1]x\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      // Names that no resolver would find, and a port beyond the last.
      {"GET /elsewhere HTTP/1.1\r\nHost: %41\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: a..b:8081\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: -x.com\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: a!b\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: there:65536\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: there:-1\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: there:+80\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      // A port or brackets with no host.
      {"GET /elsewhere HTTP/1.1\r\nHost: :8081\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      {"GET /elsewhere HTTP/1.1\r\nHost: []:8081\r\n\r\n", "HTTP/1.1 400", "no host name or address"},
      // A SOAP client reads a fault.
      {"GET /services/x/RZServer?wsdl HTTP/1.1\r\n\r\n", "HTTP/1.1 400", "<faultstring>A request of HTTP/1.1"},
      // Those that name one are served, and so is a client of HTTP/1.0 that names none.
      {"GET /elsewhere HTTP/1.0\r\n\r\n", "HTTP/1.0 404", "There is nothing at this address."},
      {"GET /elsewhere HTTP/1.1\r\nHost: 127.0.0.1:8081\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      {"GET /elsewhere HTTP/1.1\r\nHost: [::1]:8081\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      // As clients send them: an address with its zone, a name in capitals with the dot of the root, an empty port, and
      // the empty value that stands for a request with no host.
      {"GET /elsewhere HTTP/1.1\r\nHost: [fe80::1%25eth0]:8081\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      {"GET /elsewhere HTTP/1.1\r\nHost: Server.EXAMPLE.test.:8081\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      {"GET /elsewhere HTTP/1.1\r\nHost: there:\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      {"GET /elsewhere HTTP/1.1\r\nHost:\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      // The last port, a name of digits, one with "_", one in another script as some clients send it, and an IPv4
      // address in IPv6 form.
      {"GET /elsewhere HTTP/1.1\r\nHost: localhost:65535\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      {"GET /elsewhere HTTP/1.1\r\nHost: 123\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      {"GET /elsewhere HTTP/1.1\r\nHost: my_host.example\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      {"GET /elsewhere HTTP/1.1\r\nHost: m\xc3\xbcnchen.example:8081\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
      {"GET /elsewhere HTTP/1.1\r\nHost: [::ffff:127.0.0.1]:8081\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
       "There is nothing at this address."},
  };
  for (const Case& c : cases) {
    const int client = worker.ClientSending(c.request);
    const std::string answer = ReadUntilClosed(client);
    close(client);
    EXPECT_TRUE(answer.starts_with(c.status)) << c.request << answer;
    EXPECT_NE(answer.find(c.told), std::string::npos) << c.request << answer;
  }
}

TEST(RunWorker, AnswersARequestThatIsNoValidHttpWith400) {
  ServerConfig config;
  Worker worker(config);
  struct Case {
    std::string_view request;
    std::string_view told;
  };
  const Case cases[] = {
      {"POST /rest/services/x HTTP/1.1\r\nHost: a\r\nContent-Length: 99999999999999999999\r\n\r\n", "no valid HTTP"},
      {"POST /rest/services/x HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       "no valid HTTP"},
      {"POST /rest/services/x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "no valid HTTP"},
      {"GET /rest/services/x HTTP/1.1\r\nHost: a\r\nNo Name: x\r\n\r\n", "no valid HTTP"},
      // A body whose codings do not end in chunked has no length that two readers would agree on: what follows
      // must not be read as a request of its own.
      {"POST /rest/services/x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: gzip\r\n\r\n0\r\n\r\n", "Transfer-Encoding"},
      {"POST /rest/services/x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n",
       "Transfer-Encoding"},
      // Both lengths: a reader that takes the other one would find another request in the body.
      {"POST /rest/services/x HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n",
       "no valid HTTP"},
      {"POST /rest/services/x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n"
       "0\r\n\r\n",
       "no valid HTTP"},
      {"G@T /rest/services/x HTTP/1.1\r\n\r\n", "no valid HTTP"},
      {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", "no valid HTTP"},
      // A SOAP client reads a fault.
      {"POST /services/x/RZServer HTTP/1.1\r\nHost: a\r\nContent-Length: x\r\n\r\n", "<faultstring>The request is no"},
  };
  for (const Case& c : cases) {
    const int client = worker.ClientSending(c.request);
    const std::string answer = ReadUntilClosed(client);
    close(client);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << c.request << answer;
    EXPECT_NE(answer.find(c.told), std::string::npos) << c.request << answer;
  }
  // A client that goes before it has sent a whole request is answered nothing, and the next is served.
  close(worker.ClientSending("GET /rest/services/x HTTP/1.1\r\nHost"));
  const int next = worker.ClientSending("GET /elsewhere HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  EXPECT_NE(ReadUntilClosed(next).find("There is nothing at this address."), std::string::npos);
  close(next);
}

TEST(RunWorker, ServesAChunkedRequestWhoseLastChunkArrivesAByteAtATime) {
  ServerConfig config;
  Worker worker(config);
  // A size written with leading zeros, and chunk data that begins with "0", are no last chunk.
  for (const std::string_view body : {"0\r\n\r\n", "0\r\nTrailer: 1\r\n\r\n", "2\r\nab\r\n0\r\n\r\n",
                                      "002\r\nab\r\n0\r\n\r\n", "1\r\n0\r\n0\r\n\r\n"}) {
    const std::string answer = AnswerToChunkedPost(worker, body, std::chrono::milliseconds(20));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 404")) << body << answer;
  }
}

TEST(RunWorker, RefusesAChunkedBodyLargerThanTheServerTakes) {
  ServerConfig config;
  config.max_request_bytes = 100;
  Worker worker(config);
  const std::string chunk = "40\r\n" + std::string(64, 'x') + "\r\n";
  for (const std::string& body : {"65\r\n" + std::string(101, 'x') + "\r\n0\r\n\r\n", chunk + chunk + "0\r\n\r\n"}) {
    const std::string answer = AnswerToChunkedPost(worker, body);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << body << answer;
  }
}

TEST(RunWorker, RefusesALineOfAChunkedBodyLongerThanItReadsAheadAndServesTheNext) {
  ServerConfig config;
  Worker worker(config);
  // A chunk's size line is kept whole until it ends; one that did not end held the client's bytes for as long as it
  // sent them.
  EXPECT_TRUE(
      AnswerToChunkedPost(worker, "1;" + std::string(1000, 'e') + "\r\nx\r\n0\r\n\r\n").starts_with("HTTP/1.1 404"));
  const std::string answer = AnswerToChunkedPost(worker, "1;" + std::string(4u << 20, 'e') + "\r\nx\r\n0\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer.substr(0, 300);
  EXPECT_NE(answer.find("longer than this server reads"), std::string::npos) << answer.substr(0, 300);
  EXPECT_TRUE(AnswerToChunkedPost(worker, "2\r\nab\r\n0\r\n\r\n").starts_with("HTTP/1.1 404"));
}

TEST(RunWorker, TellsAClientThatAsksWhetherToSendItsBodyToGoOn) {
  ServerConfig config;
  config.max_request_bytes = 100;
  Worker worker(config);
  const std::string_view headers =
      "POST /elsewhere HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 7\r\nConnection: close\r\n\r\n";
  const int client = worker.ClientSending(headers);
  // The client waits, as it may, until it is told to go on.
  const timeval wait{.tv_sec = 5, .tv_usec = 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char buffer[64];
  const ssize_t told = recv(client, buffer, sizeof buffer, 0);
  EXPECT_EQ(std::string_view(buffer, std::max<ssize_t>(told, 0)), "HTTP/1.1 100 Continue\r\n\r\n");
  send(client, "stops=1", 7, MSG_NOSIGNAL);
  EXPECT_NE(ReadUntilClosed(client).find("There is nothing at this address."), std::string::npos);
  close(client);

  // One whose body is larger than the server takes is refused at once, and not told to go on.
  const int large = worker.ClientSending(
      "POST /elsewhere HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 1000\r\n\r\n");
  const std::string refusal = ReadUntilClosed(large);
  close(large);
  EXPECT_TRUE(refusal.starts_with("HTTP/1.1 413")) << refusal;

  // HTTP/1.0 has no interim answers, and its client would take one for the answer: it sends its body unasked.
  const int older =
      worker.ClientSending("POST /elsewhere HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 7\r\n\r\nstops=1");
  const std::string answer = ReadUntilClosed(older);
  close(older);
  EXPECT_TRUE(answer.starts_with("HTTP/1.0 404")) << answer;
}

TEST(RunWorker, AnswersHeadWithTheHeadersOfGetAlone) {
  ServerConfig config;
  Worker worker(config);
  const int client = worker.ClientSending(
      "HEAD /elsewhere HTTP/1.1\r\nHost: a\r\n\r\nGET /elsewhere HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  const std::string answers = ReadUntilClosed(client);
  close(client);
  // The next answer follows the headers of the first at once, and each names the length of the body of GET.
  const size_t first_end = answers.find("\r\n\r\n");
  ASSERT_NE(first_end, std::string::npos) << answers;
  EXPECT_TRUE(answers.starts_with("HTTP/1.1 404")) << answers;
  EXPECT_TRUE(answers.substr(first_end + 4).starts_with("HTTP/1.1 404")) << answers;
  const size_t length = answers.find("Content-Length: ");
  EXPECT_EQ(answers.substr(length, answers.find("\r\n", length) - length),
            "Content-Length: " + std::to_string(answers.size() - answers.rfind("\r\n\r\n") - 4));
}

TEST(RunWorker, RefusesAMethodThatTheAddressDoesNotTakeAndNamesThoseThatItDoes) {
  ServerConfig config;
  Worker worker(config);
  struct Case {
    std::string_view request;
    std::string_view status;
    std::string_view allow;
    std::string_view told;
  };
  const Case cases[] = {
      {"PUT /rest/services/x/RZServer/networkLayers/Route/solve?stops=1,2;3,4 HTTP/1.1\r\nHost: a\r\n"
       "Content-Length: 0\r\n\r\n",
       "HTTP/1.1 405", "GET, POST, HEAD", R"("code":405,"message":"This address does not take PUT requests)"},
      {"DELETE /rest/services/x/RZServer HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405", "GET, POST, HEAD",
       "does not take DELETE requests; it takes GET, POST, HEAD."},
      {"OPTIONS /rest/services/x/RZServer HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405", "GET, POST, HEAD",
       "does not take OPTIONS"},
      // A method is a word of fixed case.
      {"get /rest/services/x/RZServer HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405", "GET, POST, HEAD",
       "does not take get"},
      // A SOAP client reads a fault.
      {"PUT /services/x/RZServer HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405", "GET, POST, HEAD",
       "<faultstring>This address does not take PUT"},
      // The output folders are only read.
      {"POST /rest/directories/output/x/package.lpkx HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405",
       "GET, HEAD", "it takes GET, HEAD."},
      {"DELETE /rest/directories/output/x/package.lpkx HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405", "GET, HEAD",
       "does not take DELETE"},
      // What is served to GET is not refused to HEAD, nor is an address that holds nothing refused for its method.
      {"HEAD /rest/services/x/RZServer HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404", "", ""},
      {"HEAD /rest/directories/output/x/package.lpkx HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404", "", ""},
      {"PUT /elsewhere HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 404", "",
       "There is nothing at this address."},
  };
  for (const Case& c : cases) {
    std::string request(c.request);
    request.insert(request.find("\r\n\r\n"), "\r\nConnection: close");
    const int client = worker.ClientSending(request);
    const std::string answer = ReadUntilClosed(client);
    close(client);
    EXPECT_TRUE(answer.starts_with(c.status)) << c.request << answer;
    const std::string headers = answer.substr(0, answer.find("\r\n\r\n") + 2);
    if (c.allow.empty()) {
      EXPECT_EQ(headers.find("Allow:"), std::string::npos) << c.request << answer;
    } else {
      EXPECT_NE(headers.find("\r\nAllow: " + std::string(c.allow) + "\r\n"), std::string::npos) << c.request << answer;
    }
    EXPECT_NE(answer.find(c.told), std::string::npos) << c.request << answer;
  }
}

TEST(RunWorker, TellsAClientToGoOnWholeThoughItHasNotYetReadItsEarlierAnswers) {
  ServerConfig config;
  config.idle_limit = std::chrono::milliseconds(2'000);
  constexpr int kBuffer = 4096;
  Worker worker(config, kBuffer);
  constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  // Each client asks for more answers before it asks whether to send its body, and reads none of them until the worker
  // has written what its connection holds: at some count the connection is full just as the worker tells it to go on.
  for (int earlier = 0; earlier < 120; ++earlier) {
    std::string requests;
    for (int i = 0; i < earlier; ++i) requests += "GET /elsewhere HTTP/1.1\r\nHost: a\r\n\r\n";
    requests +=
        "POST /elsewhere HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 7\r\nConnection: close\r\n\r\n";
    const int client = worker.ClientSending(requests, kBuffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const timeval wait{.tv_sec = 1, .tv_usec = 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string told;
    char buffer[4096];
    for (ssize_t part; !told.ends_with(kContinue) && (part = recv(client, buffer, sizeof buffer, 0)) > 0;) {
      told.append(buffer, part);
    }
    send(client, "stops=1", 7, MSG_NOSIGNAL);
    const std::string answer = ReadUntilClosed(client);
    close(client);
    size_t answers = 0;
    for (size_t at = told.find("HTTP/1.1 404"); at != std::string::npos; at = told.find("HTTP/1.1 404", at + 1)) {
      ++answers;
    }
    ASSERT_TRUE(told.ends_with(kContinue) && answers == static_cast<size_t>(earlier))
        << earlier << " earlier answers: " << told.substr(told.size() - std::min<size_t>(told.size(), 300));
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 404")) << earlier << " earlier answers: " << answer;
  }
  EXPECT_EQ(worker.Stop().find("took nothing"), std::string::npos);
}

TEST(RunWorker, EndsAfterItsAnswerOnceItsCoordinateSystemsPassTheirBoundAndReadsWhatTheClientSentOnFirst) {
  ReadCoordinateSystems(
      R"(GEOGCS["bound",DATUM["D",SPHEROID["S",6378137,298.257]],UNIT["degree",0.0174532925199433]])");
  ServerConfig config;
  // The worker already holds more than it may keep: it ends after its first answer.
  config.max_coordinate_system_bytes = CoordinateSystemBytes() - 1;
  constexpr int kBuffer = 4096;
  Worker worker(config, kBuffer);
  const LargeAnswers large;
  // The client meant to keep its connection, and sends on a request while the answer to the first, more than the
  // connection holds, is on its way: closing with that request unread would reset the connection and drop the part of
  // the answer that had not yet gone out.
  const std::string body(1u << 20, 'x');
  const int client = worker.ClientSending("GET /rest/services/" + large.name +
                                              "/RZServer HTTP/1.1\r\nHost: here\r\n\r\n"
                                              "POST /elsewhere HTTP/1.1\r\nHost: here\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n",
                                          kBuffer);
  std::thread sender([&] { send(client, body.data(), body.size(), MSG_NOSIGNAL); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const timeval wait{.tv_sec = 10, .tv_usec = 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  char buffer[4096];
  ssize_t part = 0;
  while ((part = recv(client, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, part);
  EXPECT_EQ(part, 0) << std::strerror(errno);
  sender.join();
  close(client);
  EXPECT_EQ(large.AnswersIn(answer), 1) << answer.size();
  EXPECT_TRUE(answer.ends_with("}")) << answer.substr(answer.size() - std::min<size_t>(answer.size(), 200));
  EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer.substr(0, 300);
  const int status = worker.Ended();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kCoordinateSystemsExitStatus) << status;
  EXPECT_NE(worker.Stop().find("that a worker keeps; the worker ends after its answer"), std::string::npos);
}

}  // namespace
}  // namespace kovu::server
