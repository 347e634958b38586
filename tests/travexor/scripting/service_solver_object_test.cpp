// A solver object bound to a portal's routing service solves there and gives the rows that the same object gives on
// the network here.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <istream>
#include <iterator>
#include <map>
#include <thread>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/http/http_client.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/child_process.h"
#include "tests/support/basics/failures.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/web/local_server.h"
#include "travexor/base/server_environment.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/scripting/catalog_path.h"
#include "travexor/interfaces/scripting/od_cost_matrix_objects.h"
#include "travexor/interfaces/scripting/search_cursor.h"
#include "travexor/interfaces/solver.h"
#include "travexor/scripting/closest_facility/closest_facility_solver_object.h"
#include "travexor/scripting/last_mile/last_mile_solver_object.h"
#include "travexor/scripting/location_allocation/location_allocation_solver_object.h"
#include "travexor/scripting/od/od_cost_matrix_result_object.h"
#include "travexor/scripting/od/od_cost_matrix_solver_object.h"
#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"
#include "travexor/scripting/service_area/service_area_solver_object.h"
#include "travexor/scripting/service_task.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"

namespace kovu::test {
namespace {

// Portal address, token and trusted certificates are all read from under this key. A test points
// the solvers at another server by laying a ScopedSetting over the fixture's.
constexpr wchar_t kSettingsKey[] = L"Software\\KOVU\\Travexor\\RoutingServices";
constexpr int32_t kStops = static_cast<int32_t>(RouteInput::kStops);
constexpr int32_t kRoutes = static_cast<int32_t>(RouteOutput::kRoutes);
constexpr int32_t kStopsOut = static_cast<int32_t>(RouteOutput::kStops);

/// The service's process finds the package that this build made.
bool FindsThePackage() {
#ifdef TRAVEXOR_PYTHON_PACKAGE
  const char* kept = std::getenv("PYTHONPATH");
  // The build's package goes in front so that it is found before others of its name; a path that
  // was already set stays behind it. With "/a" set before, the result is the package's folder
  // followed by ":/a". A child process started later inherits it.
  const std::string path = std::string(TRAVEXOR_PYTHON_PACKAGE) + (kept ? std::string(":") + kept : std::string());
  return setenv("PYTHONPATH", path.c_str(), 1) == 0;
#else
  // Without the package the service has nothing to solve with. The tests that need a solve assert
  // on this result first, so that they stop with a clear reason.
  return false;
#endif
}

/// An output's rows as text, field by field; costs to a millionth, since the service's pass through other units
/// rounds the last digits.
using Rows = std::vector<std::map<std::wstring, std::wstring>>;
// Rows keep the order of the output, and fields that were not asked for are skipped. An asked
// field that the output lacks leaves no entry in the map, so it shows as a difference when the
// other side has it.
Rows Read(GPRZSolverResultBase& result, int32_t output, const std::vector<std::wstring>& fields) {
  const GPRZSolverResultBase::OutputRows read = result.ReadOutput(output);
  Rows rows;
  for (const auto& row : read.rows) {
    auto& values = rows.emplace_back();
    for (size_t i = 0; i < read.fields.size(); ++i) {
      const std::wstring& name = read.fields[i].field.name;
      if (std::ranges::find(fields, name) == fields.end()) continue;
      const Variant& value = row[i];
      // A number of either side becomes the same text, 4 and 4.0000000001 both "4.000000". A value
      // that is no number, or gives no double, is compared by its own text, and a null is told
      // apart from an empty text.
      if (const std::optional<double> number = value.IsNumber() ? value.TryDouble() : std::nullopt)
        values[name] = Format(L"{:.6f}", *number);
      else
        values[name] = value.IsNull() ? L"<null>" : value.ToString();
    }
  }
  return rows;
}

/// What the solve reported, a message a line.
std::string Log(GPRZSolverResultBase& result) {
  // Used as the text of failed assertions: a solve on the service fails in another process, and
  // its messages are what comes back of the reason.
  Ref<Messages> messages;
  Check(result.GetMessages(MessageFilter::kAll, &messages));
  std::string log;
  for (const GPMessage& message : messages->All())
    log += std::to_string(message.code) + " " + ToUtf8(message.text) + "\n";
  return log;
}

/// Hands out its bytes and then fails to be read, as a file does whose disk fails under it.
class FailingSource final : public std::streambuf {
 public:
  // The whole text becomes the buffer's read area, so reads succeed until it is used up, and the
  // next one calls underflow. The pointers lead into bytes_, which therefore must not change
  // afterwards.
  explicit FailingSource(std::string bytes) : bytes_(std::move(bytes)) {
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }

 protected:
  // Throwing, rather than returning end of file, is what makes this a failure. An std::istream
  // catches the exception and sets its badbit, which a reader must tell apart from a plain end.
  int_type underflow() override { throw std::ios_base::failure("Input/output error"); }

 private:
  std::string bytes_;
};

// Sets up a town, a local HTTPS server that plays portal and routing service on that same town,
// and the settings that lead the solvers there. The order of the members is part of the setup:
// each uses those declared before it, and they are taken down in reverse, so the server ends
// before its certificate, network and folder go.
class ServiceSolverObject : public testing::Test {
 protected:
  Ref<ServiceNetworkDescription> Service() const { return Service(address_); }
  Ref<ServiceNetworkDescription> Service(const std::wstring& address) const {
    const auto service = Make<ServiceNetworkDescription>();
    // The description starts as that of the town itself, so both ways of solving speak of the same
    // sources, attributes and travel modes. The two addresses are what make it a service.
    service->CopyFromNetworkDataset(*town_->Describe());
    service->portal_url = address + L"/portal";
    service->service_url = address + L"/server/rest/services/Routing/NetworkAnalysis/GPServer";
    return service;
  }

  /// A service that behaves as the row of that name of its behaviours, on the town.
  std::unique_ptr<LocalServer> Behaving(const std::string& behaviour) const {
    // Starts a further server beside the fixture's, with the same network and certificate. The
    // caller has to point the portal setting at its address and keep the pointer while it solves.
    return std::make_unique<LocalServer>(
        "routing_service.py",
        std::vector<std::string>{"--behaviour", behaviour, "--network", ToUtf8(town_->CatalogPath()), "--certificate",
                                 certificate_.certificate().string(), "--key", certificate_.key().string()});
  }

  /// Points at the letters, with IDs 2, 4, 6, ... so that the rows of a class and the script's inputs differ.
  Ref<Table> GappedPoints(std::string_view letters) const {
    const Ref<Table> points = Points(letters, true);
    // The spares held the odd IDs, so "ACE" is left with A at 2, C at 4 and E at 6. Code that
    // mixed up a row's ID with its position would show at once.
    points->DeleteRows({.where = L"Name = 'spare'"});
    return points;
  }

  // With spares, a nameless-purpose row without a shape goes in before each letter and uses up an
  // ID; GappedPoints then deletes those rows.
  Ref<Table> Points(std::string_view letters, bool spares = false) const {
    const Ref<Workspace> workspace = CreateMemoryWorkspace(L"Inputs");
    const Ref<Table> points =
        workspace->CreateTable({.name = L"Points",
                                .fields = {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                                           {.name = L"Name", .type = FieldType::kString}}});
    for (const char letter : letters) {
      if (spares) points->Insert({{L"Name", L"spare"}});
      const Ref<Row> row = points->CreateRowBuffer();
      row->SetShape(town_.Point(letter));
      row->Set(L"Name", std::wstring(1, letter));
      points->Insert(*row);
    }
    return points;
  }

  /// A fleet of the older schema bound to `source`: one route from B that serves orders at A, C and E.
  Ref<GPRZVehicleRoutingProblemSolver> Fleet(IUnknown* source) const {
    const auto fleet = kovu::Make<GPRZVehicleRoutingProblemSolver>();
    // Version 1 selects the older schema. The other fleets in these tests ask for version 2.
    Check(Require<IGPRZVersionedSolver>(fleet)->InitializeWithVersion(source, nullptr, 1));
    // The orders have the IDs 2, 4 and 6, while the single depot needs no gaps.
    Check(fleet->Load(static_cast<int32_t>(VehicleRoutingInput::kOrders), GappedPoints("ACE"), nullptr, false,
                      kNoRowLimit));
    Check(fleet->Load(static_cast<int32_t>(VehicleRoutingInput::kDepots), Points("B"), nullptr, false, kNoRowLimit));
    // A route has no place on the map, so its table is made of text fields alone. Both depot names
    // must match the Name of the depot loaded above, "B".
    TableDefinition definition{.name = L"Routes"};
    for (const wchar_t* field : {L"Name", L"StartDepotName", L"EndDepotName"})
      definition.fields.push_back({.name = field, .type = FieldType::kString});
    const Ref<Table> routes = CreateMemoryWorkspace(L"Routes")->CreateTable(std::move(definition));
    routes->Insert({{L"Name", L"R1"}, {L"StartDepotName", L"B"}, {L"EndDepotName", L"B"}});
    Check(fleet->Load(static_cast<int32_t>(VehicleRoutingInput::kRoutes), routes, nullptr, false, kNoRowLimit));
    return fleet;
  }

  // One route with the default settings, on a network or on a service alike, since Initialize
  // takes either as its source. A refused call ends in Check, while an analysis that found no
  // solution comes back as a result for the caller to look at.
  static Ref<GPRZRouteSolverResult> Solve(IUnknown* source, const Ref<Table>& stops) {
    const auto route = Make<GPRZRouteSolver>();
    Check(route->Initialize(source, nullptr, nullptr));
    Check(route->Load(kStops, stops, nullptr, false, kNoRowLimit));
    Ref<IGPRZSolverResult> result;
    Check(route->Solve(&result));
    return Require<GPRZRouteSolverResult>(result);
  }

