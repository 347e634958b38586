#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <future>
#include <random>

#include "platform/framework/date_text.h"
#include "platform/store/folder/table_files.h"
#include "platform/store/name_rules.h"
#include "platform/store/shape_type_from_shapes.h"
#include "tests/platform/store/fixtures.h"
#include "tests/support/basics/child_process.h"
#include "tests/support/basics/shell_word.h"

namespace kovu::test {
namespace {

using enum FieldType;
using Folder = InFolder;
using ::testing::ElementsAre;
using ::testing::Pair;

TEST_F(Folder, AShapefileIsReadBackByUsAndByGdal) {
  const Ref<Geometry> line = MakePolyline({{1, 2, 3, 4}, {5, 6, 7, 8}});
  line->AddParts(*MakePolyline({{0, 0, 0, 0}, {1, 1, 1, 1}}));
  {
    const Ref<Table> table =
        CreateTable(PathOf(L"roads"), {.fields = {MakeShapeField({GeometryType::kPolyline, Utm(), true, true}),
                                                  {L"Name", kString, 4},
                                                  {L"Count"},
                                                  {L"Cost", kDouble},
                                                  {L"Day", kDate}}});
    table->Insert({{L"Shape", line}, {L"Name", L"Тверская"}, {L"Count", -7}, {L"Cost", 1e-300}, {L"Day", 45000}});
    table->CreateRow();
    EXPECT_FAILS(store_error::kInvalidName, table->AddField({L"Total_Minutes"}));
    // Ten letters, but twenty bytes.
    EXPECT_THAT(OutcomeOf([&] { table->AddField({L"Примечание"}); }).description, HasSubstr("more than ten bytes"));
    table->AddField({L"Приме"});
    EXPECT_FAILS(store_error::kInvalidValue, table->Insert({{L"Name", std::wstring(300, L'x')}}));
  }
  const Ref<Table> table = OpenTable(PathOf(L"roads.shp"));
  EXPECT_EQ(table->SelectIds({L"Name = 'Тверская' AND Count = -7 AND Cost = 1e-300 AND Day = '2023-03-15'"}), Ids{0});
  EXPECT_EQ(table->SelectIds({L"COALESCE(Name, Count, Cost, Day) IS NULL AND Shape IS NULL"}), Ids{1});
  EXPECT_TRUE(table->GetRow(0)->Shape()->Equals(*line));
  EXPECT_TRUE(table->GetSpatialReference()->Equals(*Utm()));
  const std::string listing = Output("ogrinfo -al " + ShellWord(FileOf(L"roads.shp")));
  for (const char* text :
       {"ZM ((1 2 3 4,5 6 7 8),(0 0 0 0,1 1 1 1))", "= Тверская", "(Integer) = -7", "= 2023/03/15", "UTM zone 32N"}) {
    EXPECT_THAT(listing, HasSubstr(text));
  }
}

// A position along a line keeps its last bit: the least double past a fraction names a place of its own.
TEST_F(Folder, AShapefileKeepsEveryBitOfADouble) {
  const double values[] = {0.5, std::nextafter(0.5, 1.0), std::nextafter(1.0, 0.0), 1.0 / 3, 2.5e-5, 1e-300};
  {
    const Ref<Table> table = CreateTable(PathOf(L"places"), {.fields = {{L"PosAlong", kDouble}}});
    for (const double value : values) table->Insert({{L"PosAlong", value}});
  }
  const Ref<Table> table = OpenTable(PathOf(L"places.dbf"));
  for (int row = 0; row < std::ssize(values); ++row) {
    EXPECT_EQ(table->GetRow(row)->Value(L"PosAlong").ToDouble(), values[row]) << row;
  }
}

// Many times the records that the file access gathers before it writes them, so that records go to the disk in
// several writes, each dBASE record over the byte that ended the file before it.
TEST_F(Folder, AShapefileOfManyRecordsIsReadBackWholeByUsAndByGdal) {
  constexpr int kCount = 20'000;
  Filled(OpenWorkspace(PathOf(L""))->CreateTable(Stops()), kCount);
  const Ref<Table> stops = OpenTable(PathOf(L"Stops.shp"));
  EXPECT_EQ(stops->RowCount(), kCount);
  for (const int n : {1, 2'730, 19'999, kCount}) {
    EXPECT_EQ(stops->SelectIds({Format(L"Name = 'S{}' AND Rank = {}", n, n % 3)}), Ids{n - 1}) << n;
    EXPECT_TRUE(stops->GetRow(n - 1)->Shape()->Equals(*MakePoint({1.0 * n, 1.0 * n}))) << n;
  }
  EXPECT_THAT(Output("ogrinfo -so -al " + ShellWord(FileOf(L"Stops.shp"))), HasSubstr("Feature Count: 20000"));
  const std::string last = Output("ogrinfo -al -q -where \"Name = 'S20000'\" " + ShellWord(FileOf(L"Stops.shp")));
  EXPECT_THAT(last, HasSubstr("Rank (Integer) = 2"));
  EXPECT_THAT(last, HasSubstr("POINT (20000 20000)"));
}

// The records gathered before a write that the disk refuses still fail the table, which keeps its old files: whether
// the disk is full once many records have gone to it, or only when the few gathered go at the end of the table.
TEST_F(Folder, AShapefileThatTheDiskCannotHoldFailsAndKeepsTheOldOne) {
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  Filled(folder->CreateTable(Stops()), 3);
  for (const auto& [count, room] : {std::pair{20'000, 100'000}, {2'000, 10'000}}) {
    SCOPED_TRACE(count);
    const int status = StatusOfChild([&] {
      const rlimit limit{.rlim_cur = rlim_t(room), .rlim_max = rlim_t(room)};
      if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
      const Outcome outcome = OutcomeOf([&] { Filled(OpenTable(PathOf(L"Stops.shp")), count); });
      _exit(outcome.code == store_error::kStorage && outcome.description.ends_with("File too large") ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(OpenTable(PathOf(L"Stops.shp"))->RowCount(), 3);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 5);
  }
}

TEST_F(Folder, GdalsFilesOpen) {
  WriteFile(FileOf(L"in.csv"), "WKT,Name,N\n\"POLYGON((0 0,4 0,4 4,0 4,0 0),(1 1,1 2,2 2,2 1,1 1))\",Straße,3\n");
  Output("ogr2ogr -a_srs EPSG:32632 -oo AUTODETECT_TYPE=YES " + ShellWord(FileOf(L"zones.shp")) + " " +
         ShellWord(FileOf(L"in.csv")));
  const Ref<Table> zones = OpenWorkspace(PathOf(L""))->OpenTable(L"ZONES");
  EXPECT_EQ(zones->Search({L"Name = 'Straße' AND N = 3"})->Next()->Shape()->Area(), 15);
  EXPECT_TRUE(zones->GetSpatialReference()->Equals(*Utm()));

  WriteFile(FileOf(L"cut.shp"), "x");
  EXPECT_THAT(OutcomeOf([&] { OpenTable(PathOf(L"cut.shp")); }).description, HasSubstr(FileOf(L"cut.shp")));
}

// Files whose names differ only in the case of letters beyond ASCII are each found by their own name, with or without
// the extension.
TEST_F(Folder, TablesNamedAlikeButForTheCaseOfLettersBeyondAsciiAreEachFoundByTheirOwn) {
  // As another program writes them: this one takes the two for one name.
  for (const auto& [file, name] : {std::pair{L"Точки", L"Точки"}, {L"Other", L"ТОЧКИ"}}) {
    CreateTable(PathOf(file), {.fields = {{L"Name", kString, 8}}})->Insert({{L"Name", name}});
  }
  for (const char* extension : {".dbf", ".cpg"})
    std::filesystem::rename(FileOf(L"Other") + extension, FileOf(L"ТОЧКИ") + extension);
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  for (const std::wstring name : {L"Точки", L"ТОЧКИ"}) {
    EXPECT_EQ(folder->OpenTable(name)->GetRow(0)->Value(L"Name").ToString(), name);
    EXPECT_EQ(folder->OpenTable(name + L".dbf")->GetRow(0)->Value(L"Name").ToString(), name);
    EXPECT_EQ(OpenTable(PathOf(name + L".dbf"))->GetRow(0)->Value(L"Name").ToString(), name);
  }
}

TEST_F(Folder, TextIsReadInTheCodePageOfTheFile) {
  WriteFile(FileOf(L"in.csv"), "WKT,Улица\n\"POINT (1 2)\",Тверская\n");
  const auto name_in = [&](const std::wstring& file) {
    return OpenTable(PathOf(file + L".shp"))->GetRow(0)->Value(L"Улица").ToString();
  };
  for (const std::string code_page : {"CP1251", "UTF-8"}) {
    Output(fmt::format("ogr2ogr -lco ENCODING={} {} {}", code_page, ShellWord(FileOf(FromUtf8(code_page) + L".shp")),
                       ShellWord(FileOf(L"in.csv"))));
    EXPECT_EQ(name_in(FromUtf8(code_page)), L"Тверская") << code_page;
  }
  // Without a ".cpg" the header may name it.
  std::filesystem::remove(FileOf(L"CP1251.cpg"));
  std::string dbf = ReadFile(FileOf(L"CP1251.dbf"));
  dbf[29] = '\xC9';
  WriteFile(FileOf(L"CP1251.dbf"), dbf);
  EXPECT_EQ(name_in(L"CP1251"), L"Тверская");
  // A header that names a code page, as many programs write one whatever the text is in, does not turn UTF-8 text.
  std::filesystem::remove(FileOf(L"UTF-8.cpg"));
  dbf = ReadFile(FileOf(L"UTF-8.dbf"));
  dbf[29] = '\x57';
  WriteFile(FileOf(L"UTF-8.dbf"), dbf);
  EXPECT_EQ(name_in(L"UTF-8"), L"Тверская");
}

TEST_F(Folder, AColumnThatCutsALetterKeepsTheLettersBeforeIt) {
  WriteFile(FileOf(L"in.csv"), "WKT,Name\n\"POINT (1 2)\",北京路\n");
  Output(fmt::format("ogr2ogr -lco ENCODING=CP936 {} {}", ShellWord(FileOf(L"cut.shp")), ShellWord(FileOf(L"in.csv"))));
  // The last letter loses its second byte, as a column too narrow for it leaves it.
  std::string dbf = ReadFile(FileOf(L"cut.dbf"));
  const size_t road = dbf.find("\xC2\xB7");
  ASSERT_NE(road, std::string::npos);
  dbf[road + 1] = ' ';
  WriteFile(FileOf(L"cut.dbf"), dbf);
  EXPECT_EQ(OpenTable(PathOf(L"cut.shp"))->GetRow(0)->Value(L"Name").ToString(), L"北京");

  // GDAL cuts a text of UTF-8 to its column's width in bytes, in the middle of a letter where it falls there.
  WriteFile(FileOf(L"names.csv"), "WKT,Name\n\"POINT (1 2)\",Тверская\n\"POINT (3 4)\",Ωμ😀x\n\"POINT (5 6)\",Tver\n");
  Output(fmt::format("ogr2ogr -lco ENCODING=UTF-8 -sql \"SELECT CAST(Name AS CHARACTER(7)) AS Name FROM names\" {} {}",
                     ShellWord(FileOf(L"utf8.shp")), ShellWord(FileOf(L"names.csv"))));
  {
    const Ref<Table> utf8 = OpenTable(PathOf(L"utf8.shp"));
    EXPECT_EQ(utf8->GetRow(0)->Value(L"Name").ToString(), L"Тве");
    EXPECT_EQ(utf8->GetRow(1)->Value(L"Name").ToString(), L"Ωμ");
    EXPECT_EQ(utf8->GetRow(2)->Value(L"Name").ToString(), L"Tver");
  }
  // Without a ".cpg" that says UTF-8, a last byte that could begin a letter of UTF-8 is a letter of Latin-1.
  std::filesystem::remove(FileOf(L"utf8.cpg"));
  EXPECT_EQ(OpenTable(PathOf(L"utf8.shp"))->GetRow(0)->Value(L"Name").ToString(),
            L"\u00D0\u00A2\u00D0\u00B2\u00D0\u00B5\u00D1");
}

// GDAL cuts a long name of a field to the header's ten bytes as it cuts a text, in the middle of a letter where it
// falls there; a name that a ".cpg" does not say is UTF-8 is read as before.
TEST_F(Folder, AFieldNameCutInALetterKeepsTheLettersBeforeIt) {
  WriteFile(FileOf(L"in.csv"), "WKT,日本語名前,Straßenname,Øre\n\"POINT (1 2)\",店,a,b\n");
  Output(fmt::format("ogr2ogr -lco ENCODING=UTF-8 {} {} 2>/dev/null", ShellWord(FileOf(L"names.shp")),
                     ShellWord(FileOf(L"in.csv"))));
  const auto names = [&] {
    std::vector<std::wstring> fields;
    const Ref<Fields> read = OpenTable(PathOf(L"names.shp"))->GetFields();
    for (const Field& field : *read) fields.push_back(field.name);
    return fields;
  };
  EXPECT_THAT(names(), ElementsAre(L"FID", L"Shape", L"WKT", L"日本語", L"Straßenna", L"Øre"));
  EXPECT_EQ(OpenTable(PathOf(L"names.shp"))->GetRow(0)->Value(L"日本語").ToString(), L"店");
  std::filesystem::remove(FileOf(L"names.cpg"));
  EXPECT_THAT(names().at(3), testing::EndsWith(L"\u00E5"));
}

// A column four bytes wide, filled: only a last letter that lacks bytes is dropped; bytes that begin no letter, in a
// file that wrongly says UTF-8, read in Latin-1 as before.
TEST_F(Folder, AFullColumnOfUtf8DropsOnlyALetterCutShort) {
  const std::pair<std::string_view, std::wstring_view> kCases[] = {{"ab\xD0\xA2", L"abТ"},
                                                                   {"abc\xD0", L"abc"},
                                                                   {"a\xE2\x82\xAC", L"a€"},
                                                                   {"ab\xE2\x82", L"ab"},
                                                                   {"abc\xE2", L"abc"},
                                                                   {"\xF0\x9F\x98\x80", L"😀"},
                                                                   {"a\xF0\x9F\x98", L"a"},
                                                                   {"ab\xF0\x9F", L"ab"},
                                                                   {"abc\xF0", L"abc"},
                                                                   {"abc\x80", L"abc\x80"},
                                                                   {"abc\xFF", L"abc\xFF"},
                                                                   {"abc\xC1", L"abc\xC1"},
                                                                   {"ab\xE0\x80", L"ab\xE0\x80"},
                                                                   {"ab\xED\xA0", L"ab\xED\xA0"},
                                                                   {"a\xF4\x90\x80", L"a\xF4\x90\x80"},
                                                                   {"\xE9"
                                                                    "ab\xD0",
                                                                    L"\xE9"
                                                                    L"ab\xD0"}};
  {
    const Ref<Table> table = CreateTable(
        PathOf(L"cuts"), {.fields = {MakeShapeField({GeometryType::kPoint, Utm()}), {L"Name", kString, 4}}});
    for (size_t i = 0; i < std::size(kCases); ++i) table->Insert({{L"Shape", MakePoint({1, 2})}, {L"Name", L"QQQQ"}});
  }
  std::string dbf = ReadFile(FileOf(L"cuts.dbf"));
  for (size_t at = 0; const auto& [bytes, text] : kCases) dbf.replace(at = dbf.find("QQQQ", at), 4, bytes);
  WriteFile(FileOf(L"cuts.dbf"), dbf);
  ASSERT_EQ(ReadFile(FileOf(L"cuts.cpg")), "UTF-8");
  const Ref<Table> table = OpenTable(PathOf(L"cuts.shp"));
  for (int64_t row = 0; const auto& [bytes, text] : kCases)
    EXPECT_EQ(table->GetRow(row++)->Value(L"Name").ToString(), text) << row;
}

TEST_F(Folder, AShapefileWithoutItsDbaseOrIndexFileWithFewerRecordsThanShapesOrABadPrjNamesWhatIsWrong) {
  for (const wchar_t* name : {L"two", L"no_dbf", L"no_shx", L"fewer", L"bad_prj"}) {
    const Ref<Table> table = CreateTable(PathOf(name), {.fields = {MakeShapeField({GeometryType::kPoint, Utm()})}});
    table->Insert({{L"Shape", MakePoint({1, 2})}});
    table->Insert({{L"Shape", MakePoint({3, 4})}});
  }
  std::filesystem::remove(FileOf(L"no_dbf.dbf"));
  std::filesystem::remove(FileOf(L"no_shx.shx"));
  // The dBASE file of two records cut to its first.
  std::string dbf = ReadFile(FileOf(L"two.dbf"));
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  std::memcpy(&header_length, dbf.data() + 8, sizeof header_length);
  std::memcpy(&record_length, dbf.data() + 10, sizeof record_length);
  const uint32_t one = 1;
  std::memcpy(dbf.data() + 4, &one, sizeof one);
  WriteFile(FileOf(L"fewer.dbf"), dbf.substr(0, header_length + record_length) + "\x1a");
  WriteFile(FileOf(L"bad_prj.prj"), "GEOGCS[\"cut short\"");
  const std::pair<const wchar_t*, const char*> kCases[] = {
      {L"no_dbf.shp", "its file \"no_dbf.dbf\", without which it cannot be read, is missing"},
      {L"no_shx.shp", "its file \"no_shx.shx\", without which it cannot be read, is missing"},
      {L"fewer.shp", "it holds 2 shapes and its \"fewer.dbf\" 1 records"},
      {L"bad_prj.shp",
       "its file \"bad_prj.prj\" holds no coordinate system that can be read: The text is not the well-known text of "
       "a coordinate system."}};
  for (const auto& [name, message] : kCases) {
    EXPECT_THAT(OutcomeOf([&] { OpenTable(PathOf(name)); }).description, HasSubstr(message)) << ToUtf8(name);
  }
  EXPECT_EQ(OpenTable(PathOf(L"two.shp"))->RowCount(), 2);
}

TEST_F(Folder, ADbaseHeaderThatClaimsMoreRecordsThanTheFileHoldsIsRefused) {
  CreateTable(PathOf(L"one.dbf"), {.fields = {{L"N"}}})->Insert({{L"N", 7}});
  const auto with_count = [](std::string dbf, uint32_t count) {
    std::memcpy(dbf.data() + 4, &count, sizeof count);
    return dbf;
  };
  // A header of no fields, whose records are one byte each: the deleted mark.
  std::string no_fields(32, '\0');
  no_fields[0] = 3;
  no_fields[8] = 33;
  no_fields[10] = 1;
  no_fields += "\r\x1a";
  // Without fields the records that are not there would read as empty rows, and shapelib takes 2^31 for 0.
  const std::pair<const wchar_t*, std::string> kCases[] = {
      {L"more", with_count(ReadFile(FileOf(L"one.dbf")), 2)},
      {L"huge", with_count(ReadFile(FileOf(L"one.dbf")), 1u << 31)},
      {L"empty", with_count(no_fields, 3)}};
  for (const auto& [name, bytes] : kCases) {
    WriteFile(FileOf(name + std::wstring(L".dbf")), bytes);
    EXPECT_THAT(OutcomeOf([&] { OpenTable(PathOf(name + std::wstring(L".dbf"))); }).description,
                HasSubstr("records of"))
        << ToUtf8(name);
  }
  EXPECT_EQ(OpenTable(PathOf(L"one.dbf"))->RowCount(), 1);
  WriteFile(FileOf(L"none.dbf"), with_count(no_fields, 0));
  EXPECT_EQ(OpenTable(PathOf(L"none.dbf"))->RowCount(), 0);
}

// The options begin after the file's extension, so that a file whose own name holds a "?" is read, and one whose name
// holds a "." before it as before.
TEST_F(Folder, TextTablesWhoseNamesHoldAQuestionMarkAreReadWithAndWithoutOptions) {
  WriteFile(FileOf(L"why?.csv"), "x,y,Name\n1,3,a\n");
  WriteFile(FileOf(L"data.v2.csv"), "x,y,Name\n1,3,a\n");
  WriteFile(FileOf(L"a?b.geojson"), R"({"type": "FeatureCollection", "features": [{"type": "Feature",
    "geometry": {"type": "Point", "coordinates": [1, 3]}, "properties": {"Name": "a"}}]})");
  for (const wchar_t* name : {L"why?.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632", L"why?.csv",
                              L"a?b.geojson", L"data.v2.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632"}) {
    const Ref<Row> row = OpenTable(PathOf(name))->Search()->Next();
    ASSERT_TRUE(row) << name;
    EXPECT_EQ(row->Value(L"Name").ToString(), L"a") << name;
    if (row->GetFields().ShapeIndex() >= 0) {
      EXPECT_EQ(row->Shape()->Vertices().front().y, 3) << name;
    }
  }
  EXPECT_THAT(OutcomeOf([&] { OpenTable(PathOf(L"a?b.geojson?x=1")); }).description,
              HasSubstr("\"a?b.geojson\" cannot be read: a GeoJSON file takes no options."));
}

// An option given again with the value that it has loses nothing, and is taken; with another value it is refused,
// since only one of the two can hold.
TEST_F(Folder, TextTablesTakeAnOptionGivenAgainOnlyWithItsOwnValue) {
  WriteFile(FileOf(L"in.csv"), "x,y,Name\n539434,5220833,a\n");
  const Ref<Table> table =
      OpenTable(PathOf(L"in.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632&x_possible_names=x&"
                       L"a_srs=EPSG:32632"));
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->GetSpatialReference()->Equals(*Utm()));
  EXPECT_EQ(table->RowCount(), 1);
  EXPECT_THAT(OutcomeOf([&] {
                OpenTable(PathOf(L"in.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632&Y_POSSIBLE_NAMES=Y"));
              }).description,
              HasSubstr("\"in.csv\" cannot be read: the option Y_POSSIBLE_NAMES is given twice."));
}

