// Commands that are killed, run out of space or meet each other leave the project as it was before or after.

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "platform/network/network_dataset.h"
#include "tests/end_to_end/town_folder.h"
#include "tests/support/basics/file_size_limit.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

constexpr char kJunctions[] = "town.lms/Streets_ND_Junctions";

/// A solved cost matrix, to which each of the commands under test makes a difference.
class SolvedTown : public TownFolder {
 protected:
  void SetUp() override {
    TownFolder::SetUp();
    ASSERT_RUNS(project_, "BuildNetwork", kNetwork);
    ASSERT_RUNS(project_, "MakeODCostMatrixAnalysisLayer", kNetwork, "layer_name=OD");
    for (const char* sublayer : {"Origins", "Destinations"})
      ASSERT_RUNS(project_, "AddLocations", "OD", sublayer, "town.lms/Stops");
    ASSERT_RUNS(project_, "Solve", "OD");
    ASSERT_RUNS(project_, "AddLocations", "OD", "Destinations", kJunctions);
  }
};

class Interrupted : public SolvedTown, public testing::WithParamInterface<Arguments> {
 protected:
  void SetUp() override {
    SolvedTown::SetUp();
    if (GetParam().front() == "BuildNetwork") DeleteAStreet();
    fs::copy(project_.path(), pristine_.path(), fs::copy_options::recursive);
    before_ = State();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(project_.Run(GetParam()).status, 0);
    duration_ = std::chrono::steady_clock::now() - start;
    after_ = State();
    ASSERT_NE(before_, after_);
  }

  void Restore() const {
    for (const auto& entry : fs::directory_iterator(project_.path())) fs::remove_all(entry);
    fs::copy(pristine_.path(), project_.path(), fs::copy_options::recursive);
  }

  std::string State() const {
    if (GetParam().front() != "BuildNetwork") return Export(GetParam().front() == "Solve" ? "OD/Lines" : "OD/Origins");
    const Ref<NetworkDataset> network = OpenNetworkDataset(project_ / kNetwork);
    return fmt::format("{} {} {}", network->graph().EdgeCount(), static_cast<int>(network->State()),
                       OpenTable(project_ / kJunctions)->RowCount());
  }

  void ExpectWholeAndUsable(const ProgramResult& interrupted) const {
    const std::string state = State();
    ASSERT_TRUE(state == after_ || (state == before_ && interrupted.status != 0)) << interrupted;
    const ProgramResult again = project_.Run(GetParam());
    ASSERT_EQ(again.status, 0) << again;
    ASSERT_TRUE(State() == after_);
  }

  TemporaryFolder pristine_;
  std::string before_;
  std::string after_;
  std::chrono::duration<double> duration_;
};

TEST_P(Interrupted, ByAKillAtAnyMoment) {
  constexpr int kKills = 100;
  std::mt19937 random(1);
  for (int kills = 0; kills < kKills && !HasFailure();) {
    Restore();
    RunningProgram program(project_.path(), GetParam());
    // Not in the first part of the run, which only loads libraries.
    std::this_thread::sleep_for(duration_ * std::uniform_real_distribution(0.3, 1.05)(random));
    kill(program.pid(), SIGKILL);
    const ProgramResult result = program.Wait();
    if (result.status == 128 + SIGKILL) {
      ++kills;
    } else {
      duration_ *= 0.97;
    }
    ExpectWholeAndUsable(result);
  }
}

TEST_P(Interrupted, ByAFullDisk) {
  int failures = 0;
  for (rlim_t bytes = 2'000; bytes < 3'000'000 && !HasFailure(); bytes += bytes / 3) {
    Restore();
    std::optional<FileSizeLimit> limit(bytes);
    RunningProgram program(project_.path(), GetParam());
    limit.reset();
    const ProgramResult result = program.Wait();
    SCOPED_TRACE(bytes);
    if (result.status != 0) {
      ++failures;
      EXPECT_EQ(result.status, 1);
      EXPECT_THAT(result.err, testing::HasSubstr("ERROR"));
    }
    ExpectWholeAndUsable(result);
  }
  EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, Interrupted,
                         testing::Values(Arguments{"BuildNetwork", "town.lms/main/Streets_ND"},
                                         Arguments{"AddLocations", "OD", "Origins", kJunctions, "append=CLEAR"},
                                         Arguments{"Solve", "OD"}),
                         [](const auto& command) { return command.param.front(); });

