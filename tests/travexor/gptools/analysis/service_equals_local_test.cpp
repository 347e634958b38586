// A layer solved on the test routing service, which solves through the Python package on the same network, ends
// with the rows that the same layer solved here has.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <queue>

#include "platform/cartography/definition_json.h"
#include "platform/cartography/layer.h"
#include "platform/cartography/map.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/http/http_client.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "tests/support/web/local_server.h"
#include "travexor/gptools/analysis/solve/service_solve.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/layer/mapkit_interface.h"

namespace kovu::test {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\KOVU\\Travexor\\RoutingServices";

/// The service's process finds the package that this build made.
bool FindsThePackage() {
#ifdef TRAVEXOR_PYTHON_PACKAGE
  const char* kept = std::getenv("PYTHONPATH");
  const std::string path = std::string(TRAVEXOR_PYTHON_PACKAGE) + (kept ? std::string(":") + kept : std::string());
  return setenv("PYTHONPATH", path.c_str(), 1) == 0;
#else
  return false;
#endif
}

/// The fewest minutes from one letter to another over the drawing's streets, found without the network.
double DijkstraMinutes(const StreetMap& map, int from, int to) {
  std::vector<std::vector<std::pair<int, double>>> out(map.nodes.size());
  for (const MapLink& link : map.Links()) {
    const MapStreet& street = map.streets[link.street];
    const double minutes = street.minutes[link.against];
    if (minutes >= 0 && !street.closed[link.against]) out[link.nodes.front()].emplace_back(link.nodes.back(), minutes);
  }
  std::vector<double> best(map.nodes.size(), std::numeric_limits<double>::infinity());
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  best[from] = 0;
  open.emplace(0, from);
  while (!open.empty()) {
    const auto [cost, node] = open.top();
    open.pop();
    if (cost > best[node]) continue;
    for (const auto& [next, minutes] : out[node]) {
      if (cost + minutes < best[next]) open.emplace(best[next] = cost + minutes, next);
    }
  }
  return best[to];
}

/// The words in which a portal's routing utilities describe a network: its travel modes, attributes and sources.
Json DescribeForService(const NetworkDescription& network) {
  static const std::map<Units, std::wstring_view> kUnits{
      {Units::kUnknown, L"Unknown"},       {Units::kFeet, L"Feet"},
      {Units::kMiles, L"Miles"},           {Units::kMeters, L"Meters"},
      {Units::kKilometers, L"Kilometers"}, {Units::kSeconds, L"Seconds"},
      {Units::kMinutes, L"Minutes"},       {Units::kHours, L"Hours"}};
  constexpr std::wstring_view kUsages[] = {L"Cost", L"Descriptor", L"Restriction", L"Hierarchy"};
  constexpr std::wstring_view kDataTypes[] = {L"Integer", L"Float", L"Double", L"Boolean"};
  static const std::map<VarType, std::wstring_view> kValueTypes{{VT_I2, L"Short"},     {VT_I4, L"Integer"},
                                                                {VT_R4, L"Float"},     {VT_R8, L"Double"},
                                                                {VT_BOOL, L"Boolean"}, {VT_BSTR, L"String"}};
  Json attributes = Json::Array();
  Json parameter_values = Json::Array();
  for (const NetworkAttribute& attribute : network.schema().attributes) {
    std::wstring usage_parameter;
    for (const AttributeParameter& parameter : attribute.parameters) {
      if (parameter.usage == ParameterUsage::kRestrictionUsage) usage_parameter = parameter.name;
      parameter_values.Add(Json::Object()
                               .Set(L"attributeName", attribute.name)
                               .Set(L"parameterName", parameter.name)
                               .Set(L"parameterType", kValueTypes.at(parameter.type))
                               .Set(L"value", ToJson(parameter.default_value)));
    }
    attributes.Add(Json::Object()
                       .Set(L"name", attribute.name)
                       .Set(L"dataType", kDataTypes[static_cast<int>(attribute.data_type)])
                       .Set(L"usageType", kUsages[static_cast<int>(attribute.usage)])
                       .Set(L"units", kUnits.at(attribute.units))
                       .Set(L"restrictionUsageParameterName", usage_parameter));
  }
  Json sources = Json::Array();
  for (const NetworkSource& source : network.schema().sources) {
    const bool edges = source.type == NetworkSourceType::kEdgeFeature;
    sources.Add(Json::Object()
                    .Set(L"id", source.id)
                    .Set(L"name", source.name)
                    .Set(L"sourceType", edges ? L"kovuNSTEdgeFeature" : L"kovuNSTJunctionFeature")
                    .Set(L"elementType", edges ? L"kovuNETEdge" : L"kovuNETJunction"));
  }
  Json modes = Json::Array();
  for (const Ref<TravelMode>& mode : network.TravelModeObjects()) {
    Json json = Json::Object();
    mode->SerializeJSON(json, nullptr);
    modes.Add(json);
  }
  return Json::Object()
      .Set(L"travelModes", modes)
      .Set(L"defaultTravelMode", network.schema().default_travel_mode)
      .Set(L"networkDataset", Json::Object()
                                  .Set(L"spatialReference", SpatialReferenceToJson(*network.spatial_reference))
                                  .Set(L"networkAttributes", attributes)
                                  .Set(L"attributeParameterValues", parameter_values)
                                  .Set(L"networkSources", sources));
}

/// One class's rows as text, field by field, in ObjectID order of the inputs that they came from.
using Rows = std::vector<std::map<std::wstring, std::wstring>>;

class ServiceEqualsLocal : public testing::Test {
 public:
  struct Kind {
    const char* name;
    Guid solver;
    /// The tool that makes the layer on the network here.
    const wchar_t* make_tool;
    /// The inputs: class name and the letters of the places in it.
    std::vector<std::pair<std::wstring, std::string>> inputs;
    /// The classes compared and, for each, its fields.
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> compared;
    /// Rows without a place of their own: class name and its rows' values by field.
    std::vector<std::pair<std::wstring, std::vector<std::map<std::wstring, Variant>>>> rows = {};
  };