// A pipe in a text file's place would hold the read until something wrote to it, and a device such as /dev/zero would
// be read until memory ran out.
TEST_F(Folder, TablesThatAreNoFilesAreRefusedUnread) {
  ASSERT_EQ(mkfifo(FileOf(L"pipe.csv").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", FileOf(L"device.geojson"));
  // So too the files of a shapefile.
  for (const wchar_t* name : {L"pipe", L"device"}) {
    CreateTable(PathOf(name), {.fields = {MakeShapeField({GeometryType::kPoint, Utm()}), {L"Name", kString, 4}}});
  }
  std::filesystem::remove(FileOf(L"pipe.dbf"));
  ASSERT_EQ(mkfifo(FileOf(L"pipe.dbf").c_str(), 0600), 0);
  std::filesystem::remove(FileOf(L"device.prj"));
  std::filesystem::create_symlink("/dev/null", FileOf(L"device.prj"));
  for (const wchar_t* name : {L"pipe.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632", L"device.geojson",
                              L"pipe.shp", L"device.shp"}) {
    std::future<Outcome> opened =
        std::async(std::launch::async, [&] { return OutcomeOf([&] { OpenTable(PathOf(name)); }); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << name << ": the open waited on the pipe";
      close(open(FileOf(L"pipe.csv").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets it go on
      close(open(FileOf(L"pipe.dbf").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    EXPECT_THAT(opened.get().description, HasSubstr("is no file.")) << name;
  }
  // A link to a file is read as the file.
  std::filesystem::create_directories(FileOf(L"real"));
  WriteFile(FileOf(L"real/in.csv"), "x,y\n1,2\n");
  WriteFile(FileOf(L"real/in.geojson"), R"({"type": "FeatureCollection", "features": [{"type": "Feature",
      "geometry": {"type": "Point", "coordinates": [9, 47]}, "properties": {}}]})");
  CreateTable(PathOf(L"real/stops"), Stops())->Insert({{L"Name", L"S1"}});
  for (const wchar_t* name : {L"in.csv", L"in.geojson", L"stops.shp", L"stops.shx", L"stops.dbf", L"stops.prj"}) {
    std::filesystem::create_symlink(FileOf(std::wstring(L"real/") + name), FileOf(std::wstring(L"linked_") + name));
  }
  for (const wchar_t* name : {L"linked_in.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632",
                              L"linked_in.geojson", L"linked_stops.shp"}) {
    const Ref<Table> table = OpenTable(PathOf(name));
    EXPECT_EQ(table->RowCount(), 1) << name;
    EXPECT_TRUE(table->GetSpatialReference()->Equals(
        *SpatialReference::FromCode(std::wstring_view(name).ends_with(L"geojson") ? 4326 : 32632)))
        << name;
  }
}

// The options are no steps of the path, though they may hold a "/", as the WKT of most projected systems does.
TEST_F(Folder, TextTablesTakeTheWktOfASystemWhoseNameHoldsASlash) {
  WriteFile(FileOf(L"in.csv"), "x,y,Name\n539434,5220833,a\n");
  const std::wstring wkt =
      L"PROJCS[\"WGS 84 / UTM zone 32N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
      L"298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_"
      L"Mercator\"],"
      L"PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_factor\",0.9996],"
      L"PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
  // So also in a folder whose name reads as a text file's options.
  std::filesystem::create_directories(FileOf(L"w.csv?A_SRS=x"));
  std::filesystem::copy_file(FileOf(L"in.csv"), FileOf(L"w.csv?A_SRS=x/in.csv"));
  for (const std::wstring folder : {L"", L"w.csv?A_SRS=x/"}) {
    const Ref<Table> table = OpenTable(PathOf(folder + L"in.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=" + wkt));
    ASSERT_TRUE(table) << folder;
    EXPECT_TRUE(table->GetSpatialReference()->Equals(*Utm())) << folder;
    const Ref<Row> row = table->Search()->Next();
    ASSERT_TRUE(row) << folder;
    EXPECT_EQ(row->Shape()->Vertices().front().y, 5220833) << folder;
  }
}

// A folder whose name holds ".csv?" or ".json?" is a step of the path like any other: what follows is the rest of its
// name, not options, even where it reads as options.
TEST_F(Folder, TablesAreFoundInAFolderWhoseNameHoldsATextFilesExtensionAndAQuestionMark) {
  for (const std::wstring folder : {L"v1.csv?2", L"a.json?x", L"b.geojson?A_SRS", L"c.csv?A_SRS=x"}) {
    std::filesystem::create_directories(FileOf(L"made"));
    WriteFile(FileOf(L"made/in.csv"), "x,y,Name\n539434,5220833,a\n");
    CreateTable(PathOf(L"made/stops"), Stops())->Insert({{L"Name", L"S1"}});
    std::filesystem::rename(FileOf(L"made"), FileOf(folder));
    for (const std::wstring name :
         {L"/in.csv", L"/in.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632", L"/stops.shp"}) {
      const Ref<Table> table = OpenTable(PathOf(folder + name));
      ASSERT_TRUE(table) << folder + name;
      EXPECT_EQ(table->RowCount(), 1) << folder + name;
    }
  }
}

// Beside such a folder, or a file named like a table and options that would be refused, even where the options end
// in a shapefile's or a dBASE table's extension, the folder's tables are listed and read as ever.
TEST_F(Folder, TablesBesideANameThatHoldsOptionsAreFound) {
  WriteFile(FileOf(L"in.csv"), "x,y,Name\n539434,5220833,a\n");
  std::filesystem::create_directories(FileOf(L"d.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y"));
  WriteFile(FileOf(L"e.csv?A_SRS=EPSG:32632&A_SRS=EPSG:4326"), "x,y\n1,2\n");
  WriteFile(FileOf(L"f.csv?A_SRS=EPSG:32632&A_SRS=EPSG:4326.dbf"), "x,y\n1,2\n");
  WriteFile(FileOf(L"g.csv?x.shp"), "x,y\n1,2\n");
  EXPECT_EQ(OpenTable(PathOf(L"in.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632"))->RowCount(), 1);
  std::vector<std::wstring> names;
  for (const CatalogEntry& entry : OpenWorkspace(PathOf(L""))->Datasets()) names.push_back(entry.name);
  EXPECT_THAT(names, ElementsAre(L"in.csv"));
}

TEST_F(Folder, TextTablesKeepColumnsThatShareANameWithAnother) {
  WriteFile(FileOf(L"in.csv"), "OID,Shape,x,X,y\n7,round,1,2,3\n");
  WriteFile(FileOf(L"in.geojson"), R"({"type": "FeatureCollection", "features": [{"type": "Feature",
    "geometry": {"type": "Point", "coordinates": [1, 3]}, "properties": {"OID": 7, "Shape": "round"}}]})");
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  for (const wchar_t* name : {L"in.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632", L"in.geojson"}) {
    const Ref<Row> row = folder->OpenTable(name)->Search()->Next();
    ASSERT_TRUE(row) << name;
    EXPECT_EQ(row->Value(L"OID_1").ToDouble(), 7) << name;
    EXPECT_EQ(row->Value(L"Shape_1").ToString(), L"round") << name;
    EXPECT_EQ(row->Shape()->Vertices().front().x, 1) << name;
  }
  EXPECT_EQ(folder->OpenTable(L"in.csv")->Search()->Next()->Value(L"X_1").ToDouble(), 2);
}

TEST_F(Folder, TextTablesNameEachRepeatOfAColumnByTheFirstCopyThatIsFree) {
  // A header may repeat one name thousands of times; each repeat is looked at once.
  constexpr int kRepeats = 2'000;
  std::string header = "a,A,a_1,a,OID";
  for (int repeat = 0; repeat < kRepeats; ++repeat) header += ",x";
  WriteFile(FileOf(L"in.csv"), header + "\n");
  const Ref<Fields> fields = OpenWorkspace(PathOf(L""))->OpenTable(L"in.csv")->GetFields();
  std::vector<std::wstring> names;
  for (int field = 0; field < fields->Count(); ++field) names.push_back((*fields)[field].name);
  ASSERT_EQ(std::ssize(names), 6 + kRepeats);
  EXPECT_EQ(std::vector(names.begin(), names.begin() + 7),
            (std::vector<std::wstring>{L"OID", L"a", L"A_1", L"a_1_1", L"a_2", L"OID_1", L"x"}));
  EXPECT_EQ(names[7], L"x_1");
  EXPECT_EQ(names.back(), L"x_" + std::to_wstring(kRepeats - 1));
}

TEST(RenamedFields, NameEachFieldAsTryingEveryCopyInTurnWould) {
  // The rule as first written: the first copy number that no earlier field has, tried one by one.
  const auto append_by_trying = [](std::vector<Field>& fields, Field field, size_t stem_length) {
    const std::wstring stem = field.name;
    const auto is_taken = [&](const Field& other) { return EqualsNoCase(other.name, field.name); };
    for (int copy = 1; field.name.empty() || std::ranges::any_of(fields, is_taken); ++copy) {
      field.name = Format(L"{}_{}", stem.substr(0, stem_length), copy);
    }
    fields.push_back(std::move(field));
  };
  const std::vector<std::wstring> kNames = {L"a",     L"A",          L"a_1",        L"A_2",      L"a_1_1",
                                            L"",      L"_1",         L"OID",        L"oid",      L"Shape",
                                            L"OID_1", L"abcdefghij", L"ABCDEFGHIJ", L"abcdefg_1"};
  std::mt19937 random(91);
  for (int header = 0; header < 300; ++header) {
    const size_t stem_length = header % 2 ? std::wstring::npos : 7;
    std::vector<Field> expected = {MakeIdField(L"OID"), {L"Shape"}};
    folder::RenamedFields renamed(expected);
    for (int column = 0; column < 40; ++column) {
      const Field field = {kNames[random() % kNames.size()]};
      append_by_trying(expected, field, stem_length);
      renamed.Append(field, stem_length);
    }
    const std::vector<Field> fields = std::move(renamed).Take();
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t field = 0; field < fields.size(); ++field) {
      ASSERT_EQ(fields[field].name, expected[field].name) << "header " << header << ", field " << field;
    }
  }
}

// What a folder cannot hold under its own name takes a short one and keeps the long one as its alias; a folder counts
// the ten in bytes of UTF-8. A blob still finds no place in it. A GeoPackage keeps every name.
TEST_F(Folder, NewFieldsTakeShortNamesThatNoTwoShareWithTheirOwnAsAliases) {
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  const std::vector<Field> fields = {MakeIdField(L"ObjectIdentifier"),
                                     {L"DirectionPointID"},
                                     {L"DirectionPointType"},
                                     {L"Name", kString},
                                     MakeShapeField({GeometryType::kPoint, Utm()}),
                                     {L"DirectionP", kDouble},
                                     {L"directi_1", kDouble},
                                     {L"Größenordnung", kString},
                                     {L"Größenordnung2", kString}};
  // The names that fit as they are stay with their own fields, also where an earlier field is cut to one of them.
  std::vector<Field> fitted = FieldsForWorkspace(fields, folder.get());
  std::vector<std::pair<std::wstring, std::wstring>> names;
  for (const Field& field : fitted) names.emplace_back(field.name, field.alias);
  EXPECT_THAT(names, ElementsAre(Pair(L"ObjectIdentifier", L""), Pair(L"Directi_2", L"DirectionPointID"),
                                 Pair(L"Directi_3", L"DirectionPointType"), Pair(L"Name", L""), Pair(L"Shape", L""),
                                 Pair(L"DirectionP", L""), Pair(L"directi_1", L""), Pair(L"Größenor", L"Größenordnung"),
                                 Pair(L"Größe_1", L"Größenordnung2")));
  EXPECT_EQ(CreateTable(PathOf(L"points"), {.fields = std::move(fitted)})->GetFields()->Count(), 9);
  EXPECT_FAILS(store_error::kInvalidName,
               CreateTable(PathOf(L"blobs"), {.fields = FieldsForWorkspace({{L"Picture", kBlob}}, folder.get())}));

  const Ref<Workspace> package = CreateWorkspace(PathOf(L"kept.gpkg"));
  const std::vector<Field> kept = FieldsForWorkspace(fields, package.get());
  for (size_t field = 0; field < fields.size(); ++field)
    EXPECT_EQ(std::tie(kept[field].name, kept[field].alias), std::tie(fields[field].name, fields[field].alias));
}

TEST_F(Folder, GeoJsonPropertiesThatOnlySomeFeaturesHaveAreReadFromThoseThatHaveThem) {
  // A feature that spells one name twice is read by its first; the names that only one feature has stay empty in the
  // others.
  WriteFile(FileOf(L"in.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "geometry": null, "properties": {"n": 5, "N": "text", "first": 1}},
    {"type": "Feature", "geometry": null, "properties": {"N": 7, "second": 2}},
    {"type": "Feature", "geometry": null, "properties": null},
    {"type": "Feature", "geometry": null, "properties": {"Third": 3, "first": null}}]})");
  const Ref<Table> table = OpenWorkspace(PathOf(L""))->OpenTable(L"in.geojson");
  std::vector<std::wstring> names;
  for (int field = 0; field < table->GetFields()->Count(); ++field) names.push_back((*table->GetFields())[field].name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"OID", L"Shape", L"n", L"first", L"second", L"Third"}));
  EXPECT_EQ((*table->GetFields())[2].type, kInteger);
  std::vector<std::wstring> values;
  for (const Row& row : table->Search()) {
    for (int field = 2; field < 6; ++field) {
      values.push_back(row.Value(field).IsNull() ? L"null" : row.Value(field).ToString());
    }
  }
  EXPECT_EQ(values, (std::vector<std::wstring>{L"5", L"1", L"null", L"null", L"7", L"null", L"2", L"null", L"null",
                                               L"null", L"null", L"null", L"null", L"null", L"null", L"3"}));
}

