#include "platform/framework/zip_archive.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/zip_by_hand.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

/// An archive written by hand: a folder entry first, then the files, deflated and stored by turns.
std::string Archive(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<test::ZipEntry> entries{{.name = "data/"}};
  bool deflate = false;
  for (const auto& [name, content] : files) entries.push_back({name, content, deflate = !deflate});
  return test::ZipByHand(entries);
}

// An entry whose name another entry takes for a file where it has a folder, or the other way round, is refused with its
// name, and so are names with control characters.
TEST(ZipArchive, ClashingOrControlNamesAreRefused) {
  TemporaryFolder folder;
  using Files = std::vector<std::pair<std::string, std::string>>;
  const struct {
    Files files;
    std::string named;  ///< The entry that the error names; none when empty.
  } cases[] = {
      {{{"data/x", "file"}, {"data/x/y", "below"}}, "data/x/y"},
      {{{"data/x/y", "below"}, {"data/x", "file"}}, "data/x"},
      {{{std::string("data/a\0b", 8), "x"}}, ""},
      {{{"data/a\nb", "x"}}, ""},
  };
  for (const auto& [files, named] : cases) {
    WriteFile(folder.path() / "a.zip", Archive(files));
    fs::remove_all(folder.path() / "out");
    fs::create_directory(folder.path() / "out");
    const test::Outcome outcome = test::OutcomeOf([&] { ExtractZip(folder.path() / "a.zip", folder.path() / "out"); });
    EXPECT_EQ(outcome.code, E_INVALIDARG) << files.front().first;
    if (!named.empty()) {
      EXPECT_NE(outcome.description.find("the entry " + named + " cannot"), std::string::npos) << outcome.description;
    }
  }
}

TEST(ZipArchive, ExtractsStoredAndDeflatedEntries) {
  TemporaryFolder folder;
  const std::string text(5000, 'x');
  WriteFile(folder.path() / "a.zip", Archive({{"data/a.txt", text}, {"data/b/c.txt", "hello"}}));
  std::vector<std::string> names;
  for (const ZipEntry& entry : ListZip(folder.path() / "a.zip")) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"data/", "data/a.txt", "data/b/c.txt"}));
  fs::create_directory(folder.path() / "out");
  ExtractZip(folder.path() / "a.zip", folder.path() / "out");
  EXPECT_EQ(ReadFile(folder.path() / "out/data/a.txt"), text);
  EXPECT_EQ(ReadFile(folder.path() / "out/data/b/c.txt"), "hello");
}

// A link that somebody left in the folder, anywhere on an entry's way, is refused and not followed; so are names that
// climb out of the folder. The error names the entry, and nothing outside the folder changes.
TEST(ZipArchive, AnEntryNeverLeavesTheFolder) {
  struct Case {
    std::string entry;
    std::string link;  ///< Below the folder: to "outside", or to the file in it for a file's name; none when empty.
  };
  for (const Case& hostile :
       {Case{"data/a/b/c.txt", "data/a"}, Case{"data/a/b/", "data/a"}, Case{"data/kept.txt", "data/kept.txt"},
        Case{"data/../../up.txt", ""}, Case{"/tmp/travexor-absolute.txt", ""}}) {
    TemporaryFolder folder;
    const fs::path out = folder.path() / "out";
    const fs::path outside = folder.path() / "outside";
    fs::create_directories(out / "data");
    fs::create_directory(outside);
    WriteFile(outside / "kept.txt", "theirs");
    if (!hostile.link.empty()) {
      fs::create_symlink(hostile.link.ends_with(".txt") ? outside / "kept.txt" : outside, out / hostile.link);
    }
    WriteFile(folder.path() / "a.zip", Archive({{hostile.entry, "ours"}}));
    const test::Outcome outcome = test::OutcomeOf([&] { ExtractZip(folder.path() / "a.zip", out); });
    EXPECT_EQ(outcome.code, E_INVALIDARG) << hostile.entry;
    EXPECT_NE(outcome.description.find(hostile.entry), std::string::npos) << outcome.description;
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(outside), {}), 1) << hostile.entry;
    EXPECT_EQ(ReadFile(outside / "kept.txt"), "theirs") << hostile.entry;
    EXPECT_FALSE(fs::exists("/tmp/travexor-absolute.txt"));
  }
}

// Folders nest, names may hold any letters, and a second extraction into the same folder replaces the files.
TEST(ZipArchive, ExtractsNestedFoldersAgainIntoTheSameFolder) {
  TemporaryFolder folder;
  const fs::path out = folder.path() / "out";
  fs::create_directory(out);
  for (const std::string content : {"first", "second"}) {
    WriteFile(folder.path() / "a.zip", Archive({{"data/Straße/車/ünï.txt", content}, {"data/Straße/top.txt", "t"}}));
    ExtractZip(folder.path() / "a.zip", out);
    EXPECT_EQ(ReadFile(out / "data/Straße/車/ünï.txt"), content);
    EXPECT_EQ(ReadFile(out / "data/Straße/top.txt"), "t");
  }
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(out), {}), 5);
}

// Damaged archives, made by flipping and cutting bytes of a sound one, are refused with E_INVALIDARG or extracted;
// nothing is written beside the folder, and nothing else is thrown.
TEST(ZipArchive, DamagedArchivesFailCleanly) {
  TemporaryFolder folder;
  const std::string sound = Archive({{"data/a.txt", std::string(3000, 'y') + "z"}, {"data/b.txt", "hello"}});
  std::mt19937 random(20261228);
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = sound;
    if (round % 5 == 0) damaged.resize(random() % damaged.size());
    for (int flips = 1 + random() % 4; flips > 0 && !damaged.empty(); --flips)
      damaged[random() % damaged.size()] = static_cast<char>(random());
    const fs::path archive = folder.path() / "in.zip";
    const fs::path out = folder.path() / "out";
    WriteFile(archive, damaged);
    fs::remove_all(out);
    fs::create_directory(out);
    try {
      ExtractZip(archive, out, 1 << 20);
    } catch (const HrException& error) {
      ASSERT_EQ(error.Code(), E_INVALIDARG) << round;
    }
    size_t beside = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      beside += entry.path() != archive && entry.path() != out;
    ASSERT_EQ(beside, 0u) << round;
  }
}

}  // namespace
}  // namespace kovu
