/*
 * Writes traffic tables to temporary folders, reads them back and checks what happens to names,
 * order and damaged bytes. A table goes through TrafficTableWriter in a fixed order: Begin with a
 * header, AddRow for each key, then Save, which picks a file name from the time stamp and returns
 * the path. TrafficTablesIn lists a folder with the newest table first, and Purge removes tables
 * whose data have ended. The folder is the only state that writers share, so several tests let
 * threads or repeated saves compete for its names.
 */
#include "platform/network/traffic_table.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <thread>
#include <utility>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A moment in May 2024. The result of FromCivil is dereferenced unchecked, so the arguments must
// form a real date.
OleDate At(int hour, int minute, int day = 1) { return *OleDate::FromCivil({2024, 5, day, hour, minute}); }

// With the default four slices of 15 minutes a table covers one hour from its stamp, and with no
// slices it covers no time. The row count need not match the rows that a test adds: some tests add
// one row under this header and read it back.
TrafficTableHeader Header(OleDate stamp, uint32_t slices = 4) {
  return {.time_stamp = stamp,
          .row_count = 2,
          .slice_count = slices,
          .first_slice_start = stamp,
          .slice_minutes = 15,
          .unit = SpeedUnit::kMilesPerHour,
          .update_interval_minutes = 5};
}

// Checks the packing in both directions, and that a code which does not fit its bits gives no key
// instead of a wrong one.
TEST(TrafficKey, PacksEveryPartOfTheCodeAndGivesItBack) {
  struct Case {
    const wchar_t* tmc;
    std::optional<uint32_t> key;
  };
  // The country is a hex digit in the top byte. The next byte holds the table in its upper six
  // bits and the direction in the lower two: table 5 with '+' is 5 * 4 + 0 = 0x14, with '-' 0x15,
  // and table 63 with 'N' is 63 * 4 + 3 = 0xFF. The location fills the last 16 bits. So table 64
  // and location 65536 are one too large, G is no hex digit, and a location of four digits is too
  // short.
  const Case cases[] = {
      {L"105+04567", 0x01'14'11D7},  // country 1, table 5, '+', location 4567
      {L"D63N65535", 0x0D'FF'FFFF}, {L"d63n65535", 0x0D'FF'FFFF}, {L"105-04567", 0x01'15'11D7},
      {L"105+65536", std::nullopt}, {L"164+00001", std::nullopt}, {L"105*04567", std::nullopt},
      {L"105+0456", std::nullopt},  {L"", std::nullopt},          {L"G05+04567", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrafficKeyOf(c.tmc), c.key) << c.tmc;
    // The code in small letters has the same key as the one in capitals, and a key gives back
    // capitals, so it cannot return to its own text.
    if (c.key && std::wstring_view(c.tmc) != L"d63n65535") {
      EXPECT_EQ(TmcOfTrafficKey(*c.key), c.tmc);
    }
  }
}

