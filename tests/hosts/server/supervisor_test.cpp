#include "hosts/server/supervisor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "hosts/server/http_worker.h"
#include "platform/com/utf8.h"
#include "tests/support/basics/child_process.h"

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
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(WorkerEndLine(7, c.status, config)), c.says);
}

}  // namespace
}  // namespace kovu::server
