/*
 * Tests the origin-destination cost matrix solver through its scripting interface, on a small
 * street network and with input tables held in memory. Most tests go through SolveMatrix, which
 * loads points into a new solver, solves and hands back both solver and result; the others build a
 * solver by hand to set cutoffs, units, barriers or insert cursors. Results are then read by
 * cursor, count, extent, export, layer package, Arrow table or path costs, and compared with costs
 * worked out by hand or by a plain Dijkstra. The tests share one network, so a test that rebuilds
 * a network makes its own.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "platform/cartography/layer_package.h"
#include "platform/framework/arrays.h"
#include "platform/framework/arrow/arrow_file.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "platform/store/write_faults.h"
#include "tests/support/basics/private_settings.h"
#include "tests/support/basics/write_ahead_log.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/solving/output_parents.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/catalog_path.h"
#include "travexor/interfaces/scripting/insert_cursor.h"
#include "travexor/interfaces/scripting/path_costs.h"
#include "travexor/interfaces/scripting/search_cursor.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/scripting/od/od_cost_matrix_result_object.h"
#include "travexor/scripting/od/od_cost_matrix_solver_object.h"
#include "travexor/scripting/od/path_costs.h"

namespace kovu::test {
namespace {

// The solver's methods take plain 32-bit numbers, so the enum values are cast once here. Inputs
// and outputs are numbered by two separate enums: kOrigins belongs in Load and InsertCursor,
// kOriginsOut in Export and get_Extent.
constexpr int32_t kOrigins = static_cast<int32_t>(ODCostMatrixInput::kOrigins);
constexpr int32_t kDestinations = static_cast<int32_t>(ODCostMatrixInput::kDestinations);
constexpr int32_t kBarriers = static_cast<int32_t>(ODCostMatrixInput::kBarriers);
constexpr int32_t kLines = static_cast<int32_t>(ODCostMatrixOutput::kLines);
constexpr int32_t kOriginsOut = static_cast<int32_t>(ODCostMatrixOutput::kOrigins);

// Built on the first call and then shared by the tests of this program, so no test may change or
// rebuild it. The 2.5 minutes on FG make routes differ in cost: A to G takes 3 minutes by B and C,
// but 4.5 by E and F.
const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B-->C---D
      |   |   |   |
      E---F---G---H)")
                                      .Minutes("FG", 2.5)
                                      .Build();
  return town;
}

/// Points whose IDs have gaps, as a script's own table has them: the rows of `letters` get IDs 2, 4, 6 ...
Ref<Table> GappedPoints(std::string_view letters) {
  // Each letter's row follows a spare one, so for "AHC" the spares take IDs 1, 3 and 5 and the
  // points 2, 4 and 6. A solver that numbered rows by position instead of keeping the script's IDs
  // would then be caught. An empty string gives a table without rows, which the failed solve
  // relies on.
  const Ref<Workspace> workspace = CreateMemoryWorkspace(L"Inputs");
  const Ref<Table> points =
      workspace->CreateTable({.name = L"Points",
                              .fields = {MakeShapeField({GeometryType::kPoint, Town()->GetSpatialReference()}),
                                         {.name = L"Name", .type = FieldType::kString}}});
  for (const char letter : letters) {
    points->Insert({{L"Name", L"spare"}});
    const Ref<Row> row = points->CreateRowBuffer();
    row->SetShape(Town().Point(letter));
    row->Set(L"Name", std::wstring(1, letter));
    points->Insert(*row);
  }
  // The spares go only after the loop, so that their IDs stay taken while the letters' rows are
  // being numbered.
  points->DeleteRows({.where = L"Name = 'spare'"});
  return points;
}

// Keeps the solver beside its result, because some tests go on to change the solver, or solve with
// it again, while they still read the first result.
struct Solved {
  Ref<GPRZODCostMatrixSolver> solver;
  Ref<GPRZODCostMatrixSolverResult> result;
};

// Loads both inputs with IDs 2, 4, 6 ... and solves without a cutoff or a destination count, so a
// solve of m origins and n destinations on the connected network gives m times n lines. Check
// covers the calls alone: a solve that finds nothing can still pass here, so a test that depends
// on success asks get_SolveSucceeded.
Solved SolveMatrix(std::string_view origins, std::string_view destinations, Units time_units = Units::kMinutes) {
  Solved solved{Make<GPRZODCostMatrixSolver>()};
  Check(solved.solver->Initialize(Town().network(), nullptr, nullptr));
  Check(solved.solver->put_TimeUnits(time_units));
  Check(solved.solver->Load(kOrigins, GappedPoints(origins), nullptr, false, kNoRowLimit));
  Check(solved.solver->Load(kDestinations, GappedPoints(destinations), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  Check(solved.solver->Solve(&result));
  solved.result = Require<GPRZODCostMatrixSolverResult>(result);
  return solved;
}

// Reads until NextRow gives a success code other than S_OK. Check stands around the call so that a
// failure is not taken for the end of the rows.
std::vector<std::vector<Variant>> ReadCursor(IGPRZSolverResultSearchCursor& cursor) {
  std::vector<std::vector<Variant>> rows;
  std::vector<Variant> row;
  while (Check(cursor.NextRow(&row)) == S_OK) rows.push_back(row);
  return rows;
}

// Gives the values of a line in the order of `names`, so callers index them by position. An empty
// `where` leaves the lines unfiltered.
std::vector<std::vector<Variant>> Lines(GPRZODCostMatrixSolverResult& result, std::vector<std::wstring> names,
                                        std::wstring_view where = {}) {
  Ref<IGPRZSolverResultSearchCursor> cursor;
  Check(result.SearchCursor(kLines, Make<StringArray>(std::move(names)), where, &cursor));
  return ReadCursor(*cursor);
}

// Compares the cost of every line with an independent search over the same map. The letters are
// found from the IDs alone, so a line with the wrong ID is compared with the wrong pair and shows
// up as a wrong cost.
TEST(ODCostMatrixSolverObject, GivesTheCostsOfThePlainDijkstraWithTheScriptsIds) {
  const Solved od = SolveMatrix("AHC", "DEGB");
  ASSERT_TRUE(Get(od.result, &IGPRZSolverResult::get_SolveSucceeded));
  const std::string origins = "AHC", destinations = "DEGB";
  const auto lines = Lines(*od.result, {L"OriginOID", L"DestinationOID", L"Total_Time", L"DestinationRank"});
  // Three origins by four destinations.
  ASSERT_EQ(lines.size(), 12u);
  for (const auto& line : lines) {
    // The script's IDs are 2, 4, 6 ... in the order of its rows.
    const char from = origins[static_cast<size_t>(line[0].ToInt32() / 2 - 1)];
    // Undoes the numbering of GappedPoints: ID 6 gives 6 / 2 - 1 = 2, the third letter, which is G
    // in "DEGB".
    const char to = destinations[static_cast<size_t>(line[1].ToInt32() / 2 - 1)];
    const auto expected = PlainDijkstra(Town().map(), {}, Town().At(from), Town().At(to));
    ASSERT_TRUE(expected) << from << to;
    EXPECT_NEAR(line[2].ToDouble(), expected->cost, 1e-9) << from << to;
  }
  // Lines of an origin come nearest first, so the first line holds rank 1.
  EXPECT_EQ(lines[0][3].ToInt32(), 1);
}

// Eight origins by eight destinations give 64 lines, enough that a commit for each row would stand
// far above the limit of 5.
TEST(ODCostMatrixSolverObject, ExportsEachOutputInOneTransaction) {
  const Solved od = SolveMatrix("AHCDEFGB", "DEGBACFH");
  const TemporaryFolder folder;
  const std::filesystem::path database = folder.path() / "out.gpkg";
  // Not read again, but it keeps the database open during the exports. SQLite folds the
  // write-ahead log into the database and removes it when the last connection closes, and the
  // commits are counted in that log.
  const Ref<Workspace> held = CreateWorkspace(PathText(database));
  for (const auto& [output, name, rows] : {std::tuple{kLines, L"Lines", 64}, {kOriginsOut, L"Origins", 8}}) {
    // Taken anew for each output, since the log also holds the commits of the exports before it.
    const int before = CommitsInLog(database);
    ASSERT_OK(od.result->Export(output, PathText(database / name)));
    const Ref<Table> written = OpenTable(PathText(database / name));
    EXPECT_EQ(written->RowCount(), rows) << name;
    EXPECT_GE(written->FindField(output == kLines ? L"DestinationRank" : L"SourceOID"), 0) << "names kept whole";
    // Making the table takes a commit or two; the rows take one between them.
    EXPECT_LT(CommitsInLog(database) - before, 5) << name;
  }
}

// The names that the tools refuse: a digit first, a blank or a dash, a word of SQL, and a shapefile's stem so; and a
// parent that is not there, other than a GeoPackage, which an export makes in a folder that is there: a workspace, a
// feature dataset, or a table, a file that holds no datasets or a folder named as a GeoPackage. The parent is looked at
// first, and named. A folder's table keeps an extension other than a shapefile's or a dBASE table's in its name, and a
// folder that is there names no table, where it was written beside itself under its own name.
TEST(ODCostMatrixSolverObject, RefusesOutputWorkspacesAndNamesThatTheToolsRefuseBeforeWritingAnything) {
  // Two origins by two destinations: the 4 lines are what the accepted exports at the end must
  // hold.
  const Solved od = SolveMatrix("AH", "DE");
  const OutputParents parents;
  // Structured bindings go by the order of the members, not by their names, so a change of order
  // in OutputParents would rebind these paths without an error wherever the types agree.
  const auto& [folder, held, database, nowhere, project, costs, folder_named_database, workspace] = parents;
  const std::filesystem::path results = held.path() / "results";
  std::filesystem::create_directory(results);
  const auto bad_name = [](std::wstring_view name) { return "Invalid dataset name: \"" + ToUtf8(name) + "\""; };
  // Builds the whole text expected for a place that holds tables but names none. For "memory" it
  // reads: Invalid dataset name: "": "memory" is a workspace in memory, which names no table: name
  // one in it, as "memory/Routes".
  const auto in_place = [&](std::wstring_view place, std::string_view kind) {
    return bad_name(L"") + ": \"" + ToUtf8(place) + "\" is " + std::string(kind) +
           ", which names no table: name one in it, as \"" + ToUtf8(place) + "/Routes\".";
  };
  const auto in_folder = [&](std::wstring_view folder) { return in_place(folder, "a folder"); };
  // `end` is the tail just as the script wrote it, with its slash, backslash or dot, since the
  // message repeats that spelling while the workspace it names first is the plain path.
  const auto not_there = [&](std::wstring_view end) {
    return InvalidWorkspaceText(held.path() / "nothere") + ": \"" + ToUtf8(PathText(held.path())) + "/" + ToUtf8(end) +
           "\" names a folder, and no folder of that name is there.";
  };
  // Each case is a parent, a name and the full refusal. Joining an empty name to a path adds a
  // separator at its end, so {results, L""} is tried as "results/", while the refusal names the
  // folder without that separator.
  std::vector<std::tuple<std::filesystem::path, std::wstring, std::string>> cases{
      {database, L"2lines", bad_name(L"2lines")},
      {database, L"od lines", bad_name(L"od lines")},
      {database, L"od-lines", bad_name(L"od-lines")},
      {database, L"Order", bad_name(L"Order")},
      {folder.path(), L"2lines.shp", bad_name(L"2lines.shp")},
      {folder.path(), L"lines.txt", bad_name(L"lines.txt")},
      {folder.path(), L"lines.shp ", bad_name(L"lines.shp ")},
      {folder.path(), L".shp", bad_name(L".shp")},
      // A folder alone is told too, in the words that named it.
      {results, L"", in_folder(PathText(results))},
      {results / "sub" / "..", L"", in_folder(PathText(results / "sub" / ".."))},
      {held.path(), L"results\\", in_folder(PathText(results))},
      {"memory", L"", in_place(L"memory", "a workspace in memory")},
      {"in_memory", L"", in_place(L"in_memory", "a workspace in memory")},
      // A database alone is told where the table's name goes.
      {folder.path(), L"out.gpkg", bad_name(L"") + ": name the table after the database, as \"out.gpkg/Routes\"."},
      {project.parent_path(), project.filename().wstring(),
       bad_name(L"") + ": name the table after the database, as \"" + project.filename().string() + "/Routes\"."},
      {nowhere, L"lines.shp", InvalidWorkspaceText(nowhere)},
      {nowhere, L"2lines.shp", InvalidWorkspaceText(nowhere)},
      // A separator at the end names a folder, not a table beside it.
      {held.path() / "nothere", L"", not_there(L"nothere/")},
      {held.path(), L"nothere\\", not_there(L"nothere\\")},
      {held.path() / "nothere", L".", not_there(L"nothere/.")}};
  // The name "2lines" is bad as well, yet the text expected is the one for the parent, which shows
  // that the parent is checked before the name.
  for (const std::filesystem::path& parent : parents.NoParents()) {
    for (const wchar_t* name : {L"lines", L"2lines"}) cases.emplace_back(parent, name, InvalidWorkspaceText(parent));
  }
  // Both outputs must refuse in the same words, so the check cannot depend on which table is
  // written.
  for (const auto& [place, name, refusal] : cases) {
    for (const int32_t output : {kLines, kOriginsOut}) {
      const Outcome refused = OutcomeOf([&] { return od.result->Export(output, PathText(place / name)); });
      EXPECT_EQ(refused.code, E_FAIL) << ToUtf8(PathText(place / name));
      EXPECT_EQ(refused.description, refusal);
    }
  }
  // These checks must come before the accepted exports below, which fill the same folder and make
  // the same database.
  EXPECT_FALSE(std::filesystem::exists(database)) << "no GeoPackage is made for a refused name";
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  EXPECT_FALSE(std::filesystem::exists(held.path() / "results.shp"));
  EXPECT_FALSE(std::filesystem::exists(held.path() / "nothere.shp"));
  EXPECT_TRUE(std::filesystem::is_empty(results));
  // An extension in capitals is accepted, and the table opens under the lower-case name.
  ASSERT_OK(od.result->Export(kLines, PathText(folder.path() / L"lines.SHP")));
  EXPECT_EQ(OpenTable(PathText(folder.path() / L"lines.shp"))->RowCount(), 4);
  // The database did not exist until now, so this export has to make it. The name differs from the
  // refused ones in using an underscore where they had a dash or a blank.
  ASSERT_OK(od.result->Export(kLines, PathText(database / L"lines_2")));
  EXPECT_EQ(OpenTable(PathText(database / L"lines_2"))->RowCount(), 4);
  // The project file alone was refused above, but a feature dataset within it is a valid parent,
  // and the table must be listed as belonging to that dataset.
  ASSERT_OK(od.result->Export(kLines, PathText(project / L"main" / L"lines")));
  EXPECT_EQ(OpenTable(PathText(project / L"main" / L"lines"))->RowCount(), 4);
  EXPECT_EQ(workspace->Find(L"lines")->feature_dataset, L"main");
}

/// Whether the file is a whole layer package of an analysis with so many lines.
bool IsPackageOfLines(const std::filesystem::path& package, int64_t count) {
  // Declared before the layer so that it is destroyed after it: the folder must outlast the tables
  // that are opened from it.
  const TemporaryFolder unpacked;
  const auto layer = Require<AnalysisMapLayer>(carto::OpenLayerPackage(package, unpacked.path() / "package").at(0));
  return FindMember<Table>(Get(&layer->Context(), &IRZContext::get_Classes), L"ODLines")->RowCount() == count;
}

// A write of the store is made to fail; one that the store does without, as the switch to a write-ahead log, lets the
// operation succeed whole. Every write of an export fails in turn; a package makes some hundred, most of them to make
// its databases, and a few across them stand for all.
TEST(ODCostMatrixSolverObject, AnExportOrAPackageWhoseWriteFailsLeavesWhatWasThere) {
  // The two results differ in size, 12 lines against 4, so a row count tells which of them a table
  // holds.
  const Solved before = SolveMatrix("AHC", "DEGB");
  const Solved after = SolveMatrix("AH", "DE");
  const TemporaryFolder folder;
  const std::wstring lines = PathText(folder.path() / "out.gpkg" / "Lines");
  const std::filesystem::path package = folder.path() / "od.lpkx";

  // One write to be tried under faults: `reset` puts the earlier content in place, `write` tries
  // to replace it, and the two predicates tell which content is there afterwards. A half-written
  // output should satisfy neither.
  struct Operation {
    std::function<void()> reset;
    std::function<HRESULT()> write;
    std::function<bool()> is_before, is_after;
  };
  // Whether the write failed.
  const auto fail_at = [](const Operation& operation, int64_t write) {
    // Runs before the faults are set up, so the writes of the reset are neither counted nor made
    // to fail.
    operation.reset();
    HRESULT written = S_OK;
    bool failed = false;
    {
      // The fault ends with this block, before the predicates open the output, so that they read
      // the store undisturbed.
      const WriteFaults fault(write);
      written = operation.write();
      failed = fault.Failed();
    }
    // Success is judged by the content alone, because a fault may have struck a write that the
    // store can do without. After an error, the fault must have struck and the old content must be
    // whole.
    if (written == S_OK) {
      EXPECT_TRUE(operation.is_after()) << write;
    } else {
      EXPECT_TRUE(failed) << write;
      EXPECT_TRUE(operation.is_before()) << write;
    }
    return failed;
  };

  const Operation exporting{
      [&] { Check(before.result->Export(kLines, lines)); }, [&] { return after.result->Export(kLines, lines); },
      [&] { return OpenTable(lines)->RowCount() == 12; }, [&] { return OpenTable(lines)->RowCount() == 4; }};
  // The body is empty because fail_at does the work. The loop ends at the first number past the
  // last write: if an export made 20 writes, the 21st pass finds no fault struck and stops.
  for (int64_t write = 1; fail_at(exporting, write); ++write) {
  }

  // Filled at each reset, because each reset writes the package again and the comparison is byte
  // for byte with that latest one.
  std::string packed_before;
  const Operation packaging{[&] {
                              Check(before.result->SaveAsLayerFile(PathText(package)));
                              packed_before = ReadFile(package);
                            },
                            [&] { return after.result->SaveAsLayerFile(PathText(package)); },
                            [&] { return ReadFile(package) == packed_before; },
                            [&] { return IsPackageOfLines(package, 4); }};
  // A run without a chosen write only counts. The reset comes first so that the counted run
  // replaces an existing package, just as the runs with faults do.
  const int64_t writes = [&] {
    packaging.reset();
    const WriteFaults counting;
    Check(packaging.write());
    return counting.Tried();
  }();
  // With more than 10 writes the five numbers below are all different: 11 gives 1, 2, 5, 8 and 11.
  ASSERT_GT(writes, 10);
  for (const int64_t write : {int64_t{1}, writes / 4, writes / 2, writes * 3 / 4, writes}) {
    // The result must be true even where the write was dispensable, since it tells whether the
    // fault was reached, not whether the package failed.
    EXPECT_TRUE(fail_at(packaging, write)) << write;
  }
  // One past the last write strikes nothing, which confirms that the count holds from run to run.
  EXPECT_FALSE(fail_at(packaging, writes + 1));
}

// Four names shorten to "Destinatio": the later three take seven characters and "_1" to "_3", each with its values.
TEST(ODCostMatrixSolverObject, ExportsItsLinesToAShapefileUnderShortUniqueNames) {
  const Solved od = SolveMatrix("AHC", "DEGB");
  const TemporaryFolder folder;
  const std::wstring path = PathText(folder.path() / "Lines.shp");
  ASSERT_OK(od.result->Export(kLines, path));
  const Ref<Table> written = OpenTable(path);
  std::vector<std::wstring> names;
  for (const Field& field : *written->GetFields()) names.push_back(field.name);
  // A shapefile's field names hold ten characters at most. "OriginName" just fits,
  // "Total_Distance" is cut to "Total_Dist" without a clash, and the four destination names become
  // "Destinatio" and "Destina_1" to "Destina_3".
  EXPECT_THAT(names, testing::ElementsAre(L"FID", L"Shape", L"OriginID", L"OriginOID", L"OriginName", L"Destinatio",
                                          L"Destina_1", L"Destina_2", L"Destina_3", L"Total_Time", L"Total_Dist"));
  // The fields are asked for in the order of the shapefile's columns, so values can be compared by
  // position although the names differ.
  const auto lines = Lines(*od.result, {L"OriginID", L"OriginOID", L"OriginName", L"DestinationID", L"DestinationOID",
                                        L"DestinationName", L"DestinationRank", L"Total_Time", L"Total_Distance"});
  ASSERT_EQ(written->RowCount(), static_cast<int64_t>(lines.size()));
  size_t row = 0;
  for (const Row& read : written->Search()) {
    const auto& line = lines[row++];
    for (size_t field = 0; field < line.size(); ++field) {
      // The 2 steps over FID and Shape: DestinationRank is at 6 in the line and so in column 8,
      // "Destina_3".
      const Variant got = read.Value(static_cast<int>(field) + 2);
      if (line[field].IsText()) {
        EXPECT_EQ(got.ToString(), line[field].ToString()) << names[field + 2];
      } else {
        // dBASE files keep numbers as decimal text, so the comparison allows for rounding.
        EXPECT_NEAR(got.ToDouble(), line[field].ToDouble(), 1e-6) << names[field + 2];
      }
    }
  }
  // Without this, a rank column filled with the values of another destination field could pass if
  // both held the same numbers.
  EXPECT_EQ(lines[0][6].ToInt32(), 1);
  EXPECT_EQ(lines[1][6].ToInt32(), 2) << "the ranks differ from the IDs beside them";
}

// The lines name an accumulated attribute as the script spells it, and once however many spellings name it.
TEST(ODCostMatrixSolverObject, GivesEachAccumulatedAttributeOneFieldInTheNetworksSpelling) {
  using Names = std::vector<std::wstring>;
  // Each row gives the spellings passed in, the single field they must lead to, and its value from
  // A to C. Two spellings appear in both orders, so the result cannot hang on which comes first.
  // The value for Meters is 200 m given in kilometers, 0.2.
  const struct {
    Names given;
    std::wstring field;
    double value;
  } cases[] = {
      // A to C is two streets of 100 meters, a minute each. The fields carry the attributes' own names.
      {{L"meters"}, L"Total_Meters_Kilometers", 0.2},
      {{L"Meters", L"meters"}, L"Total_Meters_Kilometers", 0.2},
      {{L"meters", L"Meters"}, L"Total_Meters_Kilometers", 0.2},
      {{L"MINUTES"}, L"Total_Minutes_Minutes", 2},
      {{L"minutes", L"Minutes"}, L"Total_Minutes_Minutes", 2},
  };
  for (const auto& [given, field, value] : cases) {
    const std::wstring label = Join(given, L",");
    const auto od = Make<GPRZODCostMatrixSolver>();
    ASSERT_OK(od->Initialize(Town().network(), nullptr, nullptr));
    ASSERT_OK(od->put_AccumulateAttributeNames(Make<StringArray>(given)));
    ASSERT_OK(od->Load(kOrigins, GappedPoints("A"), nullptr, false, kNoRowLimit));
    ASSERT_OK(od->Load(kDestinations, GappedPoints("C"), nullptr, false, kNoRowLimit));
    Ref<IGPRZSolverResult> solved;
    ASSERT_OK(od->Solve(&solved));
    const auto result = Require<GPRZODCostMatrixSolverResult>(solved);

    const Names names = Get(result, &IGPRZResultOutputs::get_FieldNames, kLines)->Items();
    // Takes the names after Total_Distance, where the accumulated fields follow. That field must
    // be present, as the step past it is valid only if it was found.
    const Names accumulated(std::ranges::find(names, L"Total_Distance") + 1, names.end());
    // Matches exactly one name, so a second field for the other spelling fails the test as a wrong
    // spelling does.
    EXPECT_THAT(accumulated, testing::ElementsAre(field)) << label;
    const auto lines = Lines(*result, {field});
    ASSERT_EQ(lines.size(), 1u) << label;
    EXPECT_NEAR(lines[0][0].ToDouble(), value, 1e-9) << label;

    const TemporaryFolder folder;
    const std::wstring path = PathText(folder.path() / "out.gpkg" / "Lines");
    ASSERT_OK(result->Export(kLines, path)) << label;
    const Ref<Table> written = OpenTable(path);
    ASSERT_GE(written->FindField(field), 0) << label;
    for (const Row& row : written->Search()) EXPECT_NEAR(row.Value(written->FindField(field)).ToDouble(), value, 1e-9);
  }
}

// Counts the same 12 lines by get_Count, by the sum of the origins' destination counts, by cursor
// and by the rows of an Arrow file, as each of these could count them in its own way.
TEST(ODCostMatrixSolverObject, CountsEveryLineOnceWhereverItIsRead) {
  const Solved od = SolveMatrix("AHC", "DEGB");
  int32_t count = 0;
  ASSERT_OK(od.result->get_Count(kLines, &count));
  // A script may write a field's name in any case.
  Ref<IGPRZSolverResultSearchCursor> origins;
  ASSERT_OK(od.result->SearchCursor(static_cast<int32_t>(ODCostMatrixOutput::kOrigins),
                                    Make<StringArray>(std::vector<std::wstring>{L"destinationCount"}), {}, &origins));
  int32_t destinations_found = 0;
  for (const auto& row : ReadCursor(*origins)) destinations_found += row[0].ToInt32();
  EXPECT_EQ(count, 12);
  EXPECT_EQ(destinations_found, count);
  EXPECT_EQ(Lines(*od.result, {L"OriginID"}).size(), 12u);
  // The filter is held against a count made here from the unfiltered times. Six lines pass: A to D
  // and G, and H and C each to E and B.
  EXPECT_EQ(Lines(*od.result, {L"OriginID"}, L"Total_Time > 2").size(),
            static_cast<size_t>(std::ranges::count_if(Lines(*od.result, {L"Total_Time"}),
                                                      [](const auto& row) { return row[0].ToDouble() > 2; })));

  const TemporaryFolder folder;
  Ref<IGPRZArrowTableResult> table;
  // A batch size of 5 spreads the 12 lines over several batches, so the rows have to be summed
  // over all of them below.
  ASSERT_OK(od.result->ToArrowTable(kLines, {L"OriginOID", L"DestinationOID", L"Total_Time"},
                                    PathText(folder.path() / "lines.arrow"), 5, &table));
  std::optional<std::wstring> path;
  ASSERT_OK(table->get_CatalogPath(&path));
  const ArrowFileReader file(ToPath(*path));
  int64_t rows = 0;
  for (size_t b = 0; b < file.BatchCount(); ++b) rows += file.ReadBatch(b).rows();
  EXPECT_EQ(rows, count);
}

// A lies at the top left of the map and H at the bottom right, so neither the origins nor the
// destinations alone cover the extent expected of the lines.
TEST(ODCostMatrixSolverObject, GivesItsLinesTheExtentOfTheirOriginsAndDestinations) {
  // The lines come from the matrix, not from a class of shapes: each runs from its origin to its destination.
  const Solved od = SolveMatrix("A", "GH");
  const auto extent = [&](int32_t output) {
    Envelope envelope;
    Check(od.result->get_Extent(output, &envelope));
    return std::tuple(envelope.xmin, envelope.ymin, envelope.xmax, envelope.ymax);
  };
  Envelope both;
  Check(od.result->get_Extent(kOriginsOut, &both));
  Envelope destinations;
  Check(od.result->get_Extent(static_cast<int32_t>(ODCostMatrixOutput::kDestinations), &destinations));
  both.Add(destinations);
  // Guards the comparison below, which two empty envelopes could pass without showing anything.
  EXPECT_FALSE(both.IsEmpty());
  EXPECT_EQ(extent(kLines), std::tuple(both.xmin, both.ymin, both.xmax, both.ymax));
  // With one origin and two destinations, taking all outputs together adds nothing beyond the
  // lines.
  EXPECT_EQ(extent(kLines), extent(IGPRZResultOutputs::kAllOutputs));
}

TEST(ODCostMatrixSolverObject, AnswersInTheUnitsOfTheScriptByExactFactorsWithABarrierAndACutoff) {
  // `added` and `cutoff` are in the units of `time`, so a caller that changes the units must
  // convert both.
  const auto solve = [](Units time, Units distance, double added, double cutoff) {
    const auto od = Make<GPRZODCostMatrixSolver>();
    Check(od->Initialize(Town().network(), nullptr, nullptr));
    Check(od->put_TimeUnits(time));
    Check(od->put_DistanceUnits(distance));
    Check(od->put_DefaultCutoff(Variant(cutoff)));
    Check(od->Load(kOrigins, GappedPoints("A"), nullptr, false, kNoRowLimit));
    Check(od->Load(kDestinations, GappedPoints("CDH"), nullptr, false, kNoRowLimit));
    const Ref<Table> barriers =
        CreateMemoryWorkspace(L"Barriers")
            ->CreateTable({L"Barriers",
                           {MakeShapeField({GeometryType::kPoint, Town()->GetSpatialReference()}),
                            {L"BarrierType"},
                            {L"AdditionalTime", FieldType::kDouble}}});
    // Placed halfway along CD, so the route to D meets it and the routes to C and H do not.
    barriers->Insert({{L"Shape", Town().Point("CD", 0.5)}, {L"BarrierType", 2}, {L"AdditionalTime", added}});
    Check(od->Load(kBarriers, barriers, nullptr, false, kNoRowLimit));
    Ref<IGPRZSolverResult> result;
    Check(od->Solve(&result));
    // Time and distance by destination: C, D and H have the IDs 2, 4 and 6.
    std::map<int32_t, std::pair<double, double>> lines;
    for (const auto& line :
         Lines(*Require<GPRZODCostMatrixSolverResult>(result), {L"DestinationOID", L"Total_Time", L"Total_Distance"}))
      lines[line[0].ToInt32()] = {line[1].ToDouble(), line[2].ToDouble()};
    return lines;
  };
  // Half a minute more on CD puts D 3.5 minutes from A, 300 m on; H stays 4 minutes away by C and G, beyond the
  // cutoff of 3.75 minutes.
  const auto metric = solve(Units::kMinutes, Units::kKilometers, 0.5, 3.75);
  // The same half minute and 3.75 minutes, written in hours. If either were still read as minutes,
  // the set of destinations reached or their times would differ from the metric solve.
  const auto imperial = solve(Units::kHours, Units::kMiles, 0.5 / 60, 3.75 / 60);
  // The keys are the IDs of C and D. H, with ID 6, must be missing, and D must be there although
  // its 3.5 minutes come close to the cutoff.
  ASSERT_THAT(metric, testing::ElementsAre(testing::Key(2), testing::Key(4)));
  ASSERT_THAT(imperial, testing::ElementsAre(testing::Key(2), testing::Key(4)));
  EXPECT_DOUBLE_EQ(metric.at(4).first, 3.5);
  EXPECT_DOUBLE_EQ(metric.at(4).second, 0.3);
  // A mile is 1.609344 km exactly. EXPECT_DOUBLE_EQ allows only a few units in the last place, so
  // a rounded factor would fail.
  for (const auto& [destination, costs] : metric) {
    EXPECT_DOUBLE_EQ(imperial.at(destination).first, costs.first / 60) << destination;
    EXPECT_DOUBLE_EQ(imperial.at(destination).second, costs.second / 1.609344) << destination;
  }
}

// A script gives an origin's cutoff as "Cutoff", or by the name that the class has for it. An origin without one takes
// the default, though another origin at its place searched further.
TEST(ODCostMatrixSolverObject, TakesAnOriginsCutoffByEitherName) {
  for (const std::wstring field : {L"Cutoff", L"Cutoff_Minutes"}) {
    SCOPED_TRACE(ToUtf8(field));
    // This table has no gaps, so the origins get IDs 1 and 2, while the destinations from
    // GappedPoints have 2, 4 and 6.
    const Ref<Table> origins = CreateMemoryWorkspace(L"Inputs")->CreateTable(
        {L"Origins",
         {MakeShapeField({GeometryType::kPoint, Town()->GetSpatialReference()}),
          {L"Name", FieldType::kString},
          {field, FieldType::kDouble}}});
    origins->Insert({{L"Shape", Town().Point('A')}, {L"Name", L"A"}, {field, 3.5}});
    // The cutoff is left null, which must mean the default of 2.5 and not the 3.5 of the origin at
    // the same place.
    origins->Insert({{L"Shape", Town().Point('A')}, {L"Name", L"A2"}});
    const auto od = Make<GPRZODCostMatrixSolver>();
    Check(od->Initialize(Town().network(), nullptr, nullptr));
    Check(od->put_DefaultCutoff(Variant(2.5)));
    Check(od->Load(kOrigins, origins, nullptr, false, kNoRowLimit));
    Check(od->Load(kDestinations, GappedPoints("CDH"), nullptr, false, kNoRowLimit));
    Ref<IGPRZSolverResult> result;
    Check(od->Solve(&result));
    // C lies 2 minutes from A, D 3 and H 4: A's own cutoff reaches C and D, the default C only.
    EXPECT_THAT(
        Lines(*Require<GPRZODCostMatrixSolverResult>(result), {L"OriginOID", L"DestinationOID"}),
        testing::ElementsAre(testing::ElementsAre(Variant(1), Variant(2)), testing::ElementsAre(Variant(1), Variant(4)),
                             testing::ElementsAre(Variant(2), Variant(2))));
  }
}

TEST(ODCostMatrixSolverObject, TakesAnOriginsCountOf0AsTheSearchThatSolvedDid) {
  // Two origins at A, the first with a count of 0. The search engine takes 0 for the default, all three destinations
  // here; the classic search gives that origin no lines, though it searched from A for the second.
  for (const auto& [overrides, lines] : {std::pair{L"{}", 6}, {L"{\"UseRuntime\": false}", 3}}) {
    SCOPED_TRACE(ToUtf8(overrides));
    const Ref<Table> origins = CreateMemoryWorkspace(L"Inputs")->CreateTable(
        {L"Origins",
         {MakeShapeField({GeometryType::kPoint, Town()->GetSpatialReference()}),
          {L"Name", FieldType::kString},
          {L"TargetDestinationCount", FieldType::kInteger}}});
    // An explicit 0, unlike the second origin, whose count stays null. The runs expect 3 + 3 = 6
    // lines by default and 0 + 3 = 3 with UseRuntime off.
    origins->Insert({{L"Shape", Town().Point('A')}, {L"Name", L"A"}, {L"TargetDestinationCount", 0}});
    origins->Insert({{L"Shape", Town().Point('A')}, {L"Name", L"A2"}});
    const auto od = Make<GPRZODCostMatrixSolver>();
    Check(od->Initialize(Town().network(), nullptr, nullptr));
    Check(od->put_OverridesJson(overrides));
    Check(od->Load(kOrigins, origins, nullptr, false, kNoRowLimit));
    Check(od->Load(kDestinations, GappedPoints("CDH"), nullptr, false, kNoRowLimit));
    Ref<IGPRZSolverResult> result;
    Check(od->Solve(&result));
    // Starts at -1, so that a call which leaves it unset cannot pass for a count.
    int32_t count = -1;
    ASSERT_OK(Require<GPRZODCostMatrixSolverResult>(result)->get_Count(kLines, &count));
    EXPECT_EQ(count, lines);
  }
}

TEST(ODCostMatrixSolverObject, RefusesBadSettingsAndBadTables) {
  const Solved od = SolveMatrix("A", "B");
  // A count must be whole and not negative; null is accepted and clears it.
  EXPECT_EQ(od.solver->put_DefaultTargetDestinationCount(Variant(-1)), E_FAIL);
  EXPECT_EQ(od.solver->put_DefaultTargetDestinationCount(Variant(2.5)), E_FAIL);
  EXPECT_OK(od.solver->put_DefaultTargetDestinationCount(Variant::Null()));
  EXPECT_EQ(od.solver->put_OutputLines(2), E_UNEXPECTED);
  EXPECT_EQ(od.solver->put_DefaultCutoff(Variant(-1.0)), E_FAIL);
  Ref<IGPRZArrowTableResult> table;
  const TemporaryFolder folder;
  const std::wstring path = PathText(folder.path() / "t.arrow");
  // An empty list of fields is refused, with a message that lists the valid names. The description
  // belongs to the latest failure, so it is read before the next call.
  EXPECT_EQ(od.result->ToArrowTable(kLines, {}, path, 10, &table), E_FAIL);
  EXPECT_THAT(ToUtf8(ErrorDescription(E_FAIL)), testing::HasSubstr("Valid field names are"));
  // The cursor and the export give OriginName, but the Arrow table refuses it.
  EXPECT_EQ(od.result->ToArrowTable(kLines, {L"OriginName"}, path, 10, &table), E_FAIL);
  // The folder "no" does not exist, and the call fails instead of making it.
  EXPECT_EQ(od.result->ToArrowTable(kLines, {L"OriginID"}, PathText(folder.path() / "no" / "t"), 10, &table), E_FAIL);
  // A batch size that is refused leaves a file of that name alone.
  { std::ofstream(ToPath(path)) << "keep"; }
  // The file written above must outlive the refusal, so the batch size has to be checked before
  // the file is opened for writing.
  EXPECT_EQ(od.result->ToArrowTable(kLines, {L"OriginID"}, path, 0, &table), E_FAIL);
  EXPECT_TRUE(std::filesystem::exists(ToPath(path)));
  // An empty path is valid and has the table written to a temporary file, which the next block
  // makes impossible.
  EXPECT_OK(od.result->ToArrowTable(kLines, {L"OriginID"}, {}, 10, &table));
  {
    // A temporary file goes where the environment says, and a folder named there that is not there is named.
    const ScopedVariable variable("TMPDIR", folder.path() / "absent");
    EXPECT_EQ(od.result->ToArrowTable(kLines, {L"OriginID"}, {}, 10, &table), E_FAIL);
    EXPECT_THAT(ToUtf8(ErrorDescription(E_FAIL)),
                testing::StartsWith("The folder for temporary files \"" + (folder.path() / "absent").string() +
                                    "\", which TMPDIR names, cannot be used: "));
  }
  // A database, such as the one that holds a network and its streets, is no file that the lines replace.
  const std::wstring database = PathText(folder.path() / "city.gpkg");
  // The table has no rows, so the check at the end is that it can still be opened, not that its
  // content was kept.
  CreateWorkspace(database)->CreateTable({L"Streets", {{L"Name", FieldType::kString}}});
  EXPECT_EQ(od.result->ToArrowTable(kLines, {L"OriginID"}, database, 10, &table), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL),
            L"\"" + database + L"\" is a database, which a file of a result does not replace.");
  EXPECT_EQ(OpenWorkspace(database)->OpenTable(L"Streets")->RowCount(), 0);
}

// The cost fields of a failed solve are not known, and asking for them must not read as a wrong name.
TEST(ODCostMatrixSolverObject, AFailedSolveGivesNoArrowTableWhateverTheFields) {
  // With no origins the call to Solve itself succeeds and still returns a result; the failure
  // shows only in get_SolveSucceeded.
  const Solved od = SolveMatrix("", "B");
  ASSERT_FALSE(Get(od.result, &IGPRZSolverResult::get_SolveSucceeded));
  const TemporaryFolder folder;
  // Total_Time depends on the solve and OriginID does not, yet both must get the same answer,
  // which means that the state of the result is checked before the field names.
  for (const std::vector<std::wstring>& names : {std::vector<std::wstring>{L"Total_Time"}, {L"OriginID"}}) {
    Ref<IGPRZArrowTableResult> table;
    EXPECT_EQ(od.result->ToArrowTable(kLines, names, PathText(folder.path() / "t.arrow"), 10, &table), E_FAIL);
    EXPECT_EQ(ErrorDescription(E_FAIL), L"Result is not available.");
  }
  // The refusal must come before the file is created.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "t.arrow"));
}

TEST(ODCostMatrixSolverObject, PathCostsRoundTripAndKnowTheirBuild) {
  const Solved od = SolveMatrix("AHC", "DEGB");
  Ref<IGPRZPathCosts> costs;
  ASSERT_OK(od.result->get_PathCosts(&costs));
  int32_t build_time = 0;
  ASSERT_OK(costs->get_NetworkBuildTime(&build_time));
  EXPECT_EQ(build_time, Town()->BuildTime());
  const TemporaryFolder folder;
  ASSERT_OK(costs->WriteArrowFiles(PathText(folder.path()), L"locations", L"costs", 100));
  // A fresh object, so the build time read below can have come only from the files.
  const auto read = Create<IGPRZPathCosts>(CLSID_GPRZPathCosts);
  ASSERT_OK(read->ReadArrowFiles(PathText(folder.path()), {L"locations"}, {L"costs"}, {}));
  int32_t read_time = 0;
  ASSERT_OK(read->get_NetworkBuildTime(&read_time));
  EXPECT_EQ(read_time, build_time);
}

// Follows path costs from a solve through files and back, then rebuilds the network to show that
// the stored build time ties them to a single build.
TEST(ODCostMatrixSolverObject, PathCostsAreRefusedAfterTheNetworkIsBuiltAgain) {
  // A network of its own, because the rebuild would change the one that Town shares with the other
  // tests.
  const TestNetwork town = Streets("A---B---C").Build();
  const auto od = Make<GPRZODCostMatrixSolver>();
  Check(od->Initialize(town.network(), nullptr, nullptr));
  // The cursor lives only within this call, and releasing it on return loads its row, so both
  // inputs are filled before Solve.
  const auto add = [&](int32_t input, char letter) {
    const Ref<IGPRZSolverInsertCursor> cursor = [&] {
      Ref<IGPRZSolverInsertCursor> opened;
      Check(od->InsertCursor(input, Make<StringArray>(std::vector<std::wstring>{L"SHAPE@XY"}), true, &opened));
      return opened;
    }();
    int32_t id = 0;
    Check(cursor->InsertRow({Variant(town.Point(letter))}, &id));
  };
  add(kOrigins, 'A');
  add(kDestinations, 'C');
  Ref<IGPRZSolverResult> result;
  Check(od->Solve(&result));
  Ref<IGPRZPathCosts> costs;
  ASSERT_OK(Require<GPRZODCostMatrixSolverResult>(result)->get_PathCosts(&costs));
  const TemporaryFolder folder;
  ASSERT_OK(costs->WriteArrowFiles(PathText(folder.path()), L"l", L"c", 10));
  const auto read = Create<IGPRZPathCosts>(CLSID_GPRZPathCosts);
  ASSERT_OK(read->ReadArrowFiles(PathText(folder.path()), {L"l"}, {L"c"}, {}));
  EXPECT_NO_THROW(CheckPathCostsBuild(*read, *town.network()));
  // Path costs that were never filled belong to no build and are accepted for this network.
  EXPECT_NO_THROW(CheckPathCostsBuild(*Create<IGPRZPathCosts>(CLSID_GPRZPathCosts), *town.network()));

  // Build times count seconds: the next build must fall in a later one.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  town->Build();
  const Outcome outcome = OutcomeOf([&] { CheckPathCostsBuild(*read, *town.network()); });
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_THAT(outcome.description, testing::HasSubstr("different network dataset"));
}

TEST(ODCostMatrixSolverObject, AnEarlierResultKeepsItsLinesWhenTheSolverSolvesAgain) {
  const Solved od = SolveMatrix("A", "BD");
  // Read before the second solve, so that the final comparison is between copied values and not
  // two readings of a changed result.
  const auto before = Lines(*od.result, {L"OriginOID", L"DestinationOID", L"Total_Time"});
  // The flag is true here, which adds to the destinations already loaded: B and D plus E, F, G and
  // H make six lines from A.
  Check(od.solver->Load(kDestinations, GappedPoints("EFGH"), nullptr, true, kNoRowLimit));
  Ref<IGPRZSolverResult> again;
  Check(od.solver->Solve(&again));
  EXPECT_EQ(Lines(*Require<GPRZODCostMatrixSolverResult>(again), {L"OriginID"}).size(), 6u);
  EXPECT_EQ(Lines(*od.result, {L"OriginOID", L"DestinationOID", L"Total_Time"}), before);
}

TEST(ODCostMatrixSolverObject, TakesRowsFromAnInsertCursor) {
  const auto od = Make<GPRZODCostMatrixSolver>();
  Check(od->Initialize(Town().network(), nullptr, nullptr));
  Check(od->Load(kDestinations, GappedPoints("DG"), nullptr, false, kNoRowLimit));
  // The values of a row follow the order of these names, so Name comes first and the point second.
  const auto names = Make<StringArray>(std::vector<std::wstring>{L"Name", L"SHAPE@XY"});
  Ref<IGPRZSolverInsertCursor> cursor;
  ASSERT_OK(od->InsertCursor(kOrigins, names, false, &cursor));
  // The token is the position of the SHAPE@ field among the names, here 1; it starts at -1 so that
  // an unset value cannot pass. The outputs that are not wanted may be null.
  int32_t fields = 0, token = -1;
  ASSERT_OK(cursor->DescribeFields(&fields, &token, nullptr, nullptr, nullptr));
  EXPECT_EQ(fields, 2);
  EXPECT_EQ(token, 1);
  int32_t id = 0;
  for (const char letter : std::string("AE")) {
    ASSERT_OK(cursor->InsertRow({Variant(std::wstring(1, letter)), Variant(Town().Point(letter))}, &id));
  }
  // The IDs run from 1 without gaps, unlike those of GappedPoints.
  EXPECT_EQ(id, 2);
  // One value for two fields. The refused row must leave nothing behind, which the count of 2
  // below confirms.
  EXPECT_EQ(cursor->InsertRow({Variant(L"short")}, &id), E_INVALIDARG);
  cursor = nullptr;  // letting go loads the rows
  EXPECT_EQ(Get(od, &IGPRZAnalysisInputs::get_Count, kOrigins), 2);

  Ref<IGPRZSolverInsertCursor> refused;
  // Field names may be written in any case, but the SHAPE@XY token may not: the same word in
  // capitals is accepted above.
  EXPECT_EQ(od->InsertCursor(kOrigins, Make<StringArray>(std::vector<std::wstring>{L"shape@xy"}), true, &refused),
            E_FAIL);
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(od->Solve(&result));
  // Two origins from the cursor by two destinations from the table.
  EXPECT_EQ(Lines(*Require<GPRZODCostMatrixSolverResult>(result), {L"OriginOID"}).size(), 4u);
}

}  // namespace
}  // namespace kovu::test