 protected:
  /// On the service, the layer takes the travel mode of `like`, made here.
  /// Otherwise its tool makes it on `source`, the network here unless it is given.
  Ref<AnalysisMapLayer> MakeLayer(const Kind& kind, const std::wstring& name, AnalysisMapLayer* like = nullptr,
                                  const std::wstring& source = {}) {
    Ref<AnalysisMapLayer> layer;
    if (like) {
      const auto service = Make<ServiceNetworkDescription>();
      service->CopyFromNetworkDataset(*town_->Describe());
      service->portal_url = Portal();
      service->service_url = Address() + L"/server/rest/services/Routing/NetworkAnalysis/GPServer";
      const auto solver = Create<IRZSolver>(kind.solver);
      const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, service.get(), name.c_str());
      const Ref<IRZContext> context = CreateSolverContext(*solver, *data_, *pattern, name);
      layer = CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, name, {}, *map_), *context, *map_);
      map_->Add(*layer);
      const Ref<TravelMode> mode =
          Get(Require<IRZSolverTravelModeDefinition>(Get(like->Context(), &IRZContext::get_Solver)),
              &IRZSolverTravelModeDefinition::get_AppliedTravelMode);
      Check(Require<IRZSolverTravelModeDefinition>(solver)->ApplyTravelMode(&layer->Context(), mode));
    } else {
      layer = MakeLayerWithTool(kind, name, source.empty() ? town_->CatalogPath() : source);
    }
    for (const auto& [class_name, letters] : kind.inputs) {
      const Ref<Table> table = layer->FindClassTable(class_name);
      const bool sequenced = table->GetFields()->Find(L"Sequence") >= 0;  // only the stops of a route
      for (int sequence = 1; const char letter : letters) {
        const Ref<Row> row = table->CreateRowBuffer();
        row->Set(row->FindField(L"Shape"), town_.Point(letter));
        row->Set(row->FindField(L"Name"), Variant(std::wstring(1, wchar_t(letter))));
        if (sequenced) row->Set(row->FindField(L"Sequence"), Variant(sequence++));
        table->Insert(*row);
      }
    }
    for (const auto& [class_name, rows] : kind.rows) {
      const Ref<Table> table = layer->FindClassTable(class_name);
      for (const auto& values : rows) {
        const Ref<Row> row = table->CreateRowBuffer();
        for (const auto& [field, value] : values) row->Set(field, value);
        table->Insert(*row);
      }
    }
    return layer;
  }

  /// By the kind's tool on a network data source: a network dataset or a portal.
  Ref<AnalysisMapLayer> MakeLayerWithTool(const Kind& kind, const std::wstring& name, const std::wstring& source) {
    gp::Environment environment = Environment();
    const ToolOutcome made =
        RunTool(kind.make_tool, {{L"network_data_source", source}, {L"layer_name", name}}, environment);
    EXPECT_TRUE(made.succeeded) << made.Log();
    return As<AnalysisMapLayer>(map_->FindLayer(name));
  }

  /// The analyses' data lie in their own database beside the map, which stays in memory.
  gp::Environment Environment() const {
    gp::Environment environment(map_);
    environment.SetSetting(L"workspace", PathText(folder_.path() / "layers.lms"));
    return environment;
  }

  ToolOutcome Solve(const std::wstring& layer) {
    gp::Environment environment = Environment();
    return RunTool(L"Solve", {{L"in_network_analysis_layer", layer}}, environment);
  }

  static Rows Read(AnalysisMapLayer& layer, const std::wstring& class_name, const std::vector<std::wstring>& fields) {
    Rows rows;
    for (Row& row : layer.FindClassTable(class_name)->Search()) {
      auto& values = rows.emplace_back();
      for (const std::wstring& field : fields) {
        const Variant value = row.Value(field);
        // Costs agree to a millionth; the service's pass through miles and back rounds the last digits.
        if (const std::optional<double> number = value.IsNumber() ? value.TryDouble() : std::nullopt)
          values[field] = Format(L"{:.6f}", *number);
        else
          values[field] = value.IsNull() ? L"<null>" : value.ToString();
      }
    }
    return rows;
  }

  /// The service with one behaviour of its table, and the user's settings that sign in to its portal.
  struct Service {
    Service(const ServiceEqualsLocal& test, const std::string& behaviour, bool trusted)
        : server("routing_service.py",
                 {"--behaviour", behaviour, "--network", ToUtf8(test.town_->CatalogPath()), "--description",
                  test.description_.string(), "--certificate", test.certificate_.certificate().string(), "--key",
                  test.certificate_.key().string()}),
          portal(kSettingsKey, L"PortalUrl", Json(FromUtf8(server.Address(true)) + L"/portal")),
          token(kSettingsKey, L"Token", Json(L"test-token")),
          trust(kSettingsKey, L"TrustedCertificates",
                Json(trusted ? PathText(test.certificate_.certificate()) : std::wstring())) {}

    LocalServer server;
    ScopedSetting portal, token, trust;
  };

  void Serve(const std::string& behaviour, bool trusted = true) {
    service_.reset();
    service_ = std::make_unique<Service>(*this, behaviour, trusted);
  }

  std::wstring Address() const { return FromUtf8(service_->server.Address(true)); }
  std::wstring Portal() const { return Address() + L"/portal"; }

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
  const std::filesystem::path description_ = [this] {
    const std::filesystem::path path = folder_.path() / "service.json";
    WriteFile(path, ToUtf8(DescribeForService(*town_->Describe()).ToString()));
    return path;
  }();
  const SelfSignedCertificate certificate_;
  std::unique_ptr<Service> service_ = std::make_unique<Service>(*this, "normal", true);
  const Ref<Workspace> data_ = CreateWorkspace(PathText(folder_.path() / "layers.lms"));
  const Ref<carto::Map> map_ = Make<carto::Map>();
};

