// The snap-to-roads object: its settings, its checks before matching, and what it writes.

#include <algorithm>
#include <cmath>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "tests/support/basics/write_ahead_log.h"
#include "tests/support/solving/output_parents.h"
#include "tests/support/streets/damaged_shape.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/snap/gps_track.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/context.h"

namespace kovu::test {
namespace {

const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                      .Build();
  return town;
}

std::vector<GpsFix> ThroughTown() {
  const TestNetwork& town = Town();
  return {{.point = town.Point("AB", 0.2, 5)->Position(), .seconds = 0},
          {.point = town.Point("AB", 0.8, 5)->Position(), .seconds = 6},
          {.point = town.Point("BE", 0.5, 5)->Position(), .seconds = 12},
          {.point = town.Point("EF", 0.5, 5)->Position(), .seconds = 18}};
}

TEST(SnapToRoadsObject, AppliesTheSettingsItKnowsAndStopsAtARefusedTolerance) {
  const auto snap = SnapObject(*Town().network(), {});
  snap->SetSettingsJson(LR"({"searchToleranceInMeters": "250", "RETURNPERFORMANCEMETRICS": 2})");
  EXPECT_EQ(snap->search_tolerance(), 250);
  EXPECT_TRUE(snap->returns_performance_metrics());

  const std::wstring refused = LR"({"returnPerformanceMetrics": 0, "searchToleranceInMeters": -1})";
  try {
    snap->SetSettingsJson(refused);
    FAIL();
  } catch (const SnapToRoadsError& error) {
    EXPECT_EQ(error.kind(), SnapToRoadsErrorKind::kOther);
    EXPECT_STREQ(error.what(), "Search tolerance value cannot be negative.");
  }
  EXPECT_EQ(snap->search_tolerance(), 250);
  EXPECT_FALSE(snap->returns_performance_metrics());
  EXPECT_EQ(snap->GetSettingsJson(), refused);

  snap->SetSettingsJson(L"{not json");
  snap->SetSettingsJson(LR"({"other": 5})");
  EXPECT_EQ(snap->search_tolerance(), 250);

  // Texts that name no number, and numbers beyond a 32-bit integer for the flag, are ignored as values that do not
  // convert; a fraction of the flag rounds as a conversion to an integer does.
  snap->SetSettingsJson(LR"({"searchToleranceInMeters": "nan", "returnPerformanceMetrics": "inf"})");
  snap->SetSettingsJson(LR"({"searchToleranceInMeters": " Infinity", "returnPerformanceMetrics": 1e20})");
  EXPECT_EQ(snap->search_tolerance(), 250);
  EXPECT_FALSE(snap->returns_performance_metrics());
  snap->SetSettingsJson(LR"({"returnPerformanceMetrics": "0.6"})");
  EXPECT_TRUE(snap->returns_performance_metrics());
  snap->SetSettingsJson(LR"({"returnPerformanceMetrics": 0.4})");
  EXPECT_FALSE(snap->returns_performance_metrics());
}

TEST(SnapToRoadsObject, RefusesWhatItCannotUseWithItsKindOfError) {
  const auto snap = SnapObject(*Town().network(), {});
  const auto kind_of = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const SnapToRoadsError& error) {
      return static_cast<int>(error.kind());
    }
    return -1;
  };
  EXPECT_EQ(kind_of([&] { snap->SetTravelModeText(L"Flying"); }), 3);
  // A mode in JSON that cannot be read is told of with what is wrong with it.
  try {
    snap->SetTravelModeText(LR"({"impedanceAttributeName": "Minutes", "useHierarchy": 1})");
    ADD_FAILURE() << "an unreadable travel mode was taken";
  } catch (const SnapToRoadsError& error) {
    EXPECT_EQ(error.kind(), SnapToRoadsErrorKind::kRefusedSetting);
    EXPECT_THAT(error.what(),
                testing::AllOf(testing::StartsWith("Invalid travel mode name: "),
                               testing::HasSubstr(R"(The travel mode's "useHierarchy" cannot be read.)")));
  }
  EXPECT_EQ(kind_of([&] { snap->SetRoadProperties(L"[1]"); }), 3);
  EXPECT_EQ(kind_of([&] { snap->LoadPoints(301, nullptr, 0); }), 0);
  const Ref<Table> two = GpsTable(ThroughTown(), Town().network()->GetSpatialReference());
  EXPECT_EQ(kind_of([&] { snap->LoadPoints(kSnapInputPoints, two.get(), 3); }), 1);
  EXPECT_EQ(kind_of([&] { snap->LoadPoints(kSnapInputPoints, two.get(), -1); }), 0);
  EXPECT_EQ(static_cast<int>(SnapToRoadsError(MakeHResult(0x8004513C), "").kind()), 2);

  snap->SetTravelModeText(L"driving distance");
  EXPECT_EQ(snap->GetTravelMode()->name, L"Driving Distance");
}

