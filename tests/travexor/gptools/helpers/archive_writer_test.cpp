/*
 * Checks the archives that the writer makes by listing and unpacking them with the 7z command,
 * which must therefore be installed. The tests build small folders on disk, compress them and look
 * at the names and bytes that come out. They tell apart three kinds of bad input: a path that is
 * gone is skipped, a file that cannot be read fails the job after the rest is packed, and an empty
 * request is refused.
 */
#include "travexor/gptools/helpers/archive/archive_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "travexor/gptools/helpers/route_data_files.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::HasSubstr;

/// What the archiver's own command prints, so that the archives are checked by a reader that is not ours.
std::string RunArchiver(const std::string& command) {
  // Error output is merged into the result so that a failed command explains itself in the test's
  // message.
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, read);
  // The pipe is read to its end first, because closing it waits for the command and gives its exit
  // status. Anything but zero fails the test, so callers need not check.
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << out;
  return out;
}

// Makes the parent folders as needed and replaces a file that is already there.
void Put(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

/// A database folder as route data leaves it, with a lock file that must stay out of the archive.
fs::path MakeDatabase(const fs::path& folder) {
  const fs::path database = folder / "trip.lms";
  // The long run of one letter makes the compression measurable, and the different ending shows
  // after unpacking that the file was not cut short.
  Put(database / "data.gpkg", std::string(100000, 'x') + "the end");
  Put(database / "network" / "graph.bin", "edges");
  Put(database / "data.gpkg.lock", "");
  Put(database / "timestamps", "");
  return database;
}

TEST(ArchiveWriter, PacksARouteDataFolderThatTheArchiverUnpacks) {
  TemporaryFolder folder;
  const fs::path database = MakeDatabase(folder.path());
  const fs::path archive = folder.path() / "trip.zip";
  // The target already exists and is no archive at all. It has to be replaced, since adding to it
  // would fail or leave the old bytes in place.
  Put(archive, "an older archive");

  ZipRouteDataFolder(archive, database);

  // The -slt switch prints one property per line, which gives exact "Path = " and "Type = " texts
  // to search for.
  const std::string listing = RunArchiver("7z l -slt '" + archive.string() + "'");
  EXPECT_THAT(listing, HasSubstr("Type = zip"));
  // Entries begin with the database folder's own name, so unpacking gives back the folder and not
  // its loose contents.
  EXPECT_THAT(listing, HasSubstr("Path = trip.lms/data.gpkg"));
  EXPECT_THAT(listing, HasSubstr("Path = trip.lms/network/graph.bin"));
  EXPECT_THAT(listing, testing::Not(HasSubstr(".lock")));
  // The timestamps file is left out like the lock file, although nothing in its name marks it as a
  // lock.
  EXPECT_THAT(listing, testing::Not(HasSubstr("timestamps")));
  // The highest level of compression shrinks the repeated bytes.
  EXPECT_LT(fs::file_size(archive), 10000U);

  const fs::path unpacked = folder.path() / "unpacked";
  RunArchiver("7z x -o'" + unpacked.string() + "' '" + archive.string() + "'");
  EXPECT_EQ(ReadFile(unpacked / "trip.lms" / "data.gpkg"), ReadFile(database / "data.gpkg"));
  EXPECT_EQ(ReadFile(unpacked / "trip.lms" / "network" / "graph.bin"), "edges");
}

TEST(ArchiveWriter, WritesSevenZipWithTheGivenMethodAndSkipsWhatIsGone) {
  TemporaryFolder folder;
  const fs::path database = MakeDatabase(folder.path());
  const fs::path archive = folder.path() / "trip.7z";
  ArchiveWriter writer(archive);
  const std::vector<fs::path> files{database / "data.gpkg", database / "never-was"};
  // Entry names are relative to the folder given here, hence "trip.lms/data.gpkg". The path that
  // does not exist is passed over without an error.
  writer.Compress(files, folder.path(), {.format = ArchiveFormat::kSevenZip, .method = L"LZMA2"});

  const std::string listing = RunArchiver("7z l -slt '" + archive.string() + "'");
  EXPECT_THAT(listing, HasSubstr("Type = 7z"));
  EXPECT_THAT(listing, HasSubstr("LZMA2"));
  EXPECT_THAT(listing, HasSubstr("Path = trip.lms/data.gpkg"));
  EXPECT_THAT(listing, testing::Not(HasSubstr("never-was")));
}

TEST(ArchiveWriter, PathsThatAllAreGoneGiveAnEmptyArchive) {
  TemporaryFolder folder;
  const fs::path archive = folder.path() / "empty.zip";
  ArchiveWriter writer(archive);
  const std::vector<fs::path> files{folder.path() / "gone"};
  // The list is not empty, but nothing on it exists. That counts as success and still writes an
  // archive that 7z can open. The default options are used here.
  writer.Compress(files, folder.path(), {});
  EXPECT_THAT(RunArchiver("7z l '" + archive.string() + "'"), HasSubstr("0 files"));
}

TEST(ArchiveWriter, AFileThatCannotBeReadIsLeftOutAndFailsTheJob) {
  TemporaryFolder folder;
  Put(folder.path() / "kept.txt", "kept");
  // A socket is there to be listed but cannot be opened for reading, even by root.
  const fs::path socket_path = folder.path() / "socket";
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address field is short, about a hundred bytes, and a longer path would be cut. The
  // temporary folder's path has to fit for the socket to appear under the name that is compressed.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  // Binding is what creates the entry on disk. Without it the path would count as gone and be
  // skipped, so the test stops here on failure.
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const fs::path archive = folder.path() / "partly.zip";
  ArchiveWriter writer(archive);
  const std::vector<fs::path> files{folder.path() / "kept.txt", socket_path};
  // A try block is used because the code of the error is checked as well as the throw.
  try {
    writer.Compress(files, folder.path(), {});
    ADD_FAILURE() << "the unreadable file went unnoticed";
  } catch (const HrException& error) {
    EXPECT_EQ(error.Code(), E_FAIL);
  }
  ::close(socket);
  // The archive is listed after the failure to show that it was finished with the readable file in
  // it.
  const std::string listing = RunArchiver("7z l -slt '" + archive.string() + "'");
  EXPECT_THAT(listing, HasSubstr("Path = kept.txt"));
  EXPECT_THAT(listing, testing::Not(HasSubstr("Path = socket")));
}

TEST(ArchiveWriter, RefusesAnEmptyRequest) {
  TemporaryFolder folder;
  EXPECT_THROW(ArchiveWriter(fs::path()), HrException);
  ArchiveWriter writer(folder.path() / "a.zip");
  // An empty list is an error, unlike a list whose paths are all gone, which gives an empty
  // archive.
  EXPECT_THROW(writer.Compress({}, folder.path(), {}), HrException);
}

TEST(ArchiveWriter, LooksBesideTheProgramFirstAndInTheSystemLast) {
  TemporaryFolder folder;
  // The setting lasts for this test and points the installation at the temporary folder, which
  // makes one candidate predictable.
  const ScopedSetting install(L"Software\\KOVU\\Desktop", L"InstallDir", Json(PathText(folder.path())));
  const std::vector<fs::path> candidates = SevenZipLibraryCandidates();
  ASSERT_GE(candidates.size(), 4U);
  // The link /proc/self/exe leads to the running program, so this is the folder that the test
  // itself was started from.
  EXPECT_EQ(candidates.front().parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
  EXPECT_EQ(candidates[1], GetCurrentInstallDir() / "lib" / "7z.so");
  EXPECT_THAT(candidates, Contains(folder.path() / "bin" / "7z.so"));
  EXPECT_EQ(candidates.back(), "/usr/lib/p7zip/7z.so");
  // The temporary folder holds no library, so the search goes on to the last candidate. This
  // expects the library to be installed at that path and at none of the earlier ones.
  EXPECT_EQ(LocateSevenZipLibrary(), "/usr/lib/p7zip/7z.so");
}

}  // namespace
}  // namespace kovu
