#include "tests/support/program/program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

namespace kovu::test {

RunningProgram::RunningProgram(const std::filesystem::path& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TRAVEXOR_PROGRAM);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  for (const auto& [descriptor, name] : {std::pair(STDOUT_FILENO, "out"), std::pair(STDERR_FILENO, "err")}) {
    posix_spawn_file_actions_addopen(&actions, descriptor, (streams_.path() / name).c_str(), O_WRONLY | O_CREAT, 0600);
  }
  const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::system_error(error, std::generic_category(), TRAVEXOR_PROGRAM);
}

ProgramResult RunningProgram::Wait() {
  int status = 0;
  rusage usage{};
  wait4(pid_, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(streams_.path() / "out"),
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