// Runs the same checks on a plain and a compressed file, since Read is given only the path and
// must find out by itself which one it has.
TEST(TrafficTable, ReadsBackWhatWasWrittenWithOrWithoutCompression) {
  for (const TrafficCompression compression : {TrafficCompression::kNone, TrafficCompression::kGzip}) {
    const TemporaryFolder folder;
    TrafficTableWriter writer;
    writer.Begin(Header(At(7, 0)));
    // The larger key is added first, so finding both rows below does not depend on adding them in
    // the order of their keys.
    writer.AddRow(*TrafficKeyOf(L"105+00002"), std::vector<double>{50, -1, 42.5, 0});
    writer.AddRow(*TrafficKeyOf(L"105+00001"), std::vector<double>{-7, 30, 30, 31});
    const std::filesystem::path path = writer.Save(folder.path() / "v1", compression);

    const TrafficTable table = TrafficTable::Read(path);
    EXPECT_EQ(table.header().time_stamp, At(7, 0));
    EXPECT_EQ(table.header().first_slice_start, At(7, 0));
    // The end is computed in fractions of a day, 4 * 15 minutes after the start, so it is compared
    // with a small tolerance.
    EXPECT_NEAR(table.header().CoverageEnd().days, At(8, 0).days, 1e-9);
    EXPECT_EQ(table.header().unit, SpeedUnit::kMilesPerHour);
    EXPECT_EQ(table.header().update_interval_minutes, 5);
    EXPECT_EQ(table.header().row_count, 2u);
    EXPECT_THAT(table.Speeds(*TrafficKeyOf(L"105+00002")), ElementsAre(50, -1, 42.5, 0));
    // The speed written as -7 comes back as -1, while a speed of 0 in the other row stays 0.
    EXPECT_THAT(table.Speeds(*TrafficKeyOf(L"105+00001")), ElementsAre(-1, 30, 30, 31));
    // A key without a row gives an empty list and does not fail.
    EXPECT_THAT(table.Speeds(*TrafficKeyOf(L"105+00003")), IsEmpty());
    EXPECT_EQ(table.SliceAt(At(6, 59)), std::nullopt);
    EXPECT_EQ(table.SliceAt(At(7, 0)), 0u);
    // 44 minutes after the start, 44 / 15 rounds down to slice 2. The end of the coverage is
    // exclusive, so 8:00 belongs to no slice.
    EXPECT_EQ(table.SliceAt(At(7, 44)), 2u);
    EXPECT_EQ(table.SliceAt(At(8, 0)), std::nullopt);
  }
}

// A plain file stands where a parent folder is needed, so the system refuses to make the folder
// and its reason must reach the message.
TEST(TrafficTable, AFolderThatCannotBeMadeIsToldWhy) {
  const TemporaryFolder folder;
  WriteFile(folder.path() / "taken", "a file");
  TrafficTableWriter writer;
  writer.Begin(Header(At(7, 0)));
  EXPECT_THAT(
      test::OutcomeOf([&] { writer.Save(folder.path() / "taken" / "v1", TrafficCompression::kNone); }).description,
      testing::EndsWith("cannot be created: Not a directory."));
}

// Save must not pass over whatever holds the name it wants. The stem is the name that it derives
// from the stamp of 1 May 2024, 7:00, which lets the test occupy that name beforehand.
TEST(TrafficTable, ANameThatATableCannotTakeIsToldWhy) {
  const std::string stem = "traffic-20240501-070000-000";
  const auto failure_of_save = [&](const std::filesystem::path& folder) {
    TrafficTableWriter writer;
    writer.Begin(Header(At(7, 0)));
    return test::OutcomeOf([&] { writer.Save(folder, TrafficCompression::kNone); }).description;
  };
  const TemporaryFolder folder;
  std::filesystem::create_directory(folder.path() / (stem + ".trf"));
  EXPECT_THAT(failure_of_save(folder.path()), testing::EndsWith(": something other than a traffic table is there."));
  const TemporaryFolder linked;
  // The link points to nothing. A check that follows links would find no file there and take the
  // name for free.
  std::filesystem::create_symlink("missing", linked.path() / (stem + ".trf"));
  EXPECT_THAT(failure_of_save(linked.path()), testing::EndsWith(": something other than a traffic table is there."));
  // The number after one of nine digits gives a name that is no copy of the stamp, so that each name tried is the same
  // and taken: a table, as another update would have saved at each try.
  const TemporaryFolder full;
  WriteFile(full.path() / (stem + "-999999999.trf"), "");
  WriteFile(full.path() / (stem + "-1000000000.trf"), "");
  EXPECT_THAT(failure_of_save(full.path()),
              testing::EndsWith("-1000000000.trf\": another file had each of the 1000 names that it tried."));
}