// A track is a line of points; the lines of streets read as one would be fixes without a place, none of them snapped.
TEST(SnapToRoadsObject, LoadsATrackOfPointsOnly) {
  const auto snap = Make<GPRZSnapToRoads>();
  snap->Initialize(Town().network(), nullptr);
  const Ref<Table> streets = Town().workspace()->OpenTable(L"Streets");
  try {
    snap->LoadPoints(kSnapInputPoints, streets.get(), snap::kNoRowLimit);
    ADD_FAILURE() << "a track of lines was loaded";
  } catch (const SnapToRoadsError& error) {
    EXPECT_EQ(error.kind(), SnapToRoadsErrorKind::kOther);
    EXPECT_STREQ(error.what(), "The GPS points must be point features, but \"Streets\" holds polylines.");
  }
  // Nothing of it was loaded.
  try {
    snap->SnapToRoadsSolve();
    ADD_FAILURE() << "a solve after the refused load succeeded";
  } catch (const SnapToRoadsError& error) {
    EXPECT_STREQ(error.what(), "Insufficient valid input loaded for road snapping.");
  }
}

TEST(SnapToRoadsObject, ReportsAFailedSolveThroughItsResult) {
  const auto one = SnapObject(*Town().network(), {ThroughTown().front()});
  const auto result = Solve(*one);
  EXPECT_FALSE(result->GetSolveSucceeded());
  const std::vector<GPMessage> messages = result->GetMessages(0)->All();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, L"Need at least 2 valid points.");
  EXPECT_EQ(messages[0].severity, Severity::kWarning);
  EXPECT_EQ(messages[1].severity, Severity::kError);
  EXPECT_EQ(result->GetMessages(1)->size(), 1u);

  const auto lines = SnapObject(*Town().network(), ThroughTown());
  lines->SetLineRoadPropertyNames({L"Name"});
  EXPECT_FALSE(Solve(*lines)->GetSolveSucceeded());

  const auto unloaded = Make<GPRZSnapToRoads>();
  unloaded->Initialize(Town().network(), nullptr);
  try {
    unloaded->SnapToRoadsSolve();
    ADD_FAILURE() << "a solve before any load succeeded";
  } catch (const SnapToRoadsError& error) {
    EXPECT_STREQ(error.what(), "Insufficient valid input loaded for road snapping.");
  }
  EXPECT_THROW(result->GetMessages(4), SnapToRoadsError);
}

TEST(SnapToRoadsObject, ComesFromTheContextHelperByItsClass) {
  Ref<IUnknown> object;
  ASSERT_EQ(Create<IRZContextHelper>(CLSID_RZContextHelper)->CreateSnapToRoads(&object), S_OK);
  EXPECT_TRUE(As<IGPRZSnapToRoads>(object));
}

TEST(SnapToRoadsObject, WritesSnappedPointsAndLinesCutAtTheEndsOfTheTrack) {
  const auto snap = SnapObject(*Town().network(), ThroughTown());
  snap->SetReturnLines(true);
  snap->SetReturnLocationFields(true);
  const auto result = Solve(*snap);
  ASSERT_TRUE(result->GetSolveSucceeded());
  EXPECT_FALSE(result->GetHasUnsnappedPoints());

  const TemporaryFolder folder;
  const std::wstring database = PathText(folder.path() / "out.gpkg");
  result->Export(kSnapOutputPoints, database + L"/Snapped");
  result->Export(kSnapOutputLines, database + L"/Lines");
  // An existing output is replaced.
  result->Export(kSnapOutputLines, database + L"/Lines");

  const Ref<Table> points = OpenTable(database + L"/Snapped");
  EXPECT_EQ(points->RowCount(), 4);
  for (Row& row : points->Search()) {
    EXPECT_GT(row.Double(row.FindField(L"Confidence")), 0);
    EXPECT_GE(row.Int(row.FindField(L"LineID")), 1);
  }
  const Ref<Table> lines = OpenTable(database + L"/Lines");
  std::vector<std::wstring> pieces;
  for (Row& row : lines->Search({.order_by = L"ObjectID"})) pieces.push_back(row.Text(row.FindField(L"SourceID")));
  // AB from 0.2, the whole of BE, EF up to 0.5; each street is 100 m.
  EXPECT_EQ(pieces.size(), 3u);
  double length = 0;
  for (Row& row : lines->Search()) length += row.Shape()->Length();
  EXPECT_NEAR(length, 80 + 100 + 50, 0.5);
  EXPECT_THROW(result->Export(352, database + L"/Other"), SnapToRoadsError);
  // A GeoPackage is made whatever the case of its extension.
  const std::wstring upper = PathText(folder.path() / "Upper.GPKG") + L"/Snapped";
  result->Export(kSnapOutputPoints, upper);
  EXPECT_EQ(OpenTable(upper)->RowCount(), 4);
}