  // First of the members on purpose: it changes the environment, and the server process further
  // down copies that environment when it starts.
  const bool finds_package_ = FindsThePackage();
  TemporaryFolder folder_;
  // B to C is slow, so that the way from A to C turns through D and E.
  const TestNetwork town_ = Streets(R"(
      A---B---C
          |   |
          D---E)")
                                .Minutes("BC", 5)
                                .TimeZone(L"Europe/Vaduz")  // for last-mile delivery
                                .Build(CreateWorkspace(PathText(folder_.path() / "town.lms")));
  const SelfSignedCertificate certificate_;
  const LocalServer server_{"routing_service.py",
                            {"--network", ToUtf8(town_->CatalogPath()), "--certificate",
                             certificate_.certificate().string(), "--key", certificate_.key().string()}};
  // With true the address is the HTTPS one, which needs the certificate given to the server above.
  const std::wstring address_ = FromUtf8(server_.Address(true));
  // These three settings sign the solvers in: the portal, a token that the service accepts, and
  // the server's self-signed certificate, which no usual store of certificates would vouch for.
  const ScopedSetting portal_{kSettingsKey, L"PortalUrl", Json(address_ + L"/portal")};
  const ScopedSetting token_{kSettingsKey, L"Token", Json(L"test-token")};
  const ScopedSetting trust_{kSettingsKey, L"TrustedCertificates", Json(PathText(certificate_.certificate()))};
};

TEST_F(ServiceSolverObject, ARouteSolvedOnTheServiceHasTheRowsOfTheSameRouteSolvedHere) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  // The local solve is the reference; the service's rows are compared with it field by field.
  const Ref<GPRZRouteSolverResult> here = Solve(town_.network(), Points("AC"));
  const Ref<ServiceNetworkDescription> service = Service();
  const Ref<GPRZRouteSolverResult> there = Solve(service, Points("AC"));
  ASSERT_TRUE(Get(here, &IGPRZSolverResult::get_SolveSucceeded));
  ASSERT_TRUE(Get(there, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*there);
  const std::vector<std::wstring> route_fields{L"Name", L"Total_Minutes", L"Total_Kilometers"};
  const std::vector<std::wstring> stop_fields{L"Name", L"Sequence", L"Cumul_Minutes", L"Cumul_Kilometers"};
  const Rows routes = Read(*there, kRoutes, route_fields);
  EXPECT_EQ(routes, Read(*here, kRoutes, route_fields));
  EXPECT_EQ(Read(*there, kStopsOut, stop_fields), Read(*here, kStopsOut, stop_fields));
  // The service makes only packages of its layers.
  EXPECT_EQ(there->SaveAsLayerFile(PathText(folder_.path() / "route.lyr")), E_FAIL);
  const std::optional<ErrorInfo> error = GetErrorInfo();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description, L"Cannot save layer files with .lyr extension when the network data source is a URL.");
  // A to C through D and E: four streets of a minute each.
  ASSERT_EQ(routes.size(), 1u);
  // Comparing two equal results would not notice if both took the wrong way, so the total is
  // pinned as well. The slow way through BC would give 6.
  EXPECT_EQ(routes[0].at(L"Total_Minutes"), Format(L"{:.6f}", 4.0));
}

// As a new layer on the service does, though a script hears of it with its first solve.
TEST_F(ServiceSolverObject, TheFirstSolveWarnsOfTheTravelModeSettingsThatTheServiceCannotUse) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const Ref<ServiceNetworkDescription> service = Service();
  ASSERT_FALSE(service->travel_modes.empty());
  // A value for a parameter that the service's network does not have, so the service cannot apply
  // it. The check above it guards the index 0.
  service->travel_modes[0].parameter_values.push_back({L"Minutes", L"Vehicle Height", Variant(4)});
  service->KeepDescribedTravelModeSettings();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(service, nullptr, nullptr));
  Check(route->Load(kStops, Points("AC"), nullptr, false, kNoRowLimit));
  // Solves the same object again at each call and says whether the warning came. Matching both the
  // code and the parameter's name keeps other warnings of the solve from counting.
  const auto warned_of_the_value = [&] {
    Ref<IGPRZSolverResult> result;
    Check(route->Solve(&result));
    Ref<Messages> warnings;
    Check(Require<GPRZRouteSolverResult>(result)->GetMessages(MessageFilter::kWarnings, &warnings));
    // No list at all is read as a list without warnings.
    const std::vector<GPMessage> all = warnings ? warnings->All() : std::vector<GPMessage>();
    return std::ranges::any_of(all, [](const GPMessage& message) {
      return message.code == gp::msg::kAttributeParameterMissing &&
             message.text.find(L"Vehicle Height") != std::wstring::npos;
    });
  };
  EXPECT_TRUE(warned_of_the_value());
  // The second solve of the same object must stay silent, or a script that solves in a loop would
  // get the warning every time.
  EXPECT_FALSE(warned_of_the_value());
}

