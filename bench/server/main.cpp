// Route requests between random places of Liechtenstein, sent by wrk over 127.0.0.1 to travexor-server with eight
// workers, and to two such servers behind nginx.

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/report.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/program/program.h"

namespace kovu::bench {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

// Also sets the number of wrk's connections, and is halved for the two servers behind nginx, so
// keep it even: 8 gives 4 and 4.
constexpr int kWorkers = 8;
// Bodies are written once and sent in rotation, so wrk spends no time on making them up.
constexpr int kRequestPairs = 1000;
/// At least 300 answers a second, so at most this long between two of them.
constexpr double kMillisecondsPerAnswer = 1000.0 / 300;
// Holds for the single server and for the pair behind nginx alike.
constexpr double kSlowestPercentileMilliseconds = 100;
/// A form body of this many parameters, as large as a server takes by default, is read in linear time.
constexpr int kManyParameters = 500000;
constexpr double kManyParametersMilliseconds = 3000;

struct Load {
  double requests_per_second = 0;
  double p99_milliseconds = 0;
};

/// A process of its own whose first line of output is read; ended when this goes.
class Process {
 public:
  // The first argument must be a path, since execv does not search PATH. The constructor returns
  // as soon as the child is forked; a caller that needs the program to be up waits in `FirstLine`.
  Process(const std::vector<std::string>& arguments, const fs::path& log) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipe_ends[1], STDOUT_FILENO);
      // Errors go to a log of their own, so that they can't be taken for the first line of output.
      const FILE* err = std::freopen(log.c_str(), "w", stderr);
      (void)err;
      close(pipe_ends[0]);
      std::vector<char*> argv;
      // execv wants pointers to mutable characters but does not change them. They point into
      // `arguments`, which the child holds in its own copy of the memory, and the null after them
      // ends the list.
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only if execv fails. _exit leaves out the exit handlers and the flush of stdio
      // buffers inherited from the parent, which would otherwise print the parent's pending output
      // a second time.
      _exit(127);
    }
    // The parent must drop its own write end. Otherwise a child that dies without a word would
    // never show as end of file, and `FirstLine` would wait forever.
    close(pipe_ends[1]);
    out_ = fdopen(pipe_ends[0], "r");
  }
  ~Process() {
    kill(pid_, SIGTERM);
    // Waits for the real end, so that a stopped server takes no processor time from the next
    // measurement.
    waitpid(pid_, nullptr, 0);
    if (out_) std::fclose(out_);
  }

  std::string FirstLine() {
    // Blocks until the child has written a line or closed its output. At most 255 characters are
    // read, and the line break stays in the result.
    char line[256] = {};
    if (!std::fgets(line, sizeof line, out_)) throw std::runtime_error("the process printed nothing");
    return line;
  }

 private:
  pid_t pid_ = 0;
  FILE* out_ = nullptr;
};

// Runs a shell command to its end and answers its standard output. Standard error is included only
// where the command redirects it, as those for wrk do. Any exit status but 0 throws, with the
// output in the message.
std::string Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error(command);
  std::string text;
  char buffer[4096];
  for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, read);
  if (pclose(pipe) != 0) throw std::runtime_error(command + ": " + text);
  return text;
}

// Binding to port 0 lets the system pick a free port, which getsockname then reads back. The probe
// is closed so that nginx can bind the number. The servers don't need this: they are given port 0
// themselves and print their address.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  close(probe);
  return ntohs(address.sin_port);
}

/// wrk's "99%" line, in milliseconds whatever its unit.
double Percentile99(const std::string& report) {
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string label, value;
    // Also passes over blank lines and lines of a single word, where reading two words fails.
    if (!(words >> label >> value) || label != "99%") continue;
    // stod stops at the unit, so "12.34ms" gives 12.34.
    const double number = std::stod(value);
    // Seconds come last because "us" and "ms" end in an s too. "850us" becomes 0.85 and "1.20s"
    // becomes 1200.
    if (value.ends_with("us")) return number / 1000;
    if (value.ends_with("ms")) return number;
    return number * 1000;
  }
  throw std::runtime_error("wrk gave no latency distribution:\n" + report);
}

