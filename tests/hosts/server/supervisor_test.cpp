#include "hosts/server/supervisor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "examples/town/town.h"
#include "hosts/server/http_worker.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/geometry/coordinate_system.h"
#include "platform/http/http_client.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/child_process.h"
#include "tests/support/program/program.h"

namespace kovu::server {
namespace {

using test::StatusOfChild;

TEST(WorkerEndLine, SaysWhyTheWorkerEnded) {
  ServerConfig config;
  config.request_time_limit = std::chrono::milliseconds(3000);
  struct Case {
    int status;
    std::string says;
  };
  const Case cases[] = {
      {StatusOfChild([] { raise(SIGALRM); }),
       "worker 7 was ended: a request ran past requestTimeLimitMilliseconds (3000) and 5 s more, and its client, if "
       "still connected, was answered 503; starting another"},
      {StatusOfChild([] { raise(SIGKILL); }), "worker 7 was ended by signal 9 (Killed); starting another"},
      {StatusOfChild([] { _exit(1); }), "worker 7 ended with status 1; starting another"},
      {StatusOfChild([] { _exit(kOutOfMemoryExitStatus); }),
       "worker 7 ended after a request ran out of memory, so as not to hold that memory; starting another"},
      {StatusOfChild([] { _exit(kCoordinateSystemsExitStatus); }),
       "worker 7 ended after the coordinate systems that requests brought, which a worker keeps for its life, took "
       "more than 64 MB, so as not to grow without bound; starting another"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(WorkerEndLine(7, c.status, config)), c.says);
}

/// The memory that the process holds of its own, as the system counts it, in KB.
long OwnMemoryKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("RssAnon:")) return std::stol(line.substr(8));
  }
  return -1;
}

