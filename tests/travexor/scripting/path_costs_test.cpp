#include "travexor/scripting/od/path_costs.h"
#include "travexor/interfaces/class_ids/scripting.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <future>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "platform/framework/folder_lock.h"
#include "tests/support/basics/child_process.h"
#include "tests/support/basics/failures.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

LocationKey At(int32_t source_oid, double position) { return {1, source_oid, position, SideOfEdge::kLeft}; }

/// Two origins, two destinations; costs in minutes and kilometres, unless `attributes` says otherwise.
Ref<GPRZPathCosts> MakePathCosts(PathCostAttributes attributes = {0, Units::kMinutes, 1, Units::kKilometers}) {
  const Ref<RZODCostMatrixResult> matrix = Make<RZODCostMatrixResult>();
  matrix->Setup({L"Minutes", L"Kilometers"}, -1);
  for (const LocationKey& key : {At(10, 0.5), At(11, 0.25)}) matrix->AddOriginIndex(key);
  for (const LocationKey& key : {At(20, 0.0), At(21, 0.75)}) matrix->AddDestinationIndex(key);
  matrix->SetOriginCosts(0, std::vector<uint32_t>{0, 1}, {{1.0, 2.0}, {0.5, 1.0}}, RowOverlap::kNone);
  matrix->SetOriginCosts(1, std::vector<uint32_t>{1}, {{4.5}, {2.25}}, RowOverlap::kNone);
  auto costs = Make<GPRZPathCosts>();
  costs->Initialize(matrix, attributes, 1234);
  return costs;
}

std::string Bytes(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), {}};
}

/// Writes a pair into `folder` as "loc" and "od", and gives the bytes of its locations and its costs.
std::pair<std::string, std::string> WritePair(const fs::path& folder) {
  Check(MakePathCosts()->WriteArrowFiles(PathText(folder), L"loc", L"od", -1));
  return {Bytes(folder / "loc.arrow"), Bytes(folder / "od.arrow")};
}

/// The folder holds the pair "loc" and "od" with these bytes, and no other file.
void ExpectOnlyThePair(const fs::path& folder, const std::string& locations, const std::string& costs) {
  EXPECT_EQ(Bytes(folder / "loc.arrow"), locations);
  EXPECT_EQ(Bytes(folder / "od.arrow"), costs);
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    files.push_back(entry.path().filename().string());
  EXPECT_THAT(files, testing::UnorderedElementsAre("loc.arrow", "od.arrow"));
}

TEST(PathCosts, FileNamesEndInArrow) {
  EXPECT_EQ(ArrowFileName(L"costs"), L"costs.arrow");
  EXPECT_EQ(ArrowFileName(L"costs.arrow"), L"costs.arrow");
  EXPECT_EQ(ArrowFileName(L"costs.ARROW"), L"costs.ARROW.arrow");
  EXPECT_EQ(ArrowFileName(L"a"), L"a.arrow");
}

TEST(PathCosts, RoundTripWithTheBuildTimeAndWriteTheSameFilesAgain) {
  const TemporaryFolder folder;
  const Ref<GPRZPathCosts> written = MakePathCosts();
  const std::wstring target = PathText(folder.path() / "costs");
  ASSERT_OK(written->WriteArrowFiles(target, L"loc", L"od", -1));
  ASSERT_OK(written->WriteArrowFiles(target, L"loc.arrow", L"od", 1));  // replaces both

  const auto read = Create<IGPRZPathCosts>(CLSID_GPRZPathCosts);
  int32_t build_time = 0;
  EXPECT_EQ(read->get_NetworkBuildTime(&build_time), S_FALSE);
  ASSERT_OK(read->ReadArrowFiles(target, {L"loc"}, {L"od"}, {}));
  EXPECT_OK(read->get_NetworkBuildTime(&build_time));
  EXPECT_EQ(build_time, 1234);

  // Read back in seconds and meters, and written again, the files are what the first object wrote.
  const TemporaryFolder again;
  ASSERT_OK(read->WriteArrowFiles(PathText(again.path()), L"loc", L"od", 1));
  for (const char* name : {"loc.arrow", "od.arrow"}) {
    EXPECT_EQ(Bytes(again.path() / name), Bytes(folder.path() / "costs" / name)) << name;
  }
}

