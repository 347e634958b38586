#include "platform/network/output_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <map>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/geopackage/database.h"
#include "tests/support/basics/child_process.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"

namespace kovu {
namespace {

using test::ChildProcess;
using test::OutcomeOf;
using test::StatusOfChild;
using test::Streets;
using test::TestNetwork;
using testing::ElementsAre;
using testing::HasSubstr;

namespace fs = std::filesystem;

TableDefinition Schema(bool with_shape) {
  TableDefinition definition{.fields = {{.name = L"Name", .type = FieldType::kString, .length = 20}}};
  if (with_shape) {
    Field shape{.name = L"Shape", .type = FieldType::kGeometry};
    shape.geometry.type = GeometryType::kPoint;
    definition.fields.push_back(std::move(shape));
  }
  return definition;
}

std::function<void(Table&)> Writer(std::vector<std::wstring> names) {
  return [names](Table& table) {
    const Ref<Row> buffer = table.CreateRowBuffer();
    for (const std::wstring& name : names) {
      buffer->Set(L"Name", Variant(name));
      table.Insert(*buffer);
    }
  };
}

std::vector<std::wstring> Names(std::wstring_view path) {
  std::vector<std::wstring> names;
  const Ref<Table> table = OpenTable(path);
  for (const Row& row : table->Search()) names.push_back(row.Value(table->FindField(L"Name")).ToString());
  return names;
}

/// Every file under `where` with its bytes.
std::map<fs::path, std::string> Files(const fs::path& where) {
  std::map<fs::path, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(where)) {
    if (entry.is_regular_file()) files[entry.path()] = ReadFile(entry.path());
  }
  return files;
}

/// Writes a row, flushes the writer's own batch, which commits nothing of an output before its end, and is cancelled.
void WriteHalfAndCancel(Table& table) {
  WriteBatch batch(table);
  Writer({L"half"})(table);
  batch.Flush();
  throw HrException(E_ABORT, L"Cancelled.");
}

struct Place {
  const char* path;
  bool with_shape;
};

const Place kPlaces[] = {
    {"a.gpkg/Stops", true},    {"b.lms/Stops", true},      {"c.loomstore/Stops", false},
    {"files/stops.shp", true}, {"files/costs.dbf", false}, {"files/Straßen.shp", true},
};

class OutputTable : public testing::Test {
 protected:
  std::wstring At(std::string_view relative) const { return PathText(folder_.path() / relative); }

  /// The workspaces of kPlaces that a table is not made in by itself.
  void MakeWorkspacesOfThePlaces() const {
    fs::create_directory(folder_.path() / "files");
    (void)CreateWorkspace(At("b.lms"));
    (void)CreateWorkspace(At("c.loomstore"));
  }
  /// The place's path, where a table of two rows, "old 1" and "old 2", now stands.
  std::wstring WithOldRows(const Place& place) const {
    const std::wstring path = At(place.path);
    WriteOutputTable(path, Schema(place.with_shape), Writer({L"old 1", L"old 2"}));
    return path;
  }

  TemporaryFolder folder_;
};

TEST_F(OutputTable, ReplacesATableOfEachKind) {
  MakeWorkspacesOfThePlaces();
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.path);
    const std::wstring path = WithOldRows(place);
    WriteOutputTable(path, Schema(place.with_shape), Writer({L"new"}));
    EXPECT_THAT(Names(path), ElementsAre(L"new"));
  }
  // A shapefile that becomes a dBASE table keeps none of its shapes.
  WriteOutputTable(At("files/Mixed.shp"), Schema(true), Writer({L"old"}));
  WriteOutputTable(At("files/mixed"), Schema(false), Writer({L"new"}));
  EXPECT_THAT(Names(At("files/mixed.dbf")), ElementsAre(L"new"));
  EXPECT_FALSE(fs::exists(folder_.path() / "files/Mixed.shp"));
  EXPECT_FALSE(fs::exists(folder_.path() / "files/Mixed.dbf"));
  const Ref<Workspace> memory = CreateMemoryWorkspace();
  const std::wstring in_memory = memory->Path() + L"/Stops";
  WriteOutputTable(in_memory, Schema(true), Writer({L"old"}));
  WriteOutputTable(in_memory, Schema(false), Writer({L"new"}));
  EXPECT_THAT(Names(in_memory), ElementsAre(L"new"));
  EXPECT_FALSE(OpenTable(in_memory)->IsFeatureClass());
}