// An export writes each row's ObjectID as its feature's "id", so some rows of one come back with the IDs that they had
// there. IDs that are missing, not whole numbers, or not rising through the file give way to the features' places.
TEST_F(Folder, GeoJsonFeaturesKeepTheirRisingIds) {
  const struct {
    std::vector<const char*> ids;
    std::vector<int64_t> read;
  } cases[] = {
      {{"5", "8", "12"}, {5, 8, 12}},
      {{"8", "5", "12"}, {0, 1, 2}},
      {{"5", "5", "12"}, {0, 1, 2}},
      {{"5", "\"8\"", "12"}, {0, 1, 2}},
      {{"5", "8.5", "12"}, {0, 1, 2}},
      {{"-1", "8", "12"}, {0, 1, 2}},
      {{"5", "8", "2147483648"}, {0, 1, 2}},
      {{"5", "null", "12"}, {0, 1, 2}},
      {{"0", "3", "2147483647"}, {0, 3, 2147483647}},
  };
  for (const auto& [ids, read] : cases) {
    std::string features;
    for (size_t place = 0; place < ids.size(); ++place) {
      if (place > 0) features += ",";
      features += fmt::format(R"({{"type": "Feature", "id": {}, "geometry": null, "properties": {{"n": {}}}}})",
                              ids[place], place);
    }
    SCOPED_TRACE(features);
    WriteFile(FileOf(L"in.geojson"), fmt::format(R"({{"type": "FeatureCollection", "features": [{}]}})", features));
    std::vector<int64_t> found;
    std::vector<std::wstring> places;
    for (const Row& row : OpenWorkspace(PathOf(L""))->OpenTable(L"in.geojson")->Search()) {
      found.push_back(row.Id());
      places.push_back(row.Value(L"n").ToString());
    }
    EXPECT_EQ(found, read);
    EXPECT_EQ(places, (std::vector<std::wstring>{L"0", L"1", L"2"}));
  }
}

