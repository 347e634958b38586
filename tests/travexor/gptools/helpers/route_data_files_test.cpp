/*
 * Checks WriteRouteDataArchive, which packs a database filled by a callback into a zip file, and
 * the helpers that turn times, distances and UTC offsets into the units of route data. The
 * database is built in a temporary place, so the tests note its path from inside the callback and
 * look afterwards for what remains of it and of the archive. Archives are listed and unpacked with
 * the 7z command, which must be installed.
 */
#include "travexor/gptools/helpers/route_data_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/table.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// Runs a shell command and returns what it printed, with the error output mixed in so that a
// failure shows its reason. The text passes through the shell, so callers put paths in single
// quotes. A nonzero exit is recorded as a failure, yet the output is still returned.
std::string RunArchiver(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, read);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << out;
  return out;
}

TEST(RouteDataArchive, IsBuiltAwayFromTheOutputAndSparesADatabaseOfTheSameName) {
  TemporaryFolder folder;
  const fs::path archive = folder.path() / "trip.zip";
  const fs::path neighbour = folder.path() / "trip.lms";
  // A database with the very name the packed one gets stands beside the archive; building in place
  // would collide with it.
  const Ref<Workspace> theirs = CreateWorkspace(PathText(neighbour));
  theirs->CreateTable({.name = L"Network", .fields = {{.name = L"Name", .type = FieldType::kString}}});

  fs::path built_in;
  WriteRouteDataArchive(archive, [&](Workspace& workspace) {
    // The path is at hand only while the callback runs, so it is noted here for the checks after
    // the packing.
    built_in = ToPath(workspace.Path());
    workspace.CreateTable({.name = L"RouteInfo", .fields = {{.name = L"RouteName", .type = FieldType::kString}}});
  });

  EXPECT_NE(built_in.parent_path(), folder.path());
  EXPECT_EQ(built_in.filename(), "trip.lms");
  EXPECT_FALSE(fs::exists(built_in));
  EXPECT_TRUE(OpenWorkspace(PathText(neighbour))->Contains(L"Network"));
  const std::string listing = RunArchiver("7z l -slt '" + archive.string() + "'");
  EXPECT_THAT(listing, HasSubstr("Path = trip.lms/"));
  EXPECT_THAT(listing, Not(HasSubstr(".lock")));

  // Unpacking and opening it shows that the archive holds a usable database, not just the right
  // names.
  const fs::path unpacked = folder.path() / "unpacked";
  RunArchiver("7z x -o'" + unpacked.string() + "' '" + archive.string() + "'");
  EXPECT_TRUE(OpenWorkspace(PathText(unpacked / "trip.lms"))->Contains(L"RouteInfo"));
}

TEST(RouteDataArchive, AFailedWriteLeavesNoArchiveAndNoFolder) {
  TemporaryFolder folder;
  const fs::path archive = folder.path() / "trip.zip";
  fs::path built_in;
  EXPECT_THROW(WriteRouteDataArchive(archive,
                                     [&](Workspace& workspace) {
                                       built_in = ToPath(workspace.Path());
                                       throw HrException(E_FAIL);
                                     }),
               HrException);
  EXPECT_FALSE(fs::exists(archive));
  // Shows that the callback ran; with an empty path the next check would pass without proving
  // anything.
  EXPECT_FALSE(built_in.empty());
  EXPECT_FALSE(fs::exists(built_in));
  EXPECT_FALSE(fs::exists(folder.path() / "trip.lms"));
}