/// A route from A to C, on which the behaviours of the service are tried.
ServiceEqualsLocal::Kind Route() {
  return {.name = "route",
          .solver = CLSID_RZRouteSolver,
          .make_tool = L"MakeRouteAnalysisLayer",
          .inputs = {{L"Stops", "AC"}}};
}

/// The service names stops by the ObjectIDs of the rows they came from, and the routes by their names.
ServiceEqualsLocal::Kind VehicleRouting() {
  return {
      .name = "vehicle routing",
      .solver = CLSID_RZVRPSolver,
      .make_tool = L"MakeVehicleRoutingProblemAnalysisLayer",
      .inputs = {{L"Orders", "ACE"}, {L"Depots", "B"}},
      .compared = {{L"Orders", {L"Name", L"RouteName", L"Sequence", L"ArriveTime", L"FromPrevTravelTime"}},
                   {L"Routes", {L"Name", L"OrderCount", L"TotalTime", L"TotalTravelTime", L"TotalDistance"}},
                   {L"DepotVisits", {L"DepotName", L"RouteName", L"Sequence", L"ArriveTime"}}},
      .rows = {{L"Routes",
                {{{L"Name", Variant(L"R1")}, {L"StartDepotName", Variant(L"B")}, {L"EndDepotName", Variant(L"B")}}}}}};
}

ServiceEqualsLocal::Kind LastMile() {
  return {.name = "last mile",
          .solver = CLSID_RZLastMileDeliverySolver,
          .make_tool = L"MakeLastMileDeliveryAnalysisLayer",
          .inputs = {{L"Orders", "ACE"}, {L"Depots", "B"}},
          .compared = {{L"Orders", {L"Name", L"RouteName", L"Sequence", L"FromPrevTravelTime", L"FromPrevDistance"}},
                       {L"Routes", {L"Name", L"OrderCount", L"TotalTime", L"TotalTravelTime", L"TotalDistance"}},
                       {L"DepotVisits", {L"DepotName", L"RouteName", L"Sequence", L"FromPrevTravelTime"}}},
          .rows = {{L"Routes",
                    {{{L"Name", Variant(L"R1")},
                      {L"StartDepotName", Variant(L"B")},
                      {L"EndDepotName", Variant(L"B")},
                      {L"EarliestStartDate", Variant(OleDate{46083})},  // 2026-03-02
                      {L"EarliestStartTime", Variant(OleDate{8.0 / 24})},
                      {L"MaxTotalTime", Variant(480.0)}}}}}};
}

TEST_F(ServiceEqualsLocal, EachKindSolvedOnTheServiceHasTheRowsOfTheSameSolveHere) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const Kind kinds[] = {
      {.name = "route",
       .solver = CLSID_RZRouteSolver,
       .make_tool = L"MakeRouteAnalysisLayer",
       .inputs = {{L"Stops", "AC"}},
       .compared = {{L"Routes", {L"Name", L"Total_Minutes", L"Total_Meters"}},
                    {L"Stops", {L"Name", L"Sequence", L"Cumul_Minutes", L"Cumul_Meters"}}}},
      {.name = "closest facility",
       .solver = CLSID_RZClosestFacilitySolver,
       .make_tool = L"MakeClosestFacilityAnalysisLayer",
       .inputs = {{L"Incidents", "A"}, {L"Facilities", "CD"}},
       .compared = {{L"CFRoutes",
                     {L"Name", L"FacilityID", L"IncidentID", L"FacilityRank", L"Total_Minutes", L"Total_Meters"}}}},
      {.name = "cost matrix",
       .solver = CLSID_RZODCostMatrixSolver,
       .make_tool = L"MakeODCostMatrixAnalysisLayer",
       .inputs = {{L"Origins", "AB"}, {L"Destinations", "CDE"}},
       // The service gives the distance too; the matrix here finds only the travel mode's impedance.
       .compared = {{L"ODLines", {L"Name", L"OriginID", L"DestinationID", L"DestinationRank", L"Total_Minutes"}}}},
      {.name = "location-allocation",
       .solver = CLSID_RZLocationAllocationSolver,
       .make_tool = L"MakeLocationAllocationAnalysisLayer",
       .inputs = {{L"Facilities", "BE"}, {L"DemandPoints", "ACD"}},
       .compared = {{L"Facilities",
                     {L"Name", L"FacilityType", L"DemandCount", L"DemandWeight", L"Total_Minutes",
                      L"TotalWeighted_Minutes"}},
                    {L"DemandPoints", {L"Name", L"FacilityID"}},
                    {L"LALines", {L"Name", L"FacilityID", L"DemandID", L"Total_Minutes", L"TotalWeighted_Minutes"}}}},
      // The test service sends the polygons' attributes without their shapes.
      VehicleRouting(),
      LastMile(),
      {.name = "service area",
       .solver = CLSID_RZServiceAreaSolver,
       .make_tool = L"MakeServiceAreaAnalysisLayer",
       .inputs = {{L"Facilities", "AE"}},
       .compared = {{L"SAPolygons", {L"Name", L"FacilityID", L"FromBreak", L"ToBreak"}}}},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::wstring name = FromUtf8(kind.name);
    const Ref<AnalysisMapLayer> here = MakeLayer(kind, name + L" here");
    // Its tool makes the layer on the portal, whose routing utilities describe the network.
    const Ref<AnalysisMapLayer> there = MakeLayer(kind, name + L" on the service", nullptr, Portal());
    ASSERT_TRUE(there && there->GetNetworkElement()->IsService());
    const ToolOutcome solved_here = Solve(name + L" here");
    ASSERT_TRUE(solved_here.succeeded) << solved_here.Log();
    const ToolOutcome solved_there = Solve(name + L" on the service");
    ASSERT_TRUE(solved_there.succeeded) << solved_there.Log();
    for (const auto& [class_name, fields] : kind.compared) {
      SCOPED_TRACE(ToUtf8(class_name));
      const Rows expected = Read(*here, class_name, fields);
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(Read(*there, class_name, fields), expected);
    }
  }

  // The route from A to C costs what a search of the drawing itself finds.
  const Rows routes =
      Read(*As<AnalysisMapLayer>(map_->FindLayer(L"route on the service")), L"Routes", {L"Total_Minutes"});
  ASSERT_EQ(routes.size(), 1u);
  const double expected = DijkstraMinutes(town_.map(), NodeOf(town_.map(), 'A'), NodeOf(town_.map(), 'C'));
  EXPECT_EQ(expected, 4);
  EXPECT_EQ(routes[0].at(L"Total_Minutes"), Format(L"{:.6f}", expected));
}

