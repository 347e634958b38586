/*
 * Checks how failures reach the user: first when the resource file cannot be loaded, then when
 * collected issues are turned into messages. A holder keeps its path and tries the file again
 * after each failure, so the first test uses one holder throughout while the file behind it
 * changes.
 */
#include "travexor/directions/data/resource_loading.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include "platform/framework/files.h"
#include "tests/support/basics/failures.h"
#include "travexor/directions/data/issues.h"

namespace kovu::DirectionsX {
namespace {

TEST(DirectionsResources, AFailedLoadIsReportedAndTriedAgain) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "Strings.bin";
  DirectionsResourceHolder holder(path);
  const auto messages = Make<Messages>();
  // The file does not exist yet. The message has to name its path.
  EXPECT_FAILS(MakeHResult(0x80045029), void(holder.LoadDirectionsResources(messages)));
  EXPECT_THAT(ToUtf8(messages->All().at(0).text), testing::HasSubstr(path.string()));

  // The text is longer than a header, so the load fails on what the file contains and not on its
  // size.
  WriteFile(path, "This is some other kind of file, and long enough for a header.");
  EXPECT_FAILS(MakeHResult(0x80045029), void(holder.LoadDirectionsResources(messages)));
  // Without messages to write to, the same failure is thrown as the general E_FAIL.
  EXPECT_FAILS(E_FAIL, void(holder.LoadDirectionsResources()));

  // From here on the file is good, so a later failure of the holder can only come from opening it.
  WriteFile(path, ReadFile(DirectionsResourcePath()));
  {
    // A file that is there but cannot be opened is not said to be missing: a socket, which nobody can open, and then a
    // file when the process has too many open. The socket comes first also because the undefined-behaviour
    // sanitizer checks each type that the report uses once, through a pipe that it cannot open once they are all
    // taken.
    const std::filesystem::path socket_path = folder.path() / "socket";
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    // Binding the socket is what creates the entry in the folder.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    DirectionsResourceHolder unopened(socket_path);
    const auto refused = Make<Messages>();
    EXPECT_FAILS(E_FAIL, void(unopened.LoadDirectionsResources(refused)));
    ::close(socket);
    EXPECT_EQ(ToUtf8(refused->All().at(0).text),
              "Cannot read \"" + socket_path.string() + "\": No such device or address.");

    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    // dup returns the lowest free number, so all numbers below it are taken. With that number as
    // the limit, the next open must fail.
    const int lowest_free = dup(STDERR_FILENO);
    close(lowest_free);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again.
    const rlimit full{static_cast<rlim_t>(lowest_free), before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &full);
    const auto failed = Make<Messages>();
    EXPECT_FAILS(E_FAIL, void(holder.LoadDirectionsResources(failed)));
    // The limit is restored before the checks that follow, which may need files of their own.
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(ToUtf8(failed->All().at(0).text), "Cannot read \"" + path.string() + "\": Too many open files.");
  }
  // After all its failures the same holder loads the file, so none of them was remembered.
  EXPECT_FALSE(holder.LoadDirectionsResources().ListDirectionsLanguages().empty());
}

TEST(DirectionsIssues, ErrorsEndTheRunAndWarningsDoNot) {
  const auto messages = Make<Messages>();
  directions_messages issues;
  issues.AddWarning(error_code::missing_string, L"Turn");
  // A warning is passed on, but the run still counts as a success.
  EXPECT_FAILS(S_OK, ReportDirectionsIssues(issues, *messages));

  issues.AddMissingField(L"Streets", L"Name");
  issues.AddErrorWithText(error_code::unknown, L"The disk is gone.");
  EXPECT_FAILS(E_FAIL, ReportDirectionsIssues(issues, *messages));
  // The order is not that of adding: the unknown error comes with its general sentence and its
  // text before the missing field. The warning appears once although there were two reports,
  // because a report empties the issues.
  const std::vector<GPMessage> expected = {
      {Severity::kWarning, 0, L"There is no directions resource string with given identifier [Turn]."},
      {Severity::kError, MakeHResult(0x80045054), L"An error occurred while generating directions."},
      {Severity::kError, MakeHResult(0x80045054), L"The disk is gone."},
      {Severity::kError, MakeHResult(0x80045003), L"Missed required field Name in source Streets."}};
  EXPECT_EQ(messages->All(), expected);
  EXPECT_FALSE(HasDirectionsProblems(issues));
}

}  // namespace
}  // namespace kovu::DirectionsX
