/*
 * Checks how the server's JSON configuration is read, refused or warned about, and how the output
 * folders and addresses of its services follow from it. Each test writes its files into a
 * temporary folder of its own and reads them back through ReadConfigFile, or starts from a bare
 * project folder with ConfigForProject. A refusal arrives as an HrException whose description is
 * searched for the expected words, while an unknown member only adds a warning to the config.
 * PrepareOutputFolders runs on a finished config.
 */
#include "hosts/server/server_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"

namespace kovu::server {
namespace {

// Replaces the content of `file` with `text` and gives the description of the refusal in UTF-8, or
// "accepted" when reading succeeds. The stream is a temporary that closes at the end of its
// statement, so the text is on disk before it is read. An exception of another type passes through
// and fails the test.
std::string RefusalOf(const std::filesystem::path& file, std::string_view text) {
  std::ofstream(file) << text;
  try {
    ReadConfigFile(file);
  } catch (const HrException& error) {
    return ToUtf8(error.GetErrorDescription());
  }
  return "accepted";
}

TEST(ReadConfigFile, RefusesAMemberByItsName) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "server.json";
  // Has no outer braces, so that a case can add the member under test beside a valid service.
  const std::string project = R"("services": [{"project": ")" + folder.path().string() + R"("}])";
  struct Case {
    std::string text;
    std::string refusal;
  };
  // A relative project is taken from the folder of the configuration file: "." is that folder, and
  // "nowhere" is reported with its full path below it. Limits are checked whether given as a
  // number or as a text, and the message repeats the text as it stands, which is why " -0.5"
  // appears after two spaces.
  const Case cases[] = {
      {"{" + project + R"(, "port": 99999})", "\"port\""},
      {"{" + project + R"(, "workers": "two"})", "\"workers\""},
      {"{" + project + R"(, "fetchHosts": "127.0.0.1"})", "\"fetchHosts\""},
      {"{" + project + R"(, "workers": 0})", "\"workers\" must be at least 1"},
      {"{" + project + R"(, "users": {"tok-secret": "ana"}})", "\"users\" must be a text"},
      {"{" + project + R"(, "outputDirectory": 5})", "\"outputDirectory\" must be a text"},
      {"{" + project + R"(, "owningSystem": {"url": "https://portal", "tokenFile": true}})", "\"tokenFile\""},
      {R"({"services": {"project": "."}})", "\"services\" must be an array"},
      {R"({"services": [{"project": ".", "properties": "CheckPrivilege"}]})", "\"properties\" must be an object"},
      {R"({"services": [{"project": ".", "name": 7}]})", "\"name\" must be a text"},
      // A limit below 0 would refuse every solve as exceeding it.
      {R"({"services": [{"project": ".", "properties": {"Route_MaxStops": "-1"}}]})",
       "\"Route_MaxStops\" is -1, and a limit of the service cannot be below 0"},
      {R"({"services": [{"project": ".", "properties": {"ClosestFacility_MaxFacilitiesToFind": -2}}]})",
       "\"ClosestFacility_MaxFacilitiesToFind\" is -2"},
      {R"({"services": [{"project": ".", "properties": {"serviceArea_maxBreakValue_Time": " -0.5"}}]})",
       "\"serviceArea_maxBreakValue_Time\" is  -0.5"},
      {R"({"services": [{"project": "nowhere"}]})", "\"project\" names " + (folder.path() / "nowhere").string()},
      {R"({"services": [{"project": ".", "name": ".."}]})", "\"name\" of a service cannot be \"..\""},
      {R"({"services": [{"project": ".", "name": "a/b"}]})", "\"name\" of a service cannot be \"a/b\""},
      {R"({"services": [{"project": ".", "name": ""}]})", "\"name\" of a service cannot be \"\""},
      // Addresses find a service by its name in any case, so the second would never be reached.
      {R"({"services": [{"project": ".", "name": "town"}, {"project": ".", "name": "Town"}]})",
       "\"name\" \"Town\" is that of an earlier service"},
      {R"({"services": [{"project": "."}, {"project": "."}]})", "is that of an earlier service"},
  };
  for (const Case& c : cases) {
    const std::string refusal = RefusalOf(file, c.text);
    // Looks for a part of the message only, so a case can name just the member that must appear in
    // it.
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.text << ": " << refusal;
  }
  EXPECT_EQ(RefusalOf(file, "{" + project + R"(, "port": 8081})"), "accepted");
  // The bounds of the check: a limit of exactly 0 passes, -1 passes for properties that are not
  // limits, and a limit that is no number, "abc", is not refused here.
  EXPECT_EQ(RefusalOf(file, R"({"services": [{"project": ".", "properties": {"Route_MaxStops": "0",
            "Route_ForceHierarchyBeyondDistance": "-1", "defaultOutSR": "-1", "Route_MaxBarriers": "abc"}}]})"),
            "accepted");
  // The value is not quoted: users given in the file itself are secrets.
  EXPECT_EQ(RefusalOf(file, "{" + project + R"(, "users": {"tok-secret": "ana"}})").find("tok-secret"),
            std::string::npos);
}