// Another process that writes a pair into the same folder holds it meanwhile, so that the folder never ends with the
// locations of one pair and the costs of the other.
TEST(PathCosts, APairIsWrittenOnlyWhileNoOtherWriterHoldsTheFolder) {
  const TemporaryFolder folder;
  const std::wstring target = PathText(folder.path());
  const auto [locations, costs] = WritePair(folder.path());

  std::optional<FolderLock> other_writer(std::in_place, folder.path());
  auto writing =
      std::async(std::launch::async, [&] { return MakePathCosts()->WriteArrowFiles(target, L"loc", L"od", 1); });
  EXPECT_EQ(writing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(Bytes(folder.path() / "loc.arrow"), locations);
  EXPECT_EQ(Bytes(folder.path() / "od.arrow"), costs);
  other_writer.reset();
  EXPECT_OK(writing.get());
  EXPECT_NE(Bytes(folder.path() / "od.arrow"), costs);
}

// The locations are whole before the costs fail: times in metres are not seconds.
TEST(PathCosts, AFailedWriteLeavesThePairBeforeIt) {
  const TemporaryFolder folder;
  const std::wstring target = PathText(folder.path());
  const auto [locations, costs] = WritePair(folder.path());

  const Ref<GPRZPathCosts> unwritable = MakePathCosts({0, Units::kMeters, 1, Units::kKilometers});
  EXPECT_THAT(OutcomeOf([&] { return unwritable->WriteArrowFiles(target, L"loc", L"od", -1); }).description,
              HasSubstr("convert_units"));
  ExpectOnlyThePair(folder.path(), locations, costs);

  // A folder in the place of the costs is not replaced, and the locations are not written either.
  fs::remove(folder.path() / "od.arrow");
  fs::create_directory(folder.path() / "od.arrow");
  EXPECT_THAT(OutcomeOf([&] { return MakePathCosts()->WriteArrowFiles(target, L"loc", L"od", -1); }).description,
              HasSubstr("Failed to delete existing file"));
  EXPECT_EQ(Bytes(folder.path() / "loc.arrow"), locations);

  // A link there gives way to the file, and what it leads to is left as it was.
  fs::remove(folder.path() / "od.arrow");
  std::ofstream(folder.path() / "elsewhere") << "kept";
  fs::create_symlink("elsewhere", folder.path() / "od.arrow");
  ASSERT_OK(MakePathCosts()->WriteArrowFiles(target, L"loc", L"od", -1));
  EXPECT_FALSE(fs::is_symlink(folder.path() / "od.arrow"));
  EXPECT_EQ(Bytes(folder.path() / "od.arrow"), costs);
  EXPECT_EQ(Bytes(folder.path() / "elsewhere"), "kept");
}

// Killed while it writes the costs, as for a file larger than the system lets it make, a writer leaves the pair before
// it and no file of its own, though its locations were whole.
TEST(PathCosts, AWriterKilledOnTheWayLeavesThePairBeforeIt) {
  const TemporaryFolder folder;
  const std::wstring target = PathText(folder.path());
  const auto [locations, costs] = WritePair(folder.path());

  // Every cost between two origins and forty destinations: far more costs than locations.
  const Ref<RZODCostMatrixResult> matrix = Make<RZODCostMatrixResult>();
  matrix->Setup({L"Minutes", L"Kilometers"}, -1);
  for (const LocationKey& key : {At(10, 0.5), At(11, 0.25)}) matrix->AddOriginIndex(key);
  std::vector<uint32_t> all;
  for (uint32_t destination = 0; destination < 40; ++destination) {
    matrix->AddDestinationIndex(At(static_cast<int32_t>(100 + destination), 0.5));
    all.push_back(destination);
  }
  for (uint32_t origin = 0; origin < 2; ++origin)
    matrix->SetOriginCosts(origin, all, {std::vector(40, 1.0), std::vector(40, 2.0)}, RowOverlap::kNone);
  const auto many = Make<GPRZPathCosts>();
  many->Initialize(matrix, {0, Units::kMinutes, 1, Units::kKilometers}, 1234);
  const TemporaryFolder sizes;
  ASSERT_OK(many->WriteArrowFiles(PathText(sizes.path()), L"loc", L"od", -1));
  const uintmax_t locations_size = fs::file_size(sizes.path() / "loc.arrow");
  ASSERT_LT(locations_size, fs::file_size(sizes.path() / "od.arrow"));

  const int status = StatusOfChild([&] {
    const rlimit room{.rlim_cur = locations_size, .rlim_max = RLIM_INFINITY};
    const rlimit no_core{.rlim_cur = 0, .rlim_max = 0};
    if (setrlimit(RLIMIT_FSIZE, &room) != 0 || setrlimit(RLIMIT_CORE, &no_core) != 0) _exit(3);
    many->WriteArrowFiles(target, L"loc", L"od", -1);
    _exit(1);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  ExpectOnlyThePair(folder.path(), locations, costs);
}

TEST(PathCosts, ReportWhatIsMissingBeforeReading) {
  const TemporaryFolder folder;
  const Ref<GPRZPathCosts> costs = MakePathCosts();
  ASSERT_OK(costs->WriteArrowFiles(PathText(folder.path()), L"loc", L"od", 10));
  const auto read = Create<IGPRZPathCosts>(CLSID_GPRZPathCosts);
  const auto failure = [&](std::wstring_view where, std::vector<std::wstring> locations, std::vector<std::wstring> od) {
    return OutcomeOf([&] { return read->ReadArrowFiles(where, locations, od, {}); });
  };
  EXPECT_EQ(failure(PathText(folder.path()), {L"loc"}, {}).code, E_INVALIDARG);
  EXPECT_EQ(failure(PathText(folder.path()), {}, {}).code, E_INVALIDARG);
  EXPECT_THAT(failure(PathText(folder.path() / "none"), {L"loc"}, {L"od"}).description, HasSubstr("Storage location"));
  EXPECT_THAT(failure(PathText(folder.path()), {L"loc", L"loc", L"loc"}, {L"od", L"od", L"missing"}).description,
              HasSubstr("File \"missing.arrow\" not found"));
}

TEST(PathCosts, AFailedReadKeepsTheCostsAndTheirUnits) {
  const TemporaryFolder folder;
  const Ref<GPRZPathCosts> costs = MakePathCosts();
  ASSERT_OK(costs->WriteArrowFiles(PathText(folder.path() / "a"), L"loc", L"od", -1));
  fs::create_directory(folder.path() / "b");
  fs::copy_file(folder.path() / "a" / "loc.arrow", folder.path() / "b" / "loc.arrow");
  fs::copy_file(folder.path() / "a" / "loc.arrow", folder.path() / "b" / "od.arrow");  // not a costs table
  EXPECT_EQ(costs->ReadArrowFiles(PathText(folder.path() / "b"), {L"loc"}, {L"od"}, {}), E_FAIL);

  // Still minutes and kilometres: written again, the same files come out.
  ASSERT_OK(costs->WriteArrowFiles(PathText(folder.path() / "c"), L"loc", L"od", -1));
  EXPECT_EQ(Bytes(folder.path() / "c" / "od.arrow"), Bytes(folder.path() / "a" / "od.arrow"));
  int32_t build_time = 0;
  EXPECT_OK(costs->get_NetworkBuildTime(&build_time));
}

TEST(PathCosts, RefuseToWriteWhatCannotBeWritten) {
  const TemporaryFolder folder;
  const Ref<GPRZPathCosts> costs = MakePathCosts();
  EXPECT_THAT(
      OutcomeOf([&] { return costs->WriteArrowFiles(PathText(folder.path()), L"l", L"c", 2147483648); }).description,
      HasSubstr("max_batch_size"));
  EXPECT_OK(costs->WriteArrowFiles(PathText(folder.path()), L"l", L"c", 2147483647));
  EXPECT_THAT(
      OutcomeOf([&] { return costs->WriteArrowFiles(PathText(folder.path() / "a" / "b"), L"l", L"c", 0); }).description,
      HasSubstr("Cannot create storage location"));
  EXPECT_EQ(Create<IGPRZPathCosts>(CLSID_GPRZPathCosts)->WriteArrowFiles(PathText(folder.path()), L"l", L"c", 0),
            E_FAIL);
  // Names of one file would have the costs write over the locations; the files written before stay as they were.
  const std::string locations = Bytes(folder.path() / "l.arrow");
  fs::create_directory_symlink(".", folder.path() / "here");
  for (const auto& [first, second] :
       {std::pair(L"l", L"l.arrow"), {L"l", L"./l"}, {L"sub/../l.arrow", L"l"}, {L"l", L"here/l"}}) {
    EXPECT_EQ(OutcomeOf([&] { return costs->WriteArrowFiles(PathText(folder.path()), first, second, 0); }).description,
              "The locations and the costs cannot both be written to the file \"" +
                  ToUtf8(PathText(folder.path() / "l.arrow")) + "\".");
    EXPECT_EQ(Bytes(folder.path() / "l.arrow"), locations);
  }
}

}  // namespace
}  // namespace kovu::test
