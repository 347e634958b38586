/*
 * Each test builds a small town network in memory, puts live speeds for one street into a folder
 * that the network names, and solves one route there at several times of day. Two tests write the
 * traffic table themselves; the third has the update tool fetch a feed from a local server and
 * write it. The list of TMC codes ties the two sides together: building the network fills it, and
 * the tables or the feed must then cover the same codes. A jam shows in the route's length, since
 * the way around is longer than the street itself.
 */
#include <fstream>

#include "examples/town/town.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/network/traffic_table.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "tests/support/basics/private_settings.h"
#include "tests/support/streets/live_codes.h"
#include "tests/support/tools/run_tool.h"
#include "tests/support/web/local_server.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/gptools/network_dataset/update_traffic_data.h"
#include "travexor/traffic/traffic_flow.pb.h"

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
    const Ref<Table> join = CreateLiveCodeTable(*workspace);
    const Ref<Cursor> main_street = streets->Search({.where = L"Name = 'Main Street'"});
    int location = 0;
    while (const Ref<Row> street = main_street->Next()) {
      // Both directions of a street share one number, so the third street found gets 105+00003 and
      // 105-00003. The order in which the cursor gives the streets does not matter, because every
      // code gets the same speed.
      ++location;
      for (const bool against : {false, true}) {
        codes.push_back(Format(L"105{}{:05}", against ? L'-' : L'+', location));
        // The positions run from 1 to 0 for the code against the digitized direction, which ties
        // it to the edge's other direction.
        join->Insert({{L"EdgeFCID", streets->ClassId()},
                      {L"EdgeFID", street->Id()},
                      {L"EdgeFrmPos", against ? 1.0 : 0.0},
                      {L"EdgeToPos", against ? 0.0 : 1.0},
                      {L"TMC", codes.back()}});
      }
    }
    // The join rows are committed before the network is created and built over them below.
    edit.Commit();
  }
  const std::wstring live =
      Format(LR"(<LiveTraffic table="LiveTMC" tmcField="TMC" folder="{}" length="Meters"/>)", PathText(folder));
  // The live traffic element is added right behind the historical one, so the template must
  // contain that closing tag; without it the network would have no live traffic.
  const std::wstring xml =
      ReplaceAll(FromUtf8(ReadFile(TRAVEXOR_TOWN_TEMPLATE)), L"</HistoricalTraffic>", L"</HistoricalTraffic>" + live);
  const auto network = CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ToUtf8(xml));
  network->Build();
  return network;
}

/// From the west of Main Street to its east, at a time in May; gives the minutes and the meters.
struct MainStreetTrip {
  RouteAnalysis route;