// ogr2ogr writes a field of GDAL's Boolean subtype as true and false. A property of them holds 1 and 0, as a
// GeoPackage's column of booleans does, so that it fills a field of numbers such as a barrier's FullEdge; beside texts
// it is a text.
TEST_F(Folder, GeoJsonBooleansAreWholeNumbers) {
  WriteFile(FileOf(L"in.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "geometry": null, "properties": {"Flag": true, "Mixed": 2.5, "Named": true}},
    {"type": "Feature", "geometry": null, "properties": {"Flag": false, "Mixed": true, "Named": "x"}},
    {"type": "Feature", "geometry": null, "properties": {"Flag": null}}]})");
  const Ref<Table> table = OpenWorkspace(PathOf(L""))->OpenTable(L"in.geojson");
  const Fields& fields = *table->GetFields();
  EXPECT_EQ(fields[fields.Find(L"Flag")].type, kInteger);
  EXPECT_EQ(fields[fields.Find(L"Mixed")].type, kDouble);
  EXPECT_EQ(fields[fields.Find(L"Named")].type, kString);
  std::vector<std::wstring> values;
  for (const Row& row : table->Search()) {
    for (const wchar_t* field : {L"Flag", L"Mixed", L"Named"})
      values.push_back(row.Value(field).HasValue() ? row.Value(field).ToString() : L"null");
  }
  EXPECT_EQ(values, (std::vector<std::wstring>{L"1", L"2.5", L"true", L"0", L"1", L"x", L"null", L"null", L"null"}));
}