double RequestsPerSecond(const std::string& report) {
  const size_t at = report.find("Requests/sec:");
  if (at == std::string::npos) throw std::runtime_error("wrk gave no rate:\n" + report);
  // The label is 13 characters long, and stod skips the blanks that follow it.
  return std::stod(report.substr(at + 13));
}

// Everything a run needs lies in one project folder: the network, wrk's script, the configurations
// and the logs. The project has to be made first, since the requests are drawn from its copy of
// the data and the servers publish that folder.
class ServerUnderLoad {
 public:
  void MeasureAll() {
    MakeProject();
    WriteRequests();
    // Measured while the single server is up but reported at the end, so it has to outlive the
    // block.
    double many_parameters = 0;
    {
      // The block ends this server before the next two start, so that they don't compete for the
      // processors.
      Process server({TRAVEXOR_SERVER_PROGRAM, "--config", WriteConfig("one.json", kWorkers).string()},
                     folder() / "one.log");
      const std::string address = AddressOf(server.FirstLine());
      const Load load = Send(address);
      // The time between two answers over all connections, not the wait for one: 400 answers a
      // second give 2.5 ms.
      Report(fmt::format("travexor-server: time per answer, {} workers", kWorkers), 1000 / load.requests_per_second,
             "ms", kMillisecondsPerAnswer);
      Report("travexor-server: 99th percentile of a route request", load.p99_milliseconds, "ms",
             kSlowestPercentileMilliseconds);
      many_parameters = ManyParametersMilliseconds(address);
    }
    // One machine holds both servers here: they share its eight workers.
    Process first({TRAVEXOR_SERVER_PROGRAM, "--config", WriteConfig("a.json", kWorkers / 2).string()},
                  folder() / "a.log");
    Process second({TRAVEXOR_SERVER_PROGRAM, "--config", WriteConfig("b.json", kWorkers / 2).string()},
                   folder() / "b.log");
    const int port = FreePort();
    // Reading the first lines waits until both servers have printed their addresses, so nginx
    // starts with both ports known.
    const fs::path proxy = WriteProxyConfig(PortOf(first.FirstLine()), PortOf(second.FirstLine()), port);
    // With "daemon off;" nginx stays in the foreground, so the process forked here is the one that
    // SIGTERM must reach. Declared after the servers, it is also ended before them.
    Process nginx({"/usr/sbin/nginx", "-p", proxy.string(), "-c", (proxy / "nginx.conf").string(), "-g", "daemon off;"},
                  folder() / "nginx.log");
    // No line of nginx's output is awaited, so it gets a fixed second to start listening.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Load load = Send(fmt::format("http://127.0.0.1:{}", port));
    Report(fmt::format("nginx and two servers of {} workers: time per answer", kWorkers / 2),
           1000 / load.requests_per_second, "ms", kMillisecondsPerAnswer);
    Report("nginx and two servers: 99th percentile of a route request", load.p99_milliseconds, "ms",
           kSlowestPercentileMilliseconds);
    // Reported last, so that the earlier lines keep their places.
    Report(fmt::format("travexor-server: a request of {} parameters", kManyParameters), many_parameters, "ms",
           kManyParametersMilliseconds);
  }

 private:
  const fs::path& folder() const { return project_.path(); }

  void Run(const Arguments& arguments) const {
    const test::ProgramResult result = project_.Run(arguments);
    if (result.status != 0) throw std::runtime_error(arguments.front() + ": " + result.err);
  }