  MainStreetTrip(const Ref<NetworkDataset>& town, SolvePath path) : route(town, path) {
    route->put_UseHierarchy(false);
    // DriveAt reads the total of this attribute to tell which way the route took.
    route.Accumulate({L"Meters"});
    // The stops lie 8 columns of 150 m apart on one line, 1200 m in all. The tests' limit of 1250
    // m therefore leaves no room for a way around.
    for (const double column : {0.5, 8.5}) {
      route.AddStop(MakePoint({536'000 + column * 150, 5'220'000 + 3 * 150}, town->GetSpatialReference()));
    }
  }

  std::pair<double, double> DriveAt(int hour, int minute) { return DriveAt(Date(1, 5, hour, minute)); }

  std::pair<double, double> DriveAt(double time) {
    route.StartAt(time);
    // A fatal assertion cannot be used in a function that returns a value, so a failed solve is
    // recorded and the totals are still read.
    EXPECT_OK(route.Solve());
    return {route.Total(L"TravelTime"), route.Total(L"Meters")};
  }
};

/// Every direction of Main Street crawls at 3 km/h for half an hour from `start`, in UTC.
void JamMainStreet(const std::filesystem::path& folder, const std::vector<std::wstring>& codes, double start) {
  TrafficTableWriter writer;
  // Dates count in days, so 5.0 / 1440 is five minutes: a jam from 02:00 is stamped 01:55. Two
  // slices of 15 minutes end it at 02:30.
  writer.Begin({.time_stamp = {start - 5.0 / 1440},
                .row_count = static_cast<uint32_t>(codes.size()),
                .slice_count = 2,
                .first_slice_start = {start},
                .slice_minutes = 15,
                .unit = SpeedUnit::kKilometersPerHour,
                .update_interval_minutes = 5});
  // Each row needs one speed for each slice, here two. The key is dereferenced unchecked, so every
  // code must be one that TrafficKeyOf can parse.
  for (const std::wstring& code : codes) writer.AddRow(*TrafficKeyOf(code), std::vector<double>{3, 3});
  writer.Save(folder / kTrafficTableFolder, TrafficCompression::kGzip);
}

TEST_P(RouteOnBothPaths, LeavesAJammedMainStreetAndReturnsOnceTheFeedHasExpired) {
  const TemporaryFolder folder;
  std::vector<std::wstring> codes;
  const Ref<NetworkDataset> town = AlderwickWithLiveTraffic(folder.path(), codes);
  // Each street adds two codes, so this asks for at least three streets.
  ASSERT_GT(codes.size(), 4u);

  // At night, when the historical traffic flows freely: Main Street crawls from 03:00 to 03:30 in Vaduz (UTC+1).
  JamMainStreet(folder.path(), codes, Date(1, 5, 2, 0));

  MainStreetTrip trip(town, GetParam());
  // Vaduz is one hour ahead of UTC on this date, so the drives start at 01:50, 02:05 and 02:40
  // UTC: before, within and after the jam of 02:00 to 02:30. At 3 km/h the 1200 m would take 24
  // minutes, which makes the longer way around the quicker one.
  const auto [before_minutes, before_meters] = trip.DriveAt(2, 50);
  const auto [jam_minutes, jam_meters] = trip.DriveAt(3, 5);
  const auto [after_minutes, after_meters] = trip.DriveAt(3, 40);
  EXPECT_LT(before_meters, 1250);
  EXPECT_GT(jam_meters, 1450) << "around Main Street";
  EXPECT_GT(jam_minutes, before_minutes);
  EXPECT_DOUBLE_EQ(after_meters, before_meters) << "back on Main Street";
  EXPECT_NEAR(after_minutes, before_minutes, 1e-9);
}

TEST_P(RouteOnBothPaths, ReadsTheTablesInUtcThroughTheHourThatTheClocksRepeat) {
  const TemporaryFolder folder;
  std::vector<std::wstring> codes;
  const Ref<NetworkDataset> town = AlderwickWithLiveTraffic(folder.path(), codes);
  // Summer time ends at 01:00 UTC on October 25th, so Vaduz lives the hour from 02:00 twice. Main Street crawls in
  // the second.
  JamMainStreet(folder.path(), codes, Date(10, 25, 1, 0));

  MainStreetTrip trip(town, GetParam());
  // In local time both drives would start at 02:05 and could not be told apart. In UTC they start
  // at 00:05, still summer time at UTC+2, and at 01:05, already UTC+1. Only the second falls into
  // the jam from 01:00 UTC.
  Check(trip.route->put_TimeOfDayIsUTC(true));
  const auto [first_minutes, first_meters] = trip.DriveAt(Date(10, 25, 0, 5));
  const auto [second_minutes, second_meters] = trip.DriveAt(Date(10, 25, 1, 5));
  EXPECT_LT(first_meters, 1250) << "the first 02:05 in Vaduz";
  EXPECT_GT(second_meters, 1450) << "the second 02:05: around Main Street";
  EXPECT_GT(second_minutes, first_minutes);
}

/// A TomTom flow file made at 02:00 UTC on May 1st, in which every direction of Main Street crawls at 3 km/h for half
/// an hour.
std::string JammedMainStreetFeed(size_t locations) {
  trafficFlow::TrafficFlowGroup group;
  // The feed wants whole seconds, hence the division of the milliseconds.
  const int64_t made = OleDate{Date(1, 5, 2, 0)}.ToUnixMilliseconds() / 1000;
  group.mutable_metainformation()->set_createtimeutcseconds(static_cast<uint32_t>(made));
  // Locations count from 1, as they do in the join table.
  for (size_t location = 1; location <= locations; ++location) {
    for (const char direction : {'p', 'n'}) {
      auto* flow = group.add_trafficflowwithpredictionpersection();
      // The feed writes p or n where the join table has + or -, so 105p00001 must come out of the
      // tool as 105+00001 for its speed to reach the street.
      flow->mutable_location()->set_tmc(fmt::format("105{}{:05}", direction, location));
      for (int slice = 0; slice < 2; ++slice) {
        flow->add_speedvector()->add_sectionspeed()->mutable_speed()->set_averagespeedkmph(3);
      }
    }
  }
  return group.SerializeAsString();
}

TEST_P(RouteOnBothPaths, FollowsTheFeedThatTheTrafficUpdateToolDownloaded) {
  const TemporaryFolder folder;
  std::vector<std::wstring> codes;
  const Ref<NetworkDataset> town = AlderwickWithLiveTraffic(folder.path() / "traffic", codes);
  std::filesystem::create_directories(folder.path() / "traffic");

  const TemporaryFolder feeds;
  std::filesystem::create_directories(feeds.path() / "tomtom/alderwick");
  // Two codes make one location, so 20 codes would give 10. The folders below the feed root match
  // the path in the feed's URL further down.
  WriteFile(feeds.path() / "tomtom/alderwick/content.proto", JammedMainStreetFeed(codes.size() / 2));
  const SelfSignedCertificate certificate;
  const LocalServer server("traffic_feeds.py",
                           {"--folder", feeds.path().string(), "--api-key", "key-1", "--certificate",
                            certificate.certificate().string(), "--key", certificate.key().string()});
  // The server must already run here, because its address goes into the file. The doubled braces
  // around the class id are fmt's escape for single ones.
  WriteFile(feeds.path() / "providers.xml", fmt::format(R"(<TrafficProviders><UpdateTrafficData>
                        <provider name="TomTom" clsid="{{AE41A359-7951-42E8-BA38-0D288A3B8D45}}">
                          <region name="Alderwick" mstimezone="W. Europe Standard Time">
                            <feed url="{}/tomtom/alderwick/"/></region></provider>
                      </UpdateTrafficData></TrafficProviders>)",
                                                        server.Address(true)));
  const PrivateSettings settings;
  const ScopedSetting providers(L"Software\\KOVU\\Travexor\\Traffic", L"ProvidersFile",
                                Json(PathText(feeds.path() / "providers.xml")));
  // A self-signed certificate has no known issuer to vouch for it, so the HTTPS download relies on
  // this setting. Both settings must be in place before the tool runs.
  const ScopedSetting trust(L"Software\\KOVU\\Travexor\\Traffic", L"TrustedCertificates",
                            Json(PathText(certificate.certificate())));

  gp::Environment environment;
  GPRZUpdateTrafficData tool;
  // The password must equal the key that the server was started with, and the output folder must
  // be the one that the network was built to read.
  const ToolOutcome update = RunTool(tool,
                                     {{L"provider", L"tomtom"},
                                      {L"user_name", L"APIKEY"},
                                      {L"password", L"key-1"},
                                      {L"regions", L"Alderwick"},
                                      {L"traffic_data_output_folder", PathText(folder.path() / "traffic")},
                                      {L"expected_update_interval", L"5"},
                                      {L"prediction_cutoff", L"30"},
                                      {L"compress_data", L"COMPRESS"}},
                                     environment);
  // Without a downloaded table there would be no jam to drive around, so the test stops here with
  // the tool's log.
  ASSERT_TRUE(update.succeeded) << update.Log();
  EXPECT_EQ(update.Text(L"update_succeeded"), L"true");

  MainStreetTrip trip(town, GetParam());
  const auto [before_minutes, before_meters] = trip.DriveAt(2, 50);
  const auto [jam_minutes, jam_meters] = trip.DriveAt(3, 5);
  const auto [after_minutes, after_meters] = trip.DriveAt(3, 40);
  EXPECT_LT(before_meters, 1250);
  EXPECT_GT(jam_meters, 1450) << "around Main Street";
  EXPECT_DOUBLE_EQ(after_meters, before_meters) << "back on Main Street";
}

}  // namespace
}  // namespace kovu::test