TEST_F(ServiceEqualsLocal, EachBehaviourOfTheServiceEndsTheSolveAsItShouldAndAFailureLeavesTheLayerAsItWas) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const Kind route = Route();
  const Ref<AnalysisMapLayer> here = MakeLayer(route, L"here");
  ASSERT_TRUE(Solve(L"here").succeeded);
  const struct {
    const char* behaviour;
    HRESULT expected;
    bool trusted = true;
    /// The user cancels while the job waits on the service.
    bool cancel = false;
  } cases[] = {
      {"normal", S_OK},
      {"wrong_token", E_ACCESSDENIED},
      {"no_privilege", E_ACCESSDENIED},
      {"untrusted", E_FAIL, false},
      {"four_failed_polls", S_OK},
      {"five_failed_polls", E_FAIL},
      {"failed", E_FAIL},
      {"timed_out", E_FAIL},
      {"cancelling", S_OK},
      // A job that the service cancels or deletes of itself is done: its results are what there is.
      {"cancelled", S_OK},
      {"deleted", S_OK},
      {"cancel_reaches_service", E_ABORT, true, true},
      // The user's cancel holds, though the service does not take it.
      {"cancel_ignored", E_ABORT, true, true},
      {"promoted_warning", S_OK},
      {"refused", gp::E_JOB_REFUSED},
      {"failed_results", S_OK},
      {"no_results", E_UNEXPECTED},
  };
  const http::ScopedSleep no_waiting([](std::chrono::milliseconds) {});
  const std::vector<std::wstring> stop_fields{L"Name", L"Sequence", L"Cumul_Minutes"};
  for (int n = 0; const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Serve(c.behaviour == std::string("untrusted") ? "normal" : c.behaviour, c.trusted);
    const Ref<AnalysisMapLayer> layer = MakeLayer(route, L"on the service " + std::to_wstring(++n), here.get());
    const Rows stops = Read(*layer, L"Stops", stop_fields);
    const auto messages = Make<Messages>();
    const auto cancel = Make<TrackCancel>();
    std::optional<http::ScopedSleep> cancel_while_waiting;
    if (c.cancel) cancel_while_waiting.emplace([&](std::chrono::milliseconds) { cancel->Cancel(); });
    gp::Environment environment = Environment();
    gp::Execution run{environment, *messages, *cancel};
    EXPECT_EQ(SolveOnService(*layer, run, nullptr), c.expected);
    if (c.cancel) {
      EXPECT_TRUE(std::ranges::any_of(messages->All(), [](const GPMessage& message) {
        return message.code == gp::msg::kServiceJobSubmitted;
      })) << "the job was stopped on the service, not before it was sent";
    }
    if (Succeeded(c.expected)) {
      EXPECT_EQ(Read(*layer, L"Routes", {L"Total_Minutes"}), Read(*here, L"Routes", {L"Total_Minutes"}));
    } else {
      EXPECT_EQ(layer->FindClassTable(L"Routes")->RowCount(), 0);
      EXPECT_EQ(Read(*layer, L"Stops", stop_fields), stops);
    }
  }

  // A layer beyond the service's limits is refused before anything is sent.
  Serve("normal");
  const Ref<AnalysisMapLayer> layer = MakeLayer(route, L"too many stops", here.get());
  const Ref<ServiceNetworkDescription> service = As<ServiceNetworkDescription>(layer->GetNetworkElement());
  ASSERT_TRUE(service);
  service->service_limits = Json::Object().Set(L"maximumStops", 1);
  const ToolOutcome refused = Solve(L"too many stops");
  EXPECT_FALSE(refused.succeeded);
  EXPECT_THAT(refused.Codes(), testing::Contains(30096));
  EXPECT_THAT(refused.Codes(Severity::kInformative), testing::Not(testing::Contains(30216))) << "no job was submitted";
  EXPECT_EQ(layer->FindClassTable(L"Routes")->RowCount(), 0);
}

