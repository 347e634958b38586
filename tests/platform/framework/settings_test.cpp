/*
 * Settings named as registry keys are read from a JSON file, edited in it, and reported on when
 * they can't be used. The tests write that file by hand or through EditUserSettings, then read it
 * back with GetRegInt and GetRegString, whose last argument is the value for a setting that is
 * absent or unfit. Environment variables, the umask, the current folder and the notes on unusable
 * settings belong to the whole process, so tests that change them put them back, and the test that
 * counts notes clears them first.
 */
#include "platform/framework/settings.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/basics/failures.h"
#include "tests/support/basics/private_settings.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

constexpr std::wstring_view kKey = L"Software\\KOVU\\Solver\\";

// The file spells the names in another case than kKey does, and each part of the key is one nested
// object.
TEST(Settings, AreReadWhateverTheirCaseAndJsonType) {
  const test::PrivateSettings settings;
  // Nothing has been written yet, so the default comes back.
  EXPECT_EQ(GetRegInt(kKey, L"Threads", 7), 7);
  WriteFile(settings.path(),
            R"({"software": {"Kovu": {"solver": {"threads": 4, "On": true, "Factor": 2.5, "N": "-3"}}}})");
  EXPECT_EQ(GetRegInt(kKey, L"Threads", 7), 4);
  EXPECT_EQ(GetRegInt(kKey, L"On", 0), 1);
  EXPECT_EQ(GetRegInt(kKey, L"N", 0), -3);
  // 2.5 is no whole number: it is not cut to 2 but gives way to the default, while the same value
  // still reads as text.
  EXPECT_EQ(GetRegInt(kKey, L"Factor", 7), 7);
  EXPECT_EQ(GetRegString(kKey, L"Factor"), L"2.5");
  {
    // The scoped value 1 wins over the 4 in the file, and ends with this block.
    const ScopedSetting threads(kKey, L"Threads", 1);
    EXPECT_EQ(GetRegInt(kKey, L"Threads", 7), 1);
  }
  // THREADS must replace the member "threads", not stand beside it, and the edit must leave On as
  // it was.
  EditUserSettings([](SettingsTree& tree) { tree.Set(kKey, L"THREADS", 5); });
  EXPECT_EQ(GetRegInt(kKey, L"Threads", 7), 5);
  EXPECT_EQ(GetRegInt(kKey, L"On", 0), 1);
}

