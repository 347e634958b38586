#include "travexor/traffic/providers/speed_file.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "travexor/traffic/providers/gzip_file.h"
#include "travexor/traffic/providers/incident_file.h"
#include "travexor/traffic/providers/temporary_folders.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

constexpr double kSlice = 1.0 / 96;
const OleDate kBase{45413.5};

SpeedFileHeader FourSlices() {
  SpeedFileHeader header{kBase, SpeedFileKind::kPredicted, {}};
  for (int i = 0; i < 4; ++i) header.slices.push_back({{kBase.days + i * kSlice}, {kBase.days + (i + 1) * kSlice}});
  return header;
}

std::filesystem::path WriteFile(const std::filesystem::path& folder, const SpeedFileHeader& header,
                                const std::vector<std::pair<std::wstring, std::vector<float>>>& records) {
  SpeedFileWriter writer(folder);
  writer.BeginSpeedFile(header.base_time, header.kind);
  for (const SpeedSlice& slice : header.slices) writer.AddTimeSlice(slice);
  for (const auto& [location, speeds] : records) writer.WriteSpeedRecord(location, speeds);
  writer.Close();
  return writer.files().empty() ? std::filesystem::path() : writer.files().front();
}

TEST(SpeedFile, ReadsBackRecordsPaddedToTheSlicesAndEndsAfterTheLast) {
  const TemporaryFolder folder;
  // A feed may give a code with a zero in it: it reads back whole, for the key converter to refuse by its name.
  const std::wstring zero_inside = L"D01N0" + std::wstring(2, L'\0') + L"12";
  const auto path = WriteFile(folder.path(), FourSlices(),
                              {{L"D01N04523", {50, 42.5f}}, {L"D01-04523", {1, 2, 3, 4, 5}}, {zero_inside, {7}}});
  EXPECT_EQ(path.filename().string().substr(0, 3), "spd");
  EXPECT_EQ(path.extension(), ".dat");

  SpeedFileReader reader(path);
  EXPECT_EQ(reader.header().kind, SpeedFileKind::kPredicted);
  EXPECT_EQ(reader.header().slices.size(), 4u);
  std::wstring location;
  std::vector<float> speeds;
  ASSERT_TRUE(reader.ReadSpeedRecord(location, speeds));
  EXPECT_EQ(location, L"D01N04523");
  EXPECT_THAT(speeds, ElementsAre(50, 42.5f, -1, -1));
  ASSERT_TRUE(reader.ReadSpeedRecord(location, speeds));
  EXPECT_THAT(speeds, ElementsAre(1, 2, 3, 4));
  ASSERT_TRUE(reader.ReadSpeedRecord(location, speeds));
  EXPECT_EQ(location, zero_inside);
  EXPECT_THAT(speeds, ElementsAre(7, -1, -1, -1));
  EXPECT_FALSE(reader.ReadSpeedRecord(location, speeds));
}

TEST(SpeedFile, AFileIsMadeByItsFirstRecordAndTakesNoSliceAfterIt) {
  const TemporaryFolder folder;
  EXPECT_TRUE(WriteFile(folder.path(), FourSlices(), {}).empty());

  SpeedFileWriter writer(folder.path());
  writer.BeginSpeedFile(kBase, SpeedFileKind::kFlowSlices);
  writer.AddTimeSlice({kBase, {kBase.days + kSlice}});
  writer.WriteSpeedRecord(L"105+00001", std::vector<float>{30});
  EXPECT_THROW(writer.AddTimeSlice({{kBase.days + kSlice}, {kBase.days + 2 * kSlice}}), HrException);
}