TEST_F(OutputTable, AFailedReplaceLeavesTheOldTableAsItWas) {
  MakeWorkspacesOfThePlaces();
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.path);
    const std::wstring path = WithOldRows(place);
    const std::map<fs::path, std::string> before = Files(folder_.path() / "files");
    EXPECT_FAILS(E_ABORT, WriteOutputTable(path, Schema(place.with_shape), WriteHalfAndCancel));
    EXPECT_THAT(Names(path), ElementsAre(L"old 1", L"old 2"));
    EXPECT_EQ(OpenTable(path)->IsFeatureClass(), place.with_shape);
    // The files of a folder, the draft's among them, are as they were.
    EXPECT_TRUE(Files(folder_.path() / "files") == before);
  }
}

TEST_F(OutputTable, ANewTableThatFailsLeavesNoPartOfItNorAGeoPackageMadeForIt) {
  MakeWorkspacesOfThePlaces();
  (void)CreateWorkspace(At("a.gpkg"));
  const Ref<Workspace> memory = CreateMemoryWorkspace();
  std::vector<std::pair<std::wstring, bool>> places{{memory->Path() + L"/Stops", true}, {At("new.gpkg/Stops"), true}};
  for (const Place& place : kPlaces) places.emplace_back(At(place.path), place.with_shape);
  for (const auto& [path, with_shape] : places) {
    SCOPED_TRACE(ToUtf8(path));
    EXPECT_FAILS(E_ABORT, WriteOutputTable(path, Schema(with_shape), WriteHalfAndCancel));
    EXPECT_FALSE(FindCatalogItem(path));
  }
  EXPECT_FALSE(fs::exists(folder_.path() / "new.gpkg"));
  EXPECT_TRUE(Files(folder_.path() / "files").empty());
}

TEST_F(OutputTable, ANewTableThatFailsLeavesTheGeoPackageMadeForItWhereAnotherWroteIntoItMeanwhile) {
  const auto write_other_and_fail = [&](Table&) {
    // As another process does that finds the GeoPackage there once this one has made it.
    WriteOutputTable(At("shared.gpkg/Other"), Schema(false), Writer({L"kept"}));
    throw HrException(E_ABORT);
  };
  EXPECT_FAILS(E_ABORT, WriteOutputTable(At("shared.gpkg/Stops"), Schema(false), write_other_and_fail));
  EXPECT_FALSE(FindCatalogItem(At("shared.gpkg/Stops")));
  EXPECT_EQ(OpenTable(At("shared.gpkg/Other"))->RowCount(), 1);
}

// Two processes that write a table of one name into a GeoPackage at once: the later replaces the earlier's whole, as
// one after the other would, though the table, or the GeoPackage, was not there yet when it looked.
TEST_F(OutputTable, ATableThatAnotherProcessWritesMeanwhileIsReplacedWhole) {
  int signal[2];
  ASSERT_EQ(pipe(signal), 0);
  const auto wait_for_other = [&] {
    char ready = 0;
    ASSERT_EQ(read(signal[0], &ready, 1), 1);
  };
  const auto tell_other = [&] { ASSERT_EQ(write(signal[1], "x", 1), 1); };

  // The other makes the table in a GeoPackage that is there while this one waits for it to commit.
  ChildProcess maker([&] {
    WriteOutputTable(At("shared.gpkg/Other"), Schema(false), Writer({L"kept"}));
    WriteOutputTable(At("shared.gpkg/Stops"), Schema(false), [&](Table& table) {
      Writer({L"theirs"})(table);
      tell_other();
      usleep(300'000);
    });
  });
  wait_for_other();
  WriteOutputTable(At("shared.gpkg/Stops"), Schema(true), Writer({L"mine"}));
  EXPECT_EQ(maker.Wait(), 0);
  EXPECT_THAT(Names(At("shared.gpkg/Stops")), ElementsAre(L"mine"));
  EXPECT_TRUE(OpenTable(At("shared.gpkg/Stops"))->IsFeatureClass());
  EXPECT_THAT(Names(At("shared.gpkg/Other")), ElementsAre(L"kept"));

  // The other makes the GeoPackage, with the table, just before this one would put its own in place.
  const geopackage::PlacingCalls usual = geopackage::Database::placing_calls;
  static geopackage::PlacingCalls before;
  before = usual;
  geopackage::Database::placing_calls.rename_no_replace = [](const char* from, const char* to) {
    geopackage::Database::placing_calls = before;
    EXPECT_EQ(StatusOfChild([&] { WriteOutputTable(PathText(to) + L"/Stops", Schema(false), Writer({L"theirs"})); }),
              0);
    return before.rename_no_replace(from, to);
  };
  WriteOutputTable(At("late.gpkg/Stops"), Schema(true), Writer({L"mine"}));
  geopackage::Database::placing_calls = usual;
  EXPECT_THAT(Names(At("late.gpkg/Stops")), ElementsAre(L"mine"));

  // The other looks while the first table of a new GeoPackage fills, and replaces it once it is whole.
  ChildProcess replacer([&] {
    wait_for_other();
    WriteOutputTable(At("new.gpkg/Stops"), Schema(false), Writer({L"theirs"}));
  });
  WriteOutputTable(At("new.gpkg/Stops"), Schema(true), [&](Table& table) {
    Writer({L"mine 1"})(table);
    tell_other();
    usleep(300'000);
    Writer({L"mine 2"})(table);
  });
  EXPECT_EQ(replacer.Wait(), 0);
  EXPECT_THAT(Names(At("new.gpkg/Stops")), ElementsAre(L"theirs"));
  close(signal[0]);
  close(signal[1]);
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_.path()))
    left.push_back(entry.path().filename());
  EXPECT_THAT(left, testing::Not(testing::Contains(HasSubstr(".draft-"))));
}