// The hours are written out of order, so a list in the order of writing would fail.
TEST(TrafficTable, LaterUpdatesWriteIntoAnExistingFolderAndTheNewestComesFirst) {
  const TemporaryFolder folder;
  const std::filesystem::path v1 = folder.path() / "v1";
  std::filesystem::create_directories(v1);
  WriteFile(v1 / "notes.txt", "not a table");
  WriteFile(v1 / "Straßen.txt", "nor is a file whose name goes beyond ASCII");
  TrafficTableWriter writer;
  for (const int hour : {9, 7, 8}) {
    writer.Begin(Header(At(hour, 0), 0));
    writer.Save(v1, TrafficCompression::kGzip);
  }
  std::vector<OleDate> stamps;
  for (const auto& path : TrafficTablesIn(v1)) stamps.push_back(TrafficTable::ReadHeader(path).time_stamp);
  EXPECT_THAT(stamps, ElementsAre(At(9, 0), At(8, 0), At(7, 0)));
  // A folder that does not exist yet counts as one without tables.
  EXPECT_THAT(TrafficTablesIn(folder.path() / "missing"), IsEmpty());
}

TEST(TrafficTable, TablesOfOneTimeStampAreKeptSideBySideTheLaterFirst) {
  // Two regions updated apart within one second: neither table may take the other's place.
  const TemporaryFolder folder;
  TrafficTableWriter writer;
  std::vector<std::filesystem::path> saved;
  // Ten tables are needed to reach a number of two digits. Compared as text, "-10" would come
  // before "-2", so the order must come from the number.
  for (uint32_t key = 1; key <= 10; ++key) {
    writer.Begin(Header(At(7, 0), 1));
    writer.AddRow(key, std::vector<double>{double(key)});
    saved.push_back(writer.Save(folder.path(), TrafficCompression::kNone));
  }
  EXPECT_EQ(saved[0].filename(), "traffic-20240501-070000-000.trf");
  EXPECT_EQ(saved[1].filename(), "traffic-20240501-070000-000-2.trf");
  EXPECT_EQ(saved[9].filename(), "traffic-20240501-070000-000-10.trf");
  const std::vector<std::filesystem::path> tables = TrafficTablesIn(folder.path());
  ASSERT_EQ(tables.size(), 10u);
  // The latest table comes first: key 10 is at index 0 and key 1 at index 9.
  for (uint32_t key = 1; key <= 10; ++key)
    EXPECT_THAT(TrafficTable::Read(tables[10 - key]).Speeds(key), ElementsAre(key)) << key;
}

