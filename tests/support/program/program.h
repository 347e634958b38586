#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/framework/files.h"

namespace kovu::test {

struct ProgramResult {
  /// 128 and the signal's number when a signal ended it.
  int status;
  /// The signal that ended it, or 0 when it exited, even with 128 and more.
  int signal;
  std::string out;
  std::string err;
  double peak_megabytes;

  friend std::ostream& operator<<(std::ostream& stream, const ProgramResult& result) {
    return stream << "status " << result.status << "\n" << result.out << result.err;
  }
};

/// The file of the real `travexor` program, for a test that starts it otherwise than RunningProgram does.
const char* ProgramFile();

/// The real `travexor` program in a process of its own, with `folder` as its current folder. It takes SIGINT and
/// SIGTERM as a command in the foreground does, whatever the test was started with.
class RunningProgram {
 public:
  RunningProgram(const std::filesystem::path& folder, std::vector<std::string> arguments);

  pid_t pid() const { return pid_; }
  /// Waits, for a few seconds at most, until the program handles SIGINT itself or has ended, so that a signal sent
  /// then reaches its work.
  void AwaitInterruptHandler() const;
  /// What it has written to standard error so far.
  std::string ErrSoFar() const;
  ProgramResult Wait();

 private:
  TemporaryFolder streams_;
  pid_t pid_ = 0;
};

/// An empty folder to run the program in.
class ProjectFolder {
 public:
  const std::filesystem::path& path() const { return folder_.path(); }
  /// The text of a path within it.
  std::wstring operator/(std::string_view relative) const { return PathText(path() / relative); }

  ProgramResult Run(std::vector<std::string> arguments) const {
    return RunningProgram(path(), std::move(arguments)).Wait();
  }

  /// A hash of each file within it, to show that nothing has changed.
  std::map<std::filesystem::path, size_t> Fingerprint() const;

 private:
  TemporaryFolder folder_;
};

}  // namespace kovu::test

/// Expects the program to succeed, and shows what it printed if it does not.
#define ASSERT_RUNS(project, ...)                                         \
  do {                                                                    \
    const ::kovu::test::ProgramResult ran = (project).Run({__VA_ARGS__}); \
    ASSERT_EQ(ran.status, 0) << ran;                                      \
  } while (false)