TEST_F(ServiceEqualsLocal, AFailedSolveOnTheServiceSaysWhyAndLeavesTheLayerAsItsLastSolveLeftIt) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const std::vector<std::wstring> stop_fields{L"Name", L"Sequence", L"Cumul_Minutes"};
  const std::vector<std::wstring> route_fields{L"Name", L"Total_Minutes"};
  const http::ScopedSleep no_waiting([](std::chrono::milliseconds) {});
  const struct {
    const char* behaviour;
    /// What the run shows of the reason: an error of its own, when it has one, and the text.
    int32_t error;
    const char* reason;
  } cases[] = {
      // The service refuses the inputs, or fails the job with its own reason.
      {"refused", gp::msg::kServiceJobRefused, "The job exceeds the service's limits."},
      {"failed", gp::msg::kServiceSolveFailed, "ERROR 30209: The service could not solve."},
      // The service gives the stops back first, then routes that the class cannot take.
      {"point_routes", 0, "Failed to CopyResultsToRZClasses."},
      {"huge_route_ids", 0, "Failed to CopyResultsToRZClasses."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Serve(c.behaviour);
    // A project's layer, whose runs are undone when they fail.
    const TemporaryFolder project;
    const auto layer = [&] { return As<AnalysisMapLayer>(gp::Environment(project.path()).FindLayer(L"L")); };
    gp::Environment making(project.path());
    const ToolOutcome made =
        RunTool(L"MakeRouteAnalysisLayer", {{L"network_data_source", Portal()}, {L"layer_name", L"L"}}, making);
    ASSERT_TRUE(made.succeeded) << made.Log();
    // What an earlier solve left: its stops' values and its route.
    const Ref<Table> stops = layer()->FindClassTable(L"Stops");
    for (int sequence = 1; const char letter : std::string("AC")) {
      stops->Insert({{L"Shape", town_.Point(letter)},
                     {L"Name", Variant(std::wstring(1, letter))},
                     {L"Sequence", Variant(sequence++)},
                     {L"Cumul_Minutes", Variant(99.0)}});
    }
    layer()->FindClassTable(L"Routes")->Insert({{L"Name", Variant(L"earlier")}, {L"Total_Minutes", Variant(7.0)}});
    const Rows kept_stops = Read(*layer(), L"Stops", stop_fields);
    const Rows kept_routes = Read(*layer(), L"Routes", route_fields);

    gp::Environment solving(project.path());
    const ToolOutcome solved = RunTool(L"Solve", {{L"in_network_analysis_layer", L"L"}}, solving);
    EXPECT_FALSE(solved.succeeded) << solved.Log();
    EXPECT_THAT(solved.Log(), testing::HasSubstr(c.reason));
    if (c.error) {
      EXPECT_THAT(solved.Codes(), testing::Contains(c.error));
    }
    EXPECT_EQ(Read(*layer(), L"Stops", stop_fields), kept_stops);
    EXPECT_EQ(Read(*layer(), L"Routes", route_fields), kept_routes);
  }
}

TEST_F(ServiceEqualsLocal, AFleetJobEndsAsTheServiceBehavesAndNothingOfItsRouteDataLeavesItsPrivateFolder) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const Kind vrp = VehicleRouting();
  const Ref<AnalysisMapLayer> here = MakeLayer(vrp, L"fleet here");
  ASSERT_TRUE(Solve(L"fleet here").succeeded);
  const struct {
    const char* behaviour;
    HRESULT expected;
    /// Whether the orders are solved.
    bool solved;
  } cases[] = {
      {"normal", S_OK, true},
      {"wrong_token", E_ACCESSDENIED, false},
      {"five_failed_polls", E_FAIL, false},
      {"failed", E_FAIL, false},
      {"cancelled", E_ABORT, false},
      {"refused", gp::E_JOB_REFUSED, false},
      {"promoted_warning", S_OK, true},
      // The route data comes with the routes, before the stops, and is refused.
      {"hostile_zip", E_INVALIDARG, false},
      {"hostile_url", E_ACCESSDENIED, false},
  };
  const http::ScopedSleep no_waiting([](std::chrono::milliseconds) {});
  const std::vector<std::wstring> order_fields{L"Name", L"RouteName", L"Sequence", L"FromPrevTravelTime"};
  const TemporaryFolder sentinel;
  for (int n = 0; const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Serve(c.behaviour);
    const Ref<AnalysisMapLayer> layer = MakeLayer(vrp, L"fleet on the service " + std::to_wstring(++n), here.get());
    const Rows orders = Read(*layer, L"Orders", order_fields);
    const auto messages = Make<Messages>();
    const auto cancel = Make<TrackCancel>();
    gp::Environment environment = Environment();
    gp::Execution run{environment, *messages, *cancel};
    const char* kept = std::getenv("TMPDIR");
    const std::string tmpdir = kept ? kept : "";
    setenv("TMPDIR", sentinel.path().c_str(), 1);
    const HRESULT solved = SolveOnService(*layer, run, nullptr);
    kept ? setenv("TMPDIR", tmpdir.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_EQ(solved, c.expected);
    EXPECT_EQ(Read(*layer, L"Orders", order_fields), c.solved ? Read(*here, L"Orders", order_fields) : orders);
    EXPECT_TRUE(std::filesystem::is_empty(sentinel.path()));
  }
}