TEST_F(ServiceSolverObject, AServiceGivesRouteEdgesOnlyWhenAskedForThem) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  constexpr int32_t kEdges = static_cast<int32_t>(RouteOutput::kRouteEdges);
  constexpr int32_t kJunctions = static_cast<int32_t>(RouteOutput::kRouteJunctions);
  const Ref<GPRZRouteSolverResult> here = Solve(town_.network(), Points("AC"));
  const auto route = kovu::Make<GPRZRouteSolver>();
  ASSERT_OK(route->Initialize(Service(), nullptr, nullptr));
  // Both defaults are read straight after Initialize, before a setting is touched, since they
  // depend on the source being a service.
  EXPECT_FALSE(Get(route, &IGPRZRouteSolver::get_ReturnRouteEdges)) << "a service's default";
  EXPECT_FALSE(Get(route, &IGPRZRouteAndDirectionsSolver::get_AllowSaveRouteData)) << "a service's default";
  ASSERT_OK(route->Load(kStops, Points("AC"), nullptr, false, kNoRowLimit));
  // Each call solves the same object with the settings it has at that moment, so the two results
  // below differ by ReturnRouteEdges alone.
  const auto solve = [&] {
    Ref<IGPRZSolverResult> result;
    Check(route->Solve(&result));
    return Require<GPRZRouteSolverResult>(result);
  };
  const Ref<GPRZRouteSolverResult> without = solve();
  ASSERT_TRUE(Get(without, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*without);
  EXPECT_EQ(Get(without, &IGPRZResultOutputs::get_Count, kEdges), 0);
  const std::wstring out = PathText(folder_.path() / "out.gpkg");
  // An export of an output without rows succeeds and leaves a table with none, so a script can
  // open it without a special case.
  ASSERT_OK(without->Export(kEdges, out + L"/NoEdges"));
  EXPECT_EQ(OpenTable(out + L"/NoEdges")->RowCount(), 0);
  EXPECT_EQ(without->SaveRouteData(PathText(folder_.path() / "route.zip")), E_FAIL) << "not allowed by default";

  // The setting concerns the next solve, hence the second call of solve below.
  ASSERT_OK(route->put_ReturnRouteEdges(true));
  const Ref<GPRZRouteSolverResult> there = solve();
  ASSERT_TRUE(Get(there, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*there);
  const std::vector<std::wstring> fields{L"SourceName", L"RouteEdgeID", L"Attr_Minutes"};
  Ref<IGPRZSolverResultSearchCursor> cursor;
  // A null list of fields is accepted by the cursor on this output too.
  ASSERT_OK(there->SearchCursor(kEdges, nullptr, L"", &cursor));
  EXPECT_EQ(Get(there, &IGPRZResultOutputs::get_Count, kEdges), Get(here, &IGPRZResultOutputs::get_Count, kEdges));
  EXPECT_THAT(Get(there, &IGPRZResultOutputs::get_FieldNames, kEdges)->Items(), testing::IsSupersetOf(fields));
  ASSERT_OK(there->Export(kEdges, out + L"/Edges"));
  const Ref<Table> exported = OpenTable(out + L"/Edges");
  std::vector<std::wstring> names;
  // The exported rows are read in the table's order and must give the edges in the sequence in
  // which the local route passes them, not merely the same set.
  for (const Row& row : exported->Search()) names.push_back(row.Text(exported->FieldIndex(L"SourceName")));
  std::vector<std::wstring> local_names;
  for (const auto& row : Read(*here, kEdges, {L"SourceName"})) local_names.push_back(row.at(L"SourceName"));
  EXPECT_EQ(names, local_names);
  // It gives no junctions.
  EXPECT_EQ(Get(there, &IGPRZResultOutputs::get_Count, kJunctions), 0);
  Ref<StringArray> junction_fields;
  // A count of junctions can still be asked for and is 0, but there are no fields to name, so this
  // call fails.
  EXPECT_EQ(there->get_FieldNames(kJunctions, &junction_fields), E_FAIL);
}

// Gives every kind of solver the same signature, so that the table below can hold plain function
// pointers. From here on an unqualified Make finds this template first, which is why the code
// below writes kovu::Make for everything else.
template <class Solver>
Ref<GPRZSolverBase> Make() {
  return kovu::Make<Solver>();
}

TEST_F(ServiceSolverObject, EachKindSolvedOnTheServiceHasTheRowsOfTheSameSolveHere) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  // One row per kind of analysis: inputs as pairs of an input code and the letters of its points,
  // and outputs as pairs of an output code and the fields to compare. In the last-mile row 8.0 /
  // 24 is eight o'clock, a third of a day.
  const struct {
    const char* name;
    Ref<GPRZSolverBase> (*make)();
    std::vector<std::pair<int32_t, std::string>> inputs;
    std::vector<std::pair<int32_t, std::vector<std::wstring>>> compared;
    /// For the analyses whose inputs come in more than one schema.
    int32_t schema_version = 0;
    /// Rows without a place of their own: input code and the rows' values by field.
    std::vector<std::pair<int32_t, std::map<std::wstring, Variant>>> rows = {};
  } kinds[] = {
      {"closest facility",
       Make<GPRZClosestFacilitySolver>,
       {{static_cast<int32_t>(ClosestFacilityInput::kIncidents), "A"},
        {static_cast<int32_t>(ClosestFacilityInput::kFacilities), "CD"}},
       {{static_cast<int32_t>(ClosestFacilityOutput::kRoutes),
         {L"Name", L"FacilityID", L"IncidentID", L"FacilityRank", L"Total_Minutes", L"Total_Kilometers"}}}},
      {"location-allocation",
       Make<GPRZLocationAllocationSolver>,
       {{static_cast<int32_t>(LocationAllocationInput::kFacilities), "BE"},
        {static_cast<int32_t>(LocationAllocationInput::kDemandPoints), "ACD"}},
       {{static_cast<int32_t>(LocationAllocationOutput::kFacilities),
         {L"Name", L"FacilityType", L"DemandCount", L"DemandWeight", L"Total_Minutes"}},
        {static_cast<int32_t>(LocationAllocationOutput::kLines),
         {L"Name", L"FacilityOID", L"DemandOID", L"Total_Minutes"}}}},
      {"service area",
       Make<GPRZServiceAreaSolver>,
       {{static_cast<int32_t>(ServiceAreaInput::kFacilities), "AE"}},
       {{static_cast<int32_t>(ServiceAreaOutput::kPolygons), {L"Name", L"FacilityOID", L"FromBreak", L"ToBreak"}}}},
      {"vehicle routing",
       Make<GPRZVehicleRoutingProblemSolver>,
       {{100, "ACE"}, {101, "B"}},
       {{100, {L"Name", L"RouteName", L"Sequence", L"FromPrevTravelTime"}},
        {104, {L"Name", L"OrderCount", L"TotalTime", L"TotalTravelTime", L"TotalDistance"}},
        {102, {L"DepotName", L"RouteName", L"Sequence"}}},
       2,
       {{102, {{L"Name", Variant(L"R1")}, {L"StartDepotName", Variant(L"B")}, {L"EndDepotName", Variant(L"B")}}}}},
      {"last mile",
       Make<GPRZLastMileDeliverySolver>,
       {{200, "ACE"}, {201, "B"}},
       {{250, {L"Name", L"RouteName", L"Sequence", L"FromPrevTravelTime", L"FromPrevDistance"}},
        {253, {L"Name", L"OrderCount", L"TotalTime", L"TotalTravelTime", L"TotalDistance"}},
        {252, {L"DepotName", L"RouteName", L"Sequence"}}},
       0,
       {{202,
         {{L"Name", Variant(L"R1")},
          {L"StartDepotName", Variant(L"B")},
          {L"EndDepotName", Variant(L"B")},
          {L"EarliestStartDate", Variant(OleDate{46083})},  // 2026-03-02
          {L"EarliestStartTime", Variant(OleDate{8.0 / 24})},
          {L"MaxTotalTime", Variant(480.0)}}}}},
  };
  // One description serves all kinds: the object finds the task of its own kind behind the same
  // service address.
  const Ref<ServiceNetworkDescription> service = Service();
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The two solves differ in the source and nothing else, so a difference in the rows comes from
    // the way to the service and back.
    const auto solve = [&](IUnknown* source) {
      const Ref<GPRZSolverBase> solver = kind.make();
      // Zero stands for a kind with a single schema, which is set up by the plain Initialize. The
      // fleet needs its version, 2, from the start because the version decides which inputs it
      // has.
      if (kind.schema_version != 0) {
        Check(Require<IGPRZVersionedSolver>(solver)->InitializeWithVersion(source, nullptr, kind.schema_version));
      } else {
        Check(solver->Initialize(source, nullptr, nullptr));
      }
      for (const auto& [input, letters] : kind.inputs)
        Check(solver->Load(input, Points(letters), nullptr, false, kNoRowLimit));
      // Routes have no point to be drawn from a letter, so they are put together here from the
      // row's values, one table with one row for each input code.
      for (const auto& [input, values] : kind.rows) {
        TableDefinition definition{.name = L"Rows"};
        for (const auto& [field, value] : values)
          definition.fields.push_back({.name = field, .type = FieldType::kString});
        const Ref<Table> table = CreateMemoryWorkspace(L"Rows")->CreateTable(std::move(definition));
        const Ref<Row> row = table->CreateRowBuffer();
        for (const auto& [field, value] : values) row->Set(field, value);
        table->Insert(*row);
        Check(solver->Load(input, table, nullptr, false, kNoRowLimit));
      }
      Ref<IGPRZSolverResult> result;
      Check(solver->Solve(&result));
      return Require<GPRZSolverResultBase>(result);
    };
    const Ref<GPRZSolverResultBase> here = solve(town_.network());
    const Ref<GPRZSolverResultBase> there = solve(service);
    ASSERT_TRUE(Get(here, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*here);
    ASSERT_TRUE(Get(there, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*there);
    for (const auto& [output, fields] : kind.compared) {
      SCOPED_TRACE(output);
      const Rows expected = Read(*here, output, fields);
      // Two empty outputs would be equal, so the local rows must exist before the comparison says
      // anything.
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(Read(*there, output, fields), expected);
    }
  }
}

TEST_F(ServiceSolverObject, APortalWithoutTheAnalysissHelperServiceIsRefusedWhenTheObjectIsBound) {
  // Started without a network: the test ends at Initialize, before a job could need one.
  const LocalServer bare("routing_service.py",
                         {"--behaviour", "no_helper_services", "--certificate", certificate_.certificate().string(),
                          "--key", certificate_.key().string()});
  const std::wstring portal = FromUtf8(bare.Address(true)) + L"/portal";
  // The portal setting has to name this server too, so that the refusal comes from what the portal
  // offers and not from a missing sign-in.
  const ScopedSetting signed_in(kSettingsKey, L"PortalUrl", Json(portal));
  const Ref<IGPRZCatalogPath> address = Create<IGPRZCatalogPath>(CLSID_GPRZCatalogPath);
  Check(address->put_CatalogPath(portal));
  const auto route = kovu::Make<GPRZRouteSolver>();
  // The check belongs to Initialize, so a script learns of it before it loads rows into an object
  // that cannot solve.
  EXPECT_EQ(route->Initialize(address, nullptr, nullptr), E_FAIL);
  const std::wstring name = Get(Create<IRZSolver>(CLSID_RZRouteSolver), &IRZSolver::get_Name);
  const std::optional<ErrorInfo> error = GetErrorInfo();
  ASSERT_TRUE(error);
  // The message names the analysis by the text that the route solver gives as its own name, read
  // above, so the two cannot drift apart.
  EXPECT_EQ(error->description, Format(L"Portal \"{}\" is not configured with the \"{}\" web tool.", portal, name));
  // So is a data source that names only that portal.
  const Ref<ServiceNetworkDescription> portal_only = Service();
  // With an empty service address the object has to ask the portal for the service of its kind,
  // and it meets the same refusal with the same words.
  portal_only->service_url.clear();
  portal_only->portal_url = portal;
  EXPECT_EQ(route->Initialize(portal_only, nullptr, nullptr), E_FAIL);
  const std::optional<ErrorInfo> again = GetErrorInfo();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->description, error->description);
  {
    // A portal given with a query is asked at its own path, and named without the query's values.
    const ScopedSetting keyed(kSettingsKey, L"PortalUrl", Json(portal + L"?key=s3cret"));
    Check(address->put_CatalogPath(portal + L"?key=s3cret"));
    EXPECT_EQ(route->Initialize(address, nullptr, nullptr), E_FAIL);
    const std::optional<ErrorInfo> keyed_error = GetErrorInfo();
    ASSERT_TRUE(keyed_error);
    // The query's value is replaced by *** in the text, since error texts end up in logs, while
    // the rest of the address stays readable.
    EXPECT_EQ(keyed_error->description,
              Format(L"Portal \"{}?key=***\" is not configured with the \"{}\" web tool.", portal, name));
  }
  // Any other text is no network data source of a script.
  Check(address->put_CatalogPath(L"Routing/NetworkAnalysis"));
  // A text that is no address fails with another code than a portal without the tool, so the two
  // can be told apart.
  EXPECT_EQ(route->Initialize(address, nullptr, nullptr), E_UNEXPECTED);
}

TEST_F(ServiceSolverObject, APortalWhoseRoutingUtilitiesDescribeNoNetworkIsRefusedForThatReason) {
  // The service describes the travel modes of its network but not the network itself, and has no closest-facility
  // helper service to ask in its place.
  const std::wstring portal = address_ + L"/portal";
  const Ref<IGPRZCatalogPath> address = Create<IGPRZCatalogPath>(CLSID_GPRZCatalogPath);
  Check(address->put_CatalogPath(portal));
  const auto route = kovu::Make<GPRZRouteSolver>();
  // Any failure code will do here; the text below is what tells this reason from the others.
  EXPECT_TRUE(Failed(route->Initialize(address, nullptr, nullptr)));
  const std::optional<ErrorInfo> error = GetErrorInfo();
  ASSERT_TRUE(error);
  // The message gives both halves of the search: the routing utilities had no network, and then
  // the portal had no closest-facility service to ask. The portal's address therefore stands in it
  // twice.
  EXPECT_EQ(error->description, Format(L"The routing utilities of {} describe no network. The portal {} gives no "
                                       L"address of its closestFacility.",
                                       portal, portal));
}