TEST(SpeedFile, ARecordThatCannotReachTheDiskFailsTheFileAndLeavesNone) {
  const TemporaryFolder folder;
  SpeedFileWriter writer(folder.path());
  writer.BeginSpeedFile(kBase, SpeedFileKind::kPredicted);
  for (const SpeedSlice& slice : FourSlices().slices) writer.AddTimeSlice(slice);
  // Every record fits the stream's buffer, so only closing the file meets the disk's limit.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  for (int i = 0; i < 10; ++i) writer.WriteSpeedRecord(L"105+0000" + std::to_wstring(i), std::vector<float>{30});
  std::wstring said;
  try {
    writer.Close();
  } catch (const HrException& error) {
    said = error.GetErrorDescription();
  }
  EXPECT_THAT(said, testing::EndsWith(L": File too large."));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(writer.files().empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(SpeedFile, AFolderThatTakesNoFileIsToldWhy) {
  const TemporaryFolder folder;
  std::wstring said;
  try {
    CreateUniqueFile(folder.path() / "missing", L"spd", L".dat");
  } catch (const HrException& error) {
    said = error.GetErrorDescription();
  }
  EXPECT_THAT(said, testing::EndsWith(L"missing: No such file or directory."));
}

TEST(IncidentFile, ACommitThatCannotReachTheDiskNamesTheFileAndWhy) {
  const TemporaryFolder folder;
  IncidentFileWriter writer(folder.path());
  writer.BeginIncidentFile(CreateIncidentFields());
  writer.Put(0, std::wstring(300, L'x'));
  writer.FlushIncidentRow();
  // The rows wait in the stream's buffer, so only the commit meets the disk's limit.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::wstring said;
  try {
    writer.Commit();
  } catch (const HrException& error) {
    said = error.GetErrorDescription();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(said, L"Cannot write the incident file " + PathText(writer.path()) + L": File too large.");
}

TEST(SpeedFile, ACutOrDamagedFileFailsAndOneEndingAfterABlockEndsNormally) {
  const TemporaryFolder folder;
  const auto path = WriteFile(folder.path(), FourSlices(), {{L"D01N04523", {50}}});
  const std::string whole = ReadFile(path);
  std::wstring location;
  std::vector<float> speeds;

  const std::string cuts[] = {
      whole.substr(0, whole.size() - 3),  // inside the record
      whole.substr(0, 10),                // inside the header
  };
  for (const std::string& cut : cuts) {
    kovu::WriteFile(path, cut);
    EXPECT_THROW(
        {
          SpeedFileReader reader(path);
          while (reader.ReadSpeedRecord(location, speeds)) {
          }
        },
        HrException);
  }

  std::string unterminated = whole;
  unterminated.replace(unterminated.size() - 2, 2, "YY");  // a character where the identifier's zero was
  kovu::WriteFile(path, unterminated);
  SpeedFileReader reader(path);
  EXPECT_THROW(reader.ReadSpeedRecord(location, speeds), HrException);
}

TEST(SpeedFile, TheSourceHidesEmptiedSlicesAndGivesMissingSpeedsAsNone) {
  const TemporaryFolder folder;
  const auto path = WriteFile(folder.path(), FourSlices(), {{L"D01N04523", {10, 20, -1, 40}}});
  SpeedFileHeader header = SpeedFileReader::ReadHeader(path);
  header.slices[0] = header.slices[1] = {};
  SpeedFileReader::RewriteHeader(path, header);

  SpeedFileSource source(path);
  EXPECT_EQ(source.Slices().size(), 2u);
  std::wstring location;
  std::vector<std::optional<float>> speeds;
  ASSERT_TRUE(source.Next(location, speeds));
  EXPECT_THAT(speeds, ElementsAre(std::nullopt, Optional(40.0f)));
  EXPECT_FALSE(source.Next(location, speeds));
}

TEST(GzipFile, UnpacksAWholeFileAndRefusesAPlainOrCutOne) {
  const TemporaryFolder folder;
  const auto packed = folder.path() / "feed.gz";
  const auto plain = folder.path() / "feed.xml";
  // "hello\n" compressed by gzip -n
  const std::string hello(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\xe7\x02\x00\x20\x30\x3a\x36"
      "\x06\x00\x00\x00",
      26);
  kovu::WriteFile(packed, hello);
  ExtractGzipFile(packed, plain);
  EXPECT_EQ(ReadFile(plain), "hello\n");

  for (const std::string& bad : {std::string("hello\n"), hello.substr(0, 18), hello.substr(0, hello.size() - 3)}) {
    std::filesystem::remove(plain);
    kovu::WriteFile(packed, bad);
    EXPECT_THROW(ExtractGzipFile(packed, plain), HrException);
    EXPECT_FALSE(std::filesystem::exists(plain));
  }

  // A stream that unpacks to more than the bound stops there and leaves nothing either.
  kovu::WriteFile(packed, hello);
  ExtractGzipFile(packed, plain, 6);
  EXPECT_EQ(ReadFile(plain), "hello\n");
  std::filesystem::remove(plain);
  EXPECT_THROW(ExtractGzipFile(packed, plain, 5), HrException);
  EXPECT_FALSE(std::filesystem::exists(plain));
}

TEST(GzipFile, AFileThatCannotBeMadeIsToldWhy) {
  const TemporaryFolder folder;
  const auto packed = folder.path() / "feed.gz";
  // "hello\n" compressed by gzip -n
  kovu::WriteFile(packed, std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\xe7\x02\x00\x20"
                                      "\x30\x3a\x36\x06\x00\x00\x00",
                                      26));
  try {
    ExtractGzipFile(packed, folder.path() / "missing" / "feed.xml");
    ADD_FAILURE() << "no error";
  } catch (const HrException& error) {
    EXPECT_THAT(error.what(), testing::EndsWith("feed.xml: No such file or directory."));
  }
}

TEST(TemporaryFolderProvider, GivesNewFoldersAndRemovesThemWithTheirFiles) {
  const TemporaryFolder parent;
  std::filesystem::path first, second;
  {
    TemporaryFolderProvider folders(parent.path());
    // Private even where the umask would let anyone write.
    const mode_t umask_before = umask(0);
    first = folders.CreateFolder();
    second = folders.CreateFolder();
    umask(umask_before);
    EXPECT_NE(first, second);
    EXPECT_EQ(std::filesystem::status(first).permissions(), std::filesystem::perms::owner_all);
    kovu::WriteFile(first / "x.dat", "x");
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(TemporaryFolderProvider, SaysWhyAFolderCannotBeMade) {
  const TemporaryFolder parent;
  kovu::WriteFile(parent.path() / "file", "");
  TemporaryFolderProvider folders(parent.path() / "file");
  try {
    folders.CreateFolder();
    ADD_FAILURE() << "a folder was made in a file";
  } catch (const HrException& error) {
    EXPECT_THAT(error.GetErrorDescription(), testing::EndsWith(L": Not a directory."));
  }
}

}  // namespace
}  // namespace kovu