TEST_F(ServiceEqualsLocal, ALayerOnAServiceIsStoredAndReopenedWithItsServiceAndSolvesAgain) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const Kind route = Route();
  const Ref<AnalysisMapLayer> here = MakeLayer(route, L"stored here");
  ASSERT_TRUE(Solve(L"stored here").succeeded);
  const Ref<AnalysisMapLayer> there = MakeLayer(route, L"stored", here.get());
  there->UpdateDefinition();
  const Json stored = carto::DefinitionToJson(there->Definition(), folder_.path());

  const carto::DefinitionPtr definition = carto::DefinitionFromJson(stored, folder_.path());
  definition->name = L"reopened";
  const auto reopened = As<AnalysisMapLayer>(carto::CreateLayer(definition));
  ASSERT_TRUE(reopened);
  map_->Add(*reopened);
  const Ref<NetworkDescription> network = reopened->GetNetworkElement();
  ASSERT_TRUE(network && network->IsService());
  EXPECT_EQ(RoutingServiceSource::Of(*network).service_url,
            RoutingServiceSource::Of(*there->GetNetworkElement()).service_url);
  const ToolOutcome solved = Solve(L"reopened");
  ASSERT_TRUE(solved.succeeded) << solved.Log();
  EXPECT_EQ(Read(*reopened, L"Routes", {L"Total_Minutes"}), Read(*here, L"Routes", {L"Total_Minutes"}));
}

TEST_F(ServiceEqualsLocal, ALayerMadeOnThePortalLoadsItsStopsUnlocatedAndSolvesOnItsService) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const Kind route = Route();
  const Ref<AnalysisMapLayer> here = MakeLayer(route, L"here");
  ASSERT_TRUE(Solve(L"here").succeeded);

  gp::Environment environment = Environment();
  const ToolOutcome made =
      RunTool(L"MakeRouteAnalysisLayer", {{L"network_data_source", Portal()}, {L"layer_name", L"there"}}, environment);
  ASSERT_TRUE(made.succeeded) << made.Log();
  EXPECT_THAT(made.Codes(Severity::kInformative), testing::Contains(gp::msg::kLayerUsesNetwork)) << made.Log();
  const auto there = As<AnalysisMapLayer>(map_->FindLayer(L"there"));
  ASSERT_TRUE(there);
  const Ref<NetworkDescription> network = there->GetNetworkElement();
  ASSERT_TRUE(network && network->IsService());
  EXPECT_EQ(RoutingServiceSource::Of(*network).portal_url, Portal());
  EXPECT_EQ(network->schema().default_travel_mode, town_->Describe()->schema().default_travel_mode);
  // The service locates the stops itself: they are loaded without a location of the network here.
  const ToolOutcome loaded = RunTool(L"AddLocations",
                                     {{L"in_network_analysis_layer", L"there"},
                                      {L"sub_layer", L"Stops"},
                                      {L"in_table", L"here/Stops"},
                                      {L"search_tolerance", L"20 Meters"}},
                                     environment);
  ASSERT_TRUE(loaded.succeeded) << loaded.Log();
  // Its task has no "Locate_Settings".
  EXPECT_THAT(loaded.Codes(Severity::kWarning), testing::ElementsAre(gp::msg::kServiceIgnoresParameter));
  EXPECT_EQ(Read(*there, L"Stops", {L"Name", L"Sequence"}), Read(*here, L"Stops", {L"Name", L"Sequence"}));
  EXPECT_EQ(Read(*there, L"Stops", {L"SourceID"}), (Rows(2, {{L"SourceID", L"-1.000000"}})));
  const ToolOutcome solved = Solve(L"there");
  ASSERT_TRUE(solved.succeeded) << solved.Log();
  const std::vector<std::wstring> fields{L"Name", L"Total_Minutes", L"Total_Meters"};
  const Rows expected = Read(*here, L"Routes", fields);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(Read(*there, L"Routes", fields), expected);
}

TEST_F(ServiceEqualsLocal, ALayerOnAServiceWhoseTravelModeSetsAParameterThatItsAttributeLacksOpensAgain) {
  // A mode besides the default one, so that making the layer takes no notice of it.
  Json description = Json::Parse(FromUtf8(ReadFile(description_)));
  Json modes = Json::Array();
  for (const Json& mode : description[L"travelModes"].items()) modes.Add(mode);
  Json truck = modes[0];
  modes.Add(truck.Set(L"name", L"Truck")
                .Set(L"attributeParameterValues",
                     Json::Parse(LR"([{"attributeName": "Minutes", "parameterName": "Vehicle Height", "value": 4}])")));
  WriteFile(description_, ToUtf8(description.Set(L"travelModes", modes).ToString()));
  Serve("normal");

  gp::Environment environment = Environment();
  const ToolOutcome made =
      RunTool(L"MakeRouteAnalysisLayer", {{L"network_data_source", Portal()}, {L"layer_name", L"made"}}, environment);
  ASSERT_TRUE(made.succeeded) << made.Log();
  EXPECT_THAT(made.Codes(Severity::kWarning), testing::Contains(gp::msg::kAttributeParameterMissing)) << made.Log();
  EXPECT_THAT(made.Log(), testing::HasSubstr(R"(no parameter "Vehicle Height" on the attribute "Minutes")"));
  const auto layer = As<AnalysisMapLayer>(map_->FindLayer(L"made"));
  ASSERT_TRUE(layer);
  layer->UpdateDefinition();
  const carto::DefinitionPtr definition =
      carto::DefinitionFromJson(carto::DefinitionToJson(layer->Definition(), folder_.path()), folder_.path());
  definition->name = L"reopened";
  const auto reopened = As<AnalysisMapLayer>(carto::CreateLayer(definition));
  ASSERT_TRUE(reopened);
  const Ref<NetworkDescription> network = reopened->GetNetworkElement();
  ASSERT_TRUE(network && network->IsService());
  const TravelModeSettings* kept = network->schema().FindTravelMode(L"Truck");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->parameter_values.empty());
}