  void MakeProject() const {
    const fs::path data = test::TestData() / "streets";
    if (data.empty() || !fs::exists(data)) throw std::runtime_error("TRAVEXOR_TEST_DATA is not set");
    // The folder must exist before the copy, as copy_file makes no parents. The network is built
    // on a copy, which leaves the test data as it was.
    fs::create_directory(folder() / "li.lms");
    fs::copy_file(data / "liechtenstein.gpkg", folder() / "li.lms/data.gpkg");
    fs::copy_file(data / "liechtenstein.xml", folder() / "li.xml");
    // The order matters: the template creates the dataset, the build fills it, and the layer is
    // made on the result. Its name, Route, is part of the path that wrk's script requests.
    Run({"CreateNetworkDatasetFromTemplate", "li.xml", "li.lms/main"});
    Run({"BuildNetwork", "li.lms/main/Streets_ND"});
    Run({"MakeRouteAnalysisLayer", "li.lms/main/Streets_ND", "layer_name=Route"});
  }

  /// A wrk script that sends a route between two of the places, chosen at random, with each request.
  void WriteRequests() const {
    // Gives a CSV with a header and one "x,y" line for each place, which is already the form of a
    // stop in the request.
    const std::string places = Output(fmt::format(
        "ogr2ogr -f CSV /vsistdout/ '{}' -dialect sqlite -sql 'select ST_X(geom) as x, ST_Y(geom) as y from Places'",
        (folder() / "li.lms/data.gpkg").string()));
    std::vector<std::string> points;
    std::istringstream lines(places);
    std::string line;
    // Drops the header.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      if (!line.empty()) points.push_back(line);
    }
    // The shift below needs a second place to move to.
    if (points.size() < 2) throw std::runtime_error("Liechtenstein has too few places");
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, points.size() - 1);
    std::ofstream script(folder() / "routes.lua");
    script << "local bodies = {\n";
    for (int i = 0; i < kRequestPairs; ++i) {
      const size_t from = pick(random);
      size_t to = pick(random);
      // Moves to the next place, from the last one round to the first. With 500 places, 499 twice
      // becomes 499 and 0.
      if (to == from) to = (to + 1) % points.size();
      // %3B is the encoded semicolon between the two stops, as in "stops=9.52,47.14%3B9.48,47.2".
      script << fmt::format("  \"f=json&returnDirections=false&stops={}%3B{}\",\n", points[from], points[to]);
    }
    // wrk gives each thread its own Lua state, so each starts at the first body and wraps from
    // 1000 back to 1. `server_errors` must be global, since thread:get reads globals only. `done`
    // adds up the threads and prints the line that `Send` looks for.
    script << "}\n"
              "wrk.method = \"POST\"\n"
              "wrk.headers[\"Content-Type\"] = \"application/x-www-form-urlencoded\"\n"
              "local next = 0\n"
              "request = function()\n"
              "  next = next % #bodies + 1\n"
              "  return wrk.format(nil, \"/rest/services/li/RZServer/networkLayers/Route/solve\", nil, bodies[next])\n"
              "end\n"
              // Places on the network's small detached parts answer "no route", which is an answer too; a
              // failure of the server is not.
              "local threads = {}\n"
              "function setup(thread) table.insert(threads, thread) end\n"
              "function init(args) server_errors = 0 end\n"
              "function response(status, headers, body)\n"
              "  if status >= 500 then server_errors = server_errors + 1 end\n"
              "end\n"
              "function done(summary, latency, requests)\n"
              "  local total = 0\n"
              "  for _, thread in ipairs(threads) do total = total + thread:get(\"server_errors\") end\n"
              "  io.write(string.format(\"server errors: %d\\n\", total))\n"
              "end\n";
  }

  fs::path WriteConfig(std::string_view name, int workers) const {
    const fs::path file = folder() / name;
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // server reads it. Doubled braces are literal ones for fmt, and the service name "li" must
    // match the path in wrk's script.
    std::ofstream(file) << fmt::format(
        R"({{"port": 0, "workers": {}, "services": [{{"project": "{}", "name": "li"}}]}})", workers, folder().string());
    return file;
  }

  // Uses the example configuration with only its three addresses changed, so the example itself is
  // put to the test. If one of the texts is no longer in it, the run stops instead of measuring
  // with a wrong port.
  fs::path WriteProxyConfig(int first, int second, int port) const {
    std::ifstream example(fs::path(TRAVEXOR_EXAMPLES) / "server/nginx.conf");
    // The extra parentheses keep this from being parsed as the declaration of a function.
    std::string config((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    const auto replace = [&](const std::string& from, const std::string& to) {
      const size_t at = config.find(from);
      if (at == std::string::npos) throw std::runtime_error("the example of nginx has no " + from);
      config.replace(at, from.size(), to);
    };
    replace("127.0.0.1:8081", fmt::format("127.0.0.1:{}", first));
    replace("127.0.0.1:8082", fmt::format("127.0.0.1:{}", second));
    replace("listen 127.0.0.1:8080", fmt::format("listen 127.0.0.1:{}", port));
    const fs::path proxy = folder() / "proxy";
    // nginx does not create the folder of its logs. This call makes the proxy folder as well.
    fs::create_directories(proxy / "logs");
    std::ofstream(proxy / "nginx.conf") << config;
    return proxy;
  }

  static std::string AddressOf(const std::string& line) {
    const size_t at = line.find("http://");
    if (at == std::string::npos) throw std::runtime_error("travexor-server said: " + line);
    // Without a line break the length wraps to a huge number, which substr cuts to the end of the
    // line.
    return line.substr(at, line.find_first_of("\r\n", at) - at);
  }
  static int PortOf(const std::string& line) {
    const std::string address = AddressOf(line);
    return std::stoi(address.substr(address.rfind(':') + 1));
  }

  Load Send(const std::string& address) const {
    const std::string script = (folder() / "routes.lua").string();
    // A short round first, so that every worker has opened the network.
    Output(fmt::format("wrk -t2 -c{} -d3s -s '{}' '{}' 2>&1", kWorkers, script, address));
    // Sixteen connections are two for each of the eight workers, so a worker that finishes can
    // find another request waiting. Without --latency there would be no "99%" line to read.
    const std::string report =
        Output(fmt::format("wrk -t4 -c{} -d15s --latency -s '{}' '{}' 2>&1", 2 * kWorkers, script, address));
    // The count has no leading zeros, so this text matches a count of zero alone: ten errors print
    // as "10".
    if (report.find("server errors: 0") == std::string::npos) throw std::runtime_error("the server failed:\n" + report);
    return {RequestsPerSecond(report), Percentile99(report)};
  }

  /// The time of the service's description asked with a form body of `kManyParameters` names that it does not know.
  double ManyParametersMilliseconds(const std::string& address) const {
    const fs::path body = folder() / "parameters.txt";
    {
      // The inner block closes the file, so that curl reads it whole.
      std::ofstream file(body);
      // Writes k0=0&k1=1&k2=2 and so on, each name different.
      for (int i = 0; i < kManyParameters; ++i) file << (i ? "&" : "") << "k" << i << "=" << i;
    }
    // curl throws the answer's body away and prints the status and the seconds, such as "200
    // 0.412". --data-binary makes it a POST and sends the file unchanged.
    const std::string answer =
        Output(fmt::format("curl -s -o /dev/null -w '%{{http_code}} %{{time_total}}' "
                           "--data-binary '@{}' '{}/rest/services/li/RZServer?f=json'",
                           body.string(), address));
    if (!answer.starts_with("200 ")) throw std::runtime_error("a request of many parameters was answered " + answer);
    // Skips "200 " and turns seconds into milliseconds: 0.412 becomes 412.
    return std::stod(answer.substr(4)) * 1000;
  }

  // The processes are locals of `MeasureAll`, so they have ended before this member goes.
  const test::ProjectFolder project_;
};

}  // namespace
}  // namespace kovu::bench

int main() {
  // Caught, so that the servers of a failed run are ended on the way out.
  try {
    kovu::bench::ServerUnderLoad().MeasureAll();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