/// The tables that the project's map names, and those that its database holds, each as "feature dataset/table". Their
/// feature datasets are also listed as "feature dataset/", where the database holds them and the map names them.
struct Holdings {
  std::set<std::wstring> named;
  std::set<std::wstring> held;

  bool Agree() const { return std::ranges::includes(held, named) && FeatureDatasets(held) == FeatureDatasets(named); }
  static std::set<std::wstring> FeatureDatasets(const std::set<std::wstring>& tables) {
    std::set<std::wstring> feature_datasets;
    for (const std::wstring& table : tables) feature_datasets.insert(table.substr(0, table.find(L'/')));
    return feature_datasets;
  }
};

Json StoredMap(const fs::path& project) {
  const Ref<Workspace> database = OpenWorkspace(PathText(project / "network_analysis.lms"));
  return Json::Parse(database->FindDocument(L"map").value_or(LR"({"layers": []})"));
}

bool HasLayer(const fs::path& project, const std::string& name) {
  return std::ranges::any_of(StoredMap(project)[L"layers"].items(),
                             [&](const Json& layer) { return layer.Get<std::wstring>(L"name") == FromUtf8(name); });
}

Holdings HoldingsOf(const fs::path& project) {
  Holdings holdings;
  const Ref<Workspace> database = OpenWorkspace(PathText(project / "network_analysis.lms"));
  const Json map = StoredMap(project);
  for (const Json& layer : map[L"layers"].items()) {
    for (const wchar_t* members : {L"layers", L"tables"}) {
      if (!layer[members].IsArray()) continue;
      for (const Json& member : layer[members].items()) {
        const Json& data = member[L"data"];
        holdings.named.insert(data.Get<std::wstring>(L"featureDataset") + L"/" + data.Get<std::wstring>(L"dataset"));
      }
    }
  }
  for (const CatalogEntry& entry : database->Datasets()) {
    if (entry.type == DatasetType::kFeatureDataset || entry.IsTable())
      holdings.held.insert(entry.IsTable() ? entry.feature_dataset + L"/" + entry.name : entry.name + L"/");
  }
  std::erase_if(holdings.held, [](const std::wstring& entry) { return entry.ends_with(L"/"); });
  return holdings;
}

TEST_F(SolvedTown, AKillAtAnyMomentNeverPartsTheMapFromTheRows) {
  constexpr int kCommands = 100;
  const std::vector<std::function<Arguments(const std::string&)>> cycle = {
      [](const std::string& layer) {
        return Arguments{"MakeRouteAnalysisLayer", kNetwork, "layer_name=" + layer};
      },
      [](const std::string& layer) {
        return Arguments{"AddLocations", layer, "Stops", "town.lms/Stops"};
      },
      [](const std::string& layer) {
        return Arguments{"Solve", layer};
      },
      [](const std::string& layer) {
        return Arguments{"DeleteNetworkAnalysisLayer", layer};
      },
  };
  std::vector<std::chrono::duration<double>> durations(cycle.size(), std::chrono::seconds(1));
  std::mt19937 random(2);
  int kills = 0;
  for (int command = 0; command < kCommands && !HasFailure(); ++command) {
    const size_t step = command % cycle.size();
    const std::string layer = "R" + std::to_string(command / cycle.size());
    const Arguments arguments = cycle[step](layer);
    SCOPED_TRACE(fmt::format("{}", fmt::join(arguments, " ")));
    const auto start = std::chrono::steady_clock::now();
    RunningProgram program(project_.path(), arguments);
    std::this_thread::sleep_for(durations[step] * std::uniform_real_distribution(0.2, 1.1)(random));
    kill(program.pid(), SIGKILL);
    const ProgramResult result = program.Wait();
    const Holdings holdings = HoldingsOf(project_.path());
    ASSERT_TRUE(holdings.Agree()) << ToUtf8(
        fmt::format(L"{}\n{}", fmt::join(holdings.named, L" "), fmt::join(holdings.held, L" ")));
    ASSERT_FALSE(fs::exists(project_.path() / "map.json"));
    if (result.status == 0) {
      durations[step] = std::chrono::steady_clock::now() - start;
      continue;
    }
    ASSERT_EQ(result.status, 128 + SIGKILL) << result;
    ++kills;
    // Killed after its commit.
    if (step == 0 && HasLayer(project_.path(), layer)) continue;
    const ProgramResult again = project_.Run(arguments);
    // A layer whose deletion was done is not there to be deleted again, which is only a warning.
    ASSERT_EQ(again.status, 0) << again;
  }
  EXPECT_GT(kills, kCommands / 4);
  std::cout << kills << " of " << kCommands << " commands were killed\n";
}