/// A cursor's rows, a line of text each; numbers to a millionth.
std::vector<std::wstring> CursorRows(IGPRZSolverResultSearchCursor& cursor) {
  std::vector<std::wstring> rows;
  std::vector<Variant> row;
  // Check hands the code back, so the loop runs while it is S_OK and stops at a success code that
  // says there are no more rows. The same row buffer is filled again each time.
  while (Check(cursor.NextRow(&row)) == S_OK) {
    std::wstring& line = rows.emplace_back();
    for (const Variant& value : row) {
      const std::optional<double> number = value.IsNumber() ? value.TryDouble() : std::nullopt;
      // Every value is followed by a space, the last one too. The comparison of a whole line in
      // the cost matrix test counts on that.
      line += (number ? Format(L"{:.6f}", *number) : value.IsNull() ? L"<null>" : value.ToString()) + L" ";
    }
  }
  return rows;
}

// Opens the cursor through the cost matrix interface, so it serves results of that kind. Passing
// the fields fixes their order within each line.
std::vector<std::wstring> CursorRows(IGPRZSolverResult& result, int32_t output, std::vector<std::wstring> fields) {
  Ref<IGPRZSolverResultSearchCursor> cursor;
  Check(Require<IGPRZODCostMatrixSolverResult>(&result)->SearchCursor(
      output, kovu::Make<StringArray>(std::move(fields)), {}, &cursor));
  return CursorRows(*cursor);
}

TEST_F(ServiceSolverObject, ACostMatrixSolvedOnTheServiceHasTheLinesOfTheSameMatrixSolvedHere) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  constexpr int32_t kOrigins = static_cast<int32_t>(ODCostMatrixInput::kOrigins);
  constexpr int32_t kDestinations = static_cast<int32_t>(ODCostMatrixInput::kDestinations);
  constexpr int32_t kLines = static_cast<int32_t>(ODCostMatrixOutput::kLines);
  constexpr int32_t kOriginsOut = static_cast<int32_t>(ODCostMatrixOutput::kOrigins);
  const auto solve = [&](IUnknown* source) {
    const auto matrix = kovu::Make<GPRZODCostMatrixSolver>();
    Check(matrix->Initialize(source, nullptr, nullptr));
    // Hours and miles: the service answers in the units that the script asks for.
    Check(matrix->put_TimeUnits(Units::kHours));
    Check(matrix->put_DistanceUnits(Units::kMiles));
    // Each origin keeps its two nearest destinations, so two origins and three destinations make
    // four lines, not six.
    Check(matrix->put_DefaultTargetDestinationCount(Variant(2)));
    // A and E get the IDs 2 and 4, and B, C and D get 2, 4 and 6. The service numbers the rows it
    // receives itself, so these IDs have to be restored in its answer.
    Check(matrix->Load(kOrigins, GappedPoints("AE"), nullptr, false, kNoRowLimit));
    Check(matrix->Load(kDestinations, GappedPoints("BCD"), nullptr, false, kNoRowLimit));
    Ref<IGPRZSolverResult> result;
    Check(matrix->Solve(&result));
    return Require<GPRZODCostMatrixSolverResult>(result);
  };
  const Ref<GPRZODCostMatrixSolverResult> here = solve(town_.network());
  const Ref<GPRZODCostMatrixSolverResult> there = solve(Service());
  ASSERT_TRUE(Get(there, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*there);
  const std::vector<std::wstring> fields{L"OriginOID", L"DestinationOID", L"DestinationRank", L"Total_Time",
                                         L"Total_Distance"};
  const std::vector<std::wstring> lines = CursorRows(*there, kLines, fields);
  EXPECT_EQ(lines, CursorRows(*here, kLines, fields));
  // Two destinations of each origin, named by the script's gapped IDs; A reaches B in a minute.
  ASSERT_EQ(lines.size(), 4u);
  // Pins origin 2, destination 2, rank 1 and one minute as 0.016667 hours. The distance is taken
  // from the line itself: it ends in a space, so the search starts two characters from the end,
  // finds the space before the last number, and the rest of the line from there is appended
  // unchanged.
  EXPECT_EQ(lines[0], Format(L"2.000000 2.000000 1.000000 {:.6f} ", 1.0 / 60) +
                          lines[0].substr(lines[0].rfind(L' ', lines[0].size() - 2) + 1));
  EXPECT_EQ(CursorRows(*there, kOriginsOut, {L"OriginOID"}), CursorRows(*here, kOriginsOut, {L"OriginOID"}));
  int32_t count = 0;
  Check(there->get_Count(kLines, &count));
  EXPECT_EQ(count, 4);

  // An export holds what the cursor reads.
  const std::wstring exported = town_.workspace()->Path() + L"/Lines";
  Check(there->Export(kLines, exported));
  const Ref<Table> table = OpenTable(exported);
  ASSERT_EQ(table->RowCount(), 4);
  std::vector<std::wstring> read;
  // Read as plain values, the IDs are "2" and "4", without the six decimals that CursorRows adds.
  // Each origin stands in two rows.
  for (const Row& row : table->Search()) read.push_back(row.Value(table->FindField(L"OriginOID")).ToString());
  EXPECT_THAT(read, testing::ElementsAre(L"2", L"2", L"4", L"4"));

  // What only a local matrix can give.
  Ref<IGPRZPathCosts> costs;
  // Path costs and Arrow tables are refused with an error on a service's result, not answered with
  // something empty.
  EXPECT_EQ(there->get_PathCosts(&costs), E_FAIL);
  Ref<IGPRZArrowTableResult> arrow;
  EXPECT_EQ(there->ToArrowTable(kLines, {L"OriginOID"}, {}, 10, &arrow), E_FAIL);
  const std::optional<ErrorInfo> error = GetErrorInfo();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description, L"Arrow table output is not supported on the service used as the network data source.");
}

