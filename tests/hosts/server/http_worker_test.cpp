#include "hosts/server/http_worker.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string_view>

#include "hosts/server/published_server.h"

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
  const pid_t worker = fork();
  if (worker == 0) {
    end(ends[1]);
    _exit(0);
  }
  close(ends[1]);
  Ending ending;
  waitpid(worker, &ending.status, 0);
  if (client_gone) return ending;
  char buffer[512];
  for (ssize_t part; (part = read(ends[0], buffer, sizeof buffer)) > 0;) ending.answer.append(buffer, part);
  close(ends[0]);
  return ending;
}

/// How a worker whose request outlives its time ends: it answers on its end if `answered`.
Ending RequestThatOutlivesItsTime(bool answered, bool client_gone = false, bool soap = false) {
  return WorkerThatEnds(
      [&](int socket) {
        AnswerTimeOutOn(socket, soap);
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

/// The bytes of address space that this process has mapped.
rlim_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

TEST(ServiceRouter, AnswersARequestThatRunsOutOfMemoryWith503AndHasTheWorkerEnd) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t worker = fork();
  if (worker == 0) {
    close(ends[0]);
    ServerConfig config;
    ServiceRouter router(config);
    HttpCall call;
    // Its address alone, read as wide text, needs far more than the worker is left.
    call.target = "/arcgis/rest/services/" + std::string(64u << 20, 'a');
    const rlimit limit{MappedBytes() + (128u << 20), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    const HttpReply reply = router.Handle(call);
    const std::string told =
        std::to_string(reply.status) + (router.RanOutOfMemory() ? " ends " : " serves ") + reply.body;
    (void)!write(ends[1], told.data(), told.size());
    _exit(0);
  }
  close(ends[1]);
  std::string told;
  char buffer[512];
  for (ssize_t part; (part = read(ends[0], buffer, sizeof buffer)) > 0;) told.append(buffer, part);
  close(ends[0]);
  int status = 0;
  waitpid(worker, &status, 0);
  EXPECT_TRUE(told.starts_with("503 ends ")) << told;
  EXPECT_NE(told.find(R"("code":503)"), std::string::npos) << told;
  EXPECT_NE(told.find("The answer was too large for the server's memory."), std::string::npos) << told;
  EXPECT_NE(told.find("0x8007000E"), std::string::npos) << told;
}

/// What a client reads until the worker closes the connection, for ten seconds at the most.
std::string ReadUntilClosed(int client) {
  const timeval wait{.tv_sec = 10, .tv_usec = 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  char buffer[4096];
  for (ssize_t part; (part = recv(client, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, part);
  return answer;
}

TEST(RunWorker, AnswersAClientThatStopsPartwayThroughItsRequestAndServesTheNext) {
  const int listening = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const pid_t worker = fork();
  if (worker == 0) {
    ServerConfig config;
    config.request_time_limit = std::chrono::milliseconds(300);
    ServiceRouter router(config);
    RunWorker(listening, router, config);
  }
  const auto client_sending = [&](std::string_view text) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(send(client, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    return client;
  };
  // One client stops within its headers, the other within its body; neither closes its connection.
  for (const std::string_view part : {"POST /arcgis/rest/services/x HTTP/1.1\r\nHost: here\r\n",
                                      "POST /arcgis/rest/services/x HTTP/1.1\r\nHost: here\r\nContent-Length: "
                                      "100\r\n\r\nstops="}) {
    const int slow = client_sending(part);
    const std::string answer = ReadUntilClosed(slow);
    close(slow);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 408")) << answer;
    EXPECT_NE(answer.find("did not arrive whole within the server's time limit"), std::string::npos) << answer;
  }
  const int next = client_sending("GET /elsewhere HTTP/1.1\r\nHost: here\r\nConnection: close\r\n\r\n");
  EXPECT_NE(ReadUntilClosed(next).find("There is nothing at this address."), std::string::npos);
  close(next);
  kill(worker, SIGTERM);
  waitpid(worker, nullptr, 0);
  close(listening);
}

}  // namespace
}  // namespace kovu::server