TEST_F(ServiceEqualsLocal, OnAPortalTheSettingsThatTheServiceLacksAreOffAndWarnedOfWhateverTheCaseOfTheirNames) {
  gp::Environment environment = Environment();
  const ToolOutcome route =
      RunTool(L"MakeRouteAnalysisLayer", {{L"network_data_source", Portal()}, {L"layer_name", L"route"}}, environment);
  ASSERT_TRUE(route.succeeded) << route.Log();
  EXPECT_TRUE(route.parameters.Find(L"ignore_invalid_locations")->enabled);
  EXPECT_TRUE(route.parameters.Find(L"accumulate_attributes")->enabled);
  // The portal does not list its routing services, so the warning names the layer's own service.
  EXPECT_THAT(route.Codes(Severity::kWarning), testing::ElementsAre(gp::msg::kSolvesOnDataSourceService));

  // The fleet tasks write "ignore_invalid_order_locations" in lower case, and the job sends it: nothing is lost.
  for (const wchar_t* tool : {L"MakeVehicleRoutingProblemAnalysisLayer", L"MakeLastMileDeliveryAnalysisLayer"}) {
    SCOPED_TRACE(ToUtf8(tool));
    const ToolOutcome fleet = RunTool(
        tool, {{L"network_data_source", Portal()}, {L"layer_name", tool}, {L"ignore_invalid_locations", L"SKIP"}},
        environment);
    ASSERT_TRUE(fleet.succeeded) << fleet.Log();
    EXPECT_TRUE(fleet.parameters.Find(L"ignore_invalid_locations")->enabled);
    EXPECT_THAT(fleet.Codes(Severity::kWarning), testing::ElementsAre(gp::msg::kSolvesOnDataSourceService));
  }
}

TEST_F(ServiceEqualsLocal, TheLayerHelperAnswersHowTheServiceOfALayerLocatesItsInputs) {
  const Ref<AnalysisMapLayer> here = MakeLayer(Route(), L"here");
  const Ref<AnalysisMapLayer> there = MakeLayer(Route(), L"there", nullptr, Portal());
  const auto helper = Create<IRZMapkitHelper>(CLSID_RZMapkitHelper);

  Json settings;
  ASSERT_EQ(helper->GetServiceLocateSettings(here.get(), &settings), S_OK);
  EXPECT_FALSE(settings[L"isService"].AsBool());
  EXPECT_FALSE(settings[L"ignoresInvalidLocations"].AsBool());
  ASSERT_EQ(helper->GetServiceLocateSettings(there.get(), &settings), S_OK);
  // The test service's route task has no "Locate_Settings", and skips invalid locations unless told otherwise.
  EXPECT_EQ(settings.ToString(), Json::Object()
                                     .Set(L"isService", true)
                                     .Set(L"hasSchema", false)
                                     .Set(L"hasLocateSettings", false)
                                     .Set(L"ignoresNetworkLocationFields", false)
                                     .Set(L"isOnline", false)
                                     .Set(L"relocationAdjustable", true)
                                     .Set(L"ignoresInvalidLocations", true)
                                     .ToString());

  bool online = true;
  EXPECT_EQ(helper->get_DataSourceServiceFlag(there->GetNetworkElement().get(), &online), S_OK);
  EXPECT_FALSE(online);
  EXPECT_EQ(helper->get_DataSourceServiceFlag(here->GetNetworkElement().get(), &online), E_INVALIDARG);
  std::wstring url;
  EXPECT_EQ(helper->GetRoutingServiceUrl(Portal(), L"asyncRoute", &url), S_OK);
  EXPECT_EQ(url, RoutingServiceSource::Of(*there->GetNetworkElement()).service_url);
  // The task of a kind as the service describes it; the fleets have tasks of their own.
  std::wstring task;
  ASSERT_EQ(helper->GetRoutingServiceTask(Portal(), SolverKind::kRoute, &task), S_OK);
  const std::optional<Json> route_task = Json::TryParse(task);
  ASSERT_TRUE(route_task);
  EXPECT_EQ((*route_task)[L"name"].AsString(), L"FindRoutes");
  EXPECT_THAT(task, testing::HasSubstr(L"\"Stops\""));
  ASSERT_EQ(helper->GetRoutingServiceTask(Portal(), SolverKind::kLastMileDelivery, &task), S_OK);
  EXPECT_EQ((*Json::TryParse(task))[L"name"].AsString(), L"SolveLastMileDelivery");
  Serve("no_helper_services");
  EXPECT_EQ(helper->GetRoutingServiceUrl(Portal(), L"asyncRoute", &url), S_FALSE);
  EXPECT_EQ(url, L"");
  EXPECT_EQ(helper->GetRoutingServiceTask(Portal(), SolverKind::kRoute, &task), S_FALSE);
  EXPECT_EQ(task, L"");
}

