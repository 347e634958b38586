#include "examples/town/town.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/traffic_table.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "tests/travexor/solvers/route/route_analysis.h"

namespace kovu::test {
namespace {

/// Alderwick, whose Main Street carries the TMC codes 105+00001 and up (105-... against it), and whose live traffic
/// tables lie in `folder`/v1.
Ref<NetworkDataset> AlderwickWithLiveTraffic(const std::filesystem::path& folder, std::vector<std::wstring>& codes) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  town::WriteTown(*workspace);
  {
    EditScope edit(workspace);
    const Ref<Table> streets = workspace->OpenTable(L"Streets");
    const Ref<Table> join = workspace->CreateTable({.name = L"LiveTMC",
                                                    .fields = {MakeIdField(),
                                                               {L"EdgeFCID", FieldType::kInteger},
                                                               {L"EdgeFID", FieldType::kInteger},
                                                               {L"EdgeFrmPos", FieldType::kDouble},
                                                               {L"EdgeToPos", FieldType::kDouble},
                                                               {L"TMC", FieldType::kString}}});
    const Ref<Cursor> main_street = streets->Search({.where = L"Name = 'Main Street'"});
    int location = 0;
    while (const Ref<Row> street = main_street->Next()) {
      ++location;
      for (const bool against : {false, true}) {
        codes.push_back(Format(L"105{}{:05}", against ? L'-' : L'+', location));
        join->Insert({{L"EdgeFCID", streets->ClassId()},
                      {L"EdgeFID", street->Id()},
                      {L"EdgeFrmPos", against ? 1.0 : 0.0},
                      {L"EdgeToPos", against ? 0.0 : 1.0},
                      {L"TMC", codes.back()}});
      }
    }
    edit.Commit();
  }
  const std::wstring live =
      Format(LR"(<LiveTraffic table="LiveTMC" tmcField="TMC" folder="{}" length="Meters"/>)", PathText(folder));
  const std::wstring xml =
      ReplaceAll(FromUtf8(ReadFile(TRAVEXOR_TOWN_TEMPLATE)), L"</HistoricalTraffic>", L"</HistoricalTraffic>" + live);
  const auto network = CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ToUtf8(xml));
  network->Build();
  return network;
}

TEST_P(RouteOnBothPaths, LeavesAJammedMainStreetAndReturnsOnceTheFeedHasExpired) {
  const TemporaryFolder folder;
  std::vector<std::wstring> codes;
  const Ref<NetworkDataset> town = AlderwickWithLiveTraffic(folder.path(), codes);
  ASSERT_GT(codes.size(), 4u);

  // At night, when the historical traffic flows freely: Main Street crawls from 03:00 to 03:30 in Vaduz (UTC+1).
  TrafficTableWriter writer;
  writer.Begin({.time_stamp = {Date(1, 5, 1, 55)},
                .row_count = static_cast<uint32_t>(codes.size()),
                .slice_count = 2,
                .first_slice_start = {Date(1, 5, 2, 0)},
                .slice_minutes = 15,
                .unit = SpeedUnit::kKilometersPerHour,
                .update_interval_minutes = 5});
  for (const std::wstring& code : codes) writer.AddRow(*TrafficKeyOf(code), std::vector<double>{3, 3});
  writer.Save(folder.path() / kTrafficTableFolder, TrafficCompression::kGzip);

  RouteAnalysis route(town, GetParam());
  route->put_UseHierarchy(false);
  route.Accumulate({L"Meters"});
  for (const double column : {0.5, 8.5}) {
    route.AddStop(MakePoint({536'000 + column * 150, 5'220'000 + 3 * 150}, town->GetSpatialReference()));
  }
  const auto drive_at = [&](int hour, int minute) {
    route.StartAt(Date(1, 5, hour, minute));
    EXPECT_OK(route.Solve());
    return std::pair(route.Total(L"TravelTime"), route.Total(L"Meters"));
  };
  const auto [before_minutes, before_meters] = drive_at(2, 50);
  const auto [jam_minutes, jam_meters] = drive_at(3, 5);
  const auto [after_minutes, after_meters] = drive_at(3, 40);
  EXPECT_LT(before_meters, 1250);
  EXPECT_GT(jam_meters, 1450) << "around Main Street";
  EXPECT_GT(jam_minutes, before_minutes);
  EXPECT_DOUBLE_EQ(after_meters, before_meters) << "back on Main Street";
  EXPECT_NEAR(after_minutes, before_minutes, 1e-9);
}

}  // namespace
}  // namespace kovu::test