// A packing that fails, as on a full disk, leaves no archive, or the one of the save before, whole.
TEST(RouteDataArchive, AFailedPackingLeavesTheArchiveAsItWas) {
  TemporaryFolder folder;
  const fs::path archive = folder.path() / "trip.zip";
  // A file that lists as readable but fails the first read makes the library give up half way.
  const auto fail_packing = [&] {
    EXPECT_THROW(WriteRouteDataArchive(archive,
                                       [&](Workspace& workspace) {
                                         // The link is put into the database's folder and the
                                         // callback returns normally, so the exception comes from
                                         // the packing and not from the building.
                                         fs::create_symlink("/proc/self/mem", ToPath(workspace.Path()) / "unreadable");
                                       }),
                 HrException);
  };
  fail_packing();
  EXPECT_FALSE(fs::exists(archive));

  WriteRouteDataArchive(archive, [](Workspace& workspace) {
    workspace.CreateTable({.name = L"RouteInfo", .fields = {{.name = L"RouteName", .type = FieldType::kString}}});
  });
  const std::string before = ReadFile(archive);
  fail_packing();
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_EQ(ReadFile(archive), before);
  EXPECT_THAT(RunArchiver("7z l '" + archive.string() + "'"), HasSubstr("trip.lms/data.gpkg"));
  // Nor is a draft of it left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(RouteDataArchive, APathThatNamesAFolderIsRefusedBeforeAnythingIsWritten) {
  TemporaryFolder folder;
  const fs::path empty = folder.path() / "empty.zip";
  fs::create_directory(empty);
  const fs::path held = folder.path() / "held";
  fs::create_directory(held);
  WriteFile(held / "kept.txt", "kept");
  // An empty folder with an archive's name, a folder with and without a trailing separator, and a
  // path that does not exist but ends in a separator and so can name only a folder.
  for (const fs::path& archive : {empty, held / "", held, folder.path() / "new" / ""}) {
    // Stays false when the path is refused before the callback is called.
    bool written = false;
    try {
      WriteRouteDataArchive(archive, [&](Workspace&) { written = true; });
      ADD_FAILURE() << archive << " was taken for an archive";
    } catch (const HrException& error) {
      EXPECT_EQ(error.Code(), E_INVALIDARG) << archive;
      EXPECT_THAT(ToUtf8(error.GetErrorDescription()), HasSubstr("is a folder, not an archive")) << archive;
    }
    EXPECT_FALSE(written) << archive;
  }
  EXPECT_TRUE(fs::is_directory(empty)) << "the folder is no archive to replace";
  EXPECT_EQ(ReadFile(held / "kept.txt"), "kept");
  EXPECT_FALSE(fs::exists(folder.path() / "new"));
}

TEST(RouteDataValues, AreHeldInMinutesMetersAndWholeMinutesFromUtc) {
  struct TimeCase {
    double value;
    Units units;
    double minutes;
  };
  for (const TimeCase& c :
       {TimeCase{1.5, Units::kHours, 90}, TimeCase{0.5, Units::kDays, 720}, TimeCase{30, Units::kSeconds, 0.5},
        TimeCase{7, Units::kMinutes, 7}, TimeCase{7, Units::kUnknown, 7}}) {
    EXPECT_DOUBLE_EQ(TimeAsMinutes(c.value, c.units), c.minutes) << static_cast<int>(c.units);
  }
  // A null, or a text that is no number, counts as zero.
  EXPECT_EQ(TimeAsMinutes(Variant::Null(), Units::kHours), 0.0);
  EXPECT_EQ(TimeAsMinutes(L"soon", Units::kHours), 0.0);
  EXPECT_DOUBLE_EQ(DistanceAsMeters(1000.0, Units::kFeet), 304.8);
  EXPECT_DOUBLE_EQ(DistanceAsMeters(2.0, Units::kKilometers), 2000.0);
  EXPECT_EQ(DistanceAsMeters(Variant::Null(), Units::kFeet), 0.0);

  const double day = 46000;
  const auto at = [&](double hours, double seconds = 0) {
    return Variant(OleDate{day + hours / 24 + seconds / 86400});
  };
  // The local time comes first: 10:00 less 15:00 UTC is 5 hours behind, or -300 minutes.
  EXPECT_EQ(UtcOffsetMinutes(at(10), at(15)), -300);
  EXPECT_EQ(UtcOffsetMinutes(at(15), at(10)), 300);
  // 89 seconds are 1.48 minutes and give 1, 91 seconds are 1.52 and give 2, so the offset is
  // rounded to the nearest minute, not cut off.
  EXPECT_EQ(UtcOffsetMinutes(at(10, 89), at(10)), 1);
  EXPECT_EQ(UtcOffsetMinutes(at(10, 91), at(10)), 2);
  EXPECT_EQ(UtcOffsetMinutes(at(10), Variant::Null()), 0);
}

}  // namespace
}  // namespace kovu