TEST_F(ServiceSolverObject, AResultSavesTheLayerPackageThatTheServiceMadeAndDropsItsFilesWithIt) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  // Not const, because the test lets go of the result near its end to see its files disappear.
  Ref<GPRZRouteSolverResult> result = Solve(Service(), Points("AC"));
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*result);
  const std::filesystem::path package = folder_.path() / "route.lpkx";
  std::filesystem::create_directory(folder_.path() / "kept");
  Check(result->SaveAsLayerFile(PathText(package)));
  std::ifstream saved(package, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(saved), {}};
  // A name from inside the package, found in the raw bytes, shows that the file is the service's
  // package and not an empty one or an error page.
  EXPECT_THAT(bytes, testing::HasSubstr("layer.json"));
  // Saved again over the first.
  Check(result->SaveAsLayerFile(PathText(package)));
  // A copy that the disk has no room for leaves the package that was there.
  const int status = StatusOfChild([&] {
    const rlimit room{.rlim_cur = 64, .rlim_max = RLIM_INFINITY};
    // By default the signal ends the process. Ignored, it lets the write fail with "File too
    // large" instead, which is the error that the copy has to report.
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &room) != 0) _exit(3);
    const Outcome outcome = OutcomeOf([&] { return result->SaveAsLayerFile(PathText(package)); });
    // _exit skips destructors and exit handlers, which in the child would act on the parent's
    // folder and server. The code 0 means the expected failure, 1 another outcome, and 3 that the
    // limit could not be set.
    _exit(outcome.code == E_FAIL && outcome.description.find("File too large") != std::string::npos ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // 64 bytes had room in the child, but the old package is complete: the new bytes cannot have
  // gone straight into it.
  EXPECT_EQ(ReadFile(package), bytes);
  // Not over a pipe; a copy that fails says where and why.
  const std::filesystem::path pipe = folder_.path() / "pipe.lpkx";
  // Opening a pipe for writing waits until someone reads from it, so a copy that did not look
  // first would hang here rather than fail.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(result->SaveAsLayerFile(PathText(pipe)), E_INVALIDARG);
  EXPECT_EQ(ErrorDescription(E_INVALIDARG), L"Cannot write \"" + PathText(pipe) + L"\": it is no file.");
  const std::filesystem::path folder = folder_.path() / "folder.lpkx";
  // A folder under the package's name fails with E_FAIL. The pattern leaves the reason open, since
  // its wording comes from elsewhere, but it does require the path and a closing full stop.
  std::filesystem::create_directory(folder);
  EXPECT_EQ(result->SaveAsLayerFile(PathText(folder)), E_FAIL);
  EXPECT_THAT(ToUtf8(ErrorDescription(E_FAIL)), testing::MatchesRegex("Cannot write \".*/folder\\.lpkx\": .+\\."));

  ASSERT_TRUE(result->service_result());
  const std::optional<size_t> output = result->service_result()->Find(L"OUTPUT_NETWORK_ANALYSIS_LAYER_PACKAGE");
  ASSERT_TRUE(output);
  // The package was already fetched to a local file during the solve, and SaveAsLayerFile copies
  // that file.
  const std::filesystem::path downloaded = result->service_result()->LocalFile(*output);
  EXPECT_TRUE(std::filesystem::exists(downloaded));
  // A download that cannot be read is no empty package: the copy fails and the package stays as it was.
  std::filesystem::rename(downloaded, folder_.path() / "aside");
  // A folder in the download's place exists but cannot be read as a file, which brings about a
  // failed read without touching the disk's settings.
  std::filesystem::create_directory(downloaded);
  EXPECT_EQ(result->SaveAsLayerFile(PathText(package)), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Cannot read \"" + PathText(downloaded) + L"\" to its end.");
  EXPECT_EQ(ReadFile(package), bytes);
  std::filesystem::remove(downloaded);
  // The download goes back to its place, so that its removal with the result can be checked
  // further down.
  std::filesystem::rename(folder_.path() / "aside", downloaded);
  // Nor is one whose reading fails part-way a shorter package, where there was one and where there was none.
  for (const size_t readable : {size_t{0}, size_t{100'000}}) {
    for (const std::filesystem::path& target : {package, folder_.path() / "new.lpkx"}) {
      SCOPED_TRACE(std::to_string(readable) + " bytes into " + target.filename().string());
      FailingSource failing(std::string(readable, 'x'));
      std::istream source(&failing);
      // CopyIntoFile is called directly because a real file cannot be made to fail half-way at
      // will. The name passed with the source is the one that the error text quotes.
      const Outcome outcome = OutcomeOf([&] { CopyIntoFile(source, L"the download", target); });
      EXPECT_EQ(outcome.code, E_FAIL);
      EXPECT_EQ(outcome.description, "Cannot read \"the download\" to its end.");
      if (target == package) {
        EXPECT_EQ(ReadFile(package), bytes);
      } else {
        // Where there was no file before, the failed copy must not leave a partial one behind.
        EXPECT_FALSE(std::filesystem::exists(target));
      }
    }
  }
  // Drops the last reference to the result. The downloaded file belongs to it and goes with it,
  // while the saved copy belongs to the script and stays.
  result = nullptr;
  EXPECT_FALSE(std::filesystem::exists(downloaded));
  EXPECT_TRUE(std::filesystem::exists(package));

  // A script that may not save the layer gets no package from the service.
  const auto route = kovu::Make<GPRZRouteSolver>();
  Check(route->Initialize(Service(), nullptr, nullptr));
  // Set before the solve, since it decides whether the job asks the service for a package at all.
  Check(route->put_AllowSaveLayerFile(false));
  Check(route->Load(kStops, Points("AC"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> unsaved;
  Check(route->Solve(&unsaved));
  EXPECT_FALSE(
      Require<GPRZSolverResultBase>(unsaved)->service_result()->Find(L"Output_Network_Analysis_Layer_Package"));
}

TEST_F(ServiceSolverObject, AFleetOfTheOlderSchemaSolvedOnTheServiceHasTheStopsAndRoutesOfTheSameSolveHere) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const auto solve = [&](IUnknown* source) {
    Ref<IGPRZSolverResult> result;
    // The fleet is a temporary and is gone when the line ends, so the result has to stand on its
    // own afterwards.
    Check(Fleet(source)->Solve(&result));
    return Require<GPRZSolverResultBase>(result);
  };
  const Ref<GPRZSolverResultBase> here = solve(town_.network());
  const Ref<GPRZSolverResultBase> there = solve(Service());
  ASSERT_TRUE(Get(there, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*there);
  // Opens the cursor on the result's common base: the overload of CursorRows that takes an output
  // code is for cost matrices.
  const auto rows = [](GPRZSolverResultBase& result, VehicleRoutingOutput output, std::vector<std::wstring> fields) {
    Ref<IGPRZSolverResultSearchCursor> cursor;
    Check(result.SearchCursor(static_cast<int32_t>(output), kovu::Make<StringArray>(std::move(fields)), {}, &cursor));
    return CursorRows(*cursor);
  };
  // ORIG_FID is among the compared fields because the orders of Fleet have gaps in their IDs, so a
  // renumbering on the way to the service and back would show.
  const std::vector<std::wstring> stop_fields{L"Name", L"RouteName", L"Sequence", L"ORIG_FID"};
  const std::vector<std::wstring> stops = rows(*there, VehicleRoutingOutput::kStops, stop_fields);
  EXPECT_EQ(stops, rows(*here, VehicleRoutingOutput::kStops, stop_fields));
  EXPECT_FALSE(stops.empty());
  EXPECT_EQ(rows(*there, VehicleRoutingOutput::kRoutes, {L"Name", L"OrderCount"}),
            rows(*here, VehicleRoutingOutput::kRoutes, {L"Name", L"OrderCount"}));
}

TEST_F(ServiceSolverObject, TheScriptsOwnTokenSignsInTheJobsOfEveryKind) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  // The settings' token is refused: only the one that the script hands over lets the jobs in.
  const ScopedSetting expired{kSettingsKey, L"Token", Json(L"expired-token")};
  const auto connection = kovu::Make<PropertySet>();
  connection->SetProperty(L"externalToken", Variant(L"test-token"));
  const Ref<ServiceNetworkDescription> service = Service();

  const auto route = kovu::Make<GPRZRouteSolver>();
  // The sign-in is handed over with the connection at Initialize and has to last until the job of
  // Solve; it is not given a second time.
  Check(route->Initialize(service, nullptr, connection.get()));
  Check(route->Load(kStops, Points("AC"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> routed;
  Check(route->Solve(&routed));
  EXPECT_TRUE(Get(routed, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*Require<GPRZSolverResultBase>(routed));

  const auto fleet = kovu::Make<GPRZLastMileDeliverySolver>();
  Check(fleet->Initialize(service, nullptr, connection.get()));
  // 200, 201 and 202 are the orders, depots and routes of a last-mile delivery.
  Check(fleet->Load(200, Points("ACE"), nullptr, false, kNoRowLimit));
  Check(fleet->Load(201, Points("B"), nullptr, false, kNoRowLimit));
  TableDefinition definition{.name = L"Routes"};
  for (const wchar_t* field :
       {L"Name", L"StartDepotName", L"EndDepotName", L"EarliestStartDate", L"EarliestStartTime", L"MaxTotalTime"})
    definition.fields.push_back({.name = field, .type = FieldType::kString});
  const Ref<Table> routes = CreateMemoryWorkspace(L"Routes")->CreateTable(std::move(definition));
  // An OLE date counts days, with the time of day as the fraction: 46083 is 2026-03-02 and 8.0 /
  // 24 is eight in the morning.
  routes->Insert({{L"Name", L"R1"},
                  {L"StartDepotName", L"B"},
                  {L"EndDepotName", L"B"},
                  {L"EarliestStartDate", Variant(OleDate{46083})},
                  {L"EarliestStartTime", Variant(OleDate{8.0 / 24})},
                  {L"MaxTotalTime", Variant(480.0)}});
  Check(fleet->Load(202, routes, nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> delivered;
  EXPECT_OK(fleet->Solve(&delivered));
  ASSERT_TRUE(delivered);
  EXPECT_TRUE(Get(delivered, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*Require<GPRZSolverResultBase>(delivered));
}

TEST_F(ServiceSolverObject, EachWayOfSigningInReachesTheServiceAsItsRowSaysAndThePasswordGoesNoFurther) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  // The spaces and the ampersand change when the password is percent-encoded, so the plain and the
  // encoded form differ and the search at the end looks for both.
  constexpr wchar_t kPassword[] = L"open sesame & more";
  constexpr wchar_t kWrongPassword[] = L"open barley";
  constexpr wchar_t kReferer[] = L"https://scripts.example";
  // Only a token that the row's way of signing in brings along lets the object in.
  const ScopedSetting expired{kSettingsKey, L"Token", Json(L"expired-token")};
  // Each row pairs a way of signing in with the code that Initialize must return. Where that is a
  // failure no job is sent, and error holds a part of the text, empty where the wording is not
  // checked.
  const struct {
    const char* name;
    const char* behaviour;
    std::vector<PropertySet::Property> connection;
    /// Inside a server, the request's "requestProperties"; none outside one.
    std::optional<std::wstring> request = std::nullopt;
    HRESULT initialized = S_OK;
    std::wstring error = L"";  ///< Part of the error text of an Initialize that fails.
  } rows[] = {
      {"a user and password", "normal", {{L"USER", L"analyst"}, {L"PASSWORD", kPassword}}},
      {"a wrong password, though the token is right",
       "normal",
       {{L"USER", L"analyst"}, {L"PASSWORD", kWrongPassword}, {L"externalToken", L"test-token"}},
       std::nullopt,
       E_ACCESSDENIED,
       L"Invalid username or password."},
      {"a password in the platform's encrypted form",
       "normal",
       {{L"USER", L"analyst"}, {L"PASSWORD", Variant(Bytes{1, 2, 3})}},
       std::nullopt,
       E_NOTIMPL},
      {"a token with its referer",
       "referer_bound",
       {{L"externalToken", L"test-token"}, {L"externalReferer", kReferer}}},
      {"a token without its referer",
       "referer_bound",
       {{L"externalToken", L"test-token"}},
       std::nullopt,
       E_ACCESSDENIED,
       L"(HTTP 403)"},
      {"the caller of the server's request, whatever the connection says",
       "referer_bound",
       {{L"USER", L"analyst"}, {L"PASSWORD", kWrongPassword}},
       Format(LR"({{"token": "test-token", "referer": "{}"}})", kReferer)},
      {"a server's request without a token", "normal", {}, L"{}", E_INVALIDARG},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path inputs = folder_.path() / (std::string(row.behaviour) + "-inputs.jsonl");
    // Several rows share a behaviour and therefore this file name. Jobs left by an earlier row
    // would otherwise pass for those of the current one.
    std::filesystem::remove(inputs);
    const LocalServer server(
        "routing_service.py",
        {"--behaviour", row.behaviour, "--network", ToUtf8(town_->CatalogPath()), "--inputs", inputs.string(),
         "--certificate", certificate_.certificate().string(), "--key", certificate_.key().string()});
    const std::wstring address = FromUtf8(server.Address(true));
    const ScopedSetting portal(kSettingsKey, L"PortalUrl", Json(address + L"/portal"));
    // Declared outside the if so that the server environment lasts through Initialize and Solve of
    // its row. It ends with the row, and the next one runs outside a server again unless it brings
    // a request.
    std::optional<ServerEnvironment> in_server;
    if (row.request) {
      in_server.emplace(true, ServerEnvironment::Log{},
                        ServerEnvironment::HostQueries{.request_property = [&](std::wstring_view name) {
                          return name == L"requestProperties" ? *row.request : std::wstring();
                        }});
    }
    const auto connection = kovu::Make<PropertySet>();
    for (const auto& [name, value] : row.connection) connection->SetProperty(name, value);

    const auto route = kovu::Make<GPRZRouteSolver>();
    ASSERT_EQ(route->Initialize(Service(address), nullptr, connection.get()), row.initialized);
    std::string said;
    // Gathers every text in which a password might turn up: the error of a refused sign-in, or the
    // messages of the solve and, further down, the inputs that the service received.
    if (Failed(row.initialized)) {
      const std::optional<ErrorInfo> error = GetErrorInfo();
      ASSERT_TRUE(error);
      EXPECT_THAT(error->description, testing::HasSubstr(row.error));
      said = ToUtf8(error->description);
    } else {
      Check(route->Load(kStops, Points("AC"), nullptr, false, kNoRowLimit));
      Ref<IGPRZSolverResult> result;
      EXPECT_OK(route->Solve(&result));
      ASSERT_TRUE(result);
      said = Log(*Require<GPRZSolverResultBase>(result));
      EXPECT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded)) << said;
      // The layer package comes down with the same sign-in as the job.
      const ServiceJobResult* job = Require<GPRZSolverResultBase>(result)->service_result();
      ASSERT_TRUE(job);
      const std::optional<size_t> package = job->Find(L"OUTPUT_NETWORK_ANALYSIS_LAYER_PACKAGE");
      ASSERT_TRUE(package);
      EXPECT_TRUE(std::filesystem::exists(job->LocalFile(*package))) << said;
      std::ifstream sent(inputs);
      said += std::string(std::istreambuf_iterator<char>(sent), {});
      // Makes sure that the record holds a job, for a search through an empty file would find no
      // password either.
      EXPECT_THAT(said, testing::HasSubstr("FindRoutes")) << "the service got no job";
    }
    // Both passwords are looked for in every row, whichever of them the row used.
    for (const std::wstring_view password : {kPassword, kWrongPassword}) {
      EXPECT_THAT(said, testing::Not(testing::HasSubstr(ToUtf8(password))));
      EXPECT_THAT(said, testing::Not(testing::HasSubstr(http::PercentEncode(ToUtf8(password)))));
    }
  }
}

TEST_F(ServiceSolverObject, AServerReachesItsOwnServicesByTheirPrivateAddress) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  // The public address names a host that this machine does not know; only the server's private one leads there.
  const Ref<ServiceNetworkDescription> service = Service();
  service->service_url = L"https://public.example/server/rest/services/Routing/NetworkAnalysis/GPServer";
  // The fixture's server plays the private host. A job that still went to the public name would
  // fail, as names under ".example" are reserved and lead nowhere.
  const std::wstring private_root = address_ + L"/server/services/";
  std::vector<std::wstring> asked;
  // Not const: the lambda below reads it by reference at each call, so clearing it later changes
  // what the same server environment answers.
  std::wstring request_properties = LR"({"token": "test-token", "referer": ""})";
  const ServerEnvironment in_server(
      true, {},
      {.request_property =
           [&](std::wstring_view name) { return name == L"requestProperties" ? request_properties : std::wstring(); },
       .private_service_url = [&](std::wstring_view root) -> std::optional<std::wstring> {
         // Keeps every root that is asked about. It comes as the server's /services/ root, without
         // the "rest" part and the service's own path, and an unknown root would get no private
         // address.
         asked.emplace_back(root);
         return root == L"https://public.example/server/services/" ? std::optional(private_root) : std::nullopt;
       }});
  const Ref<GPRZRouteSolverResult> there = Solve(service, Points("AC"));
  // One question is enough for Initialize, Load and Solve together, so the answer must be kept
  // between them.
  EXPECT_THAT(asked, testing::ElementsAre(L"https://public.example/server/services/"));
  EXPECT_TRUE(Get(there, &IGPRZSolverResult::get_SolveSucceeded)) << Log(*there);

  // A request that names no caller is not made under the token that the machine's settings hold.
  request_properties.clear();
  const auto route = kovu::Make<GPRZRouteSolver>();
  // The settings still hold a token that the service would accept, yet Initialize is denied:
  // inside a server the request has to name the caller.
  EXPECT_EQ(route->Initialize(service, nullptr, nullptr), E_ACCESSDENIED);
}

TEST_F(ServiceSolverObject, APasswordIsSentOnlyOverHttps) {
  // Started without a certificate, so it speaks plain HTTP. The address is taken with false to
  // match.
  const LocalServer plain("routing_service.py", {"--network", ToUtf8(town_->CatalogPath())});
  const std::wstring address = FromUtf8(plain.Address(false));
  const ScopedSetting portal(kSettingsKey, L"PortalUrl", Json(address + L"/portal"));
  const Ref<PropertySet> connection = PropertySet::Of({{L"USER", L"analyst"}, {L"PASSWORD", L"open sesame & more"}});
  const auto route = kovu::Make<GPRZRouteSolver>();
  // The refusal comes from Initialize, before a password could go out with a later request.
  EXPECT_EQ(route->Initialize(Service(address), nullptr, connection.get()), E_INVALIDARG);
  const std::optional<ErrorInfo> error = GetErrorInfo();
  ASSERT_TRUE(error);
  EXPECT_THAT(error->description, testing::HasSubstr(L"https"));
  // One word of the password is enough to look for, since it survives percent-encoding unchanged.
  EXPECT_THAT(error->description, testing::Not(testing::HasSubstr(L"sesame")));
}

TEST_F(ServiceSolverObject, AClassesLocateSettingsSetAfterItsRowsReachTheService) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const std::filesystem::path inputs = folder_.path() / "inputs.jsonl";
  // The server writes the inputs of each job to a file as a line of JSON, which is how the test
  // sees what was sent.
  const LocalServer server("routing_service.py",
                           {"--network", ToUtf8(town_->CatalogPath()), "--inputs", inputs.string(), "--certificate",
                            certificate_.certificate().string(), "--key", certificate_.key().string()});
  const std::wstring address = FromUtf8(server.Address(true));
  const ScopedSetting portal(kSettingsKey, L"PortalUrl", Json(address + L"/portal"));
  const auto fleet = kovu::Make<GPRZLastMileDeliverySolver>();
  Check(fleet->Initialize(Service(address), nullptr, nullptr));
  Check(fleet->Load(200, Points("ACE"), nullptr, false, kNoRowLimit));
  Check(fleet->Load(201, Points("B"), nullptr, false, kNoRowLimit));
  // Set once the orders are in: the service locates them, so it must be told.
  Check(fleet->SetLocateSettingsOverrides(200, nullptr, true, 150, Units::kMeters));
  Ref<IGPRZSolverResult> result;
  EXPECT_OK(fleet->Solve(&result));

  std::ifstream sent(inputs);
  std::string line;
  ASSERT_TRUE(std::getline(sent, line)) << "the service got no job";
  const Json job = Json::Parse(FromUtf8(line));
  // The locate settings travel as a text that itself holds JSON, so they are parsed a second time
  // after the job's line.
  const Json settings = Json::Parse(job[L"inputs"].Get<std::wstring>(L"locate_settings"));
  const Json& overrides = settings[L"overrides"];
  ASSERT_TRUE(overrides.IsObject()) << line;
  // Exactly one class has settings of its own, the orders. The depots were loaded as well but must
  // not appear among the overrides.
  ASSERT_EQ(overrides.members().size(), 1u) << line;
  // The tolerance is 150 as it was set; the name of the section is left open.
  for (const auto& [name, section] : overrides.members()) EXPECT_EQ(section.Get<double>(L"tolerance"), 150) << line;
}

TEST_F(ServiceSolverObject, SettingsThatTheServicesTaskLacksAreRefused) {
  // A data source that names only its portal is solved by the portal's service of the kind.
  const Ref<ServiceNetworkDescription> portal_only = Service();
  portal_only->service_url.clear();
  const auto route = kovu::Make<GPRZRouteSolver>();
  Check(route->Initialize(portal_only, nullptr, nullptr));
  // Initialize wrote the address that it found into the description that the caller handed over,
  // where it was empty before.
  EXPECT_THAT(portal_only->service_url, testing::EndsWith(L"/services/Routing/NetworkAnalysis/GPServer"));
  // The route task takes no locate settings; it does accumulate attributes and keep invalid locations.
  const std::function<HRESULT()> settings[] = {[&] { return route->put_SearchTolerance(20); },
                                               [&] { return route->put_AllowAutoRelocate(false); },
                                               [&] { return route->put_SearchToleranceUnits(Units::kFeet); }};
  for (const auto& set : settings) {
    EXPECT_EQ(set(), E_FAIL);
    const std::optional<ErrorInfo> error = GetErrorInfo();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, L"Locate settings are not supported on the service used as the network data source.");
  }
  // A service of 10.9 takes no big integers, which is said before the default is read.
  EXPECT_EQ(route->AddFields(kStops,
                             {{.name = L"Note", .type = 4}, {.name = L"Count", .type = 13, .default_value = L"many"}}),
            E_FAIL);
  const std::optional<ErrorInfo> refused = GetErrorInfo();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->description,
            L"Field type \"BigInteger\" is not supported on the service used as the network data source.");
  // The text field alone is accepted, which shows that the refusal was about the other field's
  // type.
  EXPECT_OK(route->AddFields(kStops, {{.name = L"Note", .type = 4}}));
  EXPECT_OK(route->put_IgnoreInvalidLocations(false));
  EXPECT_OK(route->put_AccumulateAttributeNames(kovu::Make<StringArray>(std::vector<std::wstring>{L"Minutes"})));
  // The fleet task names its parameter in small letters.
  const auto fleet = kovu::Make<GPRZVehicleRoutingProblemSolver>();
  Check(Require<IGPRZVersionedSolver>(fleet)->InitializeWithVersion(Service(), nullptr, 2));
  // The same setting that the route refused: what can be set depends on the parameters of the task
  // behind each kind of solver, not on the service as a whole.
  EXPECT_OK(fleet->put_SearchTolerance(20));
  EXPECT_OK(fleet->put_PopulateStopShapes(true));
  // A fleet keeps invalid orders unless told to skip them, and its task, as "ignore_invalid_order_locations", takes
  // either; one whose task lacks that parameter keeps them and cannot be told otherwise.
  const auto delivery = kovu::Make<GPRZLastMileDeliverySolver>();
  Check(delivery->Initialize(Service(), nullptr, nullptr));
  // The casts give both elements one type, which the braced list needs.
  for (IGPRZSolver* fleet_kind : {static_cast<IGPRZSolver*>(fleet.get()), static_cast<IGPRZSolver*>(delivery.get())}) {
    EXPECT_OK(fleet_kind->put_IgnoreInvalidLocations(false));
    EXPECT_OK(fleet_kind->put_IgnoreInvalidLocations(true));
  }
  {
    const std::unique_ptr<LocalServer> keeping = Behaving("fleet_task_without_ignore");
    const std::wstring keeping_address = FromUtf8(keeping->Address(true));
    const ScopedSetting keeping_portal(kSettingsKey, L"PortalUrl", Json(keeping_address + L"/portal"));
    const auto kept = kovu::Make<GPRZLastMileDeliverySolver>();
    Check(kept->Initialize(Service(keeping_address), nullptr, nullptr));
    // False asks for what this task does anyway, so it is accepted without a parameter to send it
    // in. True could not be passed on and is refused instead of being dropped.
    EXPECT_OK(kept->put_IgnoreInvalidLocations(false));
    EXPECT_EQ(kept->put_IgnoreInvalidLocations(true), E_FAIL);
    const std::optional<ErrorInfo> kept_error = GetErrorInfo();
    ASSERT_TRUE(kept_error);
    EXPECT_EQ(kept_error->description,
              L"Ignore invalid locations is not supported on the service used as the network data source.");
  }
  // Sources are searched only on a service that describes their fields.
  const auto streets = kovu::Make<gp::ValueTable>(2);
  // Two columns: the name of a source, and a second value that is left empty. The same table
  // serves the sources and the query.
  streets->rows = {{L"Streets", L""}};
  EXPECT_EQ(fleet->put_SearchSources(streets), E_FAIL);
  const std::optional<ErrorInfo> unsearched = GetErrorInfo();
  ASSERT_TRUE(unsearched);
  EXPECT_EQ(unsearched->description,
            L"searchSources and searchQuery are not supported on the service used as the network data source.");
  EXPECT_EQ(fleet->put_SearchQuery(streets), E_FAIL);
  const Ref<ServiceNetworkDescription> described = Service();
  // A fresh description gets a schema on its first source, the mark of a service that describes
  // its fields. An empty list of fields is enough for the sources to be accepted.
  described->sources.front().properties.emplace_back(L"schema", L"{\"fields\": []}");
  const auto searched = kovu::Make<GPRZVehicleRoutingProblemSolver>();
  Check(Require<IGPRZVersionedSolver>(searched)->InitializeWithVersion(described, nullptr, 2));
  EXPECT_OK(searched->put_SearchSources(streets));
  // On a network dataset nothing is refused.
  const auto here = kovu::Make<GPRZRouteSolver>();
  Check(here->Initialize(town_.network(), nullptr, nullptr));
  EXPECT_OK(here->put_SearchTolerance(20));
}

TEST_F(ServiceSolverObject, FieldsOfTheNewerTypesAreNoCandidatesForAServiceBefore11_2) {
  // A second service, which takes the newer types, runs beside the fixture's, so each type is
  // tried on both and on the network dataset.
  const std::unique_ptr<LocalServer> newer = Behaving("newer_field_types");
  const std::wstring newer_address = FromUtf8(newer->Address(true));
  const struct {
    FieldType type;
    // It also decides the expected outcome: with a word the older service refuses the type, and
    // without one it takes it.
    const wchar_t* word;  ///< How the refusal names the type; none for a type that every service takes.
  } rows[] = {
      {FieldType::kString, nullptr},
      {FieldType::kInteger, nullptr},
      {FieldType::kDouble, nullptr},
      {FieldType::kDate, nullptr},
      {FieldType::kGuid, L"GUID"},
      {FieldType::kBigInteger, L"BIGINTEGER"},
      {FieldType::kDateOnly, L"DATEONLY"},
      {FieldType::kTimeOnly, L"TIMEONLY"},
      {FieldType::kTimestampOffset, L"TIMESTAMPOFFSET"},
  };
  const auto route = kovu::Make<GPRZRouteSolver>();
  Check(route->Initialize(Service(), nullptr, nullptr));  // 10.9
  const auto current = kovu::Make<GPRZRouteSolver>();
  {
    // The portal setting is needed while the object is bound. The mappings and loads below run
    // after it has been put back, on what Initialize learned of the service.
    const ScopedSetting portal(kSettingsKey, L"PortalUrl", Json(newer_address + L"/portal"));
    Check(current->Initialize(Service(newer_address), nullptr, nullptr));
  }
  const auto here = kovu::Make<GPRZRouteSolver>();
  Check(here->Initialize(town_.network(), nullptr, nullptr));
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.type));
    // Every table is alike but for the type of Code, so a refusal can have no other cause.
    const Ref<Table> input = CreateMemoryWorkspace(L"Inputs")->CreateTable(
        {.name = L"Points",
         .fields = {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                    {.name = L"Name", .type = FieldType::kString},
                    {.name = L"Code", .type = row.type}}});
    // Expected of the older service alone; the newer one and the dataset must take every row.
    const HRESULT refused = row.word ? E_FAIL : S_OK;
    Ref<IRZClassFieldMap> mappings;
    EXPECT_EQ(route->FieldMappings(kStops, false, input, &mappings), refused);
    if (row.word) {
      const std::optional<ErrorInfo> error = GetErrorInfo();
      ASSERT_TRUE(error);
      EXPECT_EQ(error->description,
                Format(L"Cannot use field \"Code\" in the list_candidate_fields parameter because fields of type "
                       L"\"{}\" are not supported on the service used as the network data source.",
                       row.word));
    }
    // A load without mappings of its own makes the default ones from the same fields.
    EXPECT_EQ(route->Load(kStops, input, nullptr, false, kNoRowLimit), refused);
    EXPECT_OK(current->FieldMappings(kStops, false, input, &mappings));
    EXPECT_OK(current->Load(kStops, input, nullptr, false, kNoRowLimit));
    EXPECT_OK(here->FieldMappings(kStops, false, input, &mappings));
  }
}

TEST_F(ServiceSolverObject, EachEndOfAJobIsReadAlikeByARouteAndAFleetAndOnlyACancelBeforeTheServiceHasItStopsIt) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  // What the user does during the solve: nothing, a cancel during the first wait for the job's
  // status, or a cancel while the submission is still under way.
  enum class User { kWaits, kCancelsWhilePolled, kCancelsWhileSubmitting };
  const struct {
    const char* behaviour;
    User user;
    bool succeeded;  ///< Whether the result says that the analysis succeeded.
    HRESULT solve = S_OK;
  } rows[] = {
      {"normal", User::kWaits, true},
      {"failed", User::kWaits, false},
      {"timed_out", User::kWaits, false},
      {"cancelling", User::kWaits, true},
      {"cancelled", User::kWaits, false},
      {"deleted", User::kWaits, false},
      {"huge_status", User::kWaits, false},
      // The job runs to its own end: the service, which would take a cancel, is sent none.
      {"cancel_reaches_service", User::kCancelsWhilePolled, true},
      {"cancel_ignored", User::kCancelsWhilePolled, true},
      // A submission that the service holds gives way to the cancel, and no job is polled.
      {"slow_submit", User::kCancelsWhileSubmitting, false, E_ABORT},
  };
  // Builds, loads and solves a route under the given cancel tracker, and returns the code together
  // with the result, since a solve that fails gives a result too.
  const auto route = [&](IUnknown* source, TrackCancel& cancel) {
    const auto route = kovu::Make<GPRZRouteSolver>();
    Check(route->Initialize(source, nullptr, nullptr));
    Check(route->Load(kStops, Points("AC"), nullptr, false, kNoRowLimit));
    Check(route->putref_TrackCancel(&cancel));
    Ref<IGPRZSolverResult> result;
    // The order of the two arguments does not matter: the pair's constructor takes result by
    // reference and copies it once both are evaluated, when Solve has filled it.
    return std::pair(route->Solve(&result), result);
  };
  const auto fleet = [&](IUnknown* source, TrackCancel& cancel) {
    const Ref<GPRZVehicleRoutingProblemSolver> fleet = Fleet(source);
    Check(fleet->putref_TrackCancel(&cancel));
    Ref<IGPRZSolverResult> result;
    return std::pair(fleet->Solve(&result), result);
  };
  // The first wait is that for the first status, once the service has the job.
  Ref<TrackCancel> cancelled_while_polled;
  int waits = 0;
  // Takes the place of the real waits, so polling costs no time, and turns each wait into a hook
  // where the user's cancel can be placed exactly.
  const http::ScopedSleep no_waiting([&](std::chrono::milliseconds) {
    ++waits;
    if (cancelled_while_polled) cancelled_while_polled->Cancel();
  });
  for (const auto& row : rows) {
    const std::unique_ptr<LocalServer> server = Behaving(row.behaviour);
    const std::wstring address = FromUtf8(server->Address(true));
    const ScopedSetting portal(kSettingsKey, L"PortalUrl", Json(address + L"/portal"));
    // The two lambdas have different types; std::function gives them a common one so that they fit
    // into one list.
    for (const auto& [kind, solve] :
         {std::pair("route", std::function(route)), std::pair("fleet", std::function(fleet))}) {
      SCOPED_TRACE(std::string(row.behaviour) + " of a " + kind);
      const auto cancel = kovu::Make<TrackCancel>();
      // Null for the other users, which leaves the hook above counting and nothing more. It has to
      // be set afresh for each run, as each has its own tracker.
      cancelled_while_polled = row.user == User::kCancelsWhilePolled ? cancel : nullptr;
      // Nothing before the submission heeds the cancel and the service never answers the submission: whenever the
      // cancel comes, the submission has not ended.
      std::jthread canceller;
      if (row.user == User::kCancelsWhileSubmitting) {
        canceller = std::jthread([cancel] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          cancel->Cancel();
        });
      }
      waits = 0;
      const auto [solved, result] = solve(Service(address), *cancel);
      EXPECT_EQ(solved, row.solve) << (result ? Log(*Require<GPRZSolverResultBase>(result)) : "");
      // Even an aborted solve hands back a result, which is where its messages are.
      ASSERT_TRUE(result);
      if (Failed(row.solve)) {
        const std::optional<ErrorInfo> error = GetErrorInfo();
        ASSERT_TRUE(error);
        EXPECT_THAT(error->description, testing::StartsWith(L"The job could not be given to the routing service"));
        // Not one wait means that no status was asked for: the cancel ended the submission itself.
        EXPECT_EQ(waits, 0);
        // Without a job there is no service result to look into, so the checks below do not apply.
        continue;
      }
      EXPECT_EQ(Get(result, &IGPRZSolverResult::get_SolveSucceeded), row.succeeded)
          << Log(*Require<GPRZSolverResultBase>(result));
      // The job's outputs are read exactly when it succeeded.
      const ServiceJobResult* job = Require<GPRZSolverResultBase>(result)->service_result();
      ASSERT_TRUE(job);
      EXPECT_EQ(job->status() == gp::JobStatus::kSucceeded, row.succeeded);
      // A failed job must not offer outputs that could be taken for an answer, and a successful
      // one must have some.
      EXPECT_EQ(job->outputs().empty(), !row.succeeded);
    }
  }
}

