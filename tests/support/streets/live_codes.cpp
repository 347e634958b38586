/*
 * Ties streets to live traffic in two halves that meet in the TMC code: a join table in the
 * network's workspace gives a direction of a street its code, and a traffic table in a folder
 * gives that code its speeds. JoinLiveTraffic prepares the first half for when the network is
 * built, and WriteLiveTable writes the second. The code and the folder must be the same in both.
 */
#include "tests/support/streets/live_codes.h"

#include <array>

#include "platform/framework/files.h"

namespace kovu::test {

Ref<Table> CreateLiveCodeTable(Workspace& workspace) {
  return workspace.CreateTable({.name = L"LiveTMC",
                                .fields = {MakeIdField(),
                                           {L"EdgeFCID", FieldType::kInteger},
                                           {L"EdgeFID", FieldType::kInteger},
                                           {L"EdgeFrmPos", FieldType::kDouble},
                                           {L"EdgeToPos", FieldType::kDouble},
                                           {L"TMC", FieldType::kString}}});
}

Streets& JoinLiveTraffic(Streets& streets, const std::filesystem::path& folder, std::vector<LiveCode> codes) {
  struct Row {
    int64_t oid;
    bool against;
    std::wstring code;
  };
  std::vector<Row> rows;
  // Paths are resolved against the map now, so the streets that they name must already be there.
  for (LiveCode& code : codes) {
    const MapLink link = LinkOf(streets.map(), code.path);
    rows.push_back({streets.map().streets[link.street].oid, link.against, std::move(code.code)});
  }
  // The function owns its folder and rows, and so does not depend on `codes` or its path views
  // when it runs.
  return streets.Adapt([folder, rows = std::move(rows)](NetworkSchema& schema, Workspace& workspace) {
    schema.live_traffic = LiveTrafficSource{
        .join_table = L"LiveTMC", .tmc_field = L"TMC", .folder = PathText(folder), .length_attribute = L"Meters"};
    const Ref<Table> table = CreateLiveCodeTable(workspace);
    const int32_t streets_class = workspace.OpenTable(L"Streets")->ClassId();
    for (const Row& row : rows) {
      // The positions tell the direction: "BA" on the street AB runs from 1 to 0, "AB" from 0 to
      // 1.
      table->Insert({{L"EdgeFCID", streets_class},
                     {L"EdgeFID", row.oid},
                     {L"EdgeFrmPos", row.against ? 1.0 : 0.0},
                     {L"EdgeToPos", row.against ? 0.0 : 1.0},
                     {L"TMC", row.code}});
    }
  });
}

void WriteLiveTable(const std::filesystem::path& folder, double stamp, double start, std::wstring_view tmc,
                    const std::vector<double>& speeds, SpeedUnit unit) {
  TrafficTableWriter writer;
  writer.Begin({.time_stamp = {stamp},
                .row_count = 1,
                .slice_count = static_cast<uint32_t>(speeds.size()),
                .first_slice_start = {start},
                .slice_minutes = 15,
                .unit = unit});
  // `tmc` must be a code that has a key. Its row holds one speed per slice, so two speeds cover 30
  // minutes.
  writer.AddRow(*TrafficKeyOf(tmc), speeds);
  writer.Save(folder / kTrafficTableFolder, TrafficCompression::kGzip);
}

TestNetwork StreetThatStandsStill(const std::filesystem::path& folder, double start, double kilometers_per_hour) {
  std::array<double, 24> free_flow;
  free_flow.fill(1);
  Streets streets("A---B");
  streets.Traffic("AB", free_flow);
  // JoinLiveTraffic takes a reference to the streets, hence the named variable. The network is
  // built before the live table exists in the folder.
  const TestNetwork town = JoinLiveTraffic(streets, folder, {{"AB", L"105+00001"}}).Build();
  WriteLiveTable(folder, start, start, L"105+00001", {kilometers_per_hour, 0});
  return town;
}

}  // namespace kovu::test