TEST_F(Folder, TextTableRowsMayEndShortOrWithEmptyCellsButLoseNoValue) {
  // Line ends of CRLF, empty or blank cells beyond the header, a quoted comma and a row shorter than the header.
  WriteFile(FileOf(L"in.csv"), "Name,N,Note\r\nA,1,x,\r\n\"B, C\",2,,  ,\"\"\r\nD\r\n");
  std::vector<std::wstring> values;
  for (const Row& row : OpenTable(PathOf(L"in.csv"))->Search()) {
    for (const wchar_t* field : {L"Name", L"N", L"Note"}) {
      values.push_back(row.Value(field).HasValue() ? row.Value(field).ToString() : L"null");
    }
  }
  EXPECT_EQ(values, (std::vector<std::wstring>{L"A", L"1", L"x", L"B, C", L"2", L"", L"D", L"null", L""}));

  WriteFile(FileOf(L"in.csv"), "Name,N\r\nA,1\r\nB,2,\"3, 4\"\r\n");
  EXPECT_THAT(OutcomeOf([&] { OpenTable(PathOf(L"in.csv")); }).description,
              HasSubstr("line 3 has \"3, 4\" beyond its 2 fields"));

  // A quote within a text without quotes is part of it, one after blanks opens a quoted text, and one that opens a
  // field and is never closed is refused.
  WriteFile(FileOf(L"in.csv"), "Name,N\n12\" pipe,1\n\"say \"\"hi\"\"\"x,2\nC,3\n2,  \"D, E\"\n");
  values.clear();
  for (const Row& row : OpenTable(PathOf(L"in.csv"))->Search()) {
    for (const wchar_t* field : {L"Name", L"N"}) values.push_back(row.Value(field).ToString());
  }
  EXPECT_EQ(values, (std::vector<std::wstring>{L"12\" pipe", L"1", L"say \"hi\"x", L"2", L"C", L"3", L"2", L"  D, E"}));
  WriteFile(FileOf(L"in.csv"), "Name,N\nA,1\n\"B,2\nC,3\n");
  EXPECT_THAT(OutcomeOf([&] { OpenTable(PathOf(L"in.csv")); }).description,
              HasSubstr("the double quote that opens a field on line 3 is not closed"));
}