TEST_F(ServiceSolverObject, EachScriptedBehaviourOfAJobHasTheOutcomeOfItsRow) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  // The codes in the expected texts are HRESULTs in decimal: -2147467259 is E_FAIL and -2147418113
  // is E_UNEXPECTED. The huge status, 2147483647, is the largest 32-bit integer.
  const struct {
    const char* behaviour;
    HRESULT solve;               ///< What Solve returns.
    bool succeeded;              ///< Whether the result says that the analysis succeeded.
    int status_warnings;         ///< Warnings that a status query failed.
    int result_warnings;         ///< Warnings that a result query failed.
    std::wstring error;          ///< The start of the error text of a Solve that fails.
    // A normal job waits three times for a second. In "failed_results" two failed reads add 2 and
    // 3 seconds to that, and in "no_results" five add 2, 3, 4, 5 and 5 before Solve gives up.
    std::vector<int> sleeps{};   ///< The waits in seconds, when they are checked.
    std::wstring job_message{};  ///< The start of a message of the job that the result gives, when one is checked.
  } rows[] = {
      {"normal", S_OK, true, 0, 0, L"", {1, 1, 1}},
      {"six_failed_polls", S_OK, true, 6, 0, L"", {1, 3, 4, 5, 6, 6, 6, 1, 1}},
      {"seven_failed_polls", E_FAIL, false, 7, 0, L"Failed to get the job status for the routing service. Code: "},
      {"failed", S_OK, false, 0, 0, L"", {}, L"ERROR 30209"},
      {"timed_out", S_OK, false, 0, 0, L"", {}, L"The routing service ended the job j1 when its time ran out"},
      {"cancelled", S_OK, false, 0, 0, L"", {}, L"The routing service ended the job j1 as cancelled"},
      {"cancelling", S_OK, true, 0, 0, L""},
      // A status beyond those of the protocol is an end, and no success.
      {"huge_status", S_OK, false, 0, 0, L"", {}, L"The routing service ended the job j1 with the status 2147483647"},
      {"failed_results", S_OK, true, 0, 2, L"", {1, 1, 1, 2, 3}},
      // The fifth failed read, too, is followed by its pause before the solve gives up.
      {"no_results",
       E_FAIL,
       false,
       0,
       5,
       L"Failed to get the job results for the routing service. Code: ",
       {1, 1, 1, 2, 3, 4, 5, 5}},
      {"refused", gp::E_JOB_REFUSED, false, 0, 0, L"The job could not be given to the routing service"},
      // No job can be asked of a task that takes no stops: the solve cannot run.
      {"task_without_stops", E_FAIL, false, 0, 0, L"The routing service could not be reached (-2147467259): "},
      // Nor of a task that cannot be told whether to give the turns.
      {"task_without_route_turns", E_UNEXPECTED, false, 0, 0,
       L"The layer could not be turned into a request of the routing service (-2147418113): The task \"FindRoutes\" "
       L"of the routing service has no input \"Populate_Route_Turns\"."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.behaviour);
    const std::unique_ptr<LocalServer> server = Behaving(row.behaviour);
    const std::wstring address = FromUtf8(server->Address(true));
    const ScopedSetting portal(kSettingsKey, L"PortalUrl", Json(address + L"/portal"));
    const auto route = kovu::Make<GPRZRouteSolver>();
    Check(route->Initialize(Service(address), nullptr, nullptr));
    Check(route->Load(kStops, Points("AC"), nullptr, false, kNoRowLimit));
    std::vector<int> sleeps;
    // Records each wait in whole seconds and returns at once, so a row of many waits takes no
    // longer than the others.
    const http::ScopedSleep counted([&](std::chrono::milliseconds wait) { sleeps.push_back(wait.count() / 1000); });
    Ref<IGPRZSolverResult> result;
    const HRESULT solved = route->Solve(&result);
    EXPECT_EQ(solved, row.solve);
    // Every row gives a result, also where Solve fails, because the messages checked below are
    // read from it.
    ASSERT_TRUE(result);
    if (Failed(solved)) {
      const std::optional<ErrorInfo> error = GetErrorInfo();
      ASSERT_TRUE(error);
      EXPECT_THAT(error->description, testing::StartsWith(row.error));
    } else {
      EXPECT_EQ(Get(result, &IGPRZSolverResult::get_SolveSucceeded), row.succeeded)
          << Log(*Require<GPRZSolverResultBase>(result));
    }
    // An empty list means that the row does not check its waits, not that there were none.
    if (!row.sleeps.empty()) {
      EXPECT_EQ(sleeps, row.sleeps);
    }
    // A solve that fails keeps what the job said up to then.
    Ref<Messages> messages;
    Check(result->GetMessages(MessageFilter::kWarnings, &messages));
    // Counts the warnings by the start of their text, as what follows depends on the failure. It
    // reads messages by reference, so it has to be used before the list is fetched again below.
    const auto warned = [&](std::wstring_view start) {
      return std::ranges::count_if(messages->All(), [&](const GPMessage& m) { return m.text.starts_with(start); });
    };
    // Six failed status queries leave six warnings and a solve that succeeds; the seventh ends it.
    // The count shows that each failed query was reported, also when the solve went on.
    EXPECT_EQ(warned(L"The status of the job could not be read"), row.status_warnings);
    EXPECT_EQ(warned(L"The results of the job could not be read"), row.result_warnings);
    if (!row.job_message.empty()) {
      // The job's own message need not be a warning, "ERROR 30209" for one, so this search goes
      // through the messages of every kind.
      Check(result->GetMessages(MessageFilter::kAll, &messages));
      EXPECT_TRUE(std::ranges::any_of(messages->All(), [&](const GPMessage& m) {
        return m.text.starts_with(row.job_message);
      })) << Log(*Require<GPRZSolverResultBase>(result));
    }
  }
}

}  // namespace
}  // namespace kovu::test