TEST(ReadConfigFile, WarnsOfMembersThatItDoesNotKnow) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "server.json";
  // The unknown members sit at three depths: the top level, "owningSystem" and a service. The
  // warnings come in that order, although the service stands first in the text.
  std::ofstream(file) << R"({"services": [{"project": ".", "propertes": {}}], "requestTimeLimitMs": 1000,
                             "owningSystem": {"url": "https://portal", "token": "x"}, "workers": 1})";
  const ServerConfig config = ReadConfigFile(file);
  // Stops the test on another count, since the lines below index into the list.
  ASSERT_EQ(config.warnings.size(), 3u);
  const std::wstring path = PathText(file);
  EXPECT_EQ(config.warnings[0], path + L": \"requestTimeLimitMs\" is not a setting of the server and is not used.");
  EXPECT_EQ(config.warnings[1],
            path + L": \"owningSystem\" member \"token\" is not a setting of the server and is not used.");
  EXPECT_EQ(config.warnings[2], path + L": a service's \"propertes\" is not a setting of the server and is not used.");
  // The 1000 given under the unknown name has no effect, and the limit keeps its default.
  EXPECT_EQ(config.request_time_limit.count(), 60'000);
  // Writes over the same file with known members only, so the second reading must start with no
  // warnings.
  std::ofstream(file) << R"({"services": [{"project": ".", "properties": {"CheckPrivilege": "true"}}], "port": 8081})";
  EXPECT_TRUE(ReadConfigFile(file).warnings.empty());
}

TEST(ReadConfigFile, TakesARootThatAddressesCanBeginWith) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "server.json";
  // Ends after "root": so that each use appends a value and the closing brace.
  const std::string project = R"({"services": [{"project": ")" + folder.path().string() + R"("}], "root": )";
  EXPECT_NE(RefusalOf(file, project + R"("travexor"})").find("\"root\" must begin with \"/\""), std::string::npos);
  struct Case {
    std::string root;
    std::wstring taken;
  };
  const Case cases[] = {{R"("/travexor")", L"/travexor"}, {R"("/travexor/")", L"/travexor"}, {R"("/")", L""}};
  for (const Case& c : cases) {
    std::ofstream(file) << project + c.root + "}";
    const ServerConfig config = ReadConfigFile(file);
    EXPECT_EQ(config.root, c.taken) << c.root;
    // The root loses its trailing "/" because the prefix adds one: "/travexor/" gives
    // "/travexor/rest/directories/output/", and "/" becomes empty and gives
    // "/rest/directories/output/", not one that starts with "//".
    EXPECT_EQ(OutputUrlPrefix(config), c.taken + L"/rest/directories/output/") << c.root;
  }
}