// A settings file may hold secrets: one made here is private whatever the umask, and one that was there keeps its mode.
TEST(Settings, AFileMadeByAnEditAndItsFoldersArePrivateAndOneThatWasThereKeepsItsMode) {
  const test::PrivateSettings settings;
  // With a umask of 0 nothing is masked out, so the mode seen below is the one that the edit
  // itself asked for.
  const mode_t umask_before = umask(0);
  EditUserSettings([](SettingsTree& tree) { tree.Set(kKey, L"Threads", 5); });
  umask(umask_before);
  EXPECT_EQ(std::filesystem::status(settings.path()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Group read makes the mode 0640, which differs from the 0600 of a new file, so a file made
  // afresh by the edit would show.
  std::filesystem::permissions(settings.path(), std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write |
                                                    std::filesystem::perms::group_read);
  EditUserSettings([](SettingsTree& tree) { tree.Set(kKey, L"Threads", 6); });
  EXPECT_EQ(std::filesystem::status(settings.path()).permissions(), std::filesystem::perms::owner_read |
                                                                        std::filesystem::perms::owner_write |
                                                                        std::filesystem::perms::group_read);
  EXPECT_EQ(GetRegInt(kKey, L"Threads", 7), 6);

  // So are the folders made for it: in one that others could write, they could put a file of their own in its place.
  const TemporaryFolder home;
  // Neither folder exists yet, so the edit has to make both.
  const test::ScopedVariable elsewhere("TRAVEXOR_SETTINGS", home.path() / "config" / "travexor" / "settings.json");
  umask(0);
  EditUserSettings([](SettingsTree& tree) { tree.Set(kKey, L"Threads", 8); });
  umask(umask_before);
  for (const std::filesystem::path& folder : {home.path() / "config", home.path() / "config" / "travexor"}) {
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all) << folder;
  }
  EXPECT_EQ(GetRegInt(kKey, L"Threads", 7), 8);
}

// The user's folder for settings is a whole path: one given from the current folder is no such folder, so that the
// settings that a command reads do not change with the folder that it runs in.
TEST(Settings, AFolderForSettingsFromTheCurrentFolderIsPassedOver) {
  // The values 2, 3 and the default 7 tell which file was read, if any.
  const TemporaryFolder folder;
  fs::create_directories(folder.path() / "home/.config/travexor");
  fs::create_directories(folder.path() / "here/config/travexor");
  WriteFile(folder.path() / "home/.config/travexor/settings.json",
            R"({"Software": {"KOVU": {"Solver": {"Threads": 2}}}})");
  WriteFile(folder.path() / "here/config/travexor/settings.json",
            R"({"Software": {"KOVU": {"Solver": {"Threads": 3}}}})");
  // The text is copied because unsetenv may invalidate the pointer; afterwards the pointer only
  // tells whether the variable was set.
  const char* const kept = std::getenv("TRAVEXOR_SETTINGS");
  const std::string named = kept ? kept : "";
  unsetenv("TRAVEXOR_SETTINGS");
  const fs::path current = fs::current_path();
  // From here the relative "config" would lead to the file that holds 3.
  fs::current_path(folder.path() / "here");
  int threads = 0;
  {
    const test::ScopedVariable home("HOME", folder.path() / "home");
    const test::ScopedVariable relative("XDG_CONFIG_HOME", "config");
    threads = GetRegInt(kKey, L"Threads", 7);
  }
  // The folder and the variable are restored before the check, and before the temporary folder
  // goes.
  fs::current_path(current);
  if (kept) setenv("TRAVEXOR_SETTINGS", named.c_str(), 1);
  EXPECT_EQ(threads, 2);
}

TEST(Settings, AValueThatIsNoNumberIsToldOnce) {
  const test::PrivateSettings settings;
  // Other tests in this process may have left notes, as the first one does by reading Factor as a
  // whole number.
  ForgetUnusableSettings();
  WriteFile(settings.path(), R"({"Software": {"KOVU": {"Solver": {"Threads": "lots", "Factor": 3.5, "On": true}}}})");
  // The second round repeats the same unusable reads, yet two notes are expected, not four. A
  // missing setting and a boolean leave none.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(GetRegInt(kKey, L"Threads", 7), 7);
    EXPECT_EQ(GetRegInt(kKey, L"Factor", 7), 7);
    EXPECT_EQ(GetRegInt(kKey, L"On", 0), 1);
    EXPECT_EQ(GetRegInt(kKey, L"Missing", 0), 0);
  }
  EXPECT_THAT(TakeUnusableSettings(),
              testing::ElementsAre(LR"(The setting "Software\KOVU\Solver\Threads" is "lots", which is no whole )"
                                   LR"(number of 32 bits, and is not used.)",
                                   testing::HasSubstr(LR"(Factor" is 3.5,)")));
  // Taking the notes also empties the list.
  EXPECT_THAT(TakeUnusableSettings(), testing::IsEmpty());
}

TEST(Settings, ADamagedFileGivesDefaultsAndIsNotOverwritten) {
  const test::PrivateSettings settings;
  WriteFile(settings.path(), "{oops");
  EXPECT_EQ(GetRegString(kKey, L"Folder", L"default"), L"default");
  // The edit changes nothing, yet it fails, since a file that can't be parsed can't be edited
  // without losing what it holds.
  EXPECT_FAILS(E_INVALIDARG, EditUserSettings([](SettingsTree&) {}));
  EXPECT_EQ(ReadFile(settings.path()), "{oops");
  ASSERT_EQ(SettingsFileProblems().size(), 1u);
  // The message names the file and the parser's complaint but quotes none of the content.
  EXPECT_THAT(SettingsFileProblems()[0],
              testing::AllOf(testing::HasSubstr(PathText(settings.path())), testing::HasSubstr(L"Invalid JSON"),
                             testing::Not(testing::HasSubstr(L"{o")), testing::EndsWith(L".")));
  // This is valid JSON, but settings need an object at the top.
  WriteFile(settings.path(), "[1]");
  EXPECT_THAT(SettingsFileProblems(), testing::ElementsAre(testing::HasSubstr(L"does not hold a JSON object")));
  // The problems follow the file as it is now, so a mended file clears them.
  WriteFile(settings.path(), "{}");
  EXPECT_THAT(SettingsFileProblems(), testing::IsEmpty());
}

}  // namespace
}  // namespace kovu