TEST(ReturnFreedMemory, GivesBackWhatTheThreadOfARequestFreed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator keeps freed memory by rules of its own";
#endif
  // As a large request's solve does on a thread of its own: a block of 16 MB, then 27 MB in smaller ones, all freed.
  // The allocator's default bounds kept the smaller ones' memory after the first was freed.
  const int status = StatusOfChild([] {
    ReturnFreedMemory();
    const long before = OwnMemoryKb();
    std::thread([] {
      static void* volatile touched = nullptr;
      touched = std::malloc(16 << 20);
      std::memset(touched, 1, 16 << 20);
      std::free(touched);
      std::vector<void*> blocks;
      for (int i = 0; i < 36; ++i) {
        void* const block = std::malloc(768 << 10);
        std::memset(block, 1, 768 << 10);
        touched = block;
        blocks.push_back(block);
      }
      for (void* block : blocks) std::free(block);
    }).join();
    const long kept = OwnMemoryKb() - before;
    if (kept >= 4096) std::fprintf(stderr, "the process kept %ld KB\n", kept);
    _exit(kept < 4096 ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

/// The supervisor with its workers in a process of its own, serving `config` on a port of the loopback address; it ends
/// with the test, which can read its log.
class RunningServer {
 public:
  /// A `stalled_log` is full from the start, as a reader's that keeps the pipe open and takes nothing, until the test
  /// reads it.
  explicit RunningServer(const ServerConfig& config, bool stalled_log = false) {
    EXPECT_EQ(pipe(out_), 0);
    EXPECT_EQ(pipe(log_), 0);
    if (stalled_log) FillLog();
    process_.emplace([&] {
      dup2(out_[1], STDOUT_FILENO);
      dup2(log_[1], STDERR_FILENO);
      // The server holds no reading end of its own log, so that the log has no reader once the test's has gone.
      close(out_[0]);
      close(log_[0]);
      // As a server started in a terminal takes its hang-up and a broken pipe, whatever the runner of the tests
      // ignores.
      signal(SIGHUP, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
      _exit(RunSupervisor(config));
    });
    close(out_[1]);
    close(log_[1]);
    std::string first;
    for (char c; !first.ends_with('\n') && read(out_[0], &c, 1) == 1;) first += c;
    const std::string_view prefix = "listening on http://127.0.0.1:";
    EXPECT_TRUE(first.starts_with(prefix)) << first;
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address_.sin_port = htons(static_cast<uint16_t>(std::atoi(first.c_str() + prefix.size())));
  }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;
  ~RunningServer() {
    try {
      Stop();
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
    close(out_[0]);
    close(log_[0]);
  }

  /// A client that has sent `text`.
  int ClientSending(std::string_view text) const {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address_), sizeof address_), 0);
    Send(client, text);
    return client;
  }

  static void Send(int client, std::string_view text) {
    EXPECT_EQ(send(client, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }

  /// Asks the server to stop, as SIGTERM does, without waiting for it to end.
  void AskToStop() const { kill(process_->pid(), SIGTERM); }

  pid_t Supervisor() const { return process_->pid(); }

  /// The worker processes, as the system lists the supervisor's children.
  std::vector<pid_t> Workers() const {
    const int pid = process_->pid();
    std::vector<pid_t> workers;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; children >> child;) workers.push_back(child);
    return workers;
  }

  /// Closes the end of the log that the test reads, as a reader of the log that ends does: the server's next lines
  /// meet a pipe that no one reads.
  void StopReadingTheLog() {
    close(log_[0]);
    log_[0] = -1;
  }

  /// Reads what the log holds now, which takes what the server writes next.
  void TakeWhatTheLogHolds() {
    char buffer[4096];
    for (pollfd waiting{.fd = log_[0], .events = POLLIN, .revents = 0}; poll(&waiting, 1, 0) > 0;) {
      if (read(log_[0], buffer, sizeof buffer) <= 0) break;
    }
  }

  /// Reads the log until it holds `text`, for ten seconds at the most; what was read stays a part of the log that Stop
  /// answers.
  bool ReadLogUntil(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    while (log_read_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd waiting{.fd = log_[0], .events = POLLIN, .revents = 0};
      if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return false;
      const ssize_t part = read(log_[0], buffer, sizeof buffer);
      if (part <= 0) return false;
      log_read_.append(buffer, part);
    }
    return true;
  }

  /// Ends the supervisor by SIGKILL, which it cannot catch.
  void Kill() {
    kill(process_->pid(), SIGKILL);
    process_->Wait();
    process_.reset();
  }

  /// Stops the server, which stops its workers, and answers what it logged.
  std::string Stop() {
    if (process_) {
      kill(process_->pid(), SIGTERM);
      const int status = process_->Wait();
      process_.reset();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::string log = std::exchange(log_read_, {});
    char buffer[4096];
    for (ssize_t part; (part = read(log_[0], buffer, sizeof buffer)) > 0;) log.append(buffer, part);
    return log;
  }

 private:
  /// Fills the log's pipe, made as small as it can be, from the test's end before the server shares it.
  void FillLog() {
    fcntl(log_[1], F_SETPIPE_SZ, 4096);
    const int flags = fcntl(log_[1], F_GETFL);
    fcntl(log_[1], F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (write(log_[1], filler.data(), filler.size()) > 0) {
    }
    while (write(log_[1], "x", 1) > 0) {
    }
    fcntl(log_[1], F_SETFL, flags);
  }

  int out_[2] = {-1, -1};
  int log_[2] = {-1, -1};
  std::string log_read_;
  sockaddr_in address_{};
  std::optional<test::ChildProcess> process_;
};

/// One answer that a client reads, whole as its Content-Length tells; what came before the connection closed when it
/// is cut short. A part is waited for ten seconds at the most.
std::string ReadAnswer(int client) {
  const timeval wait{.tv_sec = 10, .tv_usec = 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  const auto whole = [&] {
    const size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const size_t length = answer.find("Content-Length: ");
    return length < end && answer.size() >= end + 4 + std::stoul(answer.substr(length + 16));
  };
  char buffer[4096];
  for (ssize_t part; !whole() && (part = recv(client, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, part);
  return answer;
}

/// The answer that a client reads that sends `request` and then closes its sending side, as some tools of HTTP/1.0 do.
std::string AnswerOnceHalfClosed(const RunningServer& server, const std::string& request) {
  const int client = server.ClientSending(request);
  shutdown(client, SHUT_WR);
  std::string answer = ReadAnswer(client);
  close(client);
  return answer;
}

/// How many times `text` stands in `log`.
size_t TimesIn(std::string_view log, std::string_view text) {
  size_t times = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++times;
  return times;
}

/// A project of the example town with its network built and a route layer "Route", made once by the program.
class TownServer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    project_ = new test::ProjectFolder();
    town::WriteTown(*CreateWorkspace(*project_ / "town.lms"));
    ASSERT_RUNS(*project_, "CreateNetworkDatasetFromTemplate", TRAVEXOR_TOWN_TEMPLATE, "town.lms/main");
    ASSERT_RUNS(*project_, "BuildNetwork", "town.lms/main/Streets_ND");
    ASSERT_RUNS(*project_, "MakeRouteAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=Route");
  }
  static void TearDownTestSuite() { delete project_; }

  /// One worker that serves the town as the service "town".
  static ServerConfig OneWorker() {
    ServerConfig config = ConfigForProject(project_->path());
    config.services.front().name = L"town";
    config.workers = 1;
    return config;
  }

  static test::ProjectFolder* project_;
};

test::ProjectFolder* TownServer::project_ = nullptr;

/// The town's own system under a name of `name_length` letters, which makes the definition a new one to a worker.
std::string TownSystemNamed(char letter, size_t name_length) {
  return R"(PROJCS[")" + std::string(name_length, letter) +
         R"(",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
         R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
         R"(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],)"
         R"(PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],)"
         R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["Meter",1]])";
}

/// A request of HTTP/1.1 for a route between two places of the town, given in `TownSystemNamed(letter, name_length)`,
/// with the form's `more` settings, such as "&returnLayerPackage=true"; the connection stays open.
std::string RouteInSystemNamed(char letter, size_t name_length, std::string_view more = "") {
  const Json reference = Json::Object().Set(L"wkt", FromUtf8(TownSystemNamed(letter, name_length)));
  const std::string stops = R"({"spatialReference":)" + ToUtf8(reference.ToString()) +
                            R"(,"features":[{"geometry":{"x":536100,"y":5220100}},)"
                            R"({"geometry":{"x":537800,"y":5221200}}]})";
  const std::string body = "f=json&returnDirections=false&stops=" + http::PercentEncode(stops) + std::string(more);
  return "POST /rest/services/town/RZServer/networkLayers/Route/solve HTTP/1.1\r\nHost: here\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(TownServer, GoesOnServingWhenTheReaderOfItsLogHasGone) {
  RunningServer server(OneWorker());
  server.StopReadingTheLog();
  // Each solve writes a line of the log, which goes nowhere.
  for (int i = 0; i < 3; ++i) {
    const int client = server.ClientSending(RouteInSystemNamed('a', 20));
    const std::string answer = ReadAnswer(client);
    close(client);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << i << answer.substr(0, 1000);
  }
  const std::vector<pid_t> workers = server.Workers();
  ASSERT_EQ(workers.size(), 1u);
  // The supervisor logs the end of a worker, and starts another, as it does with a reader.
  kill(workers.front(), SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.Workers() == workers && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const int client = server.ClientSending(RouteInSystemNamed('a', 20));
  const std::string answer = ReadAnswer(client);
  close(client);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 1000);
  server.Stop();
}

TEST_F(TownServer, GoesOnServingWhileTheReaderOfItsLogTakesNoneAndThenSaysHowManyLinesWereLeftOut) {
  RunningServer server(OneWorker(), true);
  // Each solve writes a line of the log, which takes none.
  for (int i = 0; i < 3; ++i) {
    const int client = server.ClientSending(RouteInSystemNamed('a', 20));
    const std::string answer = ReadAnswer(client);
    close(client);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << i << answer.substr(0, 1000);
  }
  server.TakeWhatTheLogHolds();
  const int client = server.ClientSending(RouteInSystemNamed('a', 20));
  EXPECT_TRUE(ReadAnswer(client).starts_with("HTTP/1.1 200"));
  close(client);
  const std::string log = server.Stop();
  EXPECT_EQ(TimesIn(log, "lines of the log were left out while its reader took none."), 1u) << log;
  EXPECT_EQ(TimesIn(log, "RZServer.Solve"), 1u) << log;
}

TEST_F(TownServer, ReplacesAWorkerWhoseCoordinateSystemsPassTheirBoundOnceItHasAnswered) {
  ServerConfig config = OneWorker();
  // The worker keeps more than the definitions of an ordinary request, yet less than one whose name takes 100 KB.
  config.max_coordinate_system_bytes = CoordinateSystemBytes() + (256u << 10);
  RunningServer server(config);
  const int client = server.ClientSending(RouteInSystemNamed('a', 20));
  const std::string ordinary = ReadAnswer(client);
  EXPECT_TRUE(ordinary.starts_with("HTTP/1.1 200")) << ordinary.substr(0, 1000);
  EXPECT_EQ(ordinary.find("Connection: close"), std::string::npos) << ordinary.substr(0, 1000);

  RunningServer::Send(client, RouteInSystemNamed('b', 100'000));
  // This client waits for the worker meanwhile: the one that takes its place answers it.
  const int waiting = server.ClientSending("GET /rest/services/town/RZServer?f=json HTTP/1.1\r\nHost: here\r\n\r\n");
  const std::string large = ReadAnswer(client);
  EXPECT_TRUE(large.starts_with("HTTP/1.1 200")) << large.substr(0, 1000);
  EXPECT_TRUE(large.ends_with("}")) << large.substr(large.size() - std::min<size_t>(large.size(), 200));
  EXPECT_NE(large.find("Connection: close"), std::string::npos) << large.substr(0, 1000);
  // Nothing follows the answer before the worker closes the connection.
  std::array<char, 16> after;
  EXPECT_EQ(recv(client, after.data(), after.size(), 0), 0);
  close(client);
  const std::string next = ReadAnswer(waiting);
  close(waiting);
  EXPECT_TRUE(next.starts_with("HTTP/1.1 200")) << next;
  EXPECT_NE(next.find(R"("routeLayers":["Route"])"), std::string::npos) << next;

  const std::string log = server.Stop();
  const std::string bound = std::to_string(config.max_coordinate_system_bytes);
  EXPECT_NE(log.find("more than the " + bound + " that a worker keeps; the worker ends after its answer"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ended after the coordinate systems that requests brought"), std::string::npos) << log;
  const std::string_view replaced = "; starting another";
  EXPECT_NE(log.find(replaced), std::string::npos) << log;
  EXPECT_EQ(log.find(replaced, log.find(replaced) + 1), std::string::npos) << log;
}

TEST_F(TownServer, KeepsAnsweringRequestsThatEachBringALargeSystemOfTheirOwnAndGivesEachNewWorkerTheWholeBound) {
  // What one such definition takes, read here in a system of another name; the workers start with it too.
  constexpr size_t kNameLength = 50'000;
  const size_t before = CoordinateSystemBytes();
  // A name that this process has not read yet, however often the test runs in it: one that it kept would add nothing.
  static size_t runs = 0;
  ReadCoordinateSystems(TownSystemNamed('z', kNameLength + runs++));
  const size_t one = CoordinateSystemBytes() - before;
  ServerConfig config = OneWorker();
  // Each worker keeps one such definition, and ends after the answer to the request that brings its second.
  config.max_coordinate_system_bytes = CoordinateSystemBytes() + one * 3 / 2;
  RunningServer server(config);
  constexpr int kRequests = 4;
  for (int i = 0; i < kRequests; ++i) {
    const int client = server.ClientSending(RouteInSystemNamed(static_cast<char>('c' + i), kNameLength));
    const std::string answer = ReadAnswer(client);
    close(client);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << i << answer.substr(0, 1000);
    EXPECT_NE(answer.find(R"("routes")"), std::string::npos) << i << answer.substr(0, 1000);
    const bool closed = answer.substr(0, answer.find("\r\n\r\n")).find("Connection: close") != std::string::npos;
    EXPECT_EQ(closed, i % 2 == 1) << i << answer.substr(0, 1000);
  }
  const int client = server.ClientSending("GET /rest/services/town/RZServer?f=json HTTP/1.1\r\nHost: here\r\n\r\n");
  const std::string after = ReadAnswer(client);
  close(client);
  EXPECT_TRUE(after.starts_with("HTTP/1.1 200")) << after;

  const std::string log = server.Stop();
  EXPECT_EQ(TimesIn(log, "ended after the coordinate systems that requests brought"),
            static_cast<size_t>(kRequests / 2))
      << log;
}

/// Whether a process has ended, though not yet reaped by whichever process took it over.
bool HasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t state = line.rfind(')') + 2;
  return state >= line.size() || line[state] == 'Z' || line[state] == 'X';
}

/// What the server's terminal does at Ctrl-C (SIGINT) or when it hangs up (SIGHUP): it signals each process of the
/// server, the workers as well as the supervisor.
void SignalFromTerminal(const RunningServer& server, int signal_number) {
  for (const pid_t worker : server.Workers()) kill(worker, signal_number);
  kill(server.Supervisor(), signal_number);
}

void PressCtrlC(const RunningServer& server) { SignalFromTerminal(server, SIGINT); }

/// Opens a connection, reads the worker's first answer on it, and sends the first half of the next request, which the
/// worker then holds while it waits for the rest. Gives the connection and the rest of the request.
std::pair<int, std::string> HoldARequest(RunningServer& server) {
  const int client = server.ClientSending("GET /rest/services/town/RZServer?f=json HTTP/1.1\r\nHost: here\r\n\r\n");
  const std::string first = ReadAnswer(client);
  EXPECT_TRUE(first.starts_with("HTTP/1.1 200")) << first;
  const std::string request = RouteInSystemNamed('a', 20);
  RunningServer::Send(client, request.substr(0, request.size() / 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return {client, request.substr(request.size() / 2)};
}

/// Stops the server while its worker holds a request, as SIGTERM to the supervisor does or as its terminal does with
/// `terminal_signal`, and checks that the request is answered.
void AnswerTheRequestInHandWhenStopped(const ServerConfig& config, std::optional<int> terminal_signal) {
  RunningServer server(config);
  // The stop comes while the next request arrives.
  const auto [client, rest_of_request] = HoldARequest(server);
  if (terminal_signal) {
    SignalFromTerminal(server, *terminal_signal);
  } else {
    server.AskToStop();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RunningServer::Send(client, rest_of_request);
  const std::string answer = ReadAnswer(client);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 1000);
  EXPECT_NE(answer.find(R"("routes")"), std::string::npos) << answer.substr(0, 1000);
  EXPECT_NE(answer.substr(0, answer.find("\r\n\r\n")).find("Connection: close"), std::string::npos)
      << answer.substr(0, 1000);
  std::array<char, 16> after;
  EXPECT_EQ(recv(client, after.data(), after.size(), 0), 0);
  close(client);
  server.Stop();
}

TEST_F(TownServer, AnswersTheRequestInHandWhenItIsStoppedAndThenEnds) {
  // Ctrl-C in a terminal, and its hang-up, signal each process of the server, the worker as well as the supervisor.
  for (const auto& [terminal_signal, how] : {std::pair<std::optional<int>, const char*>(std::nullopt, "SIGTERM"),
                                             std::pair<std::optional<int>, const char*>(SIGINT, "Ctrl-C"),
                                             std::pair<std::optional<int>, const char*>(SIGHUP, "hang-up")}) {
    SCOPED_TRACE(how);
    AnswerTheRequestInHandWhenStopped(OneWorker(), terminal_signal);
  }
}

TEST_F(TownServer, StopsAWorkerThatAHangUpReachesAloneOnceItHasAnsweredAndStartsAnother) {
  RunningServer server(OneWorker());
  const auto [client, rest_of_request] = HoldARequest(server);
  const std::vector<pid_t> hung_up = server.Workers();
  ASSERT_EQ(hung_up.size(), 1u);
  // The worker heeds the hang-up itself, not only through the supervisor's stop that follows the terminal's.
  kill(hung_up.front(), SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RunningServer::Send(client, rest_of_request);
  const std::string answer = ReadAnswer(client);
  close(client);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 1000);
  EXPECT_NE(answer.substr(0, answer.find("\r\n\r\n")).find("Connection: close"), std::string::npos)
      << answer.substr(0, 1000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!HasEnded(hung_up.front()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(HasEnded(hung_up.front()));
  // The one that takes its place serves.
  const int next = server.ClientSending("GET /rest/services/town/RZServer?f=json HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadAnswer(next).starts_with("HTTP/1.0 200"));
  close(next);
  const std::string log = server.Stop();
  const std::string ended =
      "worker " + std::to_string(hung_up.front()) + " was ended by signal " + std::to_string(SIGTERM);
  EXPECT_NE(log.find(ended), std::string::npos) << log;
}

TEST_F(TownServer, EndsAtASecondCtrlCThoughItsWorkerStillWaitsForTheRequestInHand) {
  RunningServer server(OneWorker());
  // The worker holds the rest of this request for as long as a request may take to arrive.
  const auto [client, rest_of_request] = HoldARequest(server);
  PressCtrlC(server);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(HasEnded(server.Supervisor()));
  PressCtrlC(server);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!HasEnded(server.Supervisor()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(HasEnded(server.Supervisor()));
  // The request that was cut short gets no answer.
  EXPECT_EQ(ReadAnswer(client), "");
  close(client);
  server.Stop();
}

TEST_F(TownServer, AnswersTheConnectionsThatWaitForAWorkerWhenItIsStoppedWith503) {
  RunningServer server(OneWorker());
  // The worker holds this connection, within its next request, while two others wait for it.
  const auto [client, rest_of_request] = HoldARequest(server);
  const int rest = server.ClientSending("GET /rest/services/town/RZServer?f=json HTTP/1.1\r\nHost: here\r\n\r\n");
  constexpr std::string_view kSoapRequest =
      "POST /services/town/RZServer HTTP/1.1\r\nHost: here\r\n"
      "Content-Type: text/xml\r\nContent-Length: 4\r\n\r\n<a/>";
  const int soap = server.ClientSending(kSoapRequest);
  // A client whose request comes only once the stop has begun reads a SOAP fault too.
  const int late_soap = server.ClientSending("");
  server.AskToStop();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  RunningServer::Send(late_soap, kSoapRequest);
  // They are told at once, while the worker still waits for the rest of its request.
  for (const auto& [waiting, type] :
       {std::pair(rest, "application/json"), std::pair(soap, "text/xml"), std::pair(late_soap, "text/xml")}) {
    const std::string refusal = ReadAnswer(waiting);
    close(waiting);
    EXPECT_TRUE(refusal.starts_with("HTTP/1.1 503")) << refusal;
    EXPECT_NE(refusal.find("Retry-After: 5\r\n"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(std::string("Content-Type: ") + type), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("The server is stopping and takes no more requests"), std::string::npos) << refusal;
  }
  RunningServer::Send(client, rest_of_request);
  const std::string answer = ReadAnswer(client);
  close(client);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 1000);
  EXPECT_NE(answer.find(R"("routes")"), std::string::npos) << answer.substr(0, 1000);
  server.Stop();
}

TEST_F(TownServer, CancelsTheSolveOfAClientThatHasClosedItsConnectionAndServesTheNext) {
  RunningServer server(OneWorker());
  close(server.ClientSending(RouteInSystemNamed('a', 20)));
  // Requests that a client sends at once on a connection that it keeps are no hang-up: each is answered.
  const std::string route = RouteInSystemNamed('a', 20);
  const int client = server.ClientSending(route + route);
  for (int i = 0; i < 2; ++i) {
    const std::string answer = ReadAnswer(client);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << i << answer.substr(0, 1000);
    EXPECT_NE(answer.find(R"("routes")"), std::string::npos) << i << answer.substr(0, 1000);
  }
  close(client);
  // One that closes only its sending side, as some tools of HTTP/1.0 do, cannot be told from one that has gone: its
  // solve is cancelled, and it reads why.
  const std::string cancelled = AnswerOnceHalfClosed(server, route);
  EXPECT_TRUE(cancelled.starts_with("HTTP/1.1 400")) << cancelled;
  EXPECT_NE(cancelled.find("Connection: close"), std::string::npos) << cancelled;
  EXPECT_NE(cancelled.find("The solve was cancelled: its client closed the connection, or the sending side of it"),
            std::string::npos)
      << cancelled;
  const std::string log = server.Stop();
  EXPECT_EQ(TimesIn(log, "a client closed its connection before its answer; its solve was cancelled"), 2u) << log;
}

// A layer package is named by its solve's answer alone: one whose answer did not reach its client is removed, while one
// whose client got its address stays for it to fetch.
TEST_F(TownServer, RemovesTheLayerPackageOfASolveCancelledForItsClientAndKeepsThoseThatAnswersName) {
  const TemporaryFolder output;
  ServerConfig config = OneWorker();
  config.output_directory = output.path();
  RunningServer server(config);
  const std::string route = RouteInSystemNamed('a', 20, "&returnLayerPackage=true");
  // Its client closes its sending side, so its solve is cancelled; the answer that it reads names no package.
  const std::string cancelled = AnswerOnceHalfClosed(server, route);
  EXPECT_TRUE(cancelled.starts_with("HTTP/1.1 400")) << cancelled;
  // The answer to HEAD has no body to name the package.
  const int heading = server.ClientSending(
      "HEAD /rest/services/town/RZServer/networkLayers/Route/solve?f=json&returnDirections=false&"
      "returnLayerPackage=true&stops=536100,5220100;537800,5221200 HTTP/1.1\r\nHost: here\r\nConnection: "
      "close\r\n\r\n");
  const std::string headers = ReadAnswer(heading);
  close(heading);
  EXPECT_TRUE(headers.starts_with("HTTP/1.1 200")) << headers;
  const int client = server.ClientSending(route);
  const std::string answer = ReadAnswer(client);
  close(client);
  ASSERT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 1000);
  std::vector<std::string> kept;
  for (const auto& file : std::filesystem::directory_iterator(output.path() / "town"))
    kept.push_back(file.path().filename().string());
  ASSERT_EQ(kept.size(), 1u) << testing::PrintToString(kept);
  EXPECT_NE(answer.find("/rest/directories/output/town/" + kept.front()), std::string::npos) << answer.substr(0, 1000);
  const std::string log = server.Stop();
  EXPECT_EQ(TimesIn(log, ".lpkx is removed: its client did not get the answer that names it"), 2u) << log;
}

TEST_F(TownServer, LeavesNoWorkerBehindWhenTheSupervisorIsKilled) {
  ServerConfig config = OneWorker();
  config.workers = 2;
  RunningServer server(config);
  // Both have opened their services once they have answered.
  for (int i = 0; i < 2; ++i) {
    const int client = server.ClientSending("GET /rest/services/town/RZServer?f=json HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(ReadAnswer(client).starts_with("HTTP/1.0 200"));
    close(client);
  }
  const std::vector<pid_t> workers = server.Workers();
  ASSERT_EQ(workers.size(), 2u);
  server.Kill();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::ranges::all_of(workers, HasEnded) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (const pid_t worker : workers) {
    EXPECT_TRUE(HasEnded(worker)) << worker;
    if (!HasEnded(worker)) kill(worker, SIGKILL);
  }
}

TEST_F(TownServer, WaitsForTheRequestInHandThroughASecondStop) {
  RunningServer server(OneWorker());
  const auto [client, rest_of_request] = HoldARequest(server);
  // An operator who stops it again, or presses Ctrl-C meanwhile, does not make the supervisor leave its worker.
  server.AskToStop();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.AskToStop();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(HasEnded(server.Supervisor()));
  RunningServer::Send(client, rest_of_request);
  EXPECT_TRUE(ReadAnswer(client).starts_with("HTTP/1.1 200"));
  close(client);
  server.Stop();
}

TEST_F(TownServer, StopsAtOnceInThePauseBeforeItReplacesAWorkerThatEndedSoonAfterItsStart) {
  RunningServer server(OneWorker());
  std::vector<pid_t> workers;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((workers = server.Workers()).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(workers.size(), 1u);
  kill(workers.front(), SIGKILL);
  // The supervisor says that the worker ended, and then waits a second before it starts another.
  ASSERT_TRUE(server.ReadLogUntil("starting another"));
  server.AskToStop();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(HasEnded(server.Supervisor()));
  server.Stop();
}

/// The line of /proc/PID/status that begins with `field`, as "SigBlk:\t0000000000010000".
std::string StatusLine(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return line;
  }
  return {};
}

TEST_F(TownServer,
       ReplacesAWorkerStopsAndTakesItsAlarmThoughStartedWithSigchldSigtermAndSigalrmBlockedAndKeepsTheRestOfThatMask) {
  // As a starter that blocks signals for itself leaves them blocked in the server.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (const int signal : {SIGCHLD, SIGTERM, SIGALRM, SIGUSR2}) sigaddset(&blocked, signal);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  std::optional<RunningServer> started;
  started.emplace(OneWorker());
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, nullptr), 0);
  RunningServer& server = *started;
  // Once it has answered, the worker runs with the rest of that mask, and with SIGCHLD not caught; SIGALRM, which
  // ends a request past its time limit, reaches it.
  const int client = server.ClientSending("GET /rest/services/town/RZServer?f=json HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadAnswer(client).starts_with("HTTP/1.0 200"));
  close(client);
  const auto workers = server.Workers();
  ASSERT_EQ(workers.size(), 1u);
  const uint64_t usr2 = uint64_t{1} << (SIGUSR2 - 1);
  EXPECT_EQ(std::stoull(StatusLine(workers.front(), "SigBlk:").substr(7), nullptr, 16), usr2);
  const std::string caught = StatusLine(workers.front(), "SigCgt:");
  ASSERT_FALSE(caught.empty());
  EXPECT_EQ(std::stoull(caught.substr(7), nullptr, 16) & (uint64_t{1} << (SIGCHLD - 1)), 0u) << caught;
  kill(workers.front(), SIGKILL);
  EXPECT_TRUE(server.ReadLogUntil("worker " + std::to_string(workers.front()) + " was ended by signal 9"));
  EXPECT_TRUE(server.ReadLogUntil("starting another"));
  const int next = server.ClientSending("GET /rest/services/town/RZServer?f=json HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadAnswer(next).starts_with("HTTP/1.0 200"));
  close(next);
  const std::vector<pid_t> serving = server.Workers();
  server.AskToStop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!HasEnded(server.Supervisor()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(HasEnded(server.Supervisor()));
  if (!HasEnded(server.Supervisor())) {
    for (const pid_t worker : serving) kill(worker, SIGKILL);
    server.Kill();
  }
  server.Stop();
}

TEST_F(TownServer, EndsSoonAfterAStopWhateverMomentOfItsLifeTheStopComesAt) {
  ServerConfig config = OneWorker();
  config.workers = 2;
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, 150);
  for (int round = 0; round < 24; ++round) {
    RunningServer server(config);
    // Every other round the stop comes about when a worker ends: as the supervisor hears of it, writes its line,
    // waits its pause, or starts another.
    if (round % 2 == 1) {
      std::vector<pid_t> workers;
      const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while ((workers = server.Workers()).empty() && std::chrono::steady_clock::now() < started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_FALSE(workers.empty());
      kill(workers.front(), SIGKILL);
    }
    const int waited = delay(random) / (round % 4 < 2 ? 1 : 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(waited));
    kill(server.Supervisor(), round % 3 == 0 ? SIGINT : SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!HasEnded(server.Supervisor()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(HasEnded(server.Supervisor())) << "round " << round << ", " << waited << " ms, seed " << seed;
    server.Stop();
  }
}

/// A socket that listens on a port of the loopback address, and the port.
std::pair<int, uint16_t> ListenOnLoopback() {
  const int listening = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(listen(listening, 8), 0);
  socklen_t size = sizeof address;
  getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size);
  return {listening, ntohs(address.sin_port)};
}

TEST(Supervisor, SaysWhyItsPortCannotBeUsed) {
  const auto [listening, port] = ListenOnLoopback();
  ServerConfig config;
  config.port = port;
  std::wstring said;
  try {
    RunSupervisor(config);
  } catch (const HrException& error) {
    said = error.GetErrorDescription();
  }
  EXPECT_EQ(said, Format(L"Port {} on 127.0.0.1 cannot be used: Address already in use.", port));
  close(listening);
}

/// Sends `server` a route solve whose stops are to be fetched from `url`, and gives the connection.
int SolveWithStopsFrom(const RunningServer& server, const std::string& url) {
  const std::string body = "f=json&returnDirections=false&stops=" + http::PercentEncode(R"({"url":")" + url + R"("})");
  return server.ClientSending(
      "POST /rest/services/town/RZServer/networkLayers/Route/solve HTTP/1.1\r\nHost: here\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
}

/// A port of the loopback address whose connections are taken and never answered, for as long as it lives.
class SilentPeer {
 public:
  SilentPeer() { std::tie(socket_, port_) = ListenOnLoopback(); }
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;
  ~SilentPeer() { close(socket_); }

  uint16_t port() const { return port_; }

 private:
  int socket_ = -1;
  uint16_t port_ = 0;
};

TEST_F(TownServer, RefusesAnInputWhoseHostNeverAnswersWithinTheRequestsTimeAndGoesOnServing) {
  ServerConfig config = OneWorker();
  config.request_time_limit = std::chrono::milliseconds(1000);
  config.fetch_hosts = {L"127.0.0.1"};
  RunningServer server(config);
  const SilentPeer peer;
  const int client = SolveWithStopsFrom(server, "http://127.0.0.1:" + std::to_string(peer.port()) + "/records");
  const std::string answer = ReadAnswer(client);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer.substr(0, 1000);
  EXPECT_NE(answer.find("no answer within"), std::string::npos) << answer.substr(0, 1000);
  // The worker that fetched lives on: it answers the next request on the same connection.
  RunningServer::Send(client, "GET /rest/services/town/RZServer?f=json HTTP/1.1\r\nHost: here\r\n\r\n");
  EXPECT_TRUE(ReadAnswer(client).starts_with("HTTP/1.1 200"));
  close(client);
  server.Stop();
}

TEST_F(TownServer, FetchesAnInputFromAnIpv6HostListedWithOrWithoutBrackets) {
  for (const wchar_t* listed : {L"[::1]", L"::1"}) {
    ServerConfig config = OneWorker();
    config.fetch_hosts = {listed};
    RunningServer server(config);
    // Nothing listens there: what matters is that the fetch is tried rather than refused by its host.
    const SilentPeer peer;
    const int client = SolveWithStopsFrom(server, "http://[::1]:" + std::to_string(peer.port()) + "/records");
    const std::string answer = ReadAnswer(client);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer.substr(0, 1000);
    EXPECT_EQ(answer.find("Inputs are not fetched from the host"), std::string::npos) << answer.substr(0, 1000);
    EXPECT_NE(answer.find("http://[::1]:"), std::string::npos) << answer.substr(0, 1000);
    close(client);
    server.Stop();
  }
}

/// A peer on the loopback address that answers one request 404 after `delay`.
class SlowPeer {
 public:
  explicit SlowPeer(std::chrono::milliseconds delay) {
    std::tie(socket_, port_) = ListenOnLoopback();
    answering_ = std::thread([this, delay] {
      const int client = accept(socket_, nullptr, nullptr);
      if (client < 0) return;
      std::array<char, 4096> request{};
      const ssize_t read = recv(client, request.data(), request.size(), 0);
      {
        const std::scoped_lock keep(mutex_);
        request_.assign(request.data(), static_cast<size_t>(std::max<ssize_t>(read, 0)));
      }
      std::this_thread::sleep_for(delay);
      RunningServer::Send(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      close(client);
    });
  }
  SlowPeer(const SlowPeer&) = delete;
  SlowPeer& operator=(const SlowPeer&) = delete;
  ~SlowPeer() {
    shutdown(socket_, SHUT_RDWR);
    answering_.join();
    close(socket_);
  }

  uint16_t port() const { return port_; }
  /// What the peer read of the request, set before it answers.
  std::string request() const {
    const std::scoped_lock keep(mutex_);
    return request_;
  }

 private:
  int socket_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::string request_;
  std::thread answering_;
};

TEST_F(TownServer, WaitsForAnInputWithinATimeLimitOfCenturies) {
  // 10^13 ms overflows the clock when added to it; 4294967292 s is -4 s when taken as an int.
  for (const int64_t limit : {int64_t{10'000'000'000'000}, int64_t{4'294'967'292'000}}) {
    ServerConfig config = OneWorker();
    config.request_time_limit = std::chrono::milliseconds(limit);
    config.fetch_hosts = {L"127.0.0.1"};
    RunningServer server(config);
    const SlowPeer peer(std::chrono::milliseconds(1500));
    const int client = SolveWithStopsFrom(server, "http://127.0.0.1:" + std::to_string(peer.port()) + "/records");
    const std::string answer = ReadAnswer(client);
    EXPECT_NE(answer.find("answered HTTP 404"), std::string::npos) << limit << "\n" << answer.substr(0, 1000);
    close(client);
    server.Stop();
  }
}

TEST_F(TownServer, AsksForAnInputInJsonWhereItsUrlHasAFragment) {
  ServerConfig config = OneWorker();
  config.fetch_hosts = {L"127.0.0.1"};
  RunningServer server(config);
  const SlowPeer peer(std::chrono::milliseconds(0));
  const int client =
      SolveWithStopsFrom(server, "http://127.0.0.1:" + std::to_string(peer.port()) + "/records?where=1%3D1#part");
  const std::string answer = ReadAnswer(client);
  EXPECT_NE(answer.find("answered HTTP 404"), std::string::npos) << answer.substr(0, 1000);
  EXPECT_TRUE(peer.request().starts_with("GET /records?where=1%3D1&f=json HTTP/1.1\r\n")) << peer.request();
  close(client);
  server.Stop();
}

}  // namespace
}  // namespace kovu::server