TEST(TrafficTable, UpdatesOfOneFolderAtTheSameMomentKeepEachOthersTables) {
  // Each takes the name after the highest in use; two that look at once must not both write to it.
  const TemporaryFolder folder;
  constexpr uint32_t kWriters = 4;
  constexpr uint32_t kTables = 25;
  std::vector<std::thread> writers;
  for (uint32_t writer = 0; writer < kWriters; ++writer) {
    // The writer's number is captured by value because the loop changes it while the threads run.
    // Each thread has a TrafficTableWriter of its own, so they meet only in the folder.
    writers.emplace_back([&, writer] {
      TrafficTableWriter tables;
      for (uint32_t table = 0; table < kTables; ++table) {
        tables.Begin(Header(At(7, 0), 1));
        // Four writers with 25 tables each give the keys 0 to 99, each used once.
        tables.AddRow(writer * kTables + table, std::vector<double>{1});
        tables.Save(folder.path(), TrafficCompression::kNone);
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  std::set<uint32_t> keys;
  for (const std::filesystem::path& path : TrafficTablesIn(folder.path())) {
    const TrafficTable table = TrafficTable::Read(path);
    for (uint32_t key = 0; key < kWriters * kTables; ++key)
      if (!table.Speeds(key).empty()) keys.insert(key);
  }
  // Every table brings a key of its own, so a table that was overwritten would leave the set short
  // of 100.
  EXPECT_EQ(keys.size(), kWriters * kTables);
}

TEST(TrafficTable, PurgesOfOneFolderAtTheSameMomentPassOverTheTablesThatTheOthersTakeAway) {
  const TemporaryFolder folder;
  std::vector<std::thread> writers;
  std::atomic<int> failures = 0;
  for (int writer = 0; writer < 4; ++writer) {
    writers.emplace_back([&] {
      TrafficTableWriter tables;
      for (int table = 0; table < 25; ++table) {
        // One slice from 7:00 ends at 7:15, well before the cutoff of 9:00, so each purge may also
        // take the tables of the other threads. A file that vanishes between being listed and
        // being opened or removed must not count as a failure.
        tables.Begin(Header(At(7, 0), 1));
        tables.Save(folder.path(), TrafficCompression::kNone);
        try {
          TrafficTableWriter::Purge(folder.path(), At(9, 0));
        } catch (const HrException&) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(failures, 0);
  // Each thread purges after each of its saves, so once all have ended no table can be left.
  EXPECT_THAT(TrafficTablesIn(folder.path()), IsEmpty());
}

TEST(TrafficTable, ATableOfOneTimeStampWrittenAfterAPurgeIsStillReadFirst) {
  // Two regions of one stamp whose data end apart: the purge takes the first table and leaves the second. A third
  // table of that stamp is the one written last, so it comes first rather than filling the first one's name.
  const TemporaryFolder folder;
  TrafficTableWriter writer;
  // One slice ends at 7:15 and eight slices end at 9:00, so the purge at 7:30 falls between them
  // and removes only the first table.
  for (const uint32_t slices : {1u, 8u}) {
    writer.Begin(Header(At(7, 0), slices));
    writer.AddRow(slices, std::vector<double>(slices, 10));
    writer.Save(folder.path(), TrafficCompression::kNone);
  }
  TrafficTableWriter::Purge(folder.path(), At(7, 30));
  writer.Begin(Header(At(7, 0), 1));
  // Key 8 is also in the table that stays, with a speed of 10. Reading 30 from the first table in
  // the list shows that the new one is in front.
  writer.AddRow(8, std::vector<double>{30});
  EXPECT_EQ(writer.Save(folder.path(), TrafficCompression::kNone).filename(), "traffic-20240501-070000-000-3.trf");
  const std::vector<std::filesystem::path> tables = TrafficTablesIn(folder.path());
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_THAT(TrafficTable::Read(tables.front()).Speeds(8), ElementsAre(30));
}

TEST(TrafficTable, PurgeRemovesOnlyTablesWhoseCoverageEndedBeforeTheCutoff) {
  const TemporaryFolder folder;
  TrafficTableWriter writer;
  for (const int hour : {6, 7, 8}) {
    writer.Begin(Header(At(hour, 0)));  // each covers an hour
    writer.Save(folder.path(), TrafficCompression::kNone);
  }
  WriteFile(folder.path() / "traffic-old.trf", "not a table either");
  // The tables end at 7:00, 8:00 and 9:00, so only the first is over by 7:30. The table of 7:00
  // began before the cutoff but still covers it and stays.
  TrafficTableWriter::Purge(folder.path(), At(7, 30));
  std::vector<OleDate> stamps;
  for (const auto& path : TrafficTablesIn(folder.path())) stamps.push_back(TrafficTable::ReadHeader(path).time_stamp);
  EXPECT_THAT(stamps, ElementsAre(At(8, 0), At(7, 0)));
  // The name ends like that of a table but holds no time stamp, so the file is neither listed nor
  // removed.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "traffic-old.trf"));
}

TEST(TrafficTable, ADamagedOrTruncatedFileIsRefusedWithItsName) {
  for (const TrafficCompression compression : {TrafficCompression::kNone, TrafficCompression::kGzip}) {
    const TemporaryFolder folder;
    TrafficTableWriter writer;
    writer.Begin(Header(At(7, 0)));
    writer.AddRow(1, std::vector<double>{1, 2, 3, 4});
    const std::filesystem::path path = writer.Save(folder.path(), compression);
    const std::string whole = ReadFile(path);
    // The first cut ends within the header, and the second loses only the last three bytes, which
    // leaves the header whole.
    for (const size_t cut : {size_t{10}, whole.size() - 3}) {
      WriteFile(path, whole.substr(0, cut));
      try {
        TrafficTable::Read(path);
        ADD_FAILURE() << "a file cut to " << cut << " bytes was read";
      } catch (const HrException& e) {
        EXPECT_THAT(e.GetErrorDescription(), ::testing::HasSubstr(PathText(path.filename())));
      }
    }
    std::string flipped = whole;
    // Flipping one bit keeps the size, so here the damage has to be noticed from the content.
    flipped.back() ^= 0x40;
    WriteFile(path, flipped);
    EXPECT_THROW(TrafficTable::Read(path), HrException);
  }
}

// A header whose counts multiply past the largest size states a body of the size the file has, here none at all.
TEST(TrafficTable, AHeaderWhoseSizeOverflowsIsRefused) {
  // With its key, a row has slices + 1 values. That makes 2^31 * 2^31 in the first case and 2^30 *
  // 2^32 in the second, both 2^62, and at four bytes a value 2^64, which wraps to 0 in 64 bits.
  for (const auto& [rows, slices] : {std::pair{uint32_t{1} << 31, (uint32_t{1} << 31) - 1},
                                     {uint32_t{1} << 30, std::numeric_limits<uint32_t>::max()}}) {
    const TemporaryFolder folder;
    TrafficTableWriter writer;
    // No slices and no rows give a file without a body, which is the size that the wrapped product
    // would claim.
    writer.Begin(Header(At(7, 0), 0));
    std::string bytes = ReadFile(writer.Save(folder.path(), TrafficCompression::kNone));
    // The counts of slices and rows follow the first 36 bytes of the header.
    std::memcpy(bytes.data() + 36, &slices, sizeof slices);
    std::memcpy(bytes.data() + 40, &rows, sizeof rows);
    // The header was changed after saving, so the bytes are sealed again. Otherwise the refusal
    // could come from the altered bytes and not from the size.
    SealTrafficTable(bytes);
    const test::Outcome outcome = test::OutcomeOf([&] { TrafficTable::FromBytes(bytes, "huge.trf"); });
    EXPECT_EQ(outcome.code, E_FAIL) << rows;
    EXPECT_THAT(outcome.description, ::testing::HasSubstr("its size is wrong")) << rows;
  }
}

// The steps build on each other: a row before Begin is refused, a header with a bad unit is
// refused, and after that the same writer still accepts a good header.
TEST(TrafficTableWriter, RefusesRowsThatDoNotFitTheTable) {
  TrafficTableWriter writer;
  EXPECT_THROW(writer.AddRow(1, std::vector<double>{1}), HrException);
  TrafficTableHeader header = Header(At(7, 0));
  header.unit = static_cast<SpeedUnit>(32);
  EXPECT_THROW(writer.Begin(header), HrException);
  writer.Begin(Header(At(7, 0)));
  // The header states four slices, so a row of two speeds does not fit. The refused row leaves the
  // writer usable for the next ones.
  EXPECT_THROW(writer.AddRow(1, std::vector<double>{1, 2}), HrException);
  writer.AddRow(1, std::vector<double>{1, 2, 3, 4});
  // AddRow accepts the repeated key, and the duplicate is refused only when the table is saved.
  writer.AddRow(1, std::vector<double>{1, 2, 3, 4});
  const TemporaryFolder folder;
  EXPECT_THROW(writer.Save(folder.path(), TrafficCompression::kNone), HrException);
}

}  // namespace
}  // namespace kovu