// What a command prints is part of its work: where standard output cannot take it, as on a full disk, the command
// says so and fails, rather than leave a script to go on without the values.
TEST_F(SolvedTown, StandardOutputThatCannotTakeWhatACommandPrintsFailsIt) {
  for (const char* command : {"--version", "tools", "help Solve", "Solve OD", "export OD/Lines"}) {
    SCOPED_TRACE(command);
    const int status = std::system(
        fmt::format("cd '{}' && '{}' {} >/dev/full 2>err.txt", project_.path().string(), ProgramFile(), command)
            .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_THAT(ReadFile(project_.path() / "err.txt"), testing::HasSubstr("cannot be written to the standard output."));
  }
}

TEST_F(SolvedTown, ADatabaseThatCannotBeOpenedIsNotTakenForAnEmptyProject) {
  WriteFile(project_.path() / "network_analysis.lms/data.gpkg", "not a database");
  const ProgramResult result = project_.Run({"AddLocations", "OD", "Origins", "town.lms/Stops"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, testing::HasSubstr("The map of the project"));
  EXPECT_THAT(result.err, testing::HasSubstr("network_analysis.lms/data.gpkg\" cannot be used"));
}

/// Runs `sql` on the project's database as another program would, with %t for the name of the table of the origins and
/// %s for that of its shapes.
void ChangeOriginsByHand(const ProjectFolder& project, std::string_view sql) {
  const fs::path script = project.path() / "by_hand.py";
  WriteFile(project.path() / "by_hand.sql", sql);
  // The functions of shapes that the triggers of a feature class call are stand-ins: no shape is read.
  WriteFile(script, R"(import sqlite3
c = sqlite3.connect('network_analysis.lms/data.gpkg', isolation_level=None)
name = c.execute("select table_name from gpkg_contents where table_name glob 'OD_Origins*'").fetchone()[0]
shape = c.execute('select column_name from gpkg_geometry_columns where table_name = ?', (name,)).fetchone()[0]
for f in ('ST_IsEmpty', 'ST_MinX', 'ST_MaxX', 'ST_MinY', 'ST_MaxY'):
  c.create_function(f, 1, lambda b: 0)
c.executescript(open('by_hand.sql').read().replace('%t', name).replace('%s', shape))
)");
  ASSERT_EQ(std::system(fmt::format("cd '{}' && /usr/bin/python3 by_hand.py", project.path().string()).c_str()), 0);
  for (const char* file : {"by_hand.py", "by_hand.sql"}) fs::remove(project.path() / file);
}

TEST_F(SolvedTown, ALayerWhoseTableWasDroppedByHandIsReplaced) {
  // Another program drops the table and leaves it listed in the contents.
  ChangeOriginsByHand(project_, R"(drop table "%t")");
  EXPECT_EQ(project_.Run({"Solve", "OD"}).status, 1);
  // A load into the lost sublayer names what is lost, as one into another sublayer does.
  for (const char* sublayer : {"Origins", "Destinations"}) {
    const ProgramResult load = project_.Run({"AddLocations", "OD", sublayer, "town.lms/Stops"});
    EXPECT_EQ(load.status, 1) << load;
    EXPECT_THAT(load.err,
                testing::ContainsRegex("The analysis of the layer \"OD\" cannot be opened\\. The table .*Origins"))
        << load;
  }
  const ProgramResult replaced =
      project_.Run({"--overwrite", "MakeODCostMatrixAnalysisLayer", kNetwork, "layer_name=OD"});
  EXPECT_EQ(replaced.status, 0) << replaced;
  EXPECT_THAT(replaced.err, testing::HasSubstr("The rows of the replaced layer \"OD\" stay in its database."));
  for (const char* sublayer : {"Origins", "Destinations"})
    ASSERT_RUNS(project_, "AddLocations", "OD", sublayer, "town.lms/Stops");
  ASSERT_RUNS(project_, "Solve", "OD");
}

// A layer that another program left in the map without its sublayers is to be made again, as the tools that take a
// sublayer say of it, rather than an analysis whose tables are lost.
TEST_F(SolvedTown, ALayerThatTheMapHoldsWithoutSublayersIsToBeMadeAgain) {
  WriteFile(project_.path() / "by_hand.py", R"(import json, sqlite3
c = sqlite3.connect('network_analysis.lms/data.gpkg', isolation_level=None)
text, = c.execute("select text from travexor_documents where name = 'map'").fetchone()
document = json.loads(text)
for layer in document['layers']:
  if layer['name'] == 'OD':
    layer['layers'] = layer['tables'] = []
c.execute("update travexor_documents set text = ? where name = 'map'", (json.dumps(document),))
)");
  ASSERT_EQ(std::system(fmt::format("cd '{}' && /usr/bin/python3 by_hand.py", project_.path().string()).c_str()), 0);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"AddLocations", "OD", "Origins", "town.lms/Stops"},
        {"AddFieldToAnalysisLayer", "OD", "Origins", "Rank"}}) {
    const ProgramResult refused = project_.Run(command);
    EXPECT_EQ(refused.status, 1) << refused;
    EXPECT_THAT(refused.err,
                testing::HasSubstr("ERROR 030059: sub_layer: The layer has no sublayers. Make the layer again."))
        << refused;
  }
}

