#include "hosts/server/http_worker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kovu::server {
namespace {

struct Ending {
  int status = 0;
  std::string answer;
};

/// How a worker whose request outlives its time ends, and what the client at `answered` of a socket pair reads.
Ending RequestThatOutlivesItsTime(bool answered) {
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const pid_t worker = fork();
  if (worker == 0) {
    AnswerTimeOutOn(ends[1]);
    if (!answered) AnswerTimeOutOn(-1);
    raise(SIGALRM);
    _exit(0);
  }
  close(ends[1]);
  Ending ending;
  waitpid(worker, &ending.status, 0);
  char buffer[512];
  for (ssize_t part; (part = read(ends[0], buffer, sizeof buffer)) > 0;) ending.answer.append(buffer, part);
  close(ends[0]);
  return ending;
}

TEST(AnswerTimeOutOn, TellsTheClientThatItsRequestRanPastTheTimeLimit) {
  const Ending answered = RequestThatOutlivesItsTime(true);
  EXPECT_TRUE(WIFSIGNALED(answered.status) && WTERMSIG(answered.status) == SIGALRM);
  EXPECT_TRUE(answered.answer.starts_with("HTTP/1.1 503")) << answered.answer;
  EXPECT_NE(answered.answer.find("ran past the server's time limit"), std::string::npos) << answered.answer;

  // Between requests the signal answers no one.
  const Ending between = RequestThatOutlivesItsTime(false);
  EXPECT_TRUE(WIFSIGNALED(between.status) && WTERMSIG(between.status) == SIGALRM);
  EXPECT_EQ(between.answer, "");
}

}  // namespace
}  // namespace kovu::server