TEST(ReadConfigFile, RefusesAUsersFileWithoutShowingItsTokens) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "server.json";
  // "users" is a text here, which names a file beside the configuration. This text stays the same
  // for all cases, and only the content of users.json changes.
  const std::string config =
      R"({"services": [{"project": ")" + folder.path().string() + R"("}], "users": "users.json"})";
  struct Case {
    std::string users;
    std::string refusal;
  };
  // Messages point to an entry by its number, counted from 1, or to a line and column when the
  // text is not JSON, because quoting the entry would show its token. A raw control character
  // inside a string, as in the fifth case, also makes the text invalid JSON.
  const Case cases[] = {
      {R"({"good-token": {"user": "ana"}, "secret-token": "bob"})", "entry 2 must give a token"},
      // A request without a token would hold the privileges of an empty one.
      {R"({"good-token": {"user": "ana"}, "": {"user": "secret", "privileges": []}})",
       "entry 2 has an empty token, which would be that of every request without one"},
      {R"({"secret-token": {"user": 5, "privileges": []}})", "entry 1 has a \"user\" of the wrong kind"},
      {R"({"secret-token": {"user": "ana", "privileges": "routing"}})", "entry 1 has a \"privileges\""},
      {"{\"secret-token\x01\": {}}", "line 1, column"},
      {"secret-token", "line 1, column"},
  };
  for (const Case& c : cases) {
    std::ofstream(folder.path() / "users.json") << c.users;
    const std::string refusal = RefusalOf(file, config);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.users << ": " << refusal;
    // Every case has the word "secret" in a token, a user name or the broken text, so finding it
    // in the message means that content of the file was shown.
    EXPECT_EQ(refusal.find("secret"), std::string::npos) << c.users << ": " << refusal;
  }
}

TEST(PrepareOutputFolders, GivesAServiceWhoseNameIsNoPlainWordItsFolderAndAnEncodedAddress) {
  const TemporaryFolder folder;
  const std::filesystem::path project = folder.path() / "Zürich";
  std::filesystem::create_directory(project);
  const std::filesystem::path file = folder.path() / "server.json";
  // Two services may share a project as long as their names differ. The first has no name and
  // takes that of its project folder.
  std::ofstream(file) << R"({"services": [{"project": "Zürich"}, {"project": "Zürich", "name": "Vaduz Süd"}],
                             "outputDirectory": "out"})";
  ServerConfig config = ReadConfigFile(file);
  PrepareOutputFolders(config);
  ASSERT_EQ(config.services.size(), 2u);
  EXPECT_EQ(config.services[0].name, L"Zürich");
  // The address carries the UTF-8 bytes of the name percent-encoded, "ü" as %C3%BC and a space as
  // %20, while the folder on disk keeps the plain name.
  EXPECT_EQ(config.services[0].output_url, L"/rest/directories/output/Z%C3%BCrich/");
  EXPECT_EQ(config.services[1].output_url, L"/rest/directories/output/Vaduz%20S%C3%BCd/");
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "out" / "Vaduz Süd"));
  // A config made from the folder alone, without a file, names its service by the same rule.
  EXPECT_EQ(ConfigForProject(project).services[0].name, L"Zürich");
}

TEST(PrepareOutputFolders, SaysWhyAServicesFolderCannotBeMade) {
  const TemporaryFolder folder;
  // A regular file stands where the output directory should be, so no service folder can be made
  // below it.
  WriteFile(folder.path() / "out", "a file");
  ServerConfig config = ConfigForProject(folder.path());
  config.output_directory = folder.path() / "out";
  // Stays empty if nothing is thrown, and the check of its ending then fails, so a missing
  // exception does not go unnoticed.
  std::wstring said;
  try {
    PrepareOutputFolders(config);
  } catch (const HrException& error) {
    said = error.GetErrorDescription();
  }
  // Only the ending is compared: the reason is the system's own text for a path that runs through
  // something that is not a directory.
  EXPECT_TRUE(said.ends_with(L" cannot be made: Not a directory.")) << ToUtf8(said);
}

TEST(ConfigForProject, RefusesAFolderThatIsNotThere) {
  const TemporaryFolder folder;
  EXPECT_EQ(ConfigForProject(folder.path()).services.size(), 1u);
  // A missing folder throws at once instead of giving a config whose service has no project behind
  // it.
  EXPECT_THROW(ConfigForProject(folder.path() / "missing"), HrException);
}

}  // namespace
}  // namespace kovu::server
