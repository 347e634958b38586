// What a solve leaves for its diagnosis: the metrics record, the trace of the model and the performance log.

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "tests/support/solving/unwritable_search_logs.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/snap/gps_track.h"
#include "travexor/search/multi_astar_settings.h"
#include "travexor/snap/snap_log.h"
#include "travexor/snap/snap_metrics.h"

namespace kovu::test {
namespace {

// Solves a track of three fixes and reads what the solve leaves behind: messages on its result,
// and two log files in the folder that SNAP_TO_ROADS_LOG_PATH names. The variable belongs to the
// whole process, so it is set just before the solve or log that should see it and cleared
// afterwards, or later solves would see it too. Further tests put links to a database where the
// logs would go and compare its bytes before and after.
const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                      .Build();
  return town;
}

// Two fixes on AB and one on BE, six seconds apart, take the track past a junction. The counts of
// 3 expected below come from here.
std::vector<GpsFix> Track() {
  const TestNetwork& town = Town();
  return {{.point = town.Point("AB", 0.2, 5)->Position(), .seconds = 0},
          {.point = town.Point("AB", 0.8, 5)->Position(), .seconds = 6},
          {.point = town.Point("BE", 0.5, 5)->Position(), .seconds = 12}};
}

// A file that cannot be opened reads as an empty text, so a log that was never written fails the
// search for its lines instead of throwing.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(SnapToRoadsDiagnostics, TheMetricsRecordKeepsItsKeysInOrder) {
  const auto snap = SnapObject(*Town().network(), Track());
  snap->SetSettingsJson(LR"({"returnPerformanceMetrics": 1})");
  const auto result = Solve(*snap);
  ASSERT_TRUE(result->GetSolveSucceeded());
  std::optional<GPMessage> record;
  for (const GPMessage& message : result->GetMessages(3)->All()) {
    if (message.code == snap::kPerformanceMetricsCode) record = message;
  }
  ASSERT_TRUE(record);
  // The ordered variant keeps the keys as they were written; the plain json type sorts them by
  // name, which would hide their order.
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(ToUtf8(record->text));
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  // These two keys are left out of the comparison, so the test holds whether or not the record has
  // them.
  std::erase_if(keys, [](const std::string& key) { return key == "Machine" || key == "Process"; });
  EXPECT_EQ(keys,
            (std::vector<std::string>{"Component", "StartTime", "EndTime", "MatchPoints", "LinesCreationTimeInSeconds",
                                      "QueryInformationFromSources", "ElapsedTimeInSeconds", "LoadLocations",
                                      "SolverOverrides", "BoundingBox", "GeodesicDistance"}));
  EXPECT_EQ(json["MatchPoints"]["MatchedPointsCount"], 3);
  EXPECT_EQ(json["LoadLocations"]["PointsCount"], 3);
  EXPECT_EQ(json["SolverOverrides"]["DefaultToleranceInMeters"], 100.0);
  // Digits past the sixth are cut off; rounding would give 1.234568.
  EXPECT_EQ(snap::TruncateDecimals(1.2345678, 6), 1.234567);

  snap->SetSettingsJson(LR"({"returnPerformanceMetrics": 0})");
  EXPECT_EQ(Solve(*snap)->GetMessages(3)->size(), 0u);
}

TEST(SnapToRoadsDiagnostics, TheTraceAndThePerformanceLogGoToTheFolderNamed) {
  const TemporaryFolder folder;
  setenv("SNAP_TO_ROADS_LOG_PATH", folder.path().c_str(), 1);
  const auto snap = SnapObject(*Town().network(), Track());
  ASSERT_TRUE(Solve(*snap)->GetSolveSucceeded());
  const std::string trace = ReadAll(folder.path() / "SnapToRoads.log");
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // trace begins with its heading.
  EXPECT_EQ(trace.rfind("HMM:\n", 0), 0u);
  EXPECT_NE(trace.find("  Initialize first emission probabilities.\n"), std::string::npos);
  EXPECT_NE(trace.find("Transitions between Observations (0), (1):"), std::string::npos);
  EXPECT_NE(trace.find("HMM result table (Row index is observation, Column index is state):"), std::string::npos);
  // The text stops before the number of the state, so the test does not depend on which candidate
  // was chosen.
  EXPECT_NE(trace.find("Path (previous Observation Index 1 and State Index"), std::string::npos);
  const std::string performance = ReadAll(folder.path() / "SnapToRoadsPerformance.log");
  EXPECT_NE(performance.find("PointsCount: 3\n"), std::string::npos);
  EXPECT_NE(performance.find("MatchedPointsCount: 3\n"), std::string::npos);

  // A file where the folder should be: no trace, and the solve still succeeds.
  setenv("SNAP_TO_ROADS_LOG_PATH", (folder.path() / "SnapToRoads.log").c_str(), 1);
  EXPECT_TRUE(Solve(*SnapObject(*Town().network(), Track()))->GetSolveSucceeded());
  unsetenv("SNAP_TO_ROADS_LOG_PATH");
}

