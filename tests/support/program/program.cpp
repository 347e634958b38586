/*
 * Starts the program with posix_spawn, sends its two output streams to files in a temporary folder
 * and reads them back for the test. The constructor sets the process ID that the other methods
 * use. Wait reaps the process, so signals and AwaitInterruptHandler belong before it.
 */
#include "tests/support/program/program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <system_error>

namespace kovu::test {

const char* ProgramFile() { return TRAVEXOR_PROGRAM; }

RunningProgram::RunningProgram(const std::filesystem::path& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TRAVEXOR_PROGRAM);
  std::vector<char*> argv;
  // The pointers are taken after the insertion above, which may move the strings. The array must
  // end with a null pointer.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  for (const auto& [descriptor, name] : {std::pair(STDOUT_FILENO, "out"), std::pair(STDERR_FILENO, "err")}) {
    // Files, unlike pipes, never fill up and block the program while the test is not reading.
    posix_spawn_file_actions_addopen(&actions, descriptor, (streams_.path() / name).c_str(), O_WRONLY | O_CREAT, 0600);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t taken;
  sigemptyset(&taken);
  for (const int signal : {SIGINT, SIGTERM}) sigaddset(&taken, signal);
  // An ignored signal stays ignored across exec, so both are reset to their default action here.
  posix_spawnattr_setsigdefault(&attributes, &taken);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int error = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::system_error(error, std::generic_category(), TRAVEXOR_PROGRAM);
}

void RunningProgram::AwaitInterruptHandler() const {
  for (int tries = 0; tries < 1000; ++tries) {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("State:") && line.find('Z') != line.npos) return;
      // The mask is hexadecimal with signal n at bit n - 1: SIGINT is 2, so a mask of 2 shifted
      // right by 1 gives 1.
      if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0) return;
    }
    usleep(5000);
  }
}

std::string RunningProgram::ErrSoFar() const { return ReadFile(streams_.path() / "err"); }

ProgramResult RunningProgram::Wait() {
  int status = 0;
  rusage usage{};
  wait4(pid_, &status, 0, &usage);
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // SIGKILL gives status 137 and signal 9, whereas exit(137) gives 137 and 0. Linux reports
  // ru_maxrss in kilobytes.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + signal, signal, ReadFile(streams_.path() / "out"),
          ReadFile(streams_.path() / "err"), static_cast<double>(usage.ru_maxrss) / 1024};
}

std::map<std::filesystem::path, size_t> ProjectFolder::Fingerprint() const {
  std::map<std::filesystem::path, size_t> hashes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path())) {
    hashes[entry.path()] = entry.is_regular_file() ? std::hash<std::string>()(ReadFile(entry.path())) : 0;
  }
  return hashes;
}

}  // namespace kovu::test