TEST_F(Folder, TextTablesReadDatesInIso8601AsDates) {
  // Columns: dates in each form, one of them empty; dates of which some name their offset; a date beside a text; dates
  // in other forms, or none such; whole numbers; codes that begin as dates do.
  WriteFile(FileOf(L"in.csv"),
            "At,Zoned,Mixed,Other,Year,Code\n"
            "2026-06-01T08:00:05,2026-06-01T10:00:05+02:00,2026-06-01,6/1/2026,2026,2026-06-01-05\n"
            "2026-06-01 08:00:05.250Z,2026-06-01T08:00:05Z,soon,08:00,2027,2026-06-1 8:00\n"
            ",,2026-06-02,2026-02-30,,\n"
            "2026-06-01T08:00,2026-06-01 03:00:05-0500,2026-06-03,,2028,\n");
  WriteFile(FileOf(L"in.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "geometry": null, "properties": {"At": "2026-06-01T08:00:05",
     "Zoned": "2026-06-01T10:00:05+02:00", "Mixed": "2026-06-01", "Other": "6/1/2026", "Year": 2026,
     "Code": "2026-06-01-05"}},
    {"type": "Feature", "geometry": null, "properties": {"At": "2026-06-01 08:00:05.250Z",
     "Zoned": "2026-06-01T08:00:05Z", "Mixed": 3, "Other": "08:00", "Year": 2027, "Code": "2026-06-1 8:00"}},
    {"type": "Feature", "geometry": null, "properties": {"At": null, "Other": "2026-02-30"}},
    {"type": "Feature", "geometry": null, "properties": {"At": "2026-06-01T08:00",
     "Zoned": "2026-06-01 03:00:05-0500"}}]})");
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  for (const wchar_t* name : {L"in.csv", L"in.geojson"}) {
    SCOPED_TRACE(ToUtf8(name));
    const Ref<Table> table = folder->OpenTable(name);
    const Fields& fields = *table->GetFields();
    EXPECT_EQ(fields[fields.Find(L"At")].type, kDate);
    EXPECT_EQ(fields[fields.Find(L"Zoned")].type, kTimestampOffset);
    EXPECT_EQ(fields[fields.Find(L"Mixed")].type, kString);
    EXPECT_EQ(fields[fields.Find(L"Other")].type, kString);
    EXPECT_EQ(fields[fields.Find(L"Year")].type, kInteger);
    EXPECT_EQ(fields[fields.Find(L"Code")].type, kString);
    std::vector<std::wstring> dates;
    for (const Row& row : table->Search()) {
      const Variant at = row.Value(L"At");
      const Variant zoned = row.Value(L"Zoned");
      dates.push_back(at.HasValue() ? FormatIsoDate(at.ToDate()) : L"null");
      dates.push_back(zoned.HasValue() ? Require<TimestampOffset>(zoned.GetObject())->ToString() : L"null");
    }
    EXPECT_THAT(dates, testing::ElementsAre(L"2026-06-01T08:00:05", L"2026-06-01T10:00:05.000+02:00",
                                            L"2026-06-01T08:00:05.250", L"2026-06-01T08:00:05.000+00:00", L"null",
                                            L"null", L"2026-06-01T08:00:00", L"2026-06-01T03:00:05.000-05:00"));
  }
}