// A log would be written through a link to the file that it leads to: a database's is left whole, without a log.
TEST(SnapToRoadsDiagnostics, ALogThatLinksToADatabaseReplacesNoFileOfIt) {
  const TemporaryFolder folder;
  CreateWorkspace(PathText(folder.path() / "shops.gpkg"));
  const std::string kept = ReadAll(folder.path() / "shops.gpkg");
  for (const char* name : {"SnapToRoads.log", "SnapToRoadsPerformance.log"}) {
    // A relative target is resolved from the folder that holds the link, so both links lead to the
    // database beside them.
    std::filesystem::create_symlink("shops.gpkg", folder.path() / name);
  }
  setenv("SNAP_TO_ROADS_LOG_PATH", folder.path().c_str(), 1);
  const bool succeeded = Solve(*SnapObject(*Town().network(), Track()))->GetSolveSucceeded();
  unsetenv("SNAP_TO_ROADS_LOG_PATH");
  EXPECT_TRUE(succeeded);
  // Comparing inside EXPECT_TRUE keeps the bytes of the database out of the failure message.
  EXPECT_TRUE(ReadAll(folder.path() / "shops.gpkg") == kept);

  // The log passed over leaves the thread's error as it was, which a later failure of no text of its own would take.
  setenv("SNAP_TO_ROADS_LOG_PATH", folder.path().c_str(), 1);
  SetErrorInfo(ErrorInfo{.code = E_FAIL, .description = L"The earlier failure."});
  // The log is opened directly under the database's own file name, while the variable is still
  // set, to show that it stays closed and leaves the error planted above untouched.
  const snap::SnapToRoadsLog passed_over("shops.gpkg");
  unsetenv("SNAP_TO_ROADS_LOG_PATH");
  EXPECT_FALSE(passed_over.IsOpen());
  EXPECT_EQ(ErrorDescription(E_FAIL), L"The earlier failure.");
  // Clears the planted error, so that it does not reach later tests on this thread.
  SetErrorInfo(std::nullopt);

  // A hard link is another name of the same file: the log takes that name's place and the database keeps its own.
  for (const char* name : {"SnapToRoads.log", "SnapToRoadsPerformance.log"}) {
    // Removing a symbolic link deletes the link and not the database that it leads to. The name
    // must be free before the hard link can be made.
    std::filesystem::remove(folder.path() / name);
    std::filesystem::create_hard_link(folder.path() / "shops.gpkg", folder.path() / name);
  }
  setenv("SNAP_TO_ROADS_LOG_PATH", folder.path().c_str(), 1);
  EXPECT_TRUE(Solve(*SnapObject(*Town().network(), Track()))->GetSolveSucceeded());
  unsetenv("SNAP_TO_ROADS_LOG_PATH");
  EXPECT_TRUE(ReadAll(folder.path() / "shops.gpkg") == kept);
  EXPECT_EQ(ReadAll(folder.path() / "SnapToRoads.log").rfind("HMM:\n", 0), 0u);
  EXPECT_NE(ReadAll(folder.path() / "SnapToRoadsPerformance.log").find("PointsCount: 3\n"), std::string::npos);
}

TEST(SnapToRoadsDiagnostics, TellsOnceOfSearchLogsThatCannotBeWritten) {
  const UnwritableSearchLogs logs;
  const auto result = Solve(*SnapObject(*Town().network(), Track()));
  ASSERT_TRUE(result->GetSolveSucceeded());
  std::vector<std::wstring> warnings;
  for (const GPMessage& message : result->GetMessages(1)->All()) warnings.push_back(message.text);
  // The whole list is compared, so a repeated warning fails the test as surely as a missing one.
  EXPECT_EQ(warnings, std::vector<std::wstring>{logs.Warning()});
}

}  // namespace
}  // namespace kovu::test
