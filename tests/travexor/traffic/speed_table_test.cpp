/*
 * Tests the path of speeds from sources to stored tables: a collector merges the slices of several
 * sources onto one grid and hands it to an editor, which is called in the order Begin, WriteRow
 * for each row, Finish. The editors under test write a CSV copy, a folder of binary tables that
 * are purged by age, or both at once. Much of the code is about failure: a CSV copy that cannot be
 * written only warns, a table that cannot be saved throws, and neither may harm what was there
 * before. FakeSource and RecordingEditor stand at the two ends to test the collector alone.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <iterator>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/child_process.h"
#include "travexor/traffic/speed_collector.h"
#include "travexor/traffic/speed_table_editor.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pointwise;

// Fixes the day, so tests speak in times of day alone. The optional is dereferenced unchecked,
// which needs a valid time.
OleDate At(int hour, int minute, int second = 0) { return *OleDate::FromCivil({2024, 5, 1, hour, minute, second}); }

// The time stamp is 12:00 whatever the first slice is, and the CSV file is named after the stamp.
// Grids made here therefore share the name 2024_05_01_12_00_00.csv, which the tests of replacing
// and keeping a copy rely on.
SpeedTableGrid Grid(OleDate first, uint32_t slices = 4) {
  return {.time_stamp = At(12, 0),
          .row_count = 1,
          .slice_count = slices,
          .first_slice_start = first,
          .slice_minutes = 15,
          .unit = SpeedUnit::kKilometersPerHour};
}

/// Writes a table of one row, stamped with its first slice, of four slices from `first`.
void WriteOneRow(TrafficFolderEditor& editor, OleDate first) {
  SpeedTableGrid grid = Grid(first, 4);
  // Replaces the fixed stamp, so that calls with different times make separate tables instead of
  // the same one again.
  grid.time_stamp = first;
  editor.Begin(grid);
  editor.WriteRow(L"105+00001", *TrafficKeyOf(L"105+00001"), std::vector<float>{1, 2, 3, 4});
  editor.Finish();
}

TEST(CsvSpeedTableEditor, WritesAHeaderOfSliceTimesAndARowForEachKey) {
  // A network's live traffic folder, of a relative name, lies in the folder of its file database; a copy of the same
  // time stamp is written there again.
  const TemporaryFolder top;
  const std::filesystem::path folder = top.path() / "city.lms" / "traffic";
  CreateWorkspace(PathText(folder.parent_path()));
  std::filesystem::create_directory(folder);
  CsvSpeedTableEditor csv(folder);
  csv.Begin(Grid(At(7, 0)));
  // A row without a location code leaves its first column empty and is known by its key alone. A
  // missing speed is written as -1, which stays distinct from the 0 of a closed road.
  csv.WriteRow(L"", 17, std::vector<float>{50, -1, 42.5, 0});
  // The key is written in decimal: 0x01140001 is 16777216 + 1310720 + 1 = 18087937.
  csv.WriteRow(L"105+00001", 0x01140001, std::vector<float>{1, 2, 3, 4});
  csv.Finish();
  EXPECT_EQ(ReadFile(folder / "2024_05_01_12_00_00.csv"),
            "TMC,Key,07:00-07:15,07:15-07:30,07:30-07:45,07:45-08:00\n"
            ",17,50,-1,42.5,0\n"
            "105+00001,18087937,1,2,3,4\n");

  // The same editor starts again under the same stamp. The file is replaced, not added to, and
  // holds just its header as no row is written. Seconds appear in the times because the slice does
  // not start on a whole minute.
  csv.Begin(Grid(At(7, 0, 30), 1));
  csv.Finish();
  EXPECT_EQ(ReadFile(folder / "2024_05_01_12_00_00.csv"), "TMC,Key,07:00:30-07:15:30\n");

  // A copy that cannot be made is passed over, with a word to the user that says why.
  const auto messages = Make<Messages>();
  const auto expect_passed_over = [&](const std::filesystem::path& into, std::wstring_view reason) {
    const size_t before = messages->size();
    CsvSpeedTableEditor editor(into, messages.get());
    // The whole sequence has to stay harmless after a failed Begin, since the caller goes on
    // writing rows without knowing of it. It also adds just one warning, not one for each call.
    EXPECT_NO_THROW({
      editor.Begin(Grid(At(7, 0)));
      editor.WriteRow(L"", 1, std::vector<float>{1, 2, 3, 4});
      editor.Finish();
    });
    ASSERT_EQ(messages->size(), before + 1);
    EXPECT_EQ(messages->All().back().severity, Severity::kWarning);
    EXPECT_THAT(messages->All().back().text,
                testing::EndsWith(L"2024_05_01_12_00_00.csv\" cannot be written: " + std::wstring(reason) + L"."));
  };
  // The missing folder is reported, not created.
  expect_passed_over(top.path() / "missing", L"No such file or directory");
  // So is a name that leads to a device, which a file would take the place of.
  const TemporaryFolder full;
  std::filesystem::create_symlink("/dev/full", full.path() / "2024_05_01_12_00_00.csv");
  // The reason shows that the kind of the target is looked at first; a write to this device would
  // have failed for lack of space instead.
  expect_passed_over(full.path(), L"it is no file");
  // And one whose writes fail, as on a full disk: the copy that an earlier run of its second left stays whole.
  const TemporaryFolder small;
  // Leaves a good copy under the name that the failing run below is going to use.
  CsvSpeedTableEditor earlier(small.path());
  earlier.Begin(Grid(At(7, 0), 1));
  earlier.Finish();
  const std::filesystem::path small_copy = small.path() / "2024_05_01_12_00_00.csv";
  // Runs in a child process because the file size limit holds for a whole process and would also
  // hit the tests that follow.
  const int status = test::StatusOfChild([&] {
    const rlimit limit{.rlim_cur = 1 << 16, .rlim_max = RLIM_INFINITY};
    // By default this signal ends the process. Once it is ignored, a write past the limit fails
    // with "File too large", which the editor can report.
    signal(SIGXFSZ, SIG_IGN);
    // A status of its own tells a failed setup from a failed check. _exit runs no destructors, so
    // the child does not delete the temporary folders that the parent still uses.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    const size_t before = messages->size();
    CsvSpeedTableEditor editor(small.path(), messages.get());
    editor.Begin(Grid(At(7, 0)));
    // 10000 rows come to about 229000 bytes, well past the limit of 65536, so the failure comes in
    // the middle of the output.
    for (uint32_t key = 1; key <= 10000; ++key) editor.WriteRow(L"105+00001", key, std::vector<float>{1, 2, 3, 4});
    editor.Finish();
    const std::wstring warning =
        L"The traffic CSV file \"" + PathText(small_copy) + L"\" cannot be written: File too large.";
    // The child has its own copy of the messages, so it compares them itself and passes the result
    // back as its exit status.
    _exit(messages->size() == before + 1 && messages->All().back().text == warning ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Compared whole, as a copy cut short is long to show.
  EXPECT_TRUE(ReadFile(small_copy) == "TMC,Key,07:00-07:15\n");
  // The earlier copy is the only entry, so the failed run has left no partial file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(small.path()), {}), 1);
  // And one that a link there would write into a database's file, which is left whole. A hard link is another name of
  // the same file: the copy takes that name's place and the database keeps its own.
  const TemporaryFolder linked;
  CreateWorkspace(PathText(linked.path() / "shops.gpkg"));
  const std::string kept = ReadFile(linked.path() / "shops.gpkg");
  // The target is relative and resolves in the folder of the link, so writing through the link
  // would reach the database.
  std::filesystem::create_symlink("shops.gpkg", linked.path() / "2024_05_01_12_00_00.csv");
  expect_passed_over(linked.path(), L"\"" + PathText(linked.path() / "2024_05_01_12_00_00.csv") +
                                        L"\" is the file of the database \"" +
                                        PathText(std::filesystem::canonical(linked.path() / "shops.gpkg")) +
                                        L"\", which no output replaces. Give the output another name or place");
  EXPECT_TRUE(ReadFile(linked.path() / "shops.gpkg") == kept);
  std::filesystem::remove(linked.path() / "2024_05_01_12_00_00.csv");
  // For a hard link the name must be given to a new file. Opening it and writing in place would
  // overwrite the database's contents, which both names share.
  std::filesystem::create_hard_link(linked.path() / "shops.gpkg", linked.path() / "2024_05_01_12_00_00.csv");
  CsvSpeedTableEditor copy(linked.path());
  copy.Begin(Grid(At(7, 0), 1));
  copy.Finish();
  EXPECT_TRUE(ReadFile(linked.path() / "shops.gpkg") == kept);
  EXPECT_EQ(ReadFile(linked.path() / "2024_05_01_12_00_00.csv"), "TMC,Key,07:00-07:15\n");
}

TEST(TrafficFolderEditor, WritesIntoV1AgainAndPurgesByAge) {
  const TemporaryFolder folder;
  TrafficFolderEditor editor(folder.path(), {.update_interval_minutes = 5, .age_limit_minutes = 120});
  EXPECT_EQ(editor.folder(), folder.path() / "v1");
  const auto write = [&](OleDate first) { WriteOneRow(editor, first); };
  write(At(6, 0));  // covers 06:00 to 07:00
  write(At(8, 0));  // an existing v1 does not fail
  ASSERT_EQ(TrafficTablesIn(editor.folder()).size(), 2u);
  // 09:01 less 120 minutes is 07:01. The table from 08:00 runs to 09:00 and stays.
  write(At(9, 1));  // cut-off 07:01: the first has ended before it
  std::vector<OleDate> stamps;
  for (const auto& path : TrafficTablesIn(editor.folder())) stamps.push_back(TrafficTable::ReadHeader(path).time_stamp);
  // The listing has the newest table first, which is also why front() further down is the table of
  // 09:01.
  EXPECT_THAT(stamps, ElementsAre(At(9, 1), At(8, 0)));
  // A table whose own slices ended before the others' cut-offs is purged by none of them once it is written: the
  // cut-off is counted from the table under way.
  write(At(1, 0));
  EXPECT_EQ(TrafficTablesIn(editor.folder()).size(), 3u);
  const TrafficTable table = TrafficTable::Read(TrafficTablesIn(editor.folder()).front());
  EXPECT_EQ(table.header().update_interval_minutes, 5);
  EXPECT_THAT(table.Speeds(*TrafficKeyOf(L"105+00001")), ElementsAre(1, 2, 3, 4));
}

TEST(TrafficFolderEditor, ATableThatCannotBeSavedLeavesTheTablesItWouldHavePurged) {
  const TemporaryFolder folder;
  // With an age limit of 0 the cut-off is the start of the new table, so the table of 06:00 to
  // 07:00 is due as soon as one for 09:00 is saved.
  TrafficFolderEditor editor(folder.path(), {.update_interval_minutes = 5, .age_limit_minutes = 0});
  const auto write = [&](OleDate first) { WriteOneRow(editor, first); };
  write(At(6, 0));
  const std::vector<std::filesystem::path> before = TrafficTablesIn(editor.folder());
  ASSERT_EQ(before.size(), 1u);
  // A folder where the new table is to go: it cannot be replaced by a file.
  const TemporaryFolder later;
  SpeedTableGrid grid = Grid(At(9, 0), 4);
  grid.time_stamp = At(9, 0);
  // Saves the same table into another folder, only to learn the file name it gets. That spares the
  // test from knowing how names are formed.
  TrafficFolderEditor probe(later.path(), {});
  probe.Begin(grid);
  probe.WriteRow(L"105+00001", *TrafficKeyOf(L"105+00001"), std::vector<float>{1, 2, 3, 4});
  probe.Finish();
  const std::filesystem::path blocked = editor.folder() / TrafficTablesIn(probe.folder()).front().filename();
  std::filesystem::create_directories(blocked / "in the way");
  EXPECT_THROW(write(At(9, 0)), HrException);
  // The old table is still there, so the purge has to come after the save; the other order would
  // leave neither table. The folder in the way is not listed as a table.
  EXPECT_EQ(TrafficTablesIn(editor.folder()), before);

  std::filesystem::remove_all(blocked);
  // The same editor works again after its failure, and this time the purge goes through.
  write(At(9, 0));
  ASSERT_EQ(TrafficTablesIn(editor.folder()).size(), 1u);
  EXPECT_EQ(TrafficTable::ReadHeader(TrafficTablesIn(editor.folder()).front()).time_stamp, At(9, 0));
}

TEST(SpeedUpdateEditor, AnUpdateThatFailsLeavesNoCsvCopyAndTheEarlierOneOfItsSecondWhole) {
  setenv("LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT", "1", 1);
  const TemporaryFolder folder;
  const std::filesystem::path copy = folder.path() / "2024_05_01_12_00_00.csv";
  // Each call makes a new editor and destroys it on return. Without Finish, that destruction
  // stands for an update that breaks off after some rows, and it has to discard the unfinished
  // copy.
  const auto update = [&](std::vector<float> speeds, bool saves) {
    const auto editor = MakeSpeedUpdateEditor(folder.path(), {});
    editor->Begin(Grid(At(7, 0)));
    editor->WriteRow(L"105+00001", 1, speeds);
    if (saves) editor->Finish();
  };
  update({1, 2, 3, 4}, true);
  const std::string saved = ReadFile(copy);
  // One that ends in the middle of its rows, as at a location of no TMC code, and one whose table cannot be saved.
  update({5, 6, 7, 8}, false);
  EXPECT_EQ(ReadFile(copy), saved);
  // A folder takes the place of the table file, so Finish throws. The CSV copy must not have
  // replaced the earlier one by that point.
  std::filesystem::create_directories(folder.path() / "v1" / "traffic-20240501-120000-000-2.trf");
  EXPECT_THROW(update({5, 6, 7, 8}, true), HrException);
  EXPECT_EQ(ReadFile(copy), saved);
  // The same interruption without an earlier copy: there is nothing to keep, and nothing may
  // appear.
  std::filesystem::remove(copy);
  update({5, 6, 7, 8}, false);
  EXPECT_FALSE(std::filesystem::exists(copy));
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run.
  unsetenv("LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT");
}

TEST(SpeedUpdateEditor, WritesTheCsvCopyOnlyWhenTheEnvironmentSaysExactlyOne) {
  for (const char* value : {"1", "11", "true", "1 ", ""}) {
    // A new folder for each value, or the copy written for "1" would still be found in the later
    // rounds.
    const TemporaryFolder folder;
    setenv("LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT", value, 1);
    const auto editor = MakeSpeedUpdateEditor(folder.path(), {});
    editor->Begin(Grid(At(7, 0)));
    editor->WriteRow(L"105+00001", 1, std::vector<float>{1, 2, 3, 4});
    editor->Finish();
    // The value is compared whole: a longer number, a word, a trailing space or an empty value
    // does not switch the copy on.
    EXPECT_EQ(std::filesystem::exists(folder.path() / "2024_05_01_12_00_00.csv"), std::string_view(value) == "1")
        << '"' << value << '"';
    // The binary table is written whatever the variable says.
    EXPECT_EQ(TrafficTablesIn(folder.path() / "v1").size(), 1u);
  }
  unsetenv("LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT");
}

/// Speeds of one file, with `std::nullopt` for none.
class FakeSource : public SpeedSource {
 public:
  struct Record {
    std::wstring location;
    // One entry per slice of the source, in the order of Slices().
    std::vector<std::optional<float>> speeds;
  };
  FakeSource(OleDate stamp, std::vector<SpeedSlice> slices, std::vector<Record> records)
      : stamp_(stamp), slices_(std::move(slices)), records_(std::move(records)) {}

  OleDate TimeStamp() override { return stamp_; }
  std::vector<SpeedSlice> Slices() override { return slices_; }
  // Overwrites both arguments for each record and leaves them alone at the end. The position is
  // not reset, so a source can be read through once.
  bool Next(std::wstring& location, std::vector<std::optional<float>>& speeds) override {
    if (next_ == records_.size()) return false;
    location = records_[next_].location;
    speeds = records_[next_++].speeds;
    return true;
  }

 private:
  OleDate stamp_;
  std::vector<SpeedSlice> slices_;
  std::vector<Record> records_;
  size_t next_ = 0;
};

/// Keeps what it is given.
class RecordingEditor : public SpeedTableEditor {
 public:
  void Begin(const SpeedTableGrid& g) override { grid = g; }
  void WriteRow(std::wstring_view location, uint32_t key, std::span<const float> speeds) override {
    // Copies the location and speeds, because the views passed in own nothing and need not outlive
    // the call.
    rows.push_back({std::wstring(location), key, {speeds.begin(), speeds.end()}});
  }
  void Finish() override { finished = true; }

  struct Row {
    std::wstring location;
    uint32_t key;
    std::vector<float> speeds;
  };
  // Stays empty until Begin is called, so a test can tell that no table was ever started.
  std::optional<SpeedTableGrid> grid;
  std::vector<Row> rows;
  bool finished = false;
};

// OleDate counts in days, so minutes are divided by 1440.
SpeedSlice Slice(OleDate start, int minutes) { return {start, {start.days + minutes / 1440.0}}; }

TEST(TrafficSpeedCollector, LaysSlicesOfEveryLengthOntoOneGrid) {
  struct Case {
    int first_minutes;
    int second_minutes;
    int grid_minutes;
    uint32_t slices;
  };
  // The grid takes the longest step that fits both lengths: 15 for 15 and 60 minutes, and 5 for 10
  // and 15. The longer slice then covers the grid with 60 / 15 = 4 or 15 / 5 = 3 steps.
  for (const Case c : {Case{15, 60, 15, 4}, Case{10, 15, 5, 3}}) {
    TrafficSpeedCollector collector;
    FakeSource first(At(7, 5), {Slice(At(7, 0), c.first_minutes)}, {{L"105+00001", {30}}});
    FakeSource second(At(7, 0), {Slice(At(7, 0), c.second_minutes)}, {{L"105+00002", {60}}});
    collector.AddSpeeds(first);
    collector.AddSpeeds(second);
    RecordingEditor editor;
    collector.Write(editor, SpeedUnit::kKilometersPerHour, SpeedUnit::kKilometersPerHour);
    ASSERT_TRUE(editor.grid && editor.finished);
    EXPECT_EQ(editor.grid->slice_minutes, c.grid_minutes);
    EXPECT_EQ(editor.grid->slice_count, c.slices);
    EXPECT_EQ(editor.grid->time_stamp, At(7, 0)) << "the earliest";
    ASSERT_EQ(editor.rows.size(), 2u);
    EXPECT_EQ(editor.rows[0].location, L"105+00001");
    std::vector<float> short_one(c.slices, -1);
    // A source slice is spread over the grid slices it covers: 10 minutes fill two of 5 minutes,
    // and the third stays -1.
    std::fill_n(short_one.begin(), c.first_minutes / c.grid_minutes, 30);
    EXPECT_EQ(editor.rows[0].speeds, short_one);
    std::vector<float> long_one(c.slices, -1);
    std::fill_n(long_one.begin(), c.second_minutes / c.grid_minutes, 60);
    EXPECT_EQ(editor.rows[1].speeds, long_one);
    // Write empties the collector, so its rows cannot turn up in a later table.
    EXPECT_EQ(collector.RowCount(), 0u);
  }
}

TEST(TrafficSpeedCollector, TheEarlierSliceWinsUnlessItHasNoSpeedAndALaterValueReplaces) {
  TrafficSpeedCollector collector;
  // 07:00-07:30 overlaps 07:15-07:30 of the first source.
  FakeSource first(At(7, 0), {Slice(At(7, 15), 15), Slice(At(7, 30), 15)},
                   {{L"105+00001", {20, 20}}, {L"105+00002", {20, 20}}});
  FakeSource second(At(7, 0), {Slice(At(7, 0), 30)}, {{L"105+00001", {10}}, {L"105+00002", {std::nullopt}}});
  FakeSource again(At(7, 0), {Slice(At(7, 30), 15)}, {{L"105+00001", {25}}});
  for (FakeSource* source : {&first, &second, &again}) collector.AddSpeeds(*source);
  RecordingEditor editor;
  collector.Write(editor, SpeedUnit::kKilometersPerHour, SpeedUnit::kKilometersPerHour);
  ASSERT_EQ(editor.rows.size(), 2u);
  // The slice from 07:00 gives 10 for both quarter hours and beats the 20 that starts at 07:15,
  // although it was added later. At 07:30 the slice is the same as an earlier one, so the later
  // value 25 replaces 20.
  EXPECT_THAT(editor.rows[0].speeds, ElementsAre(10, 10, 25));
  // Here the slice from 07:00 has no speed, so it hides nothing: 07:00 is unknown and 07:15 keeps
  // its 20.
  EXPECT_THAT(editor.rows[1].speeds, ElementsAre(-1, 20, 20));
}

TEST(TrafficSpeedCollector, AnUnknownCodeStopsTheSourceAndKeepsWhatCameBefore) {
  TrafficSpeedCollector collector;
  FakeSource source(At(7, 0), {Slice(At(7, 0), 15)},
                    {{L"105+00001", {1}}, {L"105+00003", {std::nullopt}}, {L"nowhere", {2}}, {L"105+00002", {3}}});
  EXPECT_THROW(collector.AddSpeeds(source), HrException);
  // Only the first record counts: the second has a known code but no speed and makes no row, and
  // the fourth is not reached after the unknown code.
  EXPECT_EQ(collector.RowCount(), 1u);

  TrafficSpeedCollector empty;
  FakeSource no_slices(At(7, 0), {}, {{L"105+00001", {}}});
  empty.AddSpeeds(no_slices);
  RecordingEditor editor;
  // With no slices there is no grid to lay out, so Write returns without calling Begin.
  empty.Write(editor, SpeedUnit::kMilesPerHour, SpeedUnit::kMilesPerHour);
  EXPECT_FALSE(editor.grid) << "nothing to write";
}

TEST(TrafficSpeedCollector, RefusesAGridThatNoTableOrMemoryCouldHoldBeforeItBegins) {
  // A file whose time stamp is long before the others' stretches the grid over all the time between them.
  const OleDate long_ago = *OleDate::FromCivil({1970, 1, 1});
  const OleDate lately = *OleDate::FromCivil({2027, 1, 1});
  std::vector<FakeSource::Record> many;
  for (int location = 0; location < 20000; ++location) {
    // Gives 20000 different codes: the numbers 0 to 9999, each with "-" and "+".
    many.push_back({Format(L"105{}{:05}", location % 2 ? L'+' : L'-', location / 2), {1}});
  }
  struct Case {
    OleDate first;
    OleDate last;
    std::vector<FakeSource::Record> records;
    std::wstring told;
  };
  // One-minute slices from 1970 to 2027 number about 30 million; for 20000 locations at four bytes
  // each that is some 2.4 terabytes. The second case has a single location but about 5.2 billion
  // slices, more than the 32-bit slice count can hold, so it needs a check of its own.
  const Case cases[] = {
      {long_ago, lately, many, L"for 20000 locations would take"},
      {*OleDate::FromCivil({100, 1, 1}),
       *OleDate::FromCivil({9999, 1, 1}),
       {{L"105+00001", {1}}},
       L"time slices, more than a table can hold."},
  };
  for (const Case& c : cases) {
    TrafficSpeedCollector collector;
    FakeSource old(c.first, {Slice(c.first, 1)}, c.records);
    // This code is also among the 20000, so the number of locations in the message does not grow.
    FakeSource fresh(c.last, {Slice(c.last, 1)}, {{L"105+00001", {2}}});
    collector.AddSpeeds(old);
    collector.AddSpeeds(fresh);
    RecordingEditor editor;
    try {
      collector.Write(editor, SpeedUnit::kKilometersPerHour, SpeedUnit::kKilometersPerHour);
      // Records the failure without leaving the test, so that the other case still runs.
      ADD_FAILURE() << "written";
    } catch (const HrException& refused) {
      EXPECT_EQ(refused.Code(), E_OUTOFMEMORY);
      EXPECT_THAT(refused.GetErrorDescription(), HasSubstr(L"A traffic table from " + c.first.ToString() + L" to "));
      EXPECT_THAT(refused.GetErrorDescription(), HasSubstr(c.told));
    }
    // The size is checked before Begin, so a refusal leaves no table half written.
    EXPECT_FALSE(editor.grid) << "refused before the table begins";
  }
}

TEST(ConvertSpeedUnits, ConvertsInSinglePrecisionAndLeavesMissingSpeeds) {
  std::vector<float> speeds{36, -1, 0};
  ConvertSpeedUnits(SpeedUnit::kMilesPerHour, SpeedUnit::kKilometersPerHour, speeds);
  // 36 × 1.609344 is about 57.93638. The marker -1 must not be scaled to -1.609, or it would no
  // longer be recognised as missing.
  EXPECT_FLOAT_EQ(speeds[0], 57.936386f);
  EXPECT_THAT(speeds, Pointwise(::testing::FloatEq(), std::vector<float>{57.936386f, -1, 0}));
  ConvertSpeedUnits(SpeedUnit::kKilometersPerHour, SpeedUnit::kMilesPerHour, speeds);
  // Compared with a tolerance, since both conversions round to single precision.
  EXPECT_NEAR(speeds[0], 36, 1e-4);
  // A value outside the known units is refused instead of being passed through unconverted.
  EXPECT_THROW(ConvertSpeedUnits(SpeedUnit::kMilesPerHour, static_cast<SpeedUnit>(32), speeds), HrException);
}

}  // namespace
}  // namespace kovu