TEST_F(Folder, TextTablesKeepCodesThatBeginAsDatesDoAsTexts) {
  // Each alone in its column: an offset after a day without its time, and a day of one digit with a time, a zone or
  // nothing after it.
  const char* const codes[] = {"2026-06-01-05", "2026-06-01Z", "2026-06-1 8:00", "2026-06-1Z", "2026-06-1"};
  for (size_t i = 0; i < std::size(codes); ++i) {
    SCOPED_TRACE(codes[i]);
    const std::wstring name = L"codes" + std::to_wstring(i) + L".csv";
    WriteFile(FileOf(name), std::string("Code\n") + codes[i] + "\n");
    const Ref<Table> table = OpenWorkspace(PathOf(L""))->OpenTable(name);
    const Fields& fields = *table->GetFields();
    EXPECT_EQ(fields[fields.Find(L"Code")].type, kString);
  }
}

TEST_F(Folder, TextTablesKeepCodesOfLeadingZerosAndLongIdsAsTheirTexts) {
  WriteFile(FileOf(L"in.csv"), "Zip,Id,N,R\n01234,123456789012345678,7,0.5\n-07,5,0,00.5\n");
  WriteFile(FileOf(L"in.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "geometry": null, "properties": {"Id": 123456789012345678, "N": 3}},
    {"type": "Feature", "geometry": null, "properties": {"Id": 5, "N": 7}}]})");
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  std::vector<std::wstring> values;
  for (const wchar_t* name : {L"in.csv", L"in.geojson"}) {
    const Ref<Table> table = folder->OpenTable(name);
    for (const Row& row : table->Search()) {
      for (int field = 0; field < row.GetFields().Count(); ++field) {
        const Field& f = row.GetFields()[field];
        if (f.type != kOid && f.type != kGeometry) {
          values.push_back(f.name + L":" + (f.type == kString ? L"text " : L"number ") + row.Text(field));
        }
      }
    }
  }
  EXPECT_THAT(values, testing::ElementsAre(L"Zip:text 01234", L"Id:text 123456789012345678", L"N:number 7",
                                           L"R:text 0.5", L"Zip:text -07", L"Id:text 5", L"N:number 0", L"R:text 00.5",
                                           L"Id:text 123456789012345678", L"N:number 3", L"Id:text 5", L"N:number 7"));
}