TEST_F(SolvedTown, ATableThatCannotBeReadFailsANewLayerThatMightShareItsDomains) {
  // A table whose shapes are damaged cannot be opened, so its domains are not known.
  ChangeOriginsByHand(project_, R"(
update gpkg_geometry_columns set geometry_type_name = 'GEOMETRY' where table_name = '%t';
update "%t" set "%s" = x'0badf00d';
)");
  const ProgramResult refused = project_.Run({"MakeODCostMatrixAnalysisLayer", kNetwork, "layer_name=Other"});
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_THAT(refused.err, testing::HasSubstr("A stored shape is damaged.")) << refused;
}

// Another program's tables beside the layers, one without an integer key and a view whose first column is a text, are
// left as they are: new layers are made and solved, and a command that reads such a table says why it cannot.
TEST_F(SolvedTown, TablesWithoutAnIntegerKeyStopNoNewLayer) {
  ChangeOriginsByHand(project_, R"(
create table Visits (Name text, Minutes real);
insert into Visits values ('Depot', 5), ('Mill', 12.5);
create view VisitNames as select Name from Visits;
insert into gpkg_contents (table_name, data_type, identifier) values ('Visits', 'attributes', 'Visits'),
  ('VisitNames', 'attributes', 'VisitNames');
)");
  ASSERT_RUNS(project_, "MakeODCostMatrixAnalysisLayer", kNetwork, "layer_name=Other");
  ASSERT_RUNS(project_, "--overwrite", "MakeRouteAnalysisLayer", kNetwork, "layer_name=OD");
  ASSERT_RUNS(project_, "AddLocations", "OD", "Stops", "town.lms/Stops");
  ASSERT_RUNS(project_, "Solve", "OD");
  const ProgramResult refused = project_.Run({"AddLocations", "Other", "Origins", "network_analysis.lms/Visits"});
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_THAT(refused.err, testing::HasSubstr("The table \"Visits\" of")) << refused;
  EXPECT_THAT(refused.err, testing::HasSubstr("has no integer key")) << refused;
  ASSERT_EQ(std::system(fmt::format("cd '{}' && sqlite3 network_analysis.lms/data.gpkg 'select Name, Minutes from "
                                    "Visits; select count(*) from VisitNames' >kept.txt",
                                    project_.path().string())
                            .c_str()),
            0);
  EXPECT_EQ(ReadFile(project_.path() / "kept.txt"), "Depot|5.0\nMill|12.5\n2\n");
}

TEST_F(SolvedTown, CommandsAtOnceAllFinish) {
  constexpr int kRounds = 5;
  const auto row_count = [&](const std::string& sublayer) { return std::ranges::count(Export(sublayer), '\n') - 1; };
  const auto stops = row_count("OD/Origins");
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = std::to_string(round);
    RunningProgram programs[] = {
        {project_.path(), {"Solve", "OD"}},
        {project_.path(), {"AddLocations", "OD", "Origins", "town.lms/Stops"}},
        {project_.path(), {"AddLocations", "OD", "Origins", "town.lms/Stops"}},
        {project_.path(), {"MakeRouteAnalysisLayer", kNetwork, "layer_name=A" + name}},
        {project_.path(), {"MakeRouteAnalysisLayer", kNetwork, "layer_name=B" + name}},
        {project_.path(), {"BuildNetwork", kNetwork}},
    };
    for (RunningProgram& program : programs) {
      const ProgramResult result = program.Wait();
      EXPECT_EQ(result.status, 0) << result;
    }
    EXPECT_EQ(row_count("A" + name + "/Stops") + row_count("B" + name + "/Stops"), 0);
  }
  EXPECT_EQ(row_count("OD/Origins"), stops * (1 + 2 * kRounds));
}

}  // namespace
}  // namespace kovu::test