TEST_F(OutputTable, RefusesWhatAnExportDoesNotReplace) {
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(At("town.lms")));
  const std::wstring streets = town->schema().sources.front().name;
  const Ref<Workspace> other = CreateWorkspace(At("a.gpkg"));
  (void)other->CreateFeatureDataset(L"main", nullptr);
  WriteOutputTable(At("a.gpkg/Stops"), Schema(false), Writer({L"kept"}));
  struct Case {
    std::wstring path;
    std::string reason;
  };
  const Case cases[] = {
      {At("town.lms/") + streets, "is a source of the network"},
      {At("town.lms/") + town->Name(), "which is no table and which an export does not replace"},
      {At("a.gpkg/main"), "\"main\", which is no table"},
      {At("a.gpkg/Stops/x"), "\"Stops\" in \"" + ToUtf8(other->Path()) + "\" is no feature dataset"},
  };
  const int64_t streets_rows = OpenTable(At("town.lms/") + streets)->RowCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.path));
    EXPECT_THAT(OutcomeOf([&] { WriteOutputTable(c.path, Schema(false), Writer({L"new"})); }).description,
                HasSubstr(c.reason));
  }
  EXPECT_EQ(OpenTable(At("town.lms/") + streets)->RowCount(), streets_rows);
  EXPECT_TRUE(OpenDataset(At("town.lms/") + town->Name()));
  EXPECT_THAT(Names(At("a.gpkg/Stops")), ElementsAre(L"kept"));
  EXPECT_FALSE(other->Contains(L"x"));
  // A path through the feature dataset writes into it.
  WriteOutputTable(At("a.gpkg/main/Lines"), Schema(true), Writer({L"in main"}));
  EXPECT_EQ(other->Find(L"Lines")->feature_dataset, L"main");
}

// A pipe where a file of the shapefile would go is refused, with a table there to replace or none, and stays a pipe:
// the file renamed over it would have taken its place.
TEST_F(OutputTable, AFolderTableIsNotWrittenOverAPipe) {
  const fs::path files = folder_.path() / "files";
  fs::create_directory(files);
  WriteOutputTable(At("files/costs.dbf"), Schema(false), Writer({L"old"}));
  for (const char* name : {"costs", "stops"}) {
    SCOPED_TRACE(name);
    const fs::path pipe = files / (std::string(name) + ".shx");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_THAT(OutcomeOf([&] {
                  WriteOutputTable(At("files/" + std::string(name) + ".shp"), Schema(true), Writer({L"new"}));
                }).description,
                HasSubstr("it is no file"));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_FALSE(fs::exists(files / (std::string(name) + ".shp")));
  }
  EXPECT_THAT(Names(At("files/costs.dbf")), ElementsAre(L"old"));
}

TEST_F(OutputTable, AReplaceInAFolderLeavesAFolderOfTheDraftsNameAlone) {
  const fs::path files = folder_.path() / "files";
  fs::create_directories(files / ".draft-stops");
  WriteFile(files / ".draft-stops/mine.txt", "kept");
  WriteFile(files / ".draft-costs", "kept too");
  for (const Place& place : {kPlaces[3], kPlaces[4]}) {
    SCOPED_TRACE(place.path);
    const std::wstring path = At(place.path);
    WriteOutputTable(path, Schema(place.with_shape), Writer({L"old"}));
    WriteOutputTable(path, Schema(place.with_shape), Writer({L"new"}));
    EXPECT_FAILS(E_ABORT, WriteOutputTable(path, Schema(place.with_shape),
                                           [](Table&) { throw HrException(E_ABORT, L"Cancelled."); }));
    EXPECT_THAT(Names(path), ElementsAre(L"new"));
  }
  EXPECT_EQ(ReadFile(files / ".draft-stops/mine.txt"), "kept");
  EXPECT_EQ(ReadFile(files / ".draft-costs"), "kept too");
}