// An output's parent, the feature dataset that its path names or else its workspace, must be there, other than a
// GeoPackage, which is made in a folder that is there; it is looked at before the name, and named. A table, a file
// that holds no datasets or a folder named as a GeoPackage is no parent, and an empty path is no output.
TEST(SnapToRoadsObject, RefusesOutputPlacesThatAreNotThereBeforeWritingAnything) {
  const auto snap = SnapObject(*Town().network(), ThroughTown());
  snap->SetReturnLines(true);
  const auto result = Solve(*snap);
  ASSERT_TRUE(result->GetSolveSucceeded());
  const OutputParents parents;
  const auto& [folder, held, database, nowhere, project, costs, folder_named_database, workspace] = parents;
  std::vector<std::tuple<std::filesystem::path, std::wstring, std::string>> cases{
      {database, L"2points", "Invalid dataset name: \"2points\""},
      {nowhere, L"points.shp", InvalidWorkspaceText(nowhere)}};
  for (const std::filesystem::path& parent : parents.NoParents()) {
    for (const wchar_t* name : {L"points", L"2points"}) {
      cases.emplace_back(parent, name, InvalidWorkspaceText(parent));
    }
  }
  for (const auto& [place, name, refusal] : cases) {
    for (const int32_t output : {kSnapOutputPoints, kSnapOutputLines}) {
      try {
        result->Export(output, PathText(place / name));
        ADD_FAILURE() << "wrote " << ToUtf8(PathText(place / name));
      } catch (const SnapToRoadsError& error) {
        EXPECT_EQ(error.what(), refusal);
      }
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no GeoPackage is made for a refused output";
  // No path at all is said as a result's export says it, where the text was that of a bare code.
  try {
    result->Export(kSnapOutputPoints, L"");
    ADD_FAILURE() << "wrote without a path";
  } catch (const SnapToRoadsError& error) {
    EXPECT_STREQ(error.what(), "Invalid argument.");
  }
  result->Export(kSnapOutputPoints, PathText(project / "main" / "points"));
  EXPECT_EQ(OpenTable(PathText(project / "main" / "points"))->RowCount(), 4);
  EXPECT_EQ(workspace->Find(L"points")->feature_dataset, L"main");
}

// As the build and the locating of points do, the candidates of a point pass over a street whose stored shape cannot
// be read.
TEST(SnapToRoadsObject, PassesOverAStreetWhoseShapeCannotBeRead) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "town.gpkg";
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(file)));
  const std::vector<GpsFix> fixes{{.point = town.Point("BC", 0.1, 5)->Position(), .seconds = 0},
                                  {.point = town.Point("BC", 0.6, 5)->Position(), .seconds = 6}};
  DamageStoredShape(file, "Streets", town.EdgeOf("AB").ObjectId());
  const Ref<NetworkDataset> network = OpenNetworkDataset(town->CatalogPath());
  const auto result = Solve(*SnapObject(*network, fixes));
  ASSERT_TRUE(result->GetSolveSucceeded());
  EXPECT_FALSE(result->GetHasUnsnappedPoints());
  for (const auto& point : result->builder().point_results) EXPECT_EQ(point.location.oid, town.EdgeOf("BC").ObjectId());
}

