#include "hosts/server/supervisor.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "hosts/server/http_worker.h"
#include "hosts/server/log_output.h"
#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"

namespace kovu::server {
namespace {

volatile std::sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

/// Does nothing: a worker's end only has to end the supervisor's wait.
void NoteWorkerEnd(int) {}

/// The mask while the supervisor waits: the one that it was started with, less the signals that it takes only while it
/// waits, so that one that comes while it is busy, as between a look at `stop_requested` and the wait, ends that wait
/// rather than being missed. Everything else blocks them. A starter that blocked some of them for itself leaves the
/// server its stops and its workers' ends all the same, and each worker gets this mask, less SIGALRM, so that the
/// supervisor's SIGTERM stops it.
sigset_t waiting_mask;

/// Workers that die sooner than this after their start are replaced only after a pause, so that a service that cannot
/// start does not spin.
constexpr auto kShortLife = std::chrono::seconds(1);

/// The exit status of a worker that could not open its services, another would fail the same way: that of a
/// configuration error, apart from the 1 of a worker that failed later, the 3 of one that the server object ended, the
/// 4 of one whose request ran out of memory and the 5 of one that held too many coordinate systems.
constexpr int kCannotOpenServices = 78;

std::wstring SystemReason() { return FromUtf8(std::generic_category().message(errno)); }

int Listen(const ServerConfig& config) {
  const int socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) throw HrException(E_FAIL, L"No socket could be opened: " + SystemReason() + L".");
  const int yes = 1;
  setsockopt(socket_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(config.port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw HrException(E_FAIL, Format(L"Port {} on 127.0.0.1 cannot be used: {}.", config.port, SystemReason()));
  }
  if (listen(socket_fd, config.queue_limit) != 0)
    throw HrException(E_FAIL, L"The socket cannot listen: " + SystemReason() + L".");
  return socket_fd;
}

uint16_t PortOf(int socket_fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void WriteLine(std::wstring_view line) { WriteLog(ToUtf8(line) + "\n", "travexor-server: "); }

pid_t StartWorker(int listening, const ServerConfig& config) {
  const pid_t supervisor = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw HrException(E_FAIL, L"No worker process could be started.");
  if (pid > 0) return pid;
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
  // A supervisor that ends without stopping its workers, as by SIGKILL, stops them still: none serves on unwatched,
  // holding the port. One that ended before this line leaves the worker to another parent.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != supervisor) _exit(0);
  // The supervisor's signals were blocked since the fork: a SIGTERM or SIGINT that came meanwhile ends the worker here,
  // and a hang-up goes to the supervisor's handler, which this process still has, and ends it below.
  // The alarm that ends a request past its time limit must reach the worker too, whatever the starter blocked.
  sigset_t serving_mask = waiting_mask;
  sigdelset(&serving_mask, SIGALRM);
  sigprocmask(SIG_SETMASK, &serving_mask, nullptr);
  if (stop_requested) _exit(0);
  ReturnFreedMemory();
  int status = kCannotOpenServices;
  try {
    ServiceRouter router(config);
    status = 1;
    RunWorker(listening, router, config);
  } catch (const HrException& error) {
    const std::wstring description = error.GetErrorDescription();
    WriteLine(Format(L"[{}] {}", getpid(), description.empty() ? FromUtf8(error.what()) : description));
  } catch (const std::exception& error) {
    WriteLine(Format(L"[{}] {}", getpid(), FromUtf8(error.what())));
  }
  _exit(status);
}

}  // namespace

void ReturnFreedMemory() {
  // Fixed bounds keep the allocator from raising them: blocks of 1 MB and more are mapped apart and unmapped when
  // freed, and an arena gives back what lies free at its end beyond 4 MB.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 4 << 20);
}

std::wstring WorkerEndLine(pid_t pid, int status, const ServerConfig& config) {
  std::wstring why;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    why = Format(
        L"was ended: a request ran past requestTimeLimitMilliseconds ({}) and {} s more, and its client, if still "
        L"connected, was answered 503",
        config.request_time_limit.count(), kRequestGraceSeconds);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryExitStatus) {
    why = L"ended after a request ran out of memory, so as not to hold that memory";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kCoordinateSystemsExitStatus) {
    why = Format(
        L"ended after the coordinate systems that requests brought, which a worker keeps for its life, took more than "
        L"{:.3g} MB, so as not to grow without bound",
        static_cast<double>(config.max_coordinate_system_bytes) / (1 << 20));
  } else if (WIFSIGNALED(status)) {
    why = Format(L"was ended by signal {} ({})", WTERMSIG(status), FromUtf8(strsignal(WTERMSIG(status))));
  } else {
    why = Format(L"ended with status {}", WIFEXITED(status) ? WEXITSTATUS(status) : status);
  }
  return Format(L"worker {} {}; starting another", pid, why);
}

namespace {

using Clock = std::chrono::steady_clock;
/// The running workers, each with when it started.
using Workers = std::map<pid_t, Clock::time_point>;

// The server starts with what it can use, and says what it leaves out: the workers read the settings file too.
void WriteStartWarnings(const ServerConfig& config) {
  std::vector<std::wstring> warnings = config.warnings;
  for (std::wstring& problem : SettingsFileProblems()) warnings.push_back(std::move(problem));
  for (const std::wstring& warning : warnings) WriteLine(L"travexor-server: warning: " + warning);
}

void StopOnInterrupt() {
  sigset_t held;
  sigemptyset(&held);
  for (const int taken : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&held, taken);
  sigprocmask(SIG_BLOCK, &held, &waiting_mask);
  for (const int taken : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigdelset(&waiting_mask, taken);
  struct sigaction stop {};
  stop.sa_handler = RequestStop;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  // The hang-up of the server's terminal stops it as SIGTERM does, unless it was started to outlive it (nohup).
  StopOnHangUp(RequestStop, 0);
  struct sigaction ended {};
  ended.sa_handler = NoteWorkerEnd;
  ended.sa_flags = SA_NOCLDSTOP;
  sigaction(SIGCHLD, &ended, nullptr);
}

/// Waits until a signal comes, a stop or a worker's end (one that came since the last wait included), or until
/// `timeout` has passed; none waits without end.
void AwaitSignal(const timespec* timeout) { ppoll(nullptr, 0, timeout, &waiting_mask); }

/// Waits for `pause`, or until a stop is asked for.
void PauseUnlessStopped(std::chrono::milliseconds pause) {
  for (const auto end = Clock::now() + pause; !stop_requested && Clock::now() < end;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
    const timespec wait{.tv_sec = left / 1'000'000'000, .tv_nsec = left % 1'000'000'000};
    AwaitSignal(&wait);
  }
}

/// Starts another worker for each that ends, until a stop is asked for; answers the supervisor's exit code, 1 when a
/// worker could not open the services.
int KeepWorkersRunning(int listening, const ServerConfig& config, Workers& workers) {
  while (!stop_requested) {
    int status = 0;
    const pid_t ended = waitpid(-1, &status, WNOHANG);
    if (ended == 0) {
      AwaitSignal(nullptr);
      continue;
    }
    if (ended < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    const auto found = workers.find(ended);
    if (found == workers.end()) continue;
    const bool short_lived = Clock::now() - found->second < kShortLife;
    workers.erase(found);
    if (stop_requested) return 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotOpenServices) {
      WriteLine(L"travexor-server: the services cannot be opened; the worker said why above.");
      return 1;
    }
    WriteLine(WorkerEndLine(ended, status, config));
    if (short_lived) PauseUnlessStopped(kShortLife);
    if (stop_requested) return 0;
    workers[StartWorker(listening, config)] = Clock::now();
  }
  return 0;
}

// A second stop does not cut this short: a worker still answers the request that it holds, within its time limit,
// and the port and the output folders are its until it ends. (A second Ctrl-C ends the workers themselves, and this
// then returns.) The connections that wait for a worker meanwhile, and
// those that come, are answered 503 as they come, rather than reset once the last worker has gone.
void StopWorkers(Workers workers, int listening, const ServerConfig& config) {
  for (const auto& [pid, started] : workers) kill(pid, SIGTERM);
  constexpr int kLookMilliseconds = 50;
  while (!workers.empty()) {
    RefuseWaitingConnections(listening, config);
    pollfd waiting{.fd = listening, .events = POLLIN, .revents = 0};
    poll(&waiting, 1, kLookMilliseconds);
    std::erase_if(workers, [](const auto& worker) { return waitpid(worker.first, nullptr, WNOHANG) != 0; });
  }
  RefuseWaitingConnections(listening, config);
}

}  // namespace

int RunSupervisor(ServerConfig config) {
  // A reader of the log that has gone, as a pipe's, must not end the server, nor its workers, which share this: the
  // lines are lost, and the server serves on.
  signal(SIGPIPE, SIG_IGN);
  OpenLog();
  // The workers share the output folders; a temporary one goes with the supervisor.
  std::optional<TemporaryFolder> temporary_output;
  if (config.output_directory.empty()) config.output_directory = temporary_output.emplace().path();
  PrepareOutputFolders(config);
  WriteStartWarnings(config);
  const int listening = Listen(config);
  // Before the address goes out: whoever has read it can stop the server.
  StopOnInterrupt();
  std::cout << "listening on http://127.0.0.1:" << PortOf(listening) << std::endl;

  Workers workers;
  for (int i = 0; i < config.workers; ++i) workers[StartWorker(listening, config)] = Clock::now();
  const int exit_code = KeepWorkersRunning(listening, config, workers);
  StopWorkers(std::move(workers), listening, config);
  close(listening);
  return exit_code;
}

}  // namespace kovu::server