// 2^53 + 1 reads as the double 2^53, so only the digits tell that it would lose its last one; 2^53 itself is a number.
TEST_F(Folder, TextTablesKeepAWholeNumberJustBeyondADoublesDigitsAsItsText) {
  WriteFile(FileOf(L"in.csv"), "Id,Negative,Held\n9007199254740993,-9007199254740993,9007199254740992\n");
  WriteFile(FileOf(L"in.geojson"), R"({"type": "FeatureCollection", "features": [{"type": "Feature", "geometry": null,
    "properties": {"Id": 9007199254740993, "Negative": -9007199254740993, "Held": 9007199254740992}}]})");
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  for (const wchar_t* name : {L"in.csv", L"in.geojson"}) {
    SCOPED_TRACE(ToUtf8(name));
    const Ref<Row> row = folder->OpenTable(name)->Search()->Next();
    ASSERT_TRUE(row);
    const Fields& fields = row->GetFields();
    EXPECT_EQ(fields[fields.Find(L"Id")].type, kString);
    EXPECT_EQ(row->Text(fields.Find(L"Id")), L"9007199254740993");
    EXPECT_EQ(fields[fields.Find(L"Negative")].type, kString);
    EXPECT_EQ(row->Text(fields.Find(L"Negative")), L"-9007199254740993");
    EXPECT_NE(fields[fields.Find(L"Held")].type, kString);
    EXPECT_EQ(row->Value(fields.Find(L"Held")).ToDouble(), 9007199254740992.0);
  }
}

TEST_F(Folder, GeoJsonFeaturesWhoseGeometryIsNeitherAnObjectNorNullAreRefused) {
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  for (const char* geometry : {R"json("POINT (1 2)")json", "[1, 2]", "5", "true"}) {
    SCOPED_TRACE(geometry);
    WriteFile(FileOf(L"in.geojson"), fmt::format(R"({{"type": "FeatureCollection", "features": [
      {{"type": "Feature", "geometry": {{"type": "Point", "coordinates": [1, 2]}}, "properties": {{"n": 1}}}},
      {{"type": "Feature", "geometry": {}, "properties": {{"n": 2}}}}]}})",
                                                 geometry));
    const Outcome refused = OutcomeOf([&] { folder->OpenTable(L"in.geojson"); });
    EXPECT_EQ(refused.code, E_INVALIDARG);
    EXPECT_THAT(refused.description, HasSubstr("the geometry of its feature 2 is neither an object nor null."));
  }
  // Without a shape, or with a null one, a feature has none.
  WriteFile(FileOf(L"in.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"n": 1}}, {"type": "Feature", "geometry": null, "properties": {"n": 2}}]})");
  for (const Row& row : folder->OpenTable(L"in.geojson")->Search()) EXPECT_FALSE(row.Shape());
}

// GeoJSON declares no shape type: its first shape gives it, and a file without shapes takes points for want of one.
TEST_F(Folder, AGeoJsonFileKnowsItsShapeTypeOnlyFromAShape) {
  const struct {
    const char* features;
    bool knows;
    GeometryType type;
  } kCases[] = {
      {"", false, GeometryType::kPoint},
      {R"({"type": "Feature", "geometry": null, "properties": {}})", false, GeometryType::kPoint},
      {R"({"type": "Feature", "geometry": null, "properties": {}},
          {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]}, "properties": {}})",
       true, GeometryType::kPolyline},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.features);
    WriteFile(FileOf(L"in.geojson"), fmt::format(R"({{"type": "FeatureCollection", "features": [{}]}})", c.features));
    const Ref<Table> table = OpenWorkspace(PathOf(L""))->OpenTable(L"in.geojson");
    EXPECT_EQ(KnowsShapeType(*table), c.knows);
    EXPECT_EQ(table->ShapeType(), c.type);
  }
  WriteFile(FileOf(L"in.csv"), "x,y\n");
  EXPECT_TRUE(KnowsShapeType(
      *OpenWorkspace(PathOf(L""))->OpenTable(L"in.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:4326")));
}

TEST_F(Folder, GeoJsonLinesKeepTheirPartsAndVertices) {
  struct Case {
    const char* geometry;
    size_t parts;
    size_t vertices;
  };
  const Case kCases[] = {
      {R"({"type": "LineString", "coordinates": [[1, 2], [3, 4], [5, 4]]})", 1, 3},
      {R"({"type": "MultiLineString", "coordinates": [[[1, 2], [3, 4]], [[5, 6], [7, 8]]]})", 2, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.geometry);
    WriteFile(FileOf(L"lines.geojson"), fmt::format(R"({{"type": "FeatureCollection", "features": [{{"type": "Feature",
      "geometry": {}, "properties": {{"Name": "cut"}}}}]}})",
                                                    c.geometry));
    const Ref<Row> row = OpenWorkspace(PathOf(L""))->OpenTable(L"lines.geojson")->Search()->Next();
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->Shape()->IsPolyline());
    EXPECT_EQ(row->Shape()->Curve().PartCount(), c.parts);
    EXPECT_EQ(row->Shape()->Vertices().size(), c.vertices);
    EXPECT_EQ(row->Shape()->Vertices().back().y, c.parts == 1 ? 4 : 8);
  }
}

TEST_F(Folder, NoNewTableTakesTheNameOfATextFile) {
  // The message offers only what can hold the table: a field name of more than ten characters leaves a GeoPackage.
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  struct Case {
    std::vector<Field> fields;
    const char* offered;
    std::vector<const char*> not_offered;
  };
  const Case cases[] = {{{{L"A"}}, "\"stops.dbf\"", {"stops.shp"}},
                        {Stops().fields, "\"stops.shp\"", {"stops.dbf"}},
                        {{{L"DestinationRank"}}, "\"out.gpkg/stops\"", {"stops.shp", "stops.dbf"}}};
  for (const Case& c : cases) {
    for (const wchar_t* name : {L"stops.csv", L"stops.geojson"}) {
      SCOPED_TRACE(c.offered);
      const std::string message = OutcomeOf([&] { folder->CreateTable({name, c.fields}); }).description;
      EXPECT_THAT(message, HasSubstr(c.offered));
      for (const char* other : c.not_offered) EXPECT_THAT(message, Not(HasSubstr(other)));
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(Folder, NothingReachesTheDiskBeforeTheCommit) {
  const Ref<Workspace> folder = OpenWorkspace(PathOf(L""));
  const Ref<Table> stops = Filled(folder->CreateTable(Stops()), 3);
  {
    const EditScope abandoned(folder);
    stops->DeleteAllRows();
    folder->CreateTable({L"costs", {{L"A"}}})->CreateRow();
    EXPECT_TRUE(folder->Contains(L"costs.dbf", DatasetType::kTable));
  }
  EXPECT_EQ(stops->RowCount(), 3);
  EXPECT_EQ(folder->Datasets().size(), 1u);
  {
    const EditScope abandoned(folder);
    stops->Delete();
  }
  EXPECT_EQ(Filled(stops, 1)->RowCount(), 4);
  stops->Delete();
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

}  // namespace
}  // namespace kovu::test