// A shapefile is named with its extension or without it. A folder takes no field name of more than ten bytes, so an
// output there writes each value under its field's name cut short, as a result's export does; a database keeps every
// name. A dBASE date holds only its day.
TEST(SnapToRoadsObject, WritesShapefilesUnderTheFieldNamesThatAFolderTakes) {
  const auto snap = SnapObject(*Town().network(), ThroughTown());
  snap->SetReturnLines(true);
  snap->SetReturnLocationFields(true);
  const auto result = Solve(*snap);
  ASSERT_TRUE(result->GetSolveSucceeded());
  const TemporaryFolder folder;
  const std::wstring database = PathText(folder.path() / "out.gpkg"), shapes = PathText(folder.path());
  const std::map<int32_t, std::wstring> whole{{kSnapOutputPoints, database + L"/Points"},
                                              {kSnapOutputLines, database + L"/Lines"}};
  for (const auto& [output, path] : whole) result->Export(output, path);
  // The values of each row but its ID and its shape, dates to their day.
  const auto values_of = [](Table& table) {
    std::vector<std::vector<Variant>> values;
    for (Row& row : table.Search()) {
      std::vector<Variant>& row_values = values.emplace_back();
      for (int field = 2; field < table.GetFields()->Count(); ++field) {
        const Variant& value = row.Value(field);
        row_values.push_back(value.Type() == VT_DATE ? Variant(std::floor(value.ToDouble())) : value);
      }
    }
    return values;
  };
  using Names = std::vector<std::wstring>;
  const Names shapefile_lines{L"FID", L"Shape", L"SourceID", L"SourceOID", L"FromPositi", L"ToPosition"};
  for (const auto& [output, path, table, names] : {
           std::tuple{kSnapOutputPoints, database + L"/Points", database + L"/Points",
                      Names{L"ObjectID", L"Shape", L"Confidence", L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge",
                            L"LineID", L"location_timestamp", L"horizontal_accuracy", L"course"}},
           {kSnapOutputLines, database + L"/Lines", database + L"/Lines",
            Names{L"ObjectID", L"Shape", L"SourceID", L"SourceOID", L"FromPosition", L"ToPosition"}},
           {kSnapOutputPoints, shapes + L"/points.shp", shapes + L"/points.shp",
            Names{L"FID", L"Shape", L"Confidence", L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge", L"LineID",
                  L"location_t", L"horizontal", L"course"}},
           {kSnapOutputLines, shapes + L"/lines.shp", shapes + L"/lines.shp", shapefile_lines},
           {kSnapOutputLines, shapes + L"/bare", shapes + L"/bare.shp", shapefile_lines},
       }) {
    SCOPED_TRACE(ToUtf8(path));
    result->Export(output, path);
    const Ref<Table> written = OpenTable(table);
    Names written_names;
    for (const Field& field : *written->GetFields()) written_names.push_back(field.name);
    EXPECT_EQ(written_names, names);
    const auto values = values_of(*written);
    EXPECT_EQ(values.size(), output == kSnapOutputPoints ? 4u : 3u);
    EXPECT_EQ(values, values_of(*OpenTable(whole.at(output))));
  }
}

// The points are written in the order of their times, each under the ID of its input row; rows of two loads of one
// table share their IDs, and then get new ones.
TEST(SnapToRoadsObject, SnappedPointsKeepTheIdsOfTheirInputRows) {
  std::vector<GpsFix> backwards = ThroughTown();
  std::ranges::reverse(backwards);
  const Ref<Table> input = GpsTable(backwards, Town().network()->GetSpatialReference());
  const auto snap = Make<GPRZSnapToRoads>();
  snap->Initialize(Town().network(), nullptr);
  snap->LoadPoints(kSnapInputPoints, input.get(), snap::kNoRowLimit);
  const TemporaryFolder folder;
  const std::wstring path = PathText(folder.path() / "out.gpkg") + L"/Snapped";

  Solve(*snap)->Export(kSnapOutputPoints, path);
  std::vector<int64_t> ids;
  for (Row& row : OpenTable(path)->Search()) {
    ids.push_back(row.Id());
    const Ref<Row> given = input->GetRow(row.Id());
    // Within the millisecond that the database keeps; the fixes are 6 s apart.
    EXPECT_NEAR(row.Double(row.FindField(L"location_timestamp")),
                given->Double(given->FindField(L"location_timestamp")), 1e-8);
  }
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4}));

  snap->LoadPoints(kSnapInputPoints, input.get(), snap::kNoRowLimit);
  Solve(*snap)->Export(kSnapOutputPoints, path);
  ids.clear();
  for (Row& row : OpenTable(path)->Search()) ids.push_back(row.Id());
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// A track of many points is written as fast as a few: each output takes one transaction, not one for each row.
TEST(SnapToRoadsObject, ExportsEachOutputInOneTransaction) {
  std::vector<GpsFix> track;
  for (const std::string_view street : {"AB", "BE", "EF"}) {
    for (int step = 1; step < 20; ++step) {
      track.push_back({.point = Town().Point(street, step / 20.0, 5)->Position(), .seconds = 2.0 * track.size()});
    }
  }
  const auto snap = SnapObject(*Town().network(), track);
  snap->SetReturnLines(true);
  const auto result = Solve(*snap);
  ASSERT_TRUE(result->GetSolveSucceeded());

  const TemporaryFolder folder;
  const std::filesystem::path database = folder.path() / "out.gpkg";
  const Ref<Workspace> held = CreateWorkspace(PathText(database));
  for (const auto& [output, name, rows] :
       {std::tuple{kSnapOutputPoints, L"Snapped", 57}, {kSnapOutputLines, L"Lines", 3}}) {
    const int before = CommitsInLog(database);
    result->Export(output, PathText(database / name));
    EXPECT_EQ(OpenTable(PathText(database / name))->RowCount(), rows) << ToUtf8(name);
    // Making the table takes a commit or two; the rows take one between them.
    EXPECT_LT(CommitsInLog(database) - before, 5) << ToUtf8(name);
  }
}

}  // namespace
}  // namespace kovu::test