// A draft that an export killed in mid-write left is taken away by the next export of the table; one that another
// export still writes into is left to it.
TEST_F(OutputTable, AReplaceInAFolderTakesAwayTheDraftOfAKilledExport) {
  const fs::path files = folder_.path() / "files";
  fs::create_directories(files);
  for (const Place& place : {kPlaces[3], kPlaces[4]}) {
    SCOPED_TRACE(place.path);
    const std::wstring path = At(place.path);
    WriteOutputTable(path, Schema(place.with_shape), Writer({L"old"}));
    const int status = StatusOfChild([&] {
      WriteOutputTable(path, Schema(place.with_shape), [](Table& table) {
        Writer({L"half"})(table);
        kill(getpid(), SIGKILL);
      });
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_THAT(Names(path), ElementsAre(L"old"));

    int signal[2];
    ASSERT_EQ(pipe(signal), 0);
    ChildProcess writer([&] {
      WriteOutputTable(path, Schema(place.with_shape), [&](Table& table) {
        Writer({L"theirs"})(table);
        ASSERT_EQ(write(signal[1], "x", 1), 1);
        usleep(300'000);
      });
    });
    char ready = 0;
    ASSERT_EQ(read(signal[0], &ready, 1), 1);
    WriteOutputTable(path, Schema(place.with_shape), Writer({L"mine"}));
    EXPECT_EQ(writer.Wait(), 0);
    close(signal[0]);
    close(signal[1]);
    EXPECT_THAT(Names(path), ElementsAre(L"theirs"));
    for (const fs::directory_entry& entry : fs::directory_iterator(files))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".draft-")) << entry.path();
  }
}

// Exports of one table killed together leave drafts under several numbers: the next export takes them all away.
TEST_F(OutputTable, AReplaceInAFolderTakesAwayTheDraftsOfExportsKilledTogether) {
  const fs::path files = folder_.path() / "files";
  fs::create_directories(files);
  const std::wstring path = At("files/stops.shp");
  WriteOutputTable(path, Schema(true), Writer({L"old"}));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::vector<ChildProcess> writers;
  for (int n = 0; n < 3; ++n) {
    writers.emplace_back([&] {
      WriteOutputTable(path, Schema(true), [&](Table& table) {
        Writer({L"half"})(table);
        ASSERT_EQ(write(ready[1], "x", 1), 1);
        pause();
      });
    });
  }
  char bytes[3] = {};
  for (char& byte : bytes) ASSERT_EQ(read(ready[0], &byte, 1), 1);
  for (ChildProcess& writer : writers) {
    kill(writer.pid(), SIGKILL);
    (void)writer.Wait();
  }
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(fs::exists(files / ".draft-stops-3"));
  WriteOutputTable(path, Schema(true), Writer({L"new"}));
  EXPECT_THAT(Names(path), ElementsAre(L"new"));
  for (const fs::directory_entry& entry : fs::directory_iterator(files))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".draft-")) << entry.path();
}

// A draft that bears the mark but that no export of this machine left in that very folder is left alone: the user's
// copy of one, and one that an export on another machine writes on a shared file system, whose lock is not seen here.
TEST_F(OutputTable, AReplaceInAFolderLeavesAMarkedDraftThatNoKilledExportHereLeft) {
  const fs::path files = folder_.path() / "files";
  const fs::path draft = files / ".draft-stops";
  fs::create_directories(files);
  const std::wstring path = At("files/stops.shp");
  const std::pair<const char*, std::function<void()>> kCases[] = {
      {"a copy",
       [&] {
         fs::rename(draft, files / "left");
         fs::copy(files / "left", draft, fs::copy_options::recursive);
         fs::remove_all(files / "left");
       }},
      {"another machine's",
       [&] {
         const std::string mark = ReadFile(draft / ".export-draft");
         WriteFile(draft / ".export-draft", "elsewhere" + mark.substr(std::min(mark.find('\n'), mark.size())));
       }},
  };
  for (const auto& [name, make_foreign] : kCases) {
    SCOPED_TRACE(name);
    WriteOutputTable(path, Schema(true), Writer({L"old"}));
    (void)StatusOfChild([&] {
      WriteOutputTable(path, Schema(true), [](Table& table) {
        Writer({L"half"})(table);
        kill(getpid(), SIGKILL);
      });
    });
    ASSERT_TRUE(fs::exists(draft / ".export-draft"));
    make_foreign();
    const std::map<fs::path, std::string> before = Files(draft);
    WriteOutputTable(path, Schema(true), Writer({L"new"}));
    EXPECT_THAT(Names(path), ElementsAre(L"new"));
    EXPECT_TRUE(fs::is_directory(draft));
    if (fs::is_directory(draft)) {
      EXPECT_EQ(Files(draft), before);
    }
    EXPECT_FALSE(fs::exists(files / ".draft-stops-2"));
    fs::remove_all(draft);
  }
}

