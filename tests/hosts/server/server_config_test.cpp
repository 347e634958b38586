#include "hosts/server/server_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"

namespace kovu::server {
namespace {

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
  const std::string project = R"("services": [{"project": ")" + folder.path().string() + R"("}])";
  struct Case {
    std::string text;
    std::string refusal;
  };
  const Case cases[] = {
      {"{" + project + R"(, "port": 99999})", "\"port\""},
      {"{" + project + R"(, "workers": "two"})", "\"workers\""},
      {"{" + project + R"(, "fetchHosts": "127.0.0.1"})", "\"fetchHosts\""},
      {"{" + project + R"(, "workers": 0})", "\"workers\" must be at least 1"},
      {R"({"services": [{"project": "nowhere"}]})", "\"project\" names " + (folder.path() / "nowhere").string()},
  };
  for (const Case& c : cases) {
    const std::string refusal = RefusalOf(file, c.text);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.text << ": " << refusal;
  }
  EXPECT_EQ(RefusalOf(file, "{" + project + R"(, "port": 8081})"), "accepted");
}

TEST(ReadConfigFile, TakesARootThatAddressesCanBeginWith) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "server.json";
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
    EXPECT_EQ(OutputUrlPrefix(config), c.taken + L"/rest/directories/output/") << c.root;
  }
}

TEST(ReadConfigFile, RefusesAUsersFileWithoutShowingItsTokens) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "server.json";
  const std::string config =
      R"({"services": [{"project": ")" + folder.path().string() + R"("}], "users": "users.json"})";
  struct Case {
    std::string users;
    std::string refusal;
  };
  const Case cases[] = {
      {R"({"good-token": {"user": "ana"}, "secret-token": "bob"})", "entry 2 must give a token"},
      {R"({"secret-token": {"user": 5, "privileges": []}})", "entry 1 has a \"user\" of the wrong kind"},
      {R"({"secret-token": {"user": "ana", "privileges": "routing"}})", "entry 1 has a \"privileges\""},
      {"{\"secret-token\x01\": {}}", "line 1, column"},
      {"secret-token", "line 1, column"},
  };
  for (const Case& c : cases) {
    std::ofstream(folder.path() / "users.json") << c.users;
    const std::string refusal = RefusalOf(file, config);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.users << ": " << refusal;
    EXPECT_EQ(refusal.find("secret"), std::string::npos) << c.users << ": " << refusal;
  }
}

TEST(ConfigForProject, RefusesAFolderThatIsNotThere) {
  const TemporaryFolder folder;
  EXPECT_EQ(ConfigForProject(folder.path()).services.size(), 1u);
  EXPECT_THROW(ConfigForProject(folder.path() / "missing"), HrException);
}

}  // namespace
}  // namespace kovu::server