TEST_F(ServiceEqualsLocal, ALastMileToolTakesThePortalOnlyWhenItsServicesSolveTheLayerAndNamesTheServiceItLacks) {
  for (const auto& [behaviour, proposed] :
       {std::pair("normal", true), {"no_last_mile_task", false}, {"no_helper_services", false}}) {
    SCOPED_TRACE(behaviour);
    Serve(behaviour);
    gp::Environment environment = Environment();
    const ToolOutcome made =
        RunTool(L"MakeLastMileDeliveryAnalysisLayer", {{L"layer_name", FromUtf8(behaviour)}}, environment);
    const gp::Parameter& source = *made.parameters.Find(L"network_data_source");
    EXPECT_EQ(source.Text(), proposed ? Portal() + L"/" : L"") << made.Log();
    EXPECT_THAT(made.Codes(), testing::Not(testing::Contains(gp::msg::kNoRoutingService)));
  }
  // Given all the same, it is told which service the portal lacks.
  gp::Environment environment = Environment();
  const ToolOutcome made = RunTool(L"MakeLastMileDeliveryAnalysisLayer",
                                   {{L"network_data_source", Portal()}, {L"layer_name", L"given"}}, environment);
  const GPMessage& message = made.parameters.Find(L"network_data_source")->message;
  EXPECT_EQ(message.code, gp::msg::kServiceUnavailable) << made.Log();
  EXPECT_THAT(message.text, testing::HasSubstr(L"no service \"asyncFleetRouting\""));
}

// A portal's address gets its "/" at the end of its path, not in the value of its query, whether it is the one of the
// settings that the tool proposes or one that is given.
TEST_F(ServiceEqualsLocal, APortalWithAQueryGetsItsSlashAtTheEndOfItsPath) {
  Serve("normal");
  const ScopedSetting portal(kSettingsKey, L"PortalUrl", Json(Portal() + L"?token=x"));
  for (const std::wstring& given : {std::wstring(), Portal() + L"?token=x"}) {
    const std::wstring name = given.empty() ? L"proposed" : L"given";
    SCOPED_TRACE(ToUtf8(name));
    gp::Environment environment = Environment();
    std::vector<gp::Argument> parameters{{L"layer_name", name}};
    if (!given.empty()) parameters.emplace_back(L"network_data_source", given);
    const ToolOutcome made = RunTool(L"MakeRouteAnalysisLayer", parameters, environment);
    EXPECT_TRUE(made.succeeded) << made.Log();
    EXPECT_EQ(made.parameters.Find(L"network_data_source")->Text(), Portal() + L"/?token=x");
  }
}

TEST_F(ServiceEqualsLocal, APortalThatCannotSolveTheLayerIsRefusedBeforeTheLayerIsMade) {
  const struct {
    const char* name;
    std::wstring source;
    const char* behaviour;
    int32_t expected;
  } cases[] = {
      {"another portal", L"https://127.0.0.1:9/portal", "normal", gp::msg::kNotSignedIn},
      // Its message names the portal without the password.
      {"a password before the host", L"https://alice:s3cret@127.0.0.1:9/portal", "normal", gp::msg::kNotSignedIn},
      {"a token in the query", L"https://127.0.0.1:9/portal?token=s3cret", "normal", gp::msg::kNotSignedIn},
      {"no helper service", {}, "no_helper_services", gp::msg::kNoRoutingService},
      {"no privilege", {}, "no_privilege", gp::msg::kServiceUnavailable},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Serve(test.behaviour);
    gp::Environment environment = Environment();
    const std::wstring source = test.source.empty() ? Portal() : test.source;
    const ToolOutcome made = RunTool(L"MakeRouteAnalysisLayer",
                                     {{L"network_data_source", source}, {L"layer_name", L"refused"}}, environment);
    EXPECT_FALSE(made.succeeded);
    EXPECT_THAT(made.Codes(), testing::Contains(test.expected)) << made.Log();
    EXPECT_THAT(made.Log(), testing::Not(testing::HasSubstr("s3cret")));
    EXPECT_FALSE(map_->Contains(L"refused"));
  }
}

/// The service measures in the larger units only: a fleet in feet comes back in feet, one in inches is not sent.
TEST_F(ServiceEqualsLocal, AFleetOnTheServiceIsMeasuredInItsOwnDistanceUnitsOrNotSolved) {
  ASSERT_TRUE(finds_package_) << "the build has no Python package for the service to solve with";
  const auto set_units = [](AnalysisMapLayer& layer, Units units) {
    const Ref<IRZSolver> solver = Get(layer.Context(), &IRZContext::get_Solver);
    if (const auto vrp = As<IRZVRPSolver>(solver)) Check(vrp->put_DistanceFieldUnits(units));
    if (const auto last_mile = As<IRZLastMileDeliverySolver>(solver)) Check(last_mile->put_DistanceUnits(units));
  };
  for (const Kind& kind : {VehicleRouting(), LastMile()}) {
    SCOPED_TRACE(kind.name);
    const std::wstring name = FromUtf8(kind.name);
    const Ref<AnalysisMapLayer> here = MakeLayer(kind, name + L" in feet here");
    const Ref<AnalysisMapLayer> there = MakeLayer(kind, name + L" in feet on the service", nullptr, Portal());
    set_units(*here, Units::kFeet);
    set_units(*there, Units::kFeet);
    ASSERT_TRUE(Solve(name + L" in feet here").succeeded);
    const ToolOutcome solved = Solve(name + L" in feet on the service");
    ASSERT_TRUE(solved.succeeded) << solved.Log();
    const Rows feet = Read(*here, L"Routes", {L"TotalDistance"});
    ASSERT_EQ(feet.size(), 1u);
    EXPECT_EQ(Read(*there, L"Routes", {L"TotalDistance"}), feet);

    set_units(*there, Units::kInches);
    const ToolOutcome refused = Solve(name + L" in feet on the service");
    EXPECT_FALSE(refused.succeeded);
    EXPECT_THAT(refused.Log(), testing::HasSubstr("not in Inches")) << refused.Log();
    EXPECT_EQ(Read(*there, L"Routes", {L"TotalDistance"}), feet);
  }
}

}  // namespace
}  // namespace kovu::test