// A table whose name is as long as the folder takes is replaced too, its drafts in a folder named with a start of it.
TEST_F(OutputTable, AReplaceInAFolderTakesANameAsLongAsTheFolderTakes) {
  const fs::path files = folder_.path() / "files";
  for (const bool with_shape : {false, true}) {
    std::string stem = with_shape ? "y" : "x";
    while (stem.size() < 250) stem += "é";
    // The user's, of the name that the draft would take first.
    const fs::path theirs = PathBeside(files / (".draft-" + stem), "");
    fs::create_directories(theirs);
    const std::wstring path = At("files/" + stem + (with_shape ? ".shp" : ".dbf"));
    SCOPED_TRACE(with_shape);
    WriteOutputTable(path, Schema(with_shape), Writer({L"old"}));
    WriteOutputTable(path, Schema(with_shape), Writer({L"new"}));
    EXPECT_FAILS(E_ABORT,
                 WriteOutputTable(path, Schema(with_shape), [](Table&) { throw HrException(E_ABORT, L"Cancelled."); }));
    EXPECT_THAT(Names(path), ElementsAre(L"new"));
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(files)) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name.starts_with(".draft-") ? fs::is_empty(entry.path()) : name[0] == 'x' || name[0] == 'y') << name;
  }
}

TEST_F(OutputTable, AReaderOfTheOldTableSeesItWholeUntilItLooksAgain) {
  for (const char* place : {"a.gpkg/Stops", "b.lms/Stops"}) {
    SCOPED_TRACE(place);
    const std::wstring path = At(place);
    if (std::string_view(place).starts_with("b")) (void)CreateWorkspace(At("b.lms"));
    WriteOutputTable(path, Schema(true), Writer({L"old 1", L"old 2"}));
    const Ref<Table> old = OpenTable(path);
    {
      const SnapshotScope snapshot(old->GetWorkspace());
      std::vector<std::wstring> seen;
      for (const Row& row : old->Search()) {
        seen.push_back(row.Value(old->FindField(L"Name")).ToString());
        if (seen.size() == 1) {
          std::async(std::launch::async, [&] { WriteOutputTable(path, Schema(false), Writer({L"new"})); }).get();
        }
      }
      EXPECT_THAT(seen, ElementsAre(L"old 1", L"old 2"));
    }
    EXPECT_THAT(Names(path), ElementsAre(L"new"));
  }
}

TEST_F(OutputTable, AFolderTableIsReplacedByItsNameWhateverItsFilesAndNoOtherWithIt) {
  const fs::path files = folder_.path() / "files";
  fs::create_directory(files);
  WriteOutputTable(At("files/a.shp"), Schema(true), Writer({L"other"}));
  struct Case {
    const char* old_path;
    const char* new_path;
    const char* written;
    bool with_shape;
    const char* gone;
  };
  const Case cases[] = {{"files/s.dbf", "files/s.shp", "files/s.shp", true, nullptr},
                        {"files/t.shp", "files/T.DBF", "files/T.DBF", false, "t.shp"},
                        {"files/a.b", "files/a.b", "files/a.b.dbf", false, "a.b.shp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new_path);
    WriteOutputTable(At(c.old_path), Schema(!c.with_shape), Writer({L"old"}));
    WriteOutputTable(At(c.new_path), Schema(c.with_shape), Writer({L"new"}));
    EXPECT_THAT(Names(At(c.written)), ElementsAre(L"new"));
    EXPECT_EQ(OpenTable(At(c.written))->IsFeatureClass(), c.with_shape);
    if (c.gone) {
      EXPECT_FALSE(fs::exists(files / c.gone));
    }
    EXPECT_THAT(Names(At("files/a.shp")), ElementsAre(L"other"));
  }
}

}  // namespace
}  // namespace kovu
