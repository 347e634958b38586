/*
 * Runs the analysis server object against a real project, from the making of a request to its
 * answer, and reads the outcome from return codes with their error text, from the answer object
 * and from the lines that a test host collects. The project with its network and four layers is
 * built once for a suite; each test starts its own server on a new host and map, takes parameters
 * from the server, changes them and solves. Start replaces the host, so log checks speak of the
 * server started last. Tests that rebuild a network make a project of their own, since the shared
 * one must stay as it is. Further parts put REST, SOAP, HTTP and proxies in front of the same
 * server object, and a few free tests cover its helpers for dates, travel modes, properties and
 * addresses.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <thread>

#include "examples/town/town.h"
#include "platform/cartography/data_connection.h"
#include "platform/cartography/feature_layer.h"
#include "platform/cartography/layer_file.h"
#include "platform/cartography/layer_package.h"
#include "platform/cartography/map.h"
#include "platform/cartography/map_server.h"
#include "platform/cartography/table_view.h"
#include "platform/com/ole_date.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/property_set.h"
#include "platform/framework/settings.h"
#include "platform/framework/soap_envelope.h"
#include "platform/framework/soap_message.h"
#include "platform/framework/xml_serialize.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "platform/store/catalog.h"
#include "platform/store/memory/record_set.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/made_locale.h"
#include "tests/support/program/program.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/solving/local_service.h"
#include "tests/support/streets/streets.h"
#include "tests/support/web/local_server.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/server_arrays.h"
#include "travexor/interfaces/server_results.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/interfaces/solver_kinds/closest_facility.h"
#include "travexor/interfaces/solver_kinds/od_cost_matrix.h"
#include "travexor/interfaces/solver_kinds/service_area.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/locating/location_ranges.h"
#include "travexor/server/closest_facility_params.h"
#include "travexor/server/input_locations.h"
#include "travexor/server/map_image.h"
#include "travexor/server/map_lookups.h"
#include "travexor/server/messages.h"
#include "travexor/server/od_cost_matrix_params.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/property_set_records.h"
#include "travexor/server/rest/apply_request.h"
#include "travexor/server/rest/directions_json.h"
#include "travexor/server/rest/published_service.h"
#include "travexor/server/rest/rest_service.h"
#include "travexor/server/rest/rows_record_set.h"
#include "travexor/server/rest/solve_request.h"
#include "travexor/server/result_record_sets.h"
#include "travexor/server/route_params.h"
#include "travexor/server/server.h"
#include "travexor/server/server_properties.h"
#include "travexor/server/server_proxy.h"
#include "travexor/server/service_area_params.h"
#include "travexor/server/service_limits.h"
#include "travexor/server/service_requests.h"
#include "travexor/server/solver_params.h"
#include "travexor/server/travel_mode_json.h"
#include "travexor/server/world_index.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/service_area/errors.h"

namespace kovu::test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

/// The host of one service: the project's map, a folder for saved layers, the caller's properties and a log.
class TestHost final : public Implements<Object, IRZServerHost> {
 public:
  explicit TestHost(const std::filesystem::path& project) : map_(Make<carto::Map>(project)) {}

  // Names are looked up here in their exact case. A test may fill the map after the server has
  // started, because the host is asked again when a value is needed.
  std::map<std::wstring, std::wstring> environment;
  /// Each line as its code and text.
  std::vector<std::wstring> log;
  // The same lines as in `log`, with level, source and time kept apart. Log appends to both lists,
  // so an index means the same line in either.
  struct Entry {
    ServerLogLevel level;
    std::wstring source;
    int32_t code;
    std::wstring text;
    double elapsed_seconds;
  };
  std::vector<Entry> entries;

  HRESULT get_Map(Ref<carto::Map>* map) override { return Give(map, map_); }
  carto::Map& map() { return *map_; }
  HRESULT get_MapName(std::wstring* name) override { return Give(name, L"Town"); }
  HRESULT get_MapServer(Ref<carto::MapServer>* server) override {
    // The comma expression stores null and returns S_FALSE. That is a success code, so a caller
    // has to look at the pointer and not at the code alone to learn that there is no map server.
    if (!draws_maps) return Give(server, nullptr), S_FALSE;
    return Give(server, Make<carto::MapServer>(*map_, L"Town"));
  }
  HRESULT get_OutputDirectory(std::wstring* physical, std::wstring* virtual_path) override {
    *physical = PathText(output_.path());
    *virtual_path = L"http://127.0.0.1/output/";
    return S_OK;
  }
  HRESULT NoteOutputFile(std::wstring_view physical_path) override {
    // The failure comes before the path is stored, so a refused file is not listed. This is how a
    // test plays a host that cannot take charge of a written file.
    if (!notes_output_files) return E_FAIL;
    output_files.emplace_back(physical_path);
    return S_OK;
  }
  bool notes_output_files = true;
  /// The files that the object said it wrote for its answers.
  std::vector<std::wstring> output_files;
  HRESULT GetEnvironmentProperty(std::wstring_view name, std::wstring* value) override {
    const auto found = environment.find(std::wstring(name));
    // A portal in `owner` wins over an entry of the same name in `environment`. Without either,
    // the answer is empty text with S_FALSE, which callers can tell from a value that was set.
    if (EqualsNoCase(name, L"OwningSystemURL") && !owner.portal_url.empty()) return Give(value, owner.portal_url);
    if (found == environment.end()) return Give(value, L""), S_FALSE;
    return Give(value, found->second);
  }
  // The most talkative level, so that the server does not hold back the fine lines that tests look
  // up by code.
  HRESULT get_LogLevel(ServerLogLevel* level) override { return Give(level, ServerLogLevel::kVerbose); }
  HRESULT Log(ServerLogLevel level, std::wstring_view source, int32_t code, std::wstring_view text,
              double elapsed_seconds) override {
    log.push_back(std::to_wstring(code) + L" " + std::wstring(text));
    entries.push_back({level, std::wstring(source), code, std::wstring(text), elapsed_seconds});
    return S_OK;
  }
  std::vector<Entry> EntriesWithCode(int32_t code) const {
    // Works on a copy of the matching entries, in the order in which they were logged. Callers may
    // keep the list while further solves add to the host's own.
    std::vector<Entry> found;
    std::ranges::copy_if(entries, std::back_inserter(found), [&](const Entry& entry) { return entry.code == code; });
    return found;
  }
  // Throws where a real host would give up, so the test that caused it fails with the text instead
  // of the whole test program ending.
  HRESULT FailFast(std::wstring_view text, int32_t) override { throw HrException(E_UNEXPECTED, text); }
  HRESULT get_RequestCancel(Ref<TrackCancel>* tracker) override {
    *tracker = cancel;
    // No tracker is told by S_FALSE together with a null pointer, the same convention as for the
    // map server.
    return cancel ? S_OK : S_FALSE;
  }

  HRESULT GetOwningSystemSignIn(gp::PortalSignIn* sign_in) override {
    if (owner.portal_url.empty()) return S_FALSE;
    *sign_in = owner;
    return S_OK;
  }

  /// What cancels the request in hand; none by default.
  Ref<TrackCancel> cancel;
  /// Whether the host has a map server.
  bool draws_maps = true;
  /// The portal that owns the server; none by default.
  gp::PortalSignIn owner;

 private:
  Ref<carto::Map> map_;
  TemporaryFolder output_;
};

/// A project of the example town with a built network and empty analysis layers, made once by the program: the route
/// layer "Route", the closest-facility layer "Closest", the service-area layer "Area" and the OD layer "Matrix".
class ServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Kept behind a raw static pointer because suite set-up is static. RestOnAHill inherits this
    // function, so it runs for that suite too: the pointer is then set anew, after the teardown of
    // the earlier suite has deleted its folder.
    project_ = new ProjectFolder();
    town::WriteTown(*CreateWorkspace(*project_ / "town.lms"));
    // The steps depend on one another: the template needs the tables that WriteTown made, the
    // build needs the network dataset, and the layers need the built network. Each command runs
    // through the program, as a user would do it.
    ASSERT_RUNS(*project_, "CreateNetworkDatasetFromTemplate", TRAVEXOR_TOWN_TEMPLATE, "town.lms/main");
    ASSERT_RUNS(*project_, "BuildNetwork", "town.lms/main/Streets_ND");
    ASSERT_RUNS(*project_, "MakeRouteAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=Route");
    ASSERT_RUNS(*project_, "MakeClosestFacilityAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=Closest");
    ASSERT_RUNS(*project_, "MakeServiceAreaAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=Area");
    ASSERT_RUNS(*project_, "MakeODCostMatrixAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=Matrix");
  }
  static void TearDownTestSuite() { delete project_; }

  /// A started server whose service has these properties, on the map as `prepare` leaves it.
  Ref<RZServer> Start(std::map<std::wstring, std::wstring> values = {},
                      const std::function<void(carto::Map&)>& prepare = {}) {
    // A new host with its own map replaces the last one, so its log starts empty. When a test
    // holds two servers, `host_` is that of the second, and the first keeps its own through what
    // it was given in Init.
    host_ = Make<TestHost>(project_->path());
    // The map is changed before Init and Construct, so that the server finds the added layers when
    // it looks through the map at its start.
    if (prepare) prepare(host_->map());
    const auto properties = Make<PropertySet>();
    // With emplace, a folder that the caller gave stays as it is. Otherwise the fixture's folder
    // is used, the same for each server of a test: that is how a second server can open a layer
    // that the first one saved.
    values.emplace(L"RZLayerDir", PathText(layers_.path()));
    for (const auto& [name, value] : values) properties->SetProperty(name, Variant(value));
    const auto server = Make<RZServer>();
    EXPECT_OK(server->Init(host_));
    EXPECT_OK(server->Construct(properties));
    return server;
  }

  /// The town's stops of these names, as a request's record set.
  static Ref<IRZServerLocations> Places(std::wstring_view table_name, const std::vector<std::wstring>& names) {
    // Rows go in by the order of `names`, one query for each name, and not by their order in the
    // store. This order decides the visit when a route has no sequence. A name that the town does
    // not have adds no row and raises no error.
    const Ref<Table> source = OpenTable(*project_ / ("town.lms/" + ToUtf8(table_name)));
    const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = source->GetSpatialReference()};
    // Detached rows, as a client sends them.
    const Ref<Table> records =
        Make<RecordSet>(TableDefinition{L"Places", {MakeShapeField(points), {L"Name", FieldType::kString}}});
    for (const std::wstring& name : names) {
      for (const Row& row : source->Search({.where = L"Name = '" + name + L"'"})) {
        records->Insert({{L"Shape", row.ShapeCopy()}, {L"Name", name}});
      }
    }
    const auto set = Make<RZServerRecordSet>();
    Check(set->putref_RecordSet(records));
    return set;
  }

  static Ref<RZServerRouteParams> RouteRequest(RZServer& server, const std::vector<std::wstring>& stops) {
    // The last two arguments are the token of a saved layer and whether its rows come along; here
    // there is neither. The stops are replaced in any case: an empty list gives a record set of no
    // rows, not a request without stops.
    const Ref<RZServerRouteParams> request =
        Require<RZServerRouteParams>(Get(&server, &IRZServer::GetSolverParameters2, L"Route", L"", false));
    Check(request->putref_Stops(Places(L"Stops", stops)));
    Check(request->put_ReturnRoutes(true));
    Check(request->put_ReturnStops(true));
    return request;
  }

  /// A service-area request around the depot with these breaks, in minutes, asking for polygons.
  static Ref<RZServerServiceAreaParams> AreaRequest(RZServer& server, std::vector<double> breaks) {
    const Ref<RZServerServiceAreaParams> request =
        Require<RZServerServiceAreaParams>(Get(&server, &IRZServer::GetSolverParameters2, L"Area", L"", false));
    Check(request->putref_Facilities(Places(L"Stops", {L"Depot"})));
    // The request object answers for the solver's settings as well, so breaks and polygon type are
    // set on the copy that this request carries and not on the published layer.
    const auto settings = Require<IRZServiceAreaSolver>(request);
    Check(settings->put_DefaultBreaks(Make<DoubleArray>(std::move(breaks))));
    Check(settings->put_OutputPolygons(OutputPolygonType::kSimplified));
    Check(request->put_ReturnSAPolygons(true));
    return request;
  }

  /// An OD request from the depot to these destinations.
  static Ref<RZServerODCostMatrixParams> MatrixRequest(RZServer& server,
                                                       const std::vector<std::wstring>& destinations) {
    const Ref<RZServerODCostMatrixParams> request =
        Require<RZServerODCostMatrixParams>(Get(&server, &IRZServer::GetSolverParameters2, L"Matrix", L"", false));
    // One origin is enough for the checks: the cost matrix then has one row, and its cells follow
    // the destinations.
    Check(request->putref_Origins(Places(L"Stops", {L"Depot"})));
    Check(request->putref_Destinations(Places(L"Stops", destinations)));
    return request;
  }

  /// The texts of a solve's messages.
  static std::vector<std::wstring> MessageTexts(IRZServerSolverResults& results) {
    std::vector<std::wstring> texts;
    // The texts keep the order of the messages; code and severity are dropped.
    for (const GPMessage& message : Get(&results, &IRZServerSolverResults::get_SolveMessages)->All()) {
      texts.push_back(message.text);
    }
    return texts;
  }

  /// The route costs of a solve through the server.
  static std::vector<double> Totals(RZServer& server, IRZServerSolverParams& request) {
    Ref<IRZServerSolverResults> results;
    const HRESULT solved = server.Solve(&request, &results);
    // Throws on failure so that it can stand within an expression. Routes are tried first and
    // anything else must be a closest-facility answer; Require throws for the other kinds.
    if (Failed(solved)) throw HrException(solved);
    if (const auto route = As<IRZServerRouteResults>(results)) {
      return Get(route, &IRZServerRouteResults::get_TotalImpedances)->Items();
    }
    return Get(Require<IRZServerClosestFacilityResults>(results), &IRZServerClosestFacilityResults::get_TotalImpedances)
        ->Items();
  }

  // The defaulted comparison is exact, down to the last bit of each cost and vertex. It fits two
  // solves that must take the same path through the code; where a merely equal cost is expected,
  // tests compare `totals` with AreNear.
  struct Answer {
    std::vector<double> totals;
    std::vector<std::wstring> stop_names;
    std::vector<Vertex> route;
    bool operator==(const Answer&) const = default;
  };

  /// A barrier at a point, as a request's record set.
  static Ref<IRZServerLocations> BarrierAt(const Vertex& place) {
    const Ref<Table> stops = OpenTable(*project_ / "town.lms/Stops");
    const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = stops->GetSpatialReference()};
    // The table has nothing but a shape field, so the barrier takes the defaults of its class for
    // the rest. The place is read in the coordinates of the town's stops.
    const Ref<Table> records = CreateMemoryWorkspace()->CreateTable({L"Barriers", {MakeShapeField(points)}});
    records->Insert({{L"Shape", MakePoint(place, stops->GetSpatialReference())}});
    const auto set = Make<RZServerRecordSet>();
    Check(set->putref_RecordSet(records));
    return set;
  }

  static Answer Solve(RZServer& server, IRZServerSolverParams& request) {
    Ref<IRZServerSolverResults> results;
    const HRESULT solved = server.Solve(&request, &results);
    if (Failed(solved)) throw HrException(solved);
    Answer answer;
    answer.totals = Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_TotalImpedances)->Items();
    const Ref<Table> routes = Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_Routes);
    // Routes are required, since the shape is part of the answer that tests compare. Stops may be
    // missing: then `stop_names` stays empty, as for a request that turned them off.
    if (!routes) throw HrException(E_UNEXPECTED, L"The answer holds no routes.");
    for (const Row& row : routes->Search()) {
      const auto vertices = row.Shape()->Vertices();
      // The vertices of several routes would run together in one list. The tests here solve a
      // single route, for which the first two entries are the ends of its first street segment.
      answer.route.insert(answer.route.end(), vertices.begin(), vertices.end());
    }
    const Ref<Table> stops = Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_Stops);
    if (!stops) return answer;
    for (const Row& row : stops->Search()) answer.stop_names.push_back(row.Text(row.FindField(L"Name")));
    return answer;
  }

  /// The results of a route from the depot to the school whose layer the server keeps; their token names the layer.
  static Ref<IRZServerSolverResults> SolveKeepingLayer(RZServer& server) {
    const Ref<RZServerRouteParams> request = RouteRequest(server, {L"Depot", L"School"});
    // The layer is written to the folder for saved layers under a name built from the token, so
    // the caller can open the file itself or hand the token to another server.
    Check(request->put_SaveLayerOnServer(true));
    Ref<IRZServerSolverResults> results;
    Check(server.Solve(request, &results));
    return results;
  }

  /// A line 20 units long across the middle of a route's first street, which crosses that street alone.
  static Ref<Geometry> LineAcrossFirstStreet(const Answer& route, Ref<SpatialReference> reference) {
    const Vertex& a = route.route[0];
    const Vertex& b = route.route[1];
    // Turns the direction of the first segment by a right angle and gives it length 10. From (0,0)
    // to (30,40) the length is 50 and the scale 0.2, so `across` is (-8,6) and the line runs from
    // (23,14) to (7,26), 20 units long. The two vertices have to differ, or the length is zero.
    const double scale = 10 / std::hypot(b.x - a.x, b.y - a.y);
    const Vertex middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const Vertex across{(a.y - b.y) * scale, (b.x - a.x) * scale};
    return MakePolyline({{middle.x - across.x, middle.y - across.y}, {middle.x + across.x, middle.y + across.y}},
                        std::move(reference));
  }

  /// The code and description of a failed solve.
  static std::pair<HRESULT, std::wstring> Refusal(RZServer& server, IRZServerSolverParams& request) {
    Ref<IRZServerSolverResults> results;
    const HRESULT code = server.Solve(&request, &results);
    // Read straight after the solve, because the next call may replace the error that is kept. The
    // text has a meaning for a failed code; after a success it is not to be relied on.
    const std::optional<ErrorInfo> info = GetErrorInfo();
    return {code, info ? info->description : L""};
  }

  static ProjectFolder* project_;
  // One folder for a test, shared by its servers, while the project above is shared by the suite.
  TemporaryFolder layers_;
  Ref<TestHost> host_;
};

ProjectFolder* ServerTest::project_ = nullptr;

TEST_F(ServerTest, EachRequestSolvesItsOwnCopyOfThePublishedLayer) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> a = RouteRequest(*server, {L"Depot", L"School"});
  const Answer first = Solve(*server, *a);

  // Another request with a barrier on the first one's way, other stops, other settings and other answers.
  ASSERT_GE(first.route.size(), 3u);
  const Ref<RZServerRouteParams> b = RouteRequest(*server, {L"Depot", L"Hospital", L"School"});
  // The vertex in the middle of the first route surely lies on its way, so the barrier forces the
  // second request onto other streets if it counts at all.
  Check(b->putref_Barriers(BarrierAt(first.route[first.route.size() / 2])));
  Check(Require<IRZSolverDefinition>(b)->put_RestrictUTurns(UTurnPolicy::kNever));
  Check(b->put_ReturnStops(false));
  const Answer second = Solve(*server, *b);
  EXPECT_NE(second, first);

  const Ref<RZServerRouteParams> again = RouteRequest(*server, {L"Depot", L"School"});
  EXPECT_EQ(Solve(*server, *again), first);
  // The first request object is solved a second time, after two others. This shows both that the
  // server kept nothing from them and that a solve leaves its request usable.
  EXPECT_EQ(Solve(*server, *a), first);

  // The published layer holds none of it.
  Ref<IRZLayer> published;
  ASSERT_OK(server->FindAnalysisLayer(L"Route", &published));
  const Ref<IRZContext> context = Get(published, &IRZLayer::get_Context);
  EXPECT_EQ(GetContextClassTable(*context, L"Stops")->RowCount(), 0);
  EXPECT_EQ(GetContextClassTable(*context, L"Barriers")->RowCount(), 0);

  // The cost is that of a solve of the same stops without the server.
  const Ref<NetworkDataset> network = OpenNetworkDataset(*project_ / "town.lms/main/Streets_ND");
  Analysis direct(network, Create<IRZSolver>(CLSID_RZRouteSolver));
  // The query gives the two stops in the order of the store, not of the list. The direct solve
  // goes through neither host nor request, so an equal cost shows that the server adds nothing of
  // its own.
  for (const Row& stop : OpenTable(*project_ / "town.lms/Stops")->Search({.where = L"Name IN ('Depot', 'School')"})) {
    direct.Add(L"Stops", stop.Shape());
  }
  ASSERT_OK(direct.Solve());
  const std::wstring impedance = Get(direct.settings(), &IRZSolverDefinition::get_ImpedanceAttributeName);
  EXPECT_THAT(first.totals, AreNear(direct.Column<double>(L"Routes", L"Total_" + impedance)));
}

TEST_F(ServerTest, AWarningOfARequestsBarrierIsGivenOnce) {
  const Ref<RZServer> server = Start();
  // Inputs that keep off restricted elements have the network's barriers looked at as each class is loaded.
  const auto off_restricted = [](Ref<IRZServerLocations> places) {
    Check(places->put_DoNotLocateOnRestrictedElements(true));
    return places;
  };
  // Far from the town's streets, so the barrier finds no street and gives one warning. Each
  // request loads more than one class, and a barrier looked at again with each class would give
  // the warning again.
  const Vertex nowhere{1e7, 1e7};
  const Ref<RZServerRouteParams> route = RouteRequest(*server, {L"Depot", L"School"});
  Check(route->putref_Stops(off_restricted(Places(L"Stops", {L"Depot", L"School"}))));
  Check(route->putref_Barriers(BarrierAt(nowhere)));
  const Ref<RZServerODCostMatrixParams> matrix = MatrixRequest(*server, {L"School", L"Hospital"});
  Check(matrix->putref_Origins(off_restricted(Places(L"Stops", {L"Depot"}))));
  Check(matrix->putref_Destinations(off_restricted(Places(L"Stops", {L"School", L"Hospital"}))));
  Check(matrix->putref_Barriers(BarrierAt(nowhere)));
  // The two kinds of request are brought to their common base, since the list in the loop needs
  // one type.
  for (IRZServerSolverParams* request :
       {static_cast<IRZServerSolverParams*>(route.get()), static_cast<IRZServerSolverParams*>(matrix.get())}) {
    Ref<IRZServerSolverResults> results;
    ASSERT_OK(server->Solve(request, &results));
    const std::vector<std::wstring> texts = MessageTexts(*results);
    EXPECT_EQ(std::ranges::count_if(texts, [](const std::wstring& text) { return text.ends_with(L"is unlocated."); }),
              1)
        << ToUtf8(Join(texts, L" | "));
  }
}

/// A request's tracker that counts how often it is asked whether the work may go on, and cancels once it has been asked
/// `allowed` times.
class CountingCancel final : public TrackCancel {
 public:
  explicit CountingCancel(int allowed = std::numeric_limits<int>::max()) : allowed_(allowed) {}

  bool Continue() override {
    // Counts before it decides: with `allowed` 5, the sixth question is the first to get false.
    // The base is asked as well, so a tracker that was cancelled outright stops at the first
    // question whatever its number.
    ++asked;
    return asked <= allowed_ && TrackCancel::Continue();
  }
  int asked = 0;

 private:
  int allowed_;
};

/// The width and the height that a PNG's header gives.
std::pair<uint32_t, uint32_t> PngSize(const Bytes& png) {
  // Reads four bytes with the highest first, as PNG stores numbers: 0, 0, 0, 100 gives 100. The
  // width starts at byte 16, after the eight bytes of the signature and the length and name of the
  // header chunk, and the height follows at 20. Data that is too short throws from `at`.
  const auto word = [&](size_t at) {
    return uint32_t{png.at(at)} << 24 | uint32_t{png.at(at + 1)} << 16 | uint32_t{png.at(at + 2)} << 8 | png.at(at + 3);
  };
  return {word(16), word(20)};
}

TEST_F(ServerTest, ASolveThatAsksForTheMapAnswersAPictureOfTheMapWithTheSolvedRoute) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  Check(request->put_ReturnMap(true));
  Ref<IRZServerSolverResults> results;
  ASSERT_OK(server->Solve(request, &results));
  const auto image = As<carto::MapImage>(Get(results, &IRZServerSolverResults::get_MapImage));
  ASSERT_TRUE(image);
  // The request gives no description of the picture, so these are the size and resolution that the
  // server chooses by itself.
  EXPECT_EQ(PngSize(image->data), std::pair(100u, 100u));
  EXPECT_EQ(image->dpi, 150);
  // It shows the stops with room around them.
  const Ref<Table> stops = Get(Require<IRZServerRecordSet>(Get(request, &IRZServerRouteParams::get_Stops)),
                               &IRZServerRecordSet::get_RecordSet);
  for (const Row& stop : stops->Search()) {
    // A negative expansion shrinks the extent by 50 on each side, so a stop has to lie at least
    // that far inside the edge of the picture.
    const Vertex at = stop.Shape()->Vertices().front();
    EXPECT_TRUE(image->extent->Bounds().Expanded(-50).Contains(at)) << at.x << " " << at.y;
  }
  EXPECT_THAT(host_->log, Contains(L"13005 RZLayer [Route]: Generated map image."));

  // Over the same area, the map without the solved route looks otherwise.
  const auto area = Make<carto::MapDescription>();
  area->map_area = image->extent;
  // The second solve is held to the area of the first picture. Only then can it be compared with a
  // plain export, which would otherwise differ by its extent and not by the route.
  Check(request->putref_MapDescription(area));
  results.reset();
  ASSERT_OK(server->Solve(request, &results));
  const auto with_route = As<carto::MapImage>(Get(results, &IRZServerSolverResults::get_MapImage));
  const auto without =
      Make<carto::MapServer>(host_->map(), L"Town")->ExportMapImage(*area, *CreateDefaultImageDescription());
  EXPECT_EQ(PngSize(without->data), PngSize(with_route->data));
  EXPECT_NE(without->data, with_route->data);
}

TEST_F(ServerTest, APictureNeedsAMapDescriptionAnAreaAndAMapServer) {
  const Ref<RZServer> server = Start();
  Ref<IRZLayer> published;
  ASSERT_OK(server->FindAnalysisLayer(L"Route", &published));
  // A layer without sublayers has no area of interest.
  const auto bare = Create<IRZLayer>(CLSID_RZLayer);
  // The layer shares the published context, so it has a network and a solver but nothing to draw.
  ASSERT_OK(bare->putref_Context(Get(published, &IRZLayer::get_Context)));
  const auto map_server = Make<carto::MapServer>(host_->map(), L"Town");
  const auto with_area = Make<carto::MapDescription>();
  const Ref<NetworkDataset> network = Get(Get(published, &IRZLayer::get_Context), &IRZContext::get_NetworkDataset);
  with_area->map_area = MakeEnvelope({536000, 5220000, 538000, 5221500}, network->GetSpatialReference());
  struct Case {
    IRZLayer* layer;
    carto::MapServer* server;
    Ref<carto::MapDescription> description;
    HRESULT code;
    std::wstring_view text;
  };
  // The order of the checks shows here: with a map server but no description, the server's default
  // description is tried and the empty area is the fault; without both, the missing description is
  // told first; with a description, the missing map server is.
  const Case cases[] = {
      {bare.get(), map_server.get(), nullptr, kEmptyMapExtent, L"Map extent used to export map image is empty."},
      {bare.get(), nullptr, nullptr, kNoMapDescription,
       L"Input MapDescription is NULL and default MapDescription could not be created."},
      {bare.get(), nullptr, with_area, kNoMapServer, L"Could not access MapServer."},
  };
  for (const Case& test : cases) {
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot"});
    Check(request->putref_MapDescription(test.description));
    try {
      ExportMapImage({.layer = *test.layer, .name = L"Route", .server = test.server, .host = host_.get()}, *request);
      ADD_FAILURE() << ToUtf8(test.text);
    } catch (const HrException& refusal) {
      EXPECT_EQ(refusal.Code(), test.code);
      EXPECT_EQ(refusal.GetErrorDescription(), test.text);
    }
  }

  // A solve that asks for a picture where there is no map server fails with the reason.
  host_->draws_maps = false;
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  Check(request->put_ReturnMap(true));
  const auto [code, text] = Refusal(*server, *request);
  EXPECT_EQ(code, kNoMapDescription);
  EXPECT_THAT(ToUtf8(text), HasSubstr("default MapDescription could not be created"));
}

TEST_F(ServerTest, TheHostsCancelOfTheRequestReachesTheSolve) {
  const Ref<RZServer> server = Start();
  // Has no limit and so cancels nothing; the count alone shows that the solve asked the host's
  // tracker.
  const auto running = Make<CountingCancel>();
  host_->cancel = running;
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  Ref<IRZServerSolverResults> results;
  ASSERT_OK(server->Solve(request.get(), &results));
  EXPECT_GT(running->asked, 0);

  // A request that its host cancels, as its time limit does, ends without an answer.
  const auto ended = Make<CountingCancel>();
  // Already cancelled when the solve begins, so the first question ends it. The answer was reset
  // before, which makes the null at the end a statement about this solve.
  ended->Cancel();
  host_->cancel = ended;
  results.reset();
  EXPECT_EQ(server->Solve(request.get(), &results), kSolveTimeExceeded);
  EXPECT_FALSE(results);
}

TEST_F(ServerTest, ARequestWhoseTimeRunsOutAsItsDirectionsAreWrittenSaysSo) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  Check(request->put_ReturnDirections(false));
  // The first solve, without directions, is a measurement: it counts how often a route alone asks
  // whether it may go on.
  const auto solving = Make<CountingCancel>();
  host_->cancel = solving;
  Ref<IRZServerSolverResults> results;
  ASSERT_OK(server->Solve(request.get(), &results));

  // The time runs out once the route is solved, before its directions are written.
  Check(request->put_ReturnDirections(true));
  // Allows as many questions as the route took. If that was 12, the thirteenth is refused, and it
  // can come only from the writing of the directions. This needs a solve that asks equally often
  // each time.
  const auto ending = Make<CountingCancel>(solving->asked);
  host_->cancel = ending;
  const auto [code, text] = Refusal(*server, *request);
  EXPECT_GT(ending->asked, solving->asked);
  EXPECT_EQ(code, kSolveTimeExceeded);
  EXPECT_EQ(text, L"Solve operation exceeded time limit.");
}

/// The REST face of a started server object, as travexor-server gives it one.
class RestOfServer final : public LocalService {
 public:
  /// `streets`, when given, is published as the network dataset layer "Streets".
  RestOfServer(RZServer& server, IRZServerHost& host, Ref<NetworkDataset> streets = nullptr)
      : server_(server),
        host_(host),
        properties_(Get(&server, &IRZServerImpl::get_Properties)),
        streets_(std::move(streets)) {}

  // The properties are fetched once at construction and kept, so this face belongs to the one
  // server that it was made for.
  IRZServerProperties& Properties() override { return *properties_; }
  std::wstring Description() override { return L""; }
  std::vector<std::wstring> LayerNames(ServerLayerType type) override {
    // The REST and the SOAP side each have their own enumeration of layer kinds. The cast relies
    // on equal numbers in both, so a kind added to one has to get the same number in the other.
    return Get(&server_, &IRZServer::GetRZLayerNames, static_cast<ServerLayerKind>(type))->Items();
  }
  std::vector<std::wstring> NetworkDatasetLayerNames() override {
    return streets_ ? std::vector<std::wstring>{L"Streets"} : std::vector<std::wstring>{};
  }
  Ref<IRZContext> FindAnalysisContext(std::wstring_view name) override {
    Ref<IRZLayer> layer;
    // An unknown layer becomes a null context instead of an error, and the caller decides what
    // that means.
    if (Failed(server_.FindAnalysisLayer(name, &layer))) return nullptr;
    return Get(layer, &IRZLayer::get_Context);
  }
  Ref<NetworkDataset> LayerNetwork(std::wstring_view name) override {
    // The dataset layer is looked up before the analysis layers, so an analysis layer named like
    // it would not be reached here. The name is compared without regard to case.
    if (streets_ && EqualsNoCase(name, L"Streets")) return streets_;
    return Get(FindAnalysisContext(name), &IRZContext::get_NetworkDataset);
  }
  Ref<IUnknown> CopyLayerSolverParams(std::wstring_view name) override {
    // The default parameters are kept by the server and shared by its requests, so a request gets
    // a copy that it may change.
    return CopyForRequest(*Get(&server_, &IRZServerImpl::GetDefaultParameters, name));
  }
  Ref<IRZServerSolverResults> Solve(RestSolveRequest& request, const RequestEnvironment&, TrackCancel&) override {
    // The environment and the tracker of the call are left aside here; the solve takes its tracker
    // from the server's host.
    return SolveRestRequest(server_, request);
  }
  IRZServerHost* Host() override { return &host_; }
  bool PortalTravelModes(const RequestEnvironment&, Json&, std::wstring&) override { return false; }

 private:
  // References, not owners. When a test starts another server, this object has to be made anew,
  // because Start lets go of the old host.
  RZServer& server_;
  IRZServerHost& host_;
  Ref<IRZServerProperties> properties_;
  Ref<NetworkDataset> streets_;
};

/// A server that publishes, beside the town's layers, the route layer "Hill" on streets that rise to the east, and
/// its REST face. The service logs its performance metrics.
class RestOnAHill : public ServerTest {
 protected:
  RestOnAHill() {
    const auto solver = Create<IRZSolver>(CLSID_RZRouteSolver);
    // The pattern lists the classes and fields that the solver wants for this network; the context
    // made from it has its tables in the workspace of the hill, beside the network.
    const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, hill_->Describe(), L"Hill");
    const Ref<IRZContext> context = CreateSolverContext(*solver, *hill_.workspace(), *pattern, L"Hill");
    // The service logs its metrics, which the tests of figures count. The layer is added while the
    // map is prepared, before the server looks at it.
    server_ = Start({{L"LogPerformanceMetrics", L"true"}}, [&](carto::Map& map) {
      const auto network = carto::GetDataConnectionFromDataset(*hill_.network());
      map.Add(*CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, L"Hill", network, map), *context, map));
    });
    rest_.emplace(*server_, *host_, hill_.network());
  }

  /// A solve from a place on AB whose coordinates have many decimals to F, with these further members.
  Json SolveUphill(std::wstring_view members, int status = 200) {
    // The start is moved 37.654321 units to the east along AB, which gives coordinates that
    // rounding to one decimal visibly changes. `members` goes in straight after the stops, so it
    // begins with its own comma, as in `,"returnZ":true`.
    const Vertex a = hill_.Point('A')->Vertices().front();
    const Vertex f = hill_.Point('F')->Vertices().front();
    return Answer(L"networkLayers/Hill/solve",
                  Format(LR"({{"stops":"{},{};{},{}"{}}})", a.x + 37.654321, a.y, f.x, f.y, members), status);
  }

  Json Answer(std::wstring resource, std::wstring input, int status = 200) {
    // A new service object for each request, as no state is to pass from one to the next by way of
    // it. The resource is split at its slashes; the status is checked here, so callers get a body
    // whose status they named.
    RestService rest(*rest_, {});
    const RestAnswer answer = rest.Answer({Split(resource, L'/'), std::move(input), L"json"});
    EXPECT_EQ(answer.status, status) << answer.body.ToUtf8();
    return answer.body;
  }

  /// The same way as a request that does not come through the REST handler, such as a SOAP one, with its directions
  /// as feature sets.
  Ref<RZServerRouteParams> SoapUphill() {
    const Ref<RZServerRouteParams> request =
        Require<RZServerRouteParams>(Get(server_, &IRZServer::GetSolverParameters2, L"Hill", L"", false));
    const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = hill_->GetSpatialReference()};
    // Only shapes are given. The rows are inserted in the order of the visit, the moved point near
    // A first and F second.
    const Ref<Table> records = Make<RecordSet>(TableDefinition{L"Places", {MakeShapeField(points)}});
    Vertex a = hill_.Point('A')->Vertices().front();
    a.x += 37.654321;
    records->Insert({{L"Shape", MakePoint(a, hill_->GetSpatialReference())}});
    records->Insert({{L"Shape", hill_.Point('F')}});
    const auto stops = Make<RZServerRecordSet>();
    Check(stops->putref_RecordSet(records));
    Check(request->putref_Stops(stops));
    Check(request->put_ReturnDirections(true));
    // Both switches are needed: the first asks for directions at all, the second for their form as
    // points and lines. Z values and precision are left alone, so the server's own defaults show
    // in the answer.
    Check(request->put_ReturnDirectionFeatureSets(true));
    return request;
  }

  static bool HasZ(const Json& feature_set) {
    // Looks at the first feature and lets it stand for the set; a set without features is not
    // expected here.
    return GeometryFromJson(feature_set[L"features"][0][L"geometry"])->HasZ();
  }

  TemporaryFolder folder_;
  // Stored in `folder_`, which is declared first and therefore outlives the network. The heights
  // rise towards the east, so a path from A to F has real Z values.
  TestNetwork hill_ = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                          .Rising()
                          .Build(CreateWorkspace(PathText(folder_.path() / "hill.lms")));
  Ref<RZServer> server_;
  std::optional<RestOfServer> rest_;
};

TEST_F(RestOnAHill, DirectionFeatureSetsKeepZValuesAndDecimalsAsTheRoutesDo) {
  const std::wstring sets = LR"(,"returnDirections":true,"directionsOutputType":"kovuDOTFeatureSets")";
  // The cases are a request that does not speak of Z, one that declines it and one that asks for
  // it. The first two must answer alike, and the directions must follow the routes in each.
  for (const auto& [members, with_z] :
       {std::pair{L"", false}, {LR"(,"returnZ":false)", false}, {LR"(,"returnZ":true)", true}}) {
    const Json answer = SolveUphill(sets + members);
    EXPECT_EQ(HasZ(answer[L"routes"]), with_z) << members;
    EXPECT_EQ(HasZ(answer[L"directionPoints"]), with_z) << members;
    EXPECT_EQ(HasZ(answer[L"directionLines"]), with_z) << members;
  }

  const auto depart = [](const Json& answer) {
    return GeometryFromJson(answer[L"directionPoints"][L"features"][0][L"geometry"])->ToPoint();
  };
  const Vertex exact = depart(SolveUphill(sets + LR"(,"returnZ":true)"));
  const Vertex rounded = depart(SolveUphill(sets + LR"(,"returnZ":true,"geometryPrecision":1,"geometryPrecisionZ":2)"));
  // Guards the test itself: if the exact coordinate had just one decimal, rounding would change
  // nothing and the checks below would pass without proof.
  ASSERT_NE(exact.x, std::round(exact.x * 10) / 10);
  EXPECT_DOUBLE_EQ(rounded.x, std::round(exact.x * 10) / 10);
  EXPECT_DOUBLE_EQ(rounded.y, std::round(exact.y * 10) / 10);
  // Z has its own precision, two decimals, while x and y are held to one: three checks, two
  // settings.
  EXPECT_DOUBLE_EQ(rounded.z, std::round(exact.z * 100) / 100);
}

TEST_F(RestOnAHill, CompactDirectionsKeepZValuesAsAskedAndASolveWithoutDirectionsHasNone) {
  for (const bool with_z : {false, true}) {
    const Json answer =
        SolveUphill(Format(LR"(,"returnDirections":true,"directionsOutputType":"kovuDOTComplete",
                                              "returnZ":{})",
                           with_z));
    const Json& route = answer[L"directions"][0];
    EXPECT_EQ(route.Get(L"hasZ", false), with_z);
    // The flag is read from the head of the compressed text itself, so the member hasZ and the
    // geometry that it describes are checked apart.
    const std::wstring shape = route[L"features"][0][L"compressedGeometry"].AsString();
    EXPECT_EQ(ReadCompressedGeometryFlags(shape).has_z, with_z) << shape;
  }
  const Json plain = SolveUphill(LR"(,"returnDirections":false,"returnZ":true)");
  EXPECT_TRUE(HasZ(plain[L"routes"]));
  for (const wchar_t* member : {L"directions", L"directionPoints", L"directionLines"}) {
    EXPECT_FALSE(plain.Has(member)) << member;
  }
}

TEST_F(RestOnAHill, ARequestThatLeavesDirectionsAloneGetsThemOnlyFromALayerThatGivesThem) {
  // The same streets published again as "Quiet", whose solver has its directions turned off.
  const auto solver = Create<IRZSolver>(CLSID_RZRouteSolver);
  // Turned off in the solver before the context is made from it, so the published layer carries
  // the setting.
  Check(Require<IRZSolverDirectionsDefinition>(solver)->put_DirectionsEnabled(false));
  const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, hill_->Describe(), L"Quiet");
  const Ref<IRZContext> quiet = CreateSolverContext(*solver, *hill_.workspace(), *pattern, L"Quiet");
  server_ = Start({}, [&](carto::Map& map) {
    const auto network = carto::GetDataConnectionFromDataset(*hill_.network());
    map.Add(*CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*quiet, L"Quiet", network, map), *quiet, map));
  });
  // Has to follow the new start directly: the old object still refers to the server and the host
  // that were just replaced.
  rest_.emplace(*server_, *host_, hill_.network());

  const Vertex a = hill_.Point('A')->Vertices().front();
  const Vertex f = hill_.Point('F')->Vertices().front();
  const std::wstring stops = Format(LR"({{"stops":"{},{};{},{}")", a.x, a.y, f.x, f.y);
  // The request says nothing of directions, so the layer's setting decides; the next one asks for
  // them, and that outweighs the layer.
  const Json plain = Answer(L"networkLayers/Quiet/solve", stops + L"}");
  EXPECT_TRUE(plain.Has(L"routes"));
  EXPECT_FALSE(plain.Has(L"directions"));
  const Json asked = Answer(L"networkLayers/Quiet/solve", stops + LR"(,"returnDirections":true})");
  EXPECT_TRUE(asked.Has(L"directions"));
}

TEST_F(RestOnAHill, TheRestHandlerTimesTheSolveFromReadingItsJsonToWritingItAndTheServiceLogsTheFigures) {
  const Json answer = SolveUphill(LR"(,"overrides":{"returnPerformanceMetrics":true})");
  std::vector<std::wstring> figures;
  // The figures travel as an ordinary message whose description is a JSON text. It is picked out
  // by its code, since other messages may stand beside it.
  for (const Json& message : answer[L"messages"].items()) {
    if (message[L"code"].AsInt64() == 30349) figures.push_back(message[L"description"].AsString());
  }
  ASSERT_EQ(figures.size(), 1u);
  const std::optional<Json> metrics = Json::TryParse(figures[0]);
  ASSERT_TRUE(metrics);
  for (const wchar_t* stage : {L"ElapsedTimeInSeconds", L"JsonDeserializationTimeInSeconds", L"SolveTimeInSeconds",
                               L"JsonSerializationTimeInSeconds"}) {
    EXPECT_TRUE(metrics->Has(stage)) << stage;
  }
  // The elapsed time covers the whole request and so cannot be shorter than the solve within it.
  EXPECT_GE((*metrics)[L"ElapsedTimeInSeconds"].AsDouble(), (*metrics)[L"SolveTimeInSeconds"].AsDouble());
  const std::vector<TestHost::Entry> logged = host_->EntriesWithCode(13033);
  ASSERT_EQ(logged.size(), 1u);
  // The message and the log line are the same text: the figures are written once and handed to
  // both.
  EXPECT_EQ(logged[0].text, figures[0]);
}

TEST_F(RestOnAHill, ASoapSolveAfterARestOneThatSucceededOrFailedTimesItselfAndKeepsItsZValuesAndDecimals) {
  // Each REST request leaves the server's options without Z and with one decimal; the second fails in the solve, the
  // third before the solve can start.
  const std::wstring asks =
      LR"(,"returnDirections":true,"directionsOutputType":"kovuDOTFeatureSets")"
      LR"(,"returnZ":false,"geometryPrecision":1)";
  // The three ways in which a REST request can end before a SOAP one follows. Each sets no Z and
  // one decimal, so a setting that was left behind would show in the next answer.
  const std::pair<const char*, std::function<void()>> rest_requests[] = {
      {"solved", [&] { SolveUphill(asks); }},
      {"failing solve", [&] { Answer(L"networkLayers/Hill/solve", LR"({"stops":"1,1")" + asks + L"}", 400); }},
      {"unusable parameters", [&] {
         RestSolveRequest request;
         request.return_z = false;
         request.precision.xy = 1;
         // An empty property set is not an object of solver parameters, so the request throws
         // after its options were given but before there is a solve.
         request.parameters = Make<PropertySet>();
         EXPECT_THROW(SolveRestRequest(*server_, request), HrException);
       }}};
  for (const auto& [case_name, rest_request] : rest_requests) {
    rest_request();
    // Counted after the REST request, because that may have logged figures of its own. What is
    // compared is the one line that the SOAP solve adds.
    const size_t logged = host_->EntriesWithCode(13033).size();
    Ref<IRZServerSolverResults> results;
    ASSERT_OK(server_->Solve(SoapUphill().get(), &results)) << case_name;

    Variant bytes;
    ASSERT_OK(Require<IRZServerSolverResultsImpl>(results)->get_DirectionPoints(&bytes)) << case_name;
    ASSERT_TRUE(bytes.GetBytes()) << case_name;
    // The points come as bytes that hold UTF-8 JSON without an ending zero, so the length is
    // passed along.
    const Json points = Json::ParseUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.GetBytes()->data()), bytes.GetBytes()->size()));
    const Ref<Geometry> depart = GeometryFromJson(points[L"features"][0][L"geometry"]);
    EXPECT_TRUE(depart->HasZ()) << case_name;
    EXPECT_NE(depart->ToPoint().x, std::round(depart->ToPoint().x * 10) / 10) << case_name;

    // Its own figures, with no JSON stages; the service logs them.
    const std::vector<TestHost::Entry> figures = host_->EntriesWithCode(13033);
    ASSERT_EQ(figures.size(), logged + 1) << case_name;
    EXPECT_THAT(figures.back().text, HasSubstr(L"SolveTimeInSeconds")) << case_name;
    // The stage of reading JSON belongs to REST. Its name in these figures would mean that times
    // of the earlier request were still there.
    EXPECT_THAT(figures.back().text, Not(HasSubstr(L"JsonDeserializationTimeInSeconds"))) << case_name;
  }
}

TEST_F(RestOnAHill, LocateLogsItsFiguresAndReturnsThemOnlyWhenAsked) {
  const Vertex a = hill_.Point('A')->Vertices().front();
  // A little beside A, close enough to the streets to be located, so the answer has exactly one
  // location.
  const std::wstring points = Format(LR"("inputLocations":"{},{}")", a.x + 3, a.y + 2);
  for (const bool returned : {false, true}) {
    const Json answer = Answer(L"networkLayers/Streets/locate",
                               Format(LR"({{{},"overrides":{{"returnPerformanceMetrics":{}}}}})", points, returned));
    ASSERT_EQ(answer[L"outputLocations"][L"features"].size(), 1u) << answer.ToUtf8();
    const std::vector<TestHost::Entry> logged = host_->EntriesWithCode(13033);
    // Both rounds use one host, so its lines add up: one after the first request, two after the
    // second. The log gets the figures each time, the client only when it asked.
    ASSERT_EQ(logged.size(), returned ? 2u : 1u);
    EXPECT_THAT(logged.back().text, HasSubstr(L"GetLayerTimeInSeconds"));
    const Json& messages = answer[L"messages"];
    ASSERT_EQ(messages.size(), returned ? 1u : 0u) << answer.ToUtf8();
    if (returned) {
      EXPECT_EQ(messages[0][L"description"].AsString(), logged.back().text);
    }
  }
}

TEST_F(ServerTest, AClosestFacilityLayerFindsTheNearerFacilityOfTheRequest) {
  const Ref<RZServer> server = Start();
  Ref<StringArray> names;
  ASSERT_OK(server->GetRZLayerNames(ServerLayerKind::kClosestFacility, &names));
  ASSERT_EQ(names->Items(), std::vector<std::wstring>{L"Closest"});

  const auto closest = [&](const std::vector<std::wstring>& facilities) {
    // The parameters are taken from the server for each call, so a list of facilities from one
    // comparison does not stay for the next.
    const Ref<RZServerClosestFacilityParams> request =
        Require<RZServerClosestFacilityParams>(Get(server, &IRZServer::GetSolverParameters2, L"Closest", L"", false));
    Check(request->putref_Facilities(Places(L"Stops", facilities)));
    Check(request->putref_Incidents(Places(L"Stops", {L"School"})));
    Check(request->put_ReturnCFRoutes(true));
    return Totals(*server, *request);
  };
  const auto route = [&](std::wstring_view facility) {
    // The route runs from the school to the facility, the direction in which the costs are to be
    // compared with those of the incident.
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"School", std::wstring(facility)});
    return Totals(*server, *request).at(0);
  };
  const double to_depot = route(L"Depot");
  const double to_sawmill = route(L"Sawmill");
  // With equal costs, either facility would give the same total and the choice of the nearer one
  // could not be seen.
  ASSERT_NE(to_depot, to_sawmill);
  EXPECT_THAT(closest({L"Depot", L"Sawmill"}), AreNear(std::vector<double>{std::min(to_depot, to_sawmill)}));
  EXPECT_THAT(closest({L"Depot"}), AreNear(std::vector<double>{to_depot}));
}

TEST_F(ServerTest, AClosestFacilityRequestFindsNoMoreFacilitiesThanTheServiceAllows) {
  const Ref<RZServer> server = Start({{L"ClosestFacility_MaxFacilitiesToFind", L"1"}});
  for (const int32_t count : {1, 2}) {
    SCOPED_TRACE(count);
    const Ref<RZServerClosestFacilityParams> request =
        Require<RZServerClosestFacilityParams>(Get(server, &IRZServer::GetSolverParameters2, L"Closest", L"", false));
    Check(request->putref_Facilities(Places(L"Stops", {L"Depot", L"Sawmill"})));
    Check(request->putref_Incidents(Places(L"Stops", {L"School"})));
    // Two facilities are given in both rounds. The limit concerns how many are to be found, so a
    // count of 1 passes although 2 are loaded.
    Check(Require<IRZClosestFacilitySolver>(request)->put_DefaultTargetFacilityCount(count));
    const auto [code, text] = Refusal(*server, *request);
    if (count == 1) {
      EXPECT_OK(code);
    } else {
      EXPECT_EQ(code, kTooManyFacilitiesToFind);
      EXPECT_THAT(ToUtf8(text), HasSubstr("Attempted to find 2, but only 1 allowed."));
    }
  }
}

TEST_F(ServerTest, AClosestFacilityRequestWithoutTheHierarchyIsCutOffWhereTheServiceWouldForceIt) {
  // Twice 10 km at 50 km/h is 24 minutes: a cutoff that is not set or is longer becomes that; a shorter one stays.
  const Ref<RZServer> server = Start({{L"ClosestFacility_ForceHierarchyBeyondDistance", L"10"},
                                      {L"ClosestFacility_ForceHierarchyBeyondDistanceUnits", L"kovuKilometers"}});
  const struct {
    Variant cutoff;
    std::wstring logged;
  } cases[] = {
      {Variant(), L"Setting an implicit default cutoff to 24.000000 (kovuRZUMinutes)."},
      {Variant(300.0), L"Overriding default cutoff of 300.000000 to 24.000000 (kovuRZUMinutes)."},
      {Variant(10.0), L""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(ToUtf8(test.logged));
    const Ref<RZServerClosestFacilityParams> request =
        Require<RZServerClosestFacilityParams>(Get(server, &IRZServer::GetSolverParameters2, L"Closest", L"", false));
    Check(request->putref_Facilities(Places(L"Stops", {L"Depot", L"Sawmill"})));
    Check(request->putref_Incidents(Places(L"Stops", {L"School"})));
    // Turning the hierarchy off is what makes the service step in; the cutoff is put on such a
    // request so that it cannot search as far as where the hierarchy would be forced.
    Check(Require<IRZSolverDefinition>(request)->put_UseHierarchy(false));
    Check(Require<IRZClosestFacilitySolver>(request)->put_DefaultCutoff(test.cutoff));
    // The three requests share one host, so the lines are counted before and after. The last case
    // expects no new line, as its cutoff of 10 is already below 24.
    const size_t before = host_->EntriesWithCode(13028).size();
    Ref<IRZServerSolverResults> results;
    ASSERT_OK(server->Solve(request, &results));
    const std::vector<TestHost::Entry> logged = host_->EntriesWithCode(13028);
    if (test.logged.empty()) {
      EXPECT_EQ(logged.size(), before);
    } else {
      ASSERT_EQ(logged.size(), before + 1);
      EXPECT_EQ(logged.back().text, test.logged);
    }
  }
  // Places further apart than the distance have the hierarchy forced on them, and then no cutoff.
  const Ref<RZServer> near = Start({{L"ClosestFacility_ForceHierarchyBeyondDistance", L"1"},
                                    {L"ClosestFacility_ForceHierarchyBeyondDistanceUnits", L"kovuMeters"}});
  const Ref<RZServerClosestFacilityParams> request =
      Require<RZServerClosestFacilityParams>(Get(near, &IRZServer::GetSolverParameters2, L"Closest", L"", false));
  Check(request->putref_Facilities(Places(L"Stops", {L"Depot", L"Sawmill"})));
  Check(request->putref_Incidents(Places(L"Stops", {L"School"})));
  Check(Require<IRZSolverDefinition>(request)->put_UseHierarchy(false));
  EXPECT_EQ(Totals(*near, *request).size(), 1u);
  EXPECT_EQ(host_->EntriesWithCode(13013).size(), 1u);
  EXPECT_TRUE(host_->EntriesWithCode(13028).empty());
}

// A route request's own RouteCutoff override holds only where it cuts the search off sooner than the service would.
TEST_F(ServerTest, ARouteRequestWithoutTheHierarchyIsCutOffWhereTheServiceWouldForceIt) {
  const Ref<RZServer> server = Start({{L"Route_ForceHierarchyBeyondDistance", L"10"},
                                      {L"Route_ForceHierarchyBeyondDistanceUnits", L"kovuKilometers"}});
  const std::wstring set = L"Setting RouteCutoff override to 24.000000 (kovuRZUMinutes).";
  const struct {
    Variant cutoff;
    std::wstring logged;
  } cases[] = {
      {Variant(), set},
      {Variant(10.0),
       L"Skip setting RouteCutoff override to 24.000000 (kovuRZUMinutes) as it is already set to "
       L"10.000000."},
      {Variant(300.0), set},
      {Variant(-1.0), set},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(ToUtf8(test.logged));
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(Require<IRZSolverDefinition>(request)->put_UseHierarchy(false));
    // For an empty value no overrides are put at all, which is the request of a client that does
    // not know them; the others set the one override.
    if (!test.cutoff.IsEmpty()) {
      const auto overrides = Make<PropertySet>();
      overrides->SetProperty(L"RouteCutoff", test.cutoff);
      Check(Require<IRZSolverOverrides>(request)->put_SolverOverrides(overrides));
    }
    const size_t before = host_->EntriesWithCode(13028).size();
    Ref<IRZServerSolverResults> results;
    ASSERT_OK(server->Solve(request, &results));
    const std::vector<TestHost::Entry> logged = host_->EntriesWithCode(13028);
    ASSERT_EQ(logged.size(), before + 1);
    EXPECT_EQ(logged.back().text, test.logged);
  }
}

TEST_F(ServerTest, AServiceAreaLayerAnswersAPolygonForEachBreak) {
  const Ref<RZServer> server = Start();
  Ref<IRZServerSolverResults> results;
  // One facility with breaks at 1 and 3 gives two polygons.
  ASSERT_OK(server->Solve(AreaRequest(*server, {1, 3}), &results));
  const Ref<Table> polygons =
      Get(Require<IRZServerServiceAreaResults>(results), &IRZServerServiceAreaResults::get_SAPolygons);
  ASSERT_TRUE(polygons);
  EXPECT_EQ(polygons->RowCount(), 2);

  // The layer's next request starts from the published breaks, not from these.
  const Ref<RZServerServiceAreaParams> next =
      Require<RZServerServiceAreaParams>(Get(server, &IRZServer::GetSolverParameters2, L"Area", L"", false));
  // Parameters asked for afterwards come from the published layer. Had the solve written its
  // breaks into the layer, they would be found here.
  EXPECT_NE(Get(Require<IRZServiceAreaSolver>(next), &IRZServiceAreaSolver::get_DefaultBreaks)->Items(),
            (std::vector<double>{1, 3}));
}

TEST_F(ServerTest, AServiceAreaRequestIsHeldToTheServicesBreaksOutputsAndTrimDistance) {
  struct Case {
    std::map<std::wstring, std::wstring> properties;
    std::vector<double> breaks;
    std::function<void(IRZServiceAreaSolver&)> ask;
    HRESULT code;
    std::string text;
  };
  // The changes that a case makes to an otherwise plain request. They run after the request was
  // made and so replace its simplified polygons or add to them.
  const auto none = [](IRZServiceAreaSolver&) {};
  const auto detailed = [](IRZServiceAreaSolver& area) {
    Check(area.put_OutputPolygons(OutputPolygonType::kDetailed));
  };
  const auto lines = [](IRZServiceAreaSolver& area) { Check(area.put_OutputLines(OutputLineType::kTrueShape)); };
  // Both are needed for the limit to bear on the request: the trimming itself and its distance,
  // 200 here, which the cases hold against 150 and 200.
  const auto trim = [](IRZServiceAreaSolver& area) {
    Check(area.put_TrimOuterPolygon(true));
    Check(area.put_TrimPolygonDistance(200));
  };
  // A limit admits its own value and refuses what is beyond. Limits in other units are turned into
  // the minutes of the breaks: half an hour is 30.00, so 45 is refused, and a day is 1440.00, so
  // 1441 is. A separate limit bears on detailed polygons and another on lines, each with its own
  // text.
  const Case cases[] = {
      {{{L"ServiceArea_MaxBreaks", L"2"}}, {1, 2}, none, S_OK, ""},
      {{{L"ServiceArea_MaxBreaks", L"2"}}, {1, 2, 3}, none, E_INVALIDARG, "The number of breaks specified, 3"},
      {{{L"ServiceArea_MaxBreakValue_Time", L"2"}, {L"ServiceArea_MaxBreakValue_TimeUnits", L"kovuTimeUnitsMinutes"}},
       {2},
       none,
       S_OK,
       ""},
      {{{L"ServiceArea_MaxBreakValue_Time", L"2"}, {L"ServiceArea_MaxBreakValue_TimeUnits", L"kovuTimeUnitsMinutes"}},
       {1, 2.5},
       none,
       kBreakValueTooLarge,
       "The break value, 2.50 is greater than the maximum break value allowed, 2.00."},
      // A limit without its units is none.
      {{{L"ServiceArea_MaxBreakValue_Time", L"2"}}, {3}, none, S_OK, ""},
      {{{L"ServiceArea_MaxBreakValue_DetailedPolygons_Time", L"0.5"},
        {L"ServiceArea_MaxBreakValue_DetailedPolygons_TimeUnits", L"kovuTimeUnitsHours"}},
       {45},
       detailed,
       kBreakValueTooLarge,
       "exceeds the threshold, 30.00, set to generate detailed polygons."},
      {{{L"ServiceArea_MaxBreakValue_ServiceAreaLines_Time", L"1"},
        {L"ServiceArea_MaxBreakValue_ServiceAreaLines_TimeUnits", L"kovuTimeUnitsMinutes"}},
       {2},
       lines,
       kBreakValueTooLarge,
       "set to generate service area lines."},
      {{{L"ServiceArea_AllowDetailedPolygons", L"false"}}, {1}, detailed, E_INVALIDARG, "detailed polygons"},
      {{{L"ServiceArea_AllowLines", L"false"}}, {1}, lines, E_INVALIDARG, "service area lines"},
      {{{L"ServiceArea_MaxPolygonTrimDistance", L"150"}, {L"ServiceArea_MaxPolygonTrimDistanceUnits", L"kovuMeters"}},
       {1},
       trim,
       kTrimDistanceTooLarge,
       "cannot be greater than 150.00 meters."},
      {{{L"ServiceArea_MaxPolygonTrimDistance", L"150"}}, {1}, trim, S_OK, ""},
      {{{L"ServiceArea_MaxPolygonTrimDistance", L"200"}, {L"ServiceArea_MaxPolygonTrimDistanceUnits", L"kovuMeters"}},
       {1},
       trim,
       S_OK,
       ""},
      // A limit in days, turned into the minutes of the breaks.
      {{{L"ServiceArea_MaxBreakValue_Time", L"1"}, {L"ServiceArea_MaxBreakValue_TimeUnits", L"kovuTimeUnitsDays"}},
       {1441},
       none,
       kBreakValueTooLarge,
       "The break value, 1441.00 is greater than the maximum break value allowed, 1440.00."},
      {{{L"ServiceArea_MaxFacilities", L"0"}}, {1}, none, kTooManyInputs, "loaded into Facilities"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    // The properties are read when the server is started, so each case needs a server of its own.
    const Ref<RZServer> server = Start(test.properties);
    const Ref<RZServerServiceAreaParams> request = AreaRequest(*server, test.breaks);
    test.ask(*Require<IRZServiceAreaSolver>(request));
    const auto [code, text] = Refusal(*server, *request);
    EXPECT_EQ(code, test.code);
    // The text is compared for failures alone, since no error text belongs to a request that was
    // solved.
    if (Failed(test.code)) {
      EXPECT_THAT(ToUtf8(text), HasSubstr(test.text));
    }
  }
}

// The limits hold for the breaks of each facility in every form that the solver reads them.
TEST_F(ServerTest, AFacilitysOwnBreaksAreHeldToTheServicesLimits) {
  struct Case {
    std::wstring property;
    std::wstring breaks;
    HRESULT code;
    std::string text;
    OutputLineType lines = OutputLineType::kNone;
  };
  // The same value of 2 serves as a count of breaks or as minutes, depending on the property.
  // Lists appear with spaces, with commas in brackets and with an infinite member, so each way of
  // writing them has to be read before it is measured.
  const Case cases[] = {
      {L"ServiceArea_MaxBreakValue_Time", L"1 2", S_OK, ""},
      {L"ServiceArea_MaxBreakValue_Time", L"1 5", kBreakValueTooLarge, "The break value, 5.00 is greater"},
      {L"ServiceArea_MaxBreakValue_Time", L"[1,5]", kBreakValueTooLarge, "The break value, 5.00 is greater"},
      {L"ServiceArea_MaxBreakValue_Time", L"1 inf", kBreakValueTooLarge, "The break value, inf is greater"},
      {L"ServiceArea_MaxBreaks", L"[1, 2]", S_OK, ""},
      // Without a limit on their values, no break is too large, not even one at infinity: that passes the service's
      // limits, and the solver refuses it as no list of breaks.
      {L"ServiceArea_MaxBreaks", L"1 inf", sa_error::kInvalidBreaks, "holds \"1 inf\", which is no list of numbers."},
      {L"ServiceArea_MaxBreakValue_ServiceAreaLines_Time", L"1 inf", kBreakValueTooLarge,
       "The break value, inf, exceeds the threshold, 2.00, set to generate service area lines.",
       OutputLineType::kTrueShape},
      {L"ServiceArea_MaxBreaks", L"[1,2,3]", E_INVALIDARG, "The number of breaks specified, 3"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(ToUtf8(test.property + L" " + test.breaks));
    const Ref<RZServer> server = Start({{test.property, L"2"}, {test.property + L"Units", L"kovuTimeUnitsMinutes"}});
    // The default break of 1 is within the limits of the cases. A refusal can therefore come only
    // from the list in the facility's row, which takes the place of the default.
    const Ref<RZServerServiceAreaParams> request = AreaRequest(*server, {1});
    Check(Require<IRZServiceAreaSolver>(request)->put_OutputLines(test.lines));
    // The field is named after the request's cost attribute, so it is put together from it and
    // stays right when the town's default changes.
    const std::wstring field =
        L"Breaks_" + Get(Require<IRZSolverDefinition>(request), &IRZSolverDefinition::get_ImpedanceAttributeName);
    const Ref<Table> stops = OpenTable(*project_ / "town.lms/Stops");
    const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = stops->GetSpatialReference()};
    const Ref<Table> records = Make<RecordSet>(TableDefinition{
        L"Places", {MakeShapeField(points), {L"Name", FieldType::kString}, {field, FieldType::kString}}});
    for (const Row& row : stops->Search({.where = L"Name = 'Depot'"})) {
      records->Insert({{L"Shape", row.ShapeCopy()}, {L"Name", std::wstring(L"Depot")}, {field, test.breaks}});
    }
    const auto facilities = Make<RZServerRecordSet>();
    Check(facilities->putref_RecordSet(records));
    Check(request->putref_Facilities(facilities));
    const auto [code, text] = Refusal(*server, *request);
    EXPECT_EQ(code, test.code);
    if (Failed(test.code)) {
      EXPECT_THAT(ToUtf8(text), HasSubstr(test.text));
    }
  }
}

TEST_F(ServerTest, AServiceAreaReachingBeyondTheThresholdUsesTheHierarchy) {
  const Ref<RZServer> server = Start({{L"ServiceArea_ForceHierarchyBeyondTime", L"2"}});
  // Solves with these breaks while the request itself declines the hierarchy. The message is then
  // the trace of the service overruling it: absent for a break of 1, present for 3, with the
  // threshold at 2.
  const auto messages_of = [&](std::vector<double> breaks) {
    const Ref<RZServerServiceAreaParams> request = AreaRequest(*server, std::move(breaks));
    Check(Require<IRZSolverDefinition>(request)->put_UseHierarchy(false));
    Check(Require<IRZServiceAreaSolver>(request)->put_OutputPolygons(OutputPolygonType::kDetailed));
    Ref<IRZServerSolverResults> results;
    Check(server->Solve(request, &results));
    return MessageTexts(*results);
  };
  EXPECT_THAT(messages_of({1}), Not(Contains(std::wstring(Message::HierarchyForced))));
  EXPECT_THAT(messages_of({3}), Contains(std::wstring(Message::HierarchyForced)));
}

TEST_F(ServerTest, AnODLayerAnswersTheCostsOfRoutesAsLinesOrAsAMatrix) {
  const Ref<RZServer> server = Start();
  std::vector<double> routes;
  for (const wchar_t* destination : {L"Hospital", L"Sawmill"}) {
    // Each destination gets its own route, an independent way to the same cost.
    routes.push_back(Totals(*server, *RouteRequest(*server, {L"Depot", destination})).at(0));
  }
  // Lines, cells and routes are sorted before they are compared, so the check does not depend on
  // the order in which destinations are answered.
  std::sort(routes.begin(), routes.end());

  const Ref<RZServerODCostMatrixParams> lines = MatrixRequest(*server, {L"Hospital", L"Sawmill"});
  Check(lines->put_ReturnODLines(true));
  Ref<IRZServerSolverResults> results;
  ASSERT_OK(server->Solve(lines, &results));
  const Ref<Table> od_lines =
      Get(Require<IRZServerODCostMatrixResults>(results), &IRZServerODCostMatrixResults::get_ODLines);
  ASSERT_TRUE(od_lines);
  const std::wstring impedance =
      Get(Require<IRZSolverDefinition>(lines), &IRZSolverDefinition::get_ImpedanceAttributeName);
  // The cost field is named after the attribute by which the request measures, the same that the
  // routes used.
  std::vector<double> line_costs = ReadFieldValues(*od_lines, L"Total_" + impedance)->Items();
  std::sort(line_costs.begin(), line_costs.end());
  EXPECT_THAT(line_costs, AreNear(routes));

  const Ref<RZServerODCostMatrixParams> matrix = MatrixRequest(*server, {L"Hospital", L"Sawmill"});
  Check(matrix->put_ReturnODMatrix(true));
  ASSERT_OK(server->Solve(matrix, &results));
  const std::optional<ODMatrix> costs =
      Get(Require<IRZServerODCostMatrixResults>(results), &IRZServerODCostMatrixResults::get_ODMatrix);
  ASSERT_TRUE(costs);
  ASSERT_EQ(costs->destinations, 2u);
  // The indices are origin, destination and cost attribute, as in the logged size 1 x 2 x 1. The
  // second runs over the two destinations.
  std::vector<double> cells = {costs->At(0, 0, 0), costs->At(0, 1, 0)};
  std::sort(cells.begin(), cells.end());
  EXPECT_THAT(cells, AreNear(routes));
  EXPECT_THAT(host_->log, Contains(L"13016 RZLayer [Matrix]: Generated 1 x 2 x 1 OD Matrix."));
  // The solver was told to keep the matrix and write no lines.
  EXPECT_THAT(MessageTexts(*results), Contains(std::wstring(Message::PopulateODLinesFalse)));
}

TEST_F(ServerTest, AnODMatrixIsLoggedOnceBuiltUnderThePublishedNameAndTheAnswerKeepsNoHost) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerODCostMatrixParams> request = MatrixRequest(*server, {L"Hospital", L"Sawmill"});
  Check(request->put_ReturnODLines(true));
  Ref<IRZServerSolverResults> results;
  ASSERT_OK(server->Solve(request, &results));
  // Asking for lines builds no matrix, so there is nothing to log yet; the one line counted later
  // belongs to the second solve.
  EXPECT_THAT(host_->EntriesWithCode(kODMatrixLogCode), testing::IsEmpty());

  Check(request->put_ReturnODLines(false));
  Check(request->put_ReturnODMatrix(true));
  // The request writes the layer's name in small letters, while the log line below has to name the
  // layer as it is published.
  Check(request->put_RZLayerName(L"matrix"));
  ASSERT_OK(server->Solve(request, &results));
  const std::vector<TestHost::Entry> logged = host_->EntriesWithCode(kODMatrixLogCode);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].level, ServerLogLevel::kFine);
  EXPECT_EQ(logged[0].source, L"RZServer.Solve");
  EXPECT_EQ(logged[0].text, L"RZLayer [Matrix]: Generated 1 x 2 x 1 OD Matrix.");
  EXPECT_GE(logged[0].elapsed_seconds, 0);

  // Filled again away from the server, after a fill that succeeded and after one that failed, the answer logs
  // nothing: it let go of the host each time.
  const auto answer = Require<IRZServerSolverResultsImpl>(results);
  Ref<IRZLayer> layer;
  ASSERT_OK(server->FindAnalysisLayer(L"Matrix", &layer));
  EXPECT_OK(answer->Fill(layer, nullptr, request));
  // Gives the answer a host again and then makes the fill fail. The next fill succeeds without a
  // line in the log, so the failed one must have let go of the host too.
  ASSERT_OK(answer->putref_LogHost(host_));
  EXPECT_FAILS(E_INVALIDARG, answer->Fill(nullptr, nullptr, request));
  EXPECT_OK(answer->Fill(layer, nullptr, request));
  EXPECT_EQ(host_->EntriesWithCode(kODMatrixLogCode).size(), 1u);
}

TEST_F(ServerTest, AnODRequestAsksTheSolverForTheAnswerThatItWants) {
  struct Case {
    bool lines;
    bool matrix;
    bool populate;
    ODCostMatrixType type;
    HRESULT code;
    std::vector<std::wstring> messages;
  };
  // What the client wants returned decides what the solver is told to make, and each setting that
  // is changed for that gives a message. Lines and matrix together are in conflict; with neither
  // returned, the solver's own settings must still ask for lines and not for a matrix.
  const Case cases[] = {
      {true,
       false,
       false,
       ODCostMatrixType::kFull,
       S_OK,
       {std::wstring(Message::PopulateODLinesTrue), std::wstring(Message::MatrixResultTypeNone)}},
      {false, true, false, ODCostMatrixType::kNone, S_OK, {std::wstring(Message::MatrixResultTypeFull)}},
      {true, true, true, ODCostMatrixType::kNone, kConflictingOutputs, {}},
      {false, false, true, ODCostMatrixType::kFull, E_INVALIDARG, {}},
      {false, false, false, ODCostMatrixType::kNone, E_INVALIDARG, {}},
      {false, false, true, ODCostMatrixType::kNone, S_OK, {}},
  };
  const Ref<RZServer> server = Start();
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.lines << test.matrix << test.populate << static_cast<int>(test.type));
    const Ref<RZServerODCostMatrixParams> request = MatrixRequest(*server, {L"Hospital"});
    Check(request->put_ReturnODLines(test.lines));
    Check(request->put_ReturnODMatrix(test.matrix));
    // The solver's settings are put apart from the switches of the answer, so the cases can make
    // the two disagree.
    const auto settings = Require<IRZODCostMatrixSolver>(request);
    Check(settings->put_PopulateODLines(test.populate));
    Check(settings->put_MatrixResultType(test.type));
    Ref<IRZServerSolverResults> results;
    const HRESULT code = server->Solve(request, &results);
    EXPECT_EQ(code, test.code);
    if (Succeeded(code)) {
      // The messages of a case are looked up one by one among the others; cases without a list
      // check the code alone.
      for (const std::wstring& text : test.messages) EXPECT_THAT(MessageTexts(*results), Contains(text));
    }
  }
}

TEST_F(ServerTest, AnODRequestIsHeldToTheServicesLimits) {
  struct Case {
    std::wstring property;
    std::wstring value;
    Variant count;
    HRESULT code;
    std::string text;
  };
  // Without a count of its own the request looks for as many destinations as it was given, two
  // here, and that is held to the limit. A count of 1 passes under a limit of 1, while 3 is
  // refused by the number asked for although only two are loaded.
  const Case cases[] = {
      {L"ODCostMatrix_MaxDestinationsToFind", L"2", Variant(), S_OK, ""},
      {L"ODCostMatrix_MaxDestinationsToFind", L"1", Variant(), kTooManyDestinationsToFind,
       "Attempted to find 2, but only 1 allowed."},
      {L"ODCostMatrix_MaxDestinationsToFind", L"1", Variant(1), S_OK, ""},
      {L"ODCostMatrix_MaxDestinationsToFind", L"1", Variant(3), kTooManyDestinationsToFind, "Attempted to find 3"},
      {L"ODCostMatrix_MaxDestinations", L"1", Variant(), kTooManyInputs, "loaded into Destinations"},
      {L"ODCostMatrix_RequireSparseMatrix", L"true", Variant(), E_INVALIDARG, "kovuRZODOutputSparseMatrix"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(ToUtf8(test.property + L"=" + test.value));
    const Ref<RZServer> server = Start({{test.property, test.value}});
    const Ref<RZServerODCostMatrixParams> request = MatrixRequest(*server, {L"Hospital", L"Sawmill"});
    Check(request->put_ReturnODLines(true));
    Check(Require<IRZODCostMatrixSolver>(request)->put_DefaultTargetDestinationCount(test.count));
    const auto [code, text] = Refusal(*server, *request);
    EXPECT_EQ(code, test.code);
    if (Failed(test.code)) {
      EXPECT_THAT(ToUtf8(text), HasSubstr(test.text));
    }
  }
}

/// The parameters through their XML form, as a client sends them.
template <class Params>
Ref<Params> ThroughXml(const Params& params, DocumentVersion version = kCurrentDocumentVersion) {
  // The document is written out as text and parsed again, so whatever lives in the node tree but
  // not in the text is lost, as it is for a client. The version chooses which release's form is
  // written.
  const XmlDocument document = ObjectToXml(&params, version);
  return Require<Params>(ObjectFromXml(XmlDocument::Parse(document.ToString())));
}

TEST_F(ServerTest, ParametersThatTravelAsXmlAskForTheSameSolve) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> route = RouteRequest(*server, {L"Depot", L"Hospital", L"School"});
  Check(Require<IRZRouteSolver>(route)->put_FindBestSequence(true));
  Check(Require<IRZSolverDefinition>(route)->put_RestrictUTurns(UTurnPolicy::kNever));
  Check(route->put_DirectionsLanguage(L"fr"));
  Check(route->putref_Barriers(Places(L"Stops", {L"Sawmill"})));
  const Ref<RZServerRouteParams> route_copy = ThroughXml(*route);
  EXPECT_TRUE(Get(Require<IRZRouteSolver>(route_copy), &IRZRouteSolver::get_FindBestSequence));
  EXPECT_EQ(Get(Require<IRZSolverDefinition>(route_copy), &IRZSolverDefinition::get_RestrictUTurns),
            UTurnPolicy::kNever);
  EXPECT_EQ(Get(route_copy, &IRZServerRouteParams::get_DirectionsLanguage), L"fr");
  // The barrier, the best sequence and the rule for turns all bear on the path, so an exact match
  // of the two answers covers more than the settings compared one by one above.
  EXPECT_EQ(Solve(*server, *route_copy), Solve(*server, *route));

  const Ref<RZServerClosestFacilityParams> closest =
      Require<RZServerClosestFacilityParams>(Get(server, &IRZServer::GetSolverParameters2, L"Closest", L"", false));
  Check(closest->putref_Facilities(Places(L"Stops", {L"Depot", L"Sawmill"})));
  Check(closest->putref_Incidents(Places(L"Stops", {L"School", L"Hospital"})));
  Check(closest->put_ReturnCFRoutes(true));
  Check(Require<IRZClosestFacilitySolver>(closest)->put_DefaultTargetFacilityCount(2));
  // Two incidents with two facilities each give four routes, whose costs are compared in their
  // order.
  EXPECT_THAT(Totals(*server, *ThroughXml(*closest)), AreNear(Totals(*server, *closest)));

  const Ref<RZServerServiceAreaParams> area = AreaRequest(*server, {1, 2, 4});
  const Ref<RZServerServiceAreaParams> area_copy = ThroughXml(*area);
  EXPECT_EQ(Get(Require<IRZServiceAreaSolver>(area_copy), &IRZServiceAreaSolver::get_DefaultBreaks)->Items(),
            (std::vector<double>{1, 2, 4}));
  EXPECT_EQ(Get(Require<IRZServiceAreaSolver>(area_copy), &IRZServiceAreaSolver::get_OutputPolygons),
            OutputPolygonType::kSimplified);

  const Ref<RZServerODCostMatrixParams> matrix = MatrixRequest(*server, {L"Hospital", L"Sawmill"});
  Check(matrix->put_ReturnODMatrix(true));
  Check(Require<IRZODCostMatrixSolver>(matrix)->put_DefaultCutoff(Variant(30.0)));
  const Ref<RZServerODCostMatrixParams> matrix_copy = ThroughXml(*matrix);
  EXPECT_TRUE(Get(matrix_copy, &IRZServerODCostMatrixParams::get_ReturnODMatrix));
  // The cutoff is a variant, which may also be empty; it has to come back as the number and not as
  // a text.
  EXPECT_EQ(Get(Require<IRZODCostMatrixSolver>(matrix_copy), &IRZODCostMatrixSolver::get_DefaultCutoff).ToDouble(),
            30.0);
  for (const auto& request : {Ref<IRZServerSolverParams>(area_copy), Ref<IRZServerSolverParams>(matrix_copy)}) {
    Ref<IRZServerSolverResults> results;
    // Beyond the settings that were read back, the copies have to be good enough to solve.
    EXPECT_OK(server->Solve(request, &results));
  }
}

TEST_F(ServerTest, AnOlderDocumentHoldsWhatItsReleaseKnew) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> route = RouteRequest(*server, {L"Depot", L"School"});
  Check(route->putref_PolygonBarriers(Places(L"Stops", {L"Sawmill"})));
  Check(route->put_ReturnCompactDirections(true));
  Check(route->put_TravelMode(L"Walking"));
  struct Case {
    DocumentVersion version;
    bool compact;
    bool polygons;
    bool travel_mode;
  };
  // Each case names a version and what of the request it can hold: compact directions appear from
  // 3 on, polygon barriers at 5, the travel mode at the current one. A member that a version does
  // not know is dropped without an error and reads as unset.
  for (const Case& test : {Case{2, false, false, false}, Case{3, true, false, false}, Case{5, true, true, false},
                           Case{kCurrentDocumentVersion, true, true, true}}) {
    SCOPED_TRACE(test.version);
    const Ref<RZServerRouteParams> copy = ThroughXml(*route, test.version);
    EXPECT_EQ(Get(copy, &IRZServerRouteParams::get_ReturnCompactDirections), test.compact);
    EXPECT_EQ(Get(copy, &IRZServerRouteParams::get_PolygonBarriers) != nullptr, test.polygons);
    EXPECT_EQ(Get(copy, &IRZServerSolverParams::get_TravelMode), test.travel_mode ? L"Walking" : L"");
  }
  // An OD request is newer than the oldest documents.
  EXPECT_THROW(ObjectToXml(MatrixRequest(*server, {L"Hospital"}).get(), 3), HrException);
}

/// The town's stops of these names as property sets, each with its shape, name and sequence (none where it is
/// empty), and `extra`.
Ref<IRZServerLocations> PropertySetPlaces(const ProjectFolder& project,
                                          const std::vector<std::pair<std::wstring, Variant>>& stops,
                                          std::pair<std::wstring, Variant> extra = {}) {
  const Ref<Table> source = OpenTable(project / "town.lms/Stops");
  const auto sets = Make<ObjectArray>(L"PropertySet");
  for (const auto& [name, sequence] : stops) {
    for (const Row& row : source->Search({.where = L"Name = '" + name + L"'"})) {
      const auto set = Make<PropertySet>();
      // The shape is stored as an object in the variant. The cast picks the base pointer, since a
      // variant would not take the geometry's own type.
      set->SetProperty(L"Shape", Variant(static_cast<const IUnknown*>(row.ShapeCopy().get())));
      set->SetProperty(L"Name", Variant(name));
      // An empty sequence leaves the property out, which is not the same as a property that holds
      // null: the order of stops without a sequence is checked in both forms.
      if (!sequence.IsEmpty()) set->SetProperty(L"Sequence", sequence);
      if (!extra.first.empty()) set->SetProperty(extra.first, extra.second);
      sets->Edit().push_back(set);
    }
  }
  const auto locations = Make<RZServerPropertySets>();
  Check(locations->putref_PropertySets(sets));
  return locations;
}

TEST_F(ServerTest, StopsGivenAsPropertySetsLoadInTheOrderOfTheirSequence) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> plain = RouteRequest(*server, {L"Depot", L"School"});
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {});
  // Given against the order of the sequence, School first with 2 and Depot second with 1, so the
  // answer shows whether the sequence was used.
  Check(request->putref_Stops(PropertySetPlaces(*project_, {{L"School", Variant(2)}, {L"Depot", Variant(1)}})));
  const Answer answer = Solve(*server, *request);
  EXPECT_EQ(answer.stop_names, (std::vector<std::wstring>{L"Depot", L"School"}));
  EXPECT_THAT(answer.totals, AreNear(Solve(*server, *plain).totals));

  // A height for stops that have none names no field.
  Check(request->putref_Stops(PropertySetPlaces(*project_, {{L"School", Variant(2)}}, {L"Z", Variant(3.0)})));
  const auto [code, text] = Refusal(*server, *request);
  EXPECT_EQ(code, E_INVALIDARG);
  EXPECT_THAT(ToUtf8(text), HasSubstr("Input property [Z] could not be mapped"));
}

TEST_F(ServerTest, StopsGivenAsARecordSetLoadInTheOrderOfTheirSequence) {
  const Ref<RZServer> server = Start();
  const Ref<Table> source = OpenTable(*project_ / "town.lms/Stops");
  const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = source->GetSpatialReference()};
  const Ref<Table> records = Make<RecordSet>(TableDefinition{
      L"Places", {MakeShapeField(points), {L"Name", FieldType::kString}, {L"Sequence", FieldType::kInteger}}});
  // Inserted with the higher sequence first, as in the test with property sets: both forms of
  // input must load in the same order.
  for (const auto& [name, sequence] : {std::pair<std::wstring, int32_t>{L"School", 2}, {L"Depot", 1}}) {
    for (const Row& row : source->Search({.where = L"Name = '" + name + L"'"})) {
      records->Insert({{L"Shape", row.ShapeCopy()}, {L"Name", name}, {L"Sequence", Variant(sequence)}});
    }
  }
  const auto stops = Make<RZServerRecordSet>();
  Check(stops->putref_RecordSet(records));
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {});
  Check(request->putref_Stops(stops));
  EXPECT_EQ(Solve(*server, *request).stop_names, (std::vector<std::wstring>{L"Depot", L"School"}));
}

// Barriers given as no records, as a client sends a feature set without features, or as an empty list of property
// sets, load none; the record set of no rows has no shape field, since no row gives its geometry type.
TEST_F(ServerTest, BarriersGivenAsNoRecordsLoadNone) {
  const Ref<RZServer> server = Start();
  const Answer plain = Solve(*server, *RouteRequest(*server, {L"Depot", L"School"}));
  const auto no_records = Make<RZServerRecordSet>();
  Check(no_records->putref_RecordSet(RowsAsRecordSet({})));
  // The same empty input is given as three kinds of barrier at once, once as a table without a
  // shape field and once as an empty list. The answer has to equal that without barriers exactly.
  for (const Ref<IRZServerLocations>& none : {Ref<IRZServerLocations>(no_records), PropertySetPlaces(*project_, {})}) {
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(request->putref_Barriers(none));
    Check(request->putref_PolygonBarriers(none));
    Check(request->putref_PolylineBarriers(none));
    EXPECT_EQ(Solve(*server, *request), plain);
  }
  // Stops of no records are no stops.
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {});
  Check(request->putref_Stops(no_records));
  const auto [code, text] = Refusal(*server, *request);
  // Nothing to load is no error for barriers, but a route needs stops, so here the solver is the
  // one to refuse.
  EXPECT_THAT(ToUtf8(text), HasSubstr("does not contain valid input for any route"));
}

// A line barrier whose "Locations" are damaged is placed by its shape, as one that has none.
TEST_F(ServerTest, ALineBarrierWhoseLocationsCannotBeReadIsPlacedByItsShape) {
  const Ref<RZServer> server = Start();
  const Answer plain = Solve(*server, *RouteRequest(*server, {L"Depot", L"School"}));
  ASSERT_GE(plain.route.size(), 2u);
  const Ref<SpatialReference> reference = OpenTable(*project_ / "town.lms/Stops")->GetSpatialReference();
  const Ref<Geometry> line = LineAcrossFirstStreet(plain, reference);
  // Without a value the table does not even have the field, which is the case of a barrier that
  // carries nothing but its shape. Both forms otherwise use the same line.
  const auto solve_with = [&](std::optional<Bytes> locations) {
    std::vector<Field> fields{MakeShapeField({.type = GeometryType::kPolyline, .spatial_reference = reference})};
    if (locations) fields.push_back({L"Locations", FieldType::kBlob});
    const Ref<Table> records = Make<RecordSet>(TableDefinition{L"Lines", fields});
    if (locations) {
      records->Insert({{L"Shape", line}, {L"Locations", Variant(*locations)}});
    } else {
      records->Insert({{L"Shape", line}});
    }
    const auto barriers = Make<RZServerRecordSet>();
    Check(barriers->putref_RecordSet(records));
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(request->putref_PolylineBarriers(barriers));
    return Solve(*server, *request);
  };
  const Answer by_shape = solve_with(std::nullopt);
  // Shows that the barrier changes the route at all. Without this, the damaged one could be
  // ignored and still match.
  EXPECT_NE(by_shape, plain);
  EXPECT_EQ(solve_with(Bytes{0, 0, 0}), by_shape);
}

// A line barrier placed by the network locations that it carries affects the streets of those, whatever its shape.
TEST_F(ServerTest, TheStreetsOfALineBarriersNetworkLocationsCountAgainstTheLimit) {
  const Ref<RZServer> server = Start({{L"Route_MaxFeaturesInLineBarriers", L"1"}});
  const Answer plain = Solve(*server, *RouteRequest(*server, {L"Depot", L"School"}));
  ASSERT_GE(plain.route.size(), 2u);
  const Ref<SpatialReference> reference = OpenTable(*project_ / "town.lms/Stops")->GetSpatialReference();
  const Ref<Geometry> line = LineAcrossFirstStreet(plain, reference);
  const auto refusal_with_edges = [&](int64_t edges) {
    const auto ranges = Make<RZLocationRanges>();
    // Each range covers a whole street, from 0 to 1 along it, and streets are numbered from 1. The
    // barrier's shape stays the same throughout and crosses a single street.
    for (int64_t edge = 1; edge <= edges; ++edge) Check(ranges->AddEdgeRange(edge, EdgeDirection::kAlong, 0, 1));
    Check(ranges->put_Located(true));
    const Ref<Table> records = Make<RecordSet>(
        TableDefinition{L"Lines",
                        {MakeShapeField({.type = GeometryType::kPolyline, .spatial_reference = reference}),
                         {L"Locations", FieldType::kBlob}}});
    records->Insert(
        {{L"Shape", line},
         {L"Locations", Variant(SaveObject(static_cast<IUnknown*>(static_cast<IRZLocationRanges*>(ranges.get()))))}});
    const auto barriers = Make<RZServerRecordSet>();
    Check(barriers->putref_RecordSet(records));
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(request->putref_PolylineBarriers(barriers));
    return Refusal(*server, *request);
  };
  // One street meets the limit of 1. With 40 the request is refused although the shape still
  // crosses one street, so the count follows the locations.
  EXPECT_EQ(refusal_with_edges(1).first, S_OK);
  const auto [code, text] = refusal_with_edges(40);
  EXPECT_EQ(code, kTooManyBarriers);
  EXPECT_THAT(ToUtf8(text), HasSubstr("street features affected by PolylineBarriers has exceeded the limit of 1"));
}

// Stops with a sequence come first, in its order; those without one, or with an empty or blank one, follow in the
// order given.
TEST_F(ServerTest, StopsGivenAsPropertySetsWithoutASequenceFollowThoseWithOneInTheOrderGiven) {
  const Ref<RZServer> server = Start();
  struct Case {
    Variant school;
    std::vector<std::wstring> order;
  };
  const std::vector<std::wstring> given{L"Depot", L"School", L"Hospital"};
  // Only the school's sequence varies. With 1 it moves ahead of the other two; as null, empty text
  // or blanks it counts for nothing and the order given is kept.
  for (const Case& test : {Case{Variant(1), {L"School", L"Depot", L"Hospital"}}, Case{Variant::Null(), given},
                           Case{Variant(L""), given}, Case{Variant(L"  "), given}}) {
    SCOPED_TRACE(test.school.HasValue() ? "\"" + ToUtf8(test.school.ToString()) + "\"" : "null");
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {});
    Check(request->putref_Stops(
        PropertySetPlaces(*project_, {{L"Depot", Variant()}, {L"School", test.school}, {L"Hospital", Variant()}})));
    const Answer answer = Solve(*server, *request);
    EXPECT_EQ(answer.stop_names, test.order);
    EXPECT_THAT(answer.totals, AreNear(Solve(*server, *RouteRequest(*server, test.order)).totals));
  }
}

TEST(PropertySetRecords, AValueOfNoFieldTypeMakesNoFieldAndLeavesItsErrorUnlessARowNeedsTheField) {
  const Ref<SpatialReference> wgs84 = SpatialReference::Wgs84();
  const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = wgs84};
  const Ref<Table> stops = CreateMemoryWorkspace()->CreateTable({L"Stops", {MakeShapeField(points)}});
  const auto convert = [&](std::wstring_view name, const Variant& value) {
    const auto sets = Make<ObjectArray>(L"PropertySet");
    const auto set = Make<PropertySet>();
    set->SetProperty(L"Shape", Variant(static_cast<const IUnknown*>(MakePoint({10, 50}, wgs84).get())));
    set->SetProperty(L"Name", Variant(L"Depot"));
    set->SetProperty(name, value);
    sets->Edit().push_back(set);
    // Clears the thread's error just before the conversion, so that what is found afterwards was
    // left by the conversion itself.
    SetErrorInfo(std::nullopt);
    return ConvertPropertySetsToRecordSet(*sets, wgs84, *stops, L"");
  };
  // An array of two numbers: a value for which a table has no type of field.
  const Variant list(SafeArray{VT_I4, {1, 2}});

  // Of a name that holds "Shape" the row needs no field.
  const Ref<Table> records = convert(L"Shape_Parts", list);
  // The row is converted without the field and the name is kept, so the odd property does not cost
  // the rest of the row. The reason stays behind as error information even though the call
  // succeeded.
  EXPECT_EQ(records->GetFields()->Find(L"Shape_Parts"), -1);
  EXPECT_GE(records->GetFields()->Find(L"Name"), 0);
  EXPECT_EQ(records->RowCount(), 1);
  const std::optional<ErrorInfo> left = GetErrorInfo();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->code, kUnmappedVariantType);
  EXPECT_EQ(left->description, L"Could not map the input propertyset's variant type to a valid field type.");
  EXPECT_EQ(left->source, L"Kovu Travexor");

  // Another name fails the row.
  try {
    convert(L"Codes", list);
    ADD_FAILURE() << "A property of no field was taken.";
  } catch (const HrException& error) {
    EXPECT_EQ(error.Code(), E_INVALIDARG);
    EXPECT_THAT(ToUtf8(error.GetErrorDescription()), HasSubstr("Input property [Codes] could not be mapped"));
  }

  // Values that fields hold, and a shape, leave no error.
  convert(L"Count", Variant(int32_t{3}));
  EXPECT_FALSE(GetErrorInfo());
}

TEST_F(ServerTest, ARequestThatPreservesObjectIdsGivesItsStopsThoseOfItsInputs) {
  const Ref<RZServer> server = Start();
  const Ref<Table> source = OpenTable(*project_ / "town.lms/Stops");
  const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = source->GetSpatialReference()};
  const Ref<Table> records =
      CreateMemoryWorkspace()->CreateTable({L"Places", {MakeShapeField(points), {L"Name", FieldType::kString}}});
  // Ids that no fresh table would hand out, and not in rising order of insertion, so they can
  // reach the answer only by being carried over.
  for (const auto& [name, id] : {std::pair<std::wstring, int64_t>{L"School", 17}, {L"Depot", 42}}) {
    const Ref<Row> buffer = records->CreateRowBuffer();
    for (const Row& row : source->Search({.where = L"Name = '" + name + L"'"})) buffer->SetShape(row.ShapeCopy().get());
    buffer->Set(L"Name", Variant(name));
    buffer->SetId(id);
    // An ordinary insert would number the row itself; this call keeps the id that was set on the
    // buffer.
    records->InsertKeepingId(*buffer);
  }
  const auto stops = Make<RZServerRecordSet>();
  Check(stops->putref_RecordSet(records));
  for (const bool preserve : {false, true}) {
    SCOPED_TRACE(preserve);
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {});
    Check(request->putref_Stops(stops));
    Check(Require<IRZServerSolverParamsImpl>(request)->put_PreserveObjectID(preserve));
    Ref<IRZServerSolverResults> results;
    ASSERT_OK(server->Solve(request, &results));
    std::map<std::wstring, int64_t> ids;
    for (const Row& row : Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_Stops)->Search()) {
      ids[row.Text(row.FindField(L"Name"))] = row.Id();
    }
    // When ids are not preserved, the rows are numbered as they are loaded: School is first and
    // gets 1, Depot gets 2.
    const std::map<std::wstring, int64_t> expected =
        preserve ? std::map<std::wstring, int64_t>{{L"School", 17}, {L"Depot", 42}}
                 : std::map<std::wstring, int64_t>{{L"School", 1}, {L"Depot", 2}};
    EXPECT_EQ(ids, expected);
  }
}

TEST_F(ServerTest, AStopLocatedOnAnotherBuildOfTheNetworkIsLocatedAgainByItsShape) {
  const Ref<RZServer> server = Start();
  // The network location of the school, as an answer gives it.
  Ref<IRZServerSolverResults> located;
  ASSERT_OK(server->Solve(RouteRequest(*server, {L"Depot", L"School"}), &located));
  const Ref<Table> answered = Get(Require<IRZServerRouteResults>(located), &IRZServerRouteResults::get_Stops);
  // The four values that together give a place on the network: the source, the street within it,
  // the side and how far along. They are copied from the answer in this order and written back by
  // the same index below.
  const std::wstring_view location_fields[] = {L"SourceID", L"SourceOID", L"SideOfEdge", L"PosAlong"};
  std::vector<Variant> school;
  for (const Row& row : answered->Search({.where = L"Name = 'School'"})) {
    for (const std::wstring_view name : location_fields) school.push_back(row.Value(name));
  }
  ASSERT_EQ(school.size(), 4);
  const Ref<Table> source = OpenTable(*project_ / "town.lms/Stops");
  const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = source->GetSpatialReference()};
  const auto stop_at = [&](const std::wstring& name) {
    // Returns from within the loop, so the first row of that name is taken; falling out of the
    // loop means that there was none.
    for (const Row& row : source->Search({.where = L"Name = '" + name + L"'"})) return row.ShapeCopy();
    throw HrException(E_UNEXPECTED, L"No such stop.");
  };
  const int32_t school_edge = school[1].ToInt32();
  for (const bool stale : {false, true}) {
    SCOPED_TRACE(stale);
    // A stop at the depot that says it lies where the school does.
    std::vector<Field> fields{MakeShapeField(points), {L"Name", FieldType::kString}};
    for (const wchar_t* name : {L"SourceID", L"SourceOID", L"SideOfEdge"})
      fields.push_back({name, FieldType::kInteger});
    fields.push_back({L"PosAlong", FieldType::kDouble});
    // The field exists only in the second round. Without a build time the location is taken to be
    // of the present build.
    if (stale) fields.push_back({L"BuildTime", FieldType::kDate});
    const Ref<Table> records = CreateMemoryWorkspace()->CreateTable({L"Places", std::move(fields)});
    Ref<Row> moved = records->CreateRowBuffer();
    moved->SetShape(stop_at(L"Depot").get());
    moved->Set(L"Name", Variant(L"Depot"));
    for (size_t i = 0; i < school.size(); ++i) moved->Set(location_fields[i], school[i]);
    // A date that cannot be that of a network built by this test run, which marks the location as
    // one from another build.
    if (stale) moved->Set(L"BuildTime", Variant(*OleDate::FromCivil({2000, 1, 1, 0, 0, 0})));
    records->Insert(*moved);
    Ref<Row> hospital = records->CreateRowBuffer();
    hospital->SetShape(stop_at(L"Hospital").get());
    hospital->Set(L"Name", Variant(L"Hospital"));
    records->Insert(*hospital);
    const auto stops = Make<RZServerRecordSet>();
    Check(stops->putref_RecordSet(records));
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {});
    Check(request->putref_Stops(stops));
    Ref<IRZServerSolverResults> results;
    ASSERT_OK(server->Solve(request, &results));
    const Ref<Table> answer = Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_Stops);
    for (const Row& row : answer->Search({.where = L"Name = 'Depot'"})) {
      // Of the network's own build, the location stands; of another, the depot is found where its shape is.
      EXPECT_EQ(row.Value(L"SourceOID").ToInt32() == school_edge, !stale);
    }
  }
}

TEST_F(ServerTest, ARequestsLocationFieldsStatusIsItsOwnAndTheSolveOfACopyChecksNoLocationsThatTheServerLoaded) {
  const Ref<RZServer> server = Start();
  // A new object has none; one read from a layer, -1; neither stored form keeps it.
  const auto status = [](IUnknown& parameters) {
    return Get(Require<IRZSolverDefinition>(&parameters), &IRZSolverDefinition::get_NetworkBuildHash);
  };
  EXPECT_EQ(status(*Make<RZServerRouteParams>()), 0);
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  EXPECT_EQ(status(*request), -1);
  Check(Require<IRZSolverDefinition>(request)->put_NetworkBuildHash(77));
  EXPECT_EQ(status(*request), 77);
  // The copy that a solve works on starts at 0 again, and so does one from XML, while the original
  // keeps its 77: the value belongs to one object and does not travel.
  EXPECT_EQ(status(*CopyForRequest(*request)), 0);
  EXPECT_EQ(status(*ThroughXml(*request)), 0);
  EXPECT_EQ(status(*request), 77);

  // The published layer says that its rows were located on another build of the network.
  Ref<IRZLayer> published;
  ASSERT_OK(server->FindAnalysisLayer(L"Route", &published));
  const Ref<IRZContext> context = Get(published, &IRZLayer::get_Context);
  const auto layer_settings = Require<IRZSolverDefinition>(Get(context, &IRZContext::get_Solver));
  const int32_t build = Get(layer_settings, &IRZSolverDefinition::get_NetworkBuildHash);
  // Picks a number that is certain to differ from the present one, even if that should happen to
  // be 12345.
  Check(layer_settings->put_NetworkBuildHash(build == 12345 ? 54321 : 12345));
  const auto relocated = [&](IRZServerSolverParams& parameters) {
    Ref<IRZServerSolverResults> results;
    Check(server->Solve(&parameters, &results));
    const std::vector<std::wstring> texts = MessageTexts(*results);
    // The solver tells of locating rows again in a message, so its presence is the sign that is
    // looked for.
    return std::ranges::any_of(texts, [](const std::wstring& text) { return text.find(L"recalculated") != text.npos; });
  };
  // Its stops, which the request replaces by its own, located as they were loaded, are not located again.
  const Ref<Table> stops = OpenTable(*project_ / "town.lms/Stops");
  for (const Row& row : stops->Search({.where = L"Name = 'Hospital'"})) {
    // Put straight into the published layer's class, past the server, to stand for rows that were
    // saved with the layer.
    GetContextClassTable(*context, L"Stops")->Insert({{L"Shape", row.ShapeCopy()}, {L"Name", L"Hospital"}});
  }
  ASSERT_EQ(GetContextClassTable(*context, L"Stops")->RowCount(), 1);
  EXPECT_FALSE(relocated(*RouteRequest(*server, {L"Depot", L"School"})));
  const Answer plain = Solve(*server, *RouteRequest(*server, {L"Depot", L"School"}));
  ASSERT_GE(plain.route.size(), 3u);

  // A barrier that the layer brings along was not: the solve locates every row again, and the barrier holds.
  const Ref<Table> barriers = GetContextClassTable(*context, L"Barriers");
  // Unlike the stops, barriers are not replaced by this request, so the layer's own row is carried
  // into the solve and has to be located again.
  barriers->Insert({{L"Shape", MakePoint(plain.route[plain.route.size() / 2], stops->GetSpatialReference())}});
  EXPECT_TRUE(relocated(*RouteRequest(*server, {L"Depot", L"School"})));
  const Ref<RZServerRouteParams> given = RouteRequest(*server, {L"Depot", L"School"});
  Check(given->putref_Barriers(BarrierAt(plain.route[plain.route.size() / 2])));
  const Answer around = Solve(*server, *given);
  EXPECT_NE(around.totals, plain.totals);
  // The barrier of the layer has the same effect as an equal one given by a request: both solves
  // go round it at the same cost.
  EXPECT_EQ(Solve(*server, *RouteRequest(*server, {L"Depot", L"School"})).totals, around.totals);
}

TEST_F(ServerTest, StopsThatAPublishedLayerBringsFromAnEarlierBuildOfItsNetworkAreLocatedOnTheNewOne) {
  // A project of its own, because the test deletes a street and builds the network again, which
  // the shared project must not suffer.
  ProjectFolder project;
  town::WriteTown(*CreateWorkspace(project / "town.lms"));
  ASSERT_RUNS(project, "CreateNetworkDatasetFromTemplate", TRAVEXOR_TOWN_TEMPLATE, "town.lms/main");
  ASSERT_RUNS(project, "BuildNetwork", "town.lms/main/Streets_ND");
  ASSERT_RUNS(project, "MakeRouteAnalysisLayer", "town.lms/main/Streets_ND", "layer_name=Route");
  ASSERT_RUNS(project, "AddLocations", "Route", "Stops", "town.lms/Stops");
  // Does what the fixture's Start does, but on this project. It is called twice, since a server
  // that is already running would go on with the network that it opened.
  const auto start = [&] {
    host_ = Make<TestHost>(project.path());
    const auto properties = Make<PropertySet>();
    properties->SetProperty(L"RZLayerDir", Variant(PathText(layers_.path())));
    const auto server = Make<RZServer>();
    EXPECT_OK(server->Init(host_));
    EXPECT_OK(server->Construct(properties));
    return server;
  };
  // The layer's own stops, and the same stops given by the request.
  const auto layer_stops = [](RZServer& server) {
    const Ref<RZServerRouteParams> request =
        Require<RZServerRouteParams>(Get(&server, &IRZServer::GetSolverParameters2, L"Route", L"", false));
    Check(request->put_ReturnRoutes(true));
    Check(request->put_ReturnStops(true));
    return request;
  };
  const auto given_stops = [&](RZServer& server) {
    // Begins with the request for the layer's own stops and replaces them by the same rows read
    // from the table, so the two requests differ in nothing but where the stops come from.
    const Ref<RZServerRouteParams> request = layer_stops(server);
    const Ref<Table> source = OpenTable(project / "town.lms/Stops");
    const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = source->GetSpatialReference()};
    const Ref<Table> records =
        Make<RecordSet>(TableDefinition{L"Places", {MakeShapeField(points), {L"Name", FieldType::kString}}});
    for (const Row& row : source->Search()) {
      records->Insert({{L"Shape", row.ShapeCopy()}, {L"Name", row.Text(row.FindField(L"Name"))}});
    }
    const auto set = Make<RZServerRecordSet>();
    Check(set->putref_RecordSet(records));
    Check(request->putref_Stops(set));
    return request;
  };

  std::wstring school_street;
  {
    const Ref<RZServer> server = start();
    Ref<IRZServerSolverResults> results;
    ASSERT_OK(server->Solve(layer_stops(*server), &results));
    const Ref<Table> stops = Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_Stops);
    ASSERT_EQ(stops->RowCount(), OpenTable(project / "town.lms/Stops")->RowCount());
    for (const Row& row : stops->Search({.where = L"Name = 'School'"})) {
      // The id of the street on which the school was located; deleting that very street makes the
      // stored location useless, not merely old.
      school_street = std::to_wstring(row.Value(L"SourceOID").ToInt32());
    }
  }
  // The street of the school goes and the network is built again; the layer's stops were located before.
  OpenTable(project / "town.lms/Streets")->DeleteRows({.where = L"OBJECTID = " + school_street});
  ASSERT_RUNS(project, "BuildNetwork", "town.lms/main/Streets_ND");

  const Ref<RZServer> server = start();
  Ref<IRZServerSolverResults> results;
  ASSERT_OK(server->Solve(layer_stops(*server), &results));
  // The warning tells that the stored locations were recognised as being of an earlier build.
  EXPECT_THAT(MessageTexts(*results), Contains(HasSubstr(L"network dataset has been rebuilt")));
  const Answer kept = Solve(*server, *layer_stops(*server));
  EXPECT_EQ(kept.stop_names.size(), OpenTable(project / "town.lms/Stops")->RowCount());
  // Stops located again on the new network must give the same answer as stops that were never
  // located before.
  EXPECT_EQ(kept, Solve(*server, *given_stops(*server)));
}

TEST_F(ServerTest, ALayerKeptOnTheServerTellsTheBuildOnWhichItsRowsWereLocated) {
  const Ref<RZServer> server = Start();
  const Ref<IRZServerSolverResults> results = SolveKeepingLayer(*server);
  const std::wstring token = Get(results, &IRZServerSolverResults::get_LayerToken);
  // The file is opened without the server. Its name is made of a fixed beginning, the token and
  // the ending of a layer file.
  const auto kept = Require<IRZLayer>(carto::OpenLayerFile(layers_.path() / ("_lqs_rz" + ToUtf8(token) + ".lyr")));
  const Ref<IRZSolver> solver = Get(Get(kept, &IRZLayer::get_Context), &IRZContext::get_Solver);
  const Ref<NetworkDataset> network = OpenNetworkDataset(*project_ / "town.lms/main/Streets_ND");
  EXPECT_EQ(Get(Require<IRZSolverDefinition>(solver), &IRZSolverDefinition::get_NetworkBuildHash),
            static_cast<int32_t>(network->BuildHash()));
}

/// The server's answer to a request, both through their text as a client exchanges them.
std::pair<HRESULT, std::optional<SoapMessage>> Exchange(RZServer& server, const SoapMessage& request) {
  std::optional<SoapMessage> response;
  // The request goes to the server as parsed text and the answer comes back the same way, so what
  // cannot be written as XML is found here. On failure there is no response, only the code.
  const HRESULT code = server.HandleSoapRequest(SoapMessage::Parse(request.ToString()), &response);
  if (response) response = SoapMessage::Parse(response->ToString());
  return {code, std::move(response)};
}

TEST_F(ServerTest, SoapOperationsAreFoundByTheirNameInAnyCase) {
  const Ref<RZServer> server = Start();
  // Neither the operation nor the keyword is written as it is published. The response still bears
  // the proper name of the operation.
  SoapMessage names(L"getrzlayernames");
  names.Parameters().Add(L"LayerType", std::wstring(L"KOVURZSERVERSERVICEAREALAYER"));
  auto [code, response] = Exchange(*server, names);
  ASSERT_OK(code);
  EXPECT_EQ(response->Name(), L"GetRZLayerNamesResponse");
  EXPECT_EQ(response->Parameters().Get<Ref<StringArray>>(L"Result")->Items(), std::vector<std::wstring>{L"Area"});

  SoapMessage unknown_kind(L"GetRZLayerNames");
  unknown_kind.Parameters().Add(L"LayerType", std::wstring(L"kovuRZServerLayer"));
  std::tie(code, response) = Exchange(*server, unknown_kind);
  EXPECT_EQ(code, E_INVALIDARG);
  EXPECT_FALSE(response);
  // The fault names the kinds, since nothing else tells a client what to ask for.
  const ErrorInfo info = GetErrorInfo().value();
  EXPECT_THAT(ToUtf8(info.description), AllOf(HasSubstr("kovuRZServerLayer"), HasSubstr("kovuRZServerRouteLayer"),
                                              HasSubstr("kovuRZServerODCostMatrixLayer")));
  EXPECT_EQ(info.source, L"\"kovuTravexor.RZServer\"");
  EXPECT_EQ(info.help_file, L"\"Travexor.hlp\"");

  // A shorter name, a longer one and a beginning: the match disregards case, but the name must be
  // whole.
  for (const wchar_t* name : {L"GetRZLayerName", L"GetSolverParameters22", L"Solv"}) {
    std::tie(code, response) = Exchange(*server, SoapMessage(name));
    EXPECT_EQ(code, kUnsupportedRequest) << ToUtf8(name);
  }
  // Parameters that are absent, or nil.
  for (const bool nil : {false, true}) {
    SoapMessage solve(L"Solve");
    if (nil) solve.Parameters().Add(L"SolverParams", static_cast<const IUnknown*>(nullptr));
    std::tie(code, response) = Exchange(*server, solve);
    EXPECT_EQ(code, kMissingParameter);
    EXPECT_EQ(GetErrorInfo()->description, L"Missing parameter.: SolverParams");
  }
}

TEST_F(ServerTest, AnAnswerThatTheDocumentsOfTheRequestCannotHoldIsRefused) {
  const Ref<RZServer> server = Start();
  // Cost-matrix layers are newer than the documents of release 9.3, and as old as those of 10.0.
  SoapMessage older(L"GetSolverParameters", 3);
  older.Parameters().Add(L"RZLayerName", std::wstring(L"Matrix"));
  auto [code, response] = Exchange(*server, older);
  EXPECT_EQ(code, E_INVALIDARG);
  EXPECT_FALSE(response);
  EXPECT_EQ(GetErrorInfo()->description,
            L"The documents of \"urn:kovu:lumarq:schemas:3\" cannot hold the answer of GetSolverParameters: ask in "
            L"those of a later version.");
  SoapMessage newer(L"GetSolverParameters", 4);
  newer.Parameters().Add(L"RZLayerName", std::wstring(L"Matrix"));
  // The same request in the next version succeeds, so the refusal was due to the documents and not
  // to the layer.
  std::tie(code, response) = Exchange(*server, newer);
  ASSERT_OK(code);
  EXPECT_TRUE(response->Parameters().Get<Ref<RZServerODCostMatrixParams>>(L"Result"));
}

TEST_F(ServerTest, ASoapClientGetsTheParametersOfALayerAndSolvesThem) {
  const Ref<RZServer> server = Start();
  SoapMessage ask(L"GetSolverParameters2");
  ask.Parameters().Add(L"RZLayerName", std::wstring(L"Route"));
  const auto [asked, parameters] = Exchange(*server, ask);
  ASSERT_OK(asked);
  const auto route = Require<RZServerRouteParams>(parameters->Parameters().Get<Ref<IUnknown>>(L"Result"));
  Check(route->putref_Stops(Places(L"Stops", {L"Depot", L"School"})));
  Check(route->put_ReturnRoutes(true));

  SoapMessage solve(L"Solve");
  // Two elements beside the parameters belong to the operation itself: they are not members of the
  // request object, and the answer returns metering values and edges as elements of its own too.
  solve.Parameters()
      .Add(L"SolverParams", static_cast<const IUnknown*>(route.get()))
      .Add(L"FlowdownMetering", true)
      .Add(L"returnTraversedEdges", true);
  const auto [solved, answer] = Exchange(*server, solve);
  ASSERT_OK(solved);
  EXPECT_EQ(answer->Name(), L"SolveResponse");
  const XMLSerializeData elements = answer->Parameters();
  const auto results = Require<IRZServerRouteResults>(elements.Get<Ref<IUnknown>>(L"Result"));
  // The costs are compared with a direct solve of the same stops, so the trip through XML is shown
  // to change nothing that counts.
  EXPECT_THAT(Get(results, &IRZServerRouteResults::get_TotalImpedances)->Items(),
              AreNear(Solve(*server, *RouteRequest(*server, {L"Depot", L"School"})).totals));
  EXPECT_EQ(elements.Get<std::wstring>(L"MeteringTaskName"), L"simple::Route");
  EXPECT_EQ(elements.Get<int32_t>(L"MeteringNumObjects"), 1);
  EXPECT_TRUE(elements.Has(L"traversedEdges"));
  // No directions were asked for, so their element is absent and not empty.
  EXPECT_FALSE(elements.Has(L"DirectionPoints"));
}

TEST_F(ServerTest, ASolvesTimeOfDayIsUtcReadsTheTimeOfItsParametersInThatZone) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> route = RouteRequest(*server, {L"Depot", L"School"});
  Check(Require<IRZRouteSolver>(route)->put_UseStartTime(true));
  const double eight = OleDate::FromCivil({2026, 6, 1, 8, 0, 0})->days;
  const double six = OleDate::FromCivil({2026, 6, 1, 6, 0, 0})->days;
  // The text says 08:00 two hours ahead of UTC. Read as UTC, that is 06:00 and is looked up in the
  // UTC field; read as clock time, it stays 08:00 in the local one.
  for (const auto& [utc, start] : {std::pair(false, eight), std::pair(true, six)}) {
    SCOPED_TRACE(utc);
    SoapMessage solve(L"Solve");
    solve.Parameters().Add(L"SolverParams", static_cast<const IUnknown*>(route.get())).Add(L"TimeOfDayIsUTC", utc);
    // The parameters as a client writes them: their start with its offset, and no TimeOfDayIsUTC of their own.
    XmlNode written = solve.Parameters().Element().Child(L"SolverParams");
    written.Child(L"StartTime").Remove();
    written.Child(L"TimeOfDayIsUTC").Remove();
    written.AddChild(L"StartTime", L"2026-06-01T08:00:00+02:00");
    const auto [solved, answer] = Exchange(*server, solve);
    ASSERT_OK(solved);
    const auto results = Require<IRZServerRouteResults>(answer->Parameters().Get<Ref<IUnknown>>(L"Result"));
    const Ref<Table> routes = Get(results, &IRZServerRouteResults::get_Routes);
    int count = 0;
    for (const Row& row : routes->Search()) {
      EXPECT_NEAR(row.Value(utc ? L"StartTimeUTC" : L"StartTime").ToDate().days, start, 1e-9);
      ++count;
    }
    // Guards the loop above, which would check nothing if there were no route.
    EXPECT_EQ(count, 1);
  }
}

/// The input fields of each input class, from a layer's parameters: class name to field names and defaults.
std::map<std::wstring, std::map<std::wstring, Variant>> InputFields(IRZServerSolverParams& parameters) {
  std::map<std::wstring, std::map<std::wstring, Variant>> classes;
  const auto maps =
      Require<IRZClassCandidateFieldMapArray>(Get(&parameters, &IRZServerSolverParams::get_RZClassCandidateFieldMaps));
  // Walks two arrays, one inside the other: classes first, then the fields of each with the value
  // that a client may leave out. A class without fields still gets an entry, because the reference
  // into the map creates it.
  for (int32_t i = 0; i < Get(maps, &IRZClassCandidateFieldMapArray::get_Count); ++i) {
    const auto class_map = Get(maps, &IRZClassCandidateFieldMapArray::get_Element, i);
    auto& fields = classes[Get(class_map, &IRZClassCandidateFieldMap::get_RZClassName)];
    const auto field_maps = Get(class_map, &IRZClassCandidateFieldMap::get_CandidateFieldMaps);
    for (int32_t f = 0; f < Get(field_maps, &IRZCandidateFieldMapArray::get_Count); ++f) {
      const auto map = Get(field_maps, &IRZCandidateFieldMapArray::get_Element, f);
      fields[Get(map, &IRZCandidateFieldMap::get_FieldName)] = Get(map, &IRZCandidateFieldMap::get_DefaultValue);
    }
  }
  return classes;
}

TEST_F(ServerTest, ALayersParametersTellTheInputFieldsOfItsClasses) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> route = RouteRequest(*server, {});
  const auto classes = InputFields(*route);
  ASSERT_TRUE(classes.contains(L"Stops"));
  // Routes are written by the solver and take no input, so clients are not told of fields for
  // them.
  EXPECT_FALSE(classes.contains(L"Routes"));
  const auto& stops = classes.at(L"Stops");
  ASSERT_TRUE(stops.contains(L"Name"));
  ASSERT_TRUE(stops.contains(L"Sequence"));
  EXPECT_EQ(stops.at(L"Sequence").ToInt32(), 1);
  // Clients get them as XML.
  const auto again = InputFields(*ThroughXml(*route));
  // The arrays have to survive XML with the same number of fields and a default that is still a
  // number.
  EXPECT_EQ(again.at(L"Stops").size(), stops.size());
  EXPECT_EQ(again.at(L"Stops").at(L"Sequence").ToInt32(), 1);
}

TEST_F(ServerTest, AWordThatNoKeywordHasOrAValueThatTheSolverRefusesIsRefusedWithIt) {
  const Ref<RZServer> server = Start();
  // Each request as a client sends it, with one element that holds this text.
  const auto with_text = [&](const IUnknown& request, std::wstring_view element, std::wstring_view text) {
    XmlDocument document = ObjectToXml(&request);
    // Takes out the first element of that name and appends the new one at the end, so the document
    // has the element once. This works because a reader finds elements by name and not by place.
    for (XmlNode node : document.Root().Children()) {
      if (node.Name() == element) {
        node.Remove();
        break;
      }
    }
    document.Root().AddChild(element, text);
    return Require<IRZServerSolverParams>(ObjectFromXml(XmlDocument::Parse(document.ToString())));
  };
  const Ref<RZServerClosestFacilityParams> closest =
      Require<RZServerClosestFacilityParams>(Get(server, &IRZServer::GetSolverParameters2, L"Closest", L"", false));
  Check(closest->putref_Facilities(Places(L"Stops", {L"Depot"})));
  Check(closest->putref_Incidents(Places(L"Stops", {L"School"})));
  const std::wstring_view word = L"kovuNoSuchWord";
  const auto unknown = [](std::string_view element) {
    return "The value [kovuNoSuchWord] of " + std::string(element) + " is not one of its keywords.";
  };
  struct Case {
    Ref<IUnknown> request;
    std::wstring_view element;
    std::wstring_view text;
    std::string refusal;
  };
  const Case cases[] = {
      {RouteRequest(*server, {L"Depot", L"School"}), L"RestrictUTurns", word, unknown("RestrictUTurns")},
      {RouteRequest(*server, {L"Depot", L"School"}), L"OutputLines", word, unknown("OutputLines")},
      {RouteRequest(*server, {L"Depot", L"School"}), L"DirectionsLengthUnits", word, unknown("DirectionsLengthUnits")},
      {closest, L"TravelDirection", word, unknown("TravelDirection")},
      {closest, L"TimeOfDayUsage", word, unknown("TimeOfDayUsage")},
      {AreaRequest(*server, {1}), L"OutputPolygons", word, unknown("OutputPolygons")},
      {AreaRequest(*server, {1}), L"TrimPolygonDistanceUnits", word, unknown("TrimPolygonDistanceUnits")},
      {MatrixRequest(*server, {L"Hospital"}), L"MatrixResultType", word, unknown("MatrixResultType")},
      {MatrixRequest(*server, {L"Hospital"}), L"SnapToleranceUnits", word, unknown("SnapToleranceUnits")},
      {closest, L"DefaultTargetFacilityCount", L"-1",
       "The value [-1] of DefaultTargetFacilityCount is refused: Invalid argument."},
      {AreaRequest(*server, {1}), L"TrimPolygonDistance", L"-1",
       "The value [-1] of TrimPolygonDistance is refused: Invalid argument."},
  };
  // The text is refused, by itself, where the request is read.
  for (const Case& test : cases) {
    SCOPED_TRACE(ToUtf8(test.element));
    std::pair<HRESULT, std::wstring> refusal;
    // The refusal may come as an exception while the XML is read or as a failed solve. Both are
    // brought into one pair, so the cases need not know which it is.
    try {
      refusal = Refusal(*server, *with_text(*test.request, test.element, test.text));
    } catch (const HrException& error) {
      refusal = {error.Code(), error.GetErrorDescription()};
    }
    EXPECT_EQ(refusal.first, E_INVALIDARG);
    EXPECT_EQ(ToUtf8(refusal.second), test.refusal);
  }

  // Such a number put through the request's own interfaces is refused when the request is checked.
  const auto put = [&](IUnknown& request, const std::function<HRESULT()>& set, std::string_view element) {
    SCOPED_TRACE(element);
    // The setter itself accepts the number; it is the check at the solve that refuses it. That is
    // the way of a caller who uses the interfaces and never passes through keywords.
    ASSERT_OK(set());
    const auto [code, text] = Refusal(*server, *Require<IRZServerSolverParams>(&request));
    EXPECT_EQ(code, E_INVALIDARG);
    EXPECT_THAT(ToUtf8(text), HasSubstr(" of " + std::string(element) + " is not one of its keywords."));
  };
  const Ref<RZServerRouteParams> route = RouteRequest(*server, {L"Depot", L"School"});
  put(
      *route, [&] { return Require<IRZSolverDefinition>(route)->put_RestrictUTurns(UTurnPolicy{4}); },
      "RestrictUTurns");
  const Ref<RZServerRouteParams> lines = RouteRequest(*server, {L"Depot", L"School"});
  put(
      *lines, [&] { return Require<IRZRouteSolver>(lines)->put_OutputLines(OutputLineType{4}); }, "OutputLines");
  const Ref<RZServerRouteParams> directions = RouteRequest(*server, {L"Depot", L"School"});
  put(
      *directions, [&] { return directions->put_DirectionsOutputType(5); }, "DirectionsOutputType");
  const Ref<RZServerODCostMatrixParams> matrix = MatrixRequest(*server, {L"Hospital"});
  put(
      *matrix, [&] { return matrix->put_SnapToleranceUnits(18); }, "SnapToleranceUnits");
}

TEST_F(ServerTest, ADirectionsStyleOrTimeAttributeThatDirectionsCannotUseIsRefusedBeforeTheSolve) {
  const Ref<RZServer> server = Start();
  // Solves with directions on, because style and time attribute are looked at only where
  // directions are to be written.
  const auto asking = [&](std::wstring_view style, std::wstring_view time) {
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(request->put_ReturnDirections(true));
    Check(request->put_DirectionsStyleName(style));
    Check(request->put_DirectionsTimeAttributeName(time));
    return Refusal(*server, *request);
  };
  // The name that was refused and the member that held it stand together in the text. Meters
  // exists in the network but is no time, so it is refused like a name that does not exist.
  const std::tuple<std::wstring_view, std::wstring_view, const char*> refused[] = {
      {L"Bogus", L"", "[Bogus] of DirectionsStyleName"},
      {L"", L"Meters", "[Meters] of DirectionsTimeAttributeName"},
      {L"", L"Bogus", "[Bogus] of DirectionsTimeAttributeName"},
  };
  for (const auto& [style, time, named] : refused) {
    SCOPED_TRACE(named);
    const auto [code, text] = asking(style, time);
    EXPECT_EQ(code, E_INVALIDARG);
    EXPECT_THAT(ToUtf8(text), HasSubstr(named));
  }
  // Names are matched in any case, as the layer's own are.
  EXPECT_OK(asking(L"rz campus", L"walktime").first);

  // Units that are no length, or a length that directions do not give, are refused rather than failing the
  // directions once the route is found.
  for (const Units units : {Units::kMinutes, Units::kKilometersPerHour, Units::kInches, Units::kDecimalDegrees}) {
    SCOPED_TRACE(static_cast<int>(units));
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(request->put_ReturnDirections(true));
    Check(request->put_DirectionsLengthUnits(static_cast<int32_t>(units)));
    const auto [code, text] = Refusal(*server, *request);
    EXPECT_EQ(code, E_INVALIDARG);
    EXPECT_THAT(ToUtf8(text), HasSubstr("of DirectionsLengthUnits is not a unit in which directions give lengths"));
  }
  const Ref<RZServerRouteParams> miles = RouteRequest(*server, {L"Depot", L"School"});
  Check(miles->put_ReturnDirections(true));
  Check(miles->put_DirectionsLengthUnits(static_cast<int32_t>(Units::kMiles)));
  EXPECT_OK(Refusal(*server, *miles).first);
  // A request without directions does not use them.
  const Ref<RZServerRouteParams> without = RouteRequest(*server, {L"Depot", L"School"});
  // The very unit that was refused above goes through when no directions are asked for, so the
  // check depends on the use and not on the value.
  Check(without->put_DirectionsLengthUnits(static_cast<int32_t>(Units::kMinutes)));
  EXPECT_OK(Refusal(*server, *without).first);
}

TEST_F(ServerTest, AnImpedanceThatTheNetworkCannotUseIsRefusedWithWhy) {
  const Ref<RZServer> server = Start();
  // Stops that keep off restricted elements have the network looked at as they are loaded, before the solve.
  const Ref<IRZServerLocations> stops = Places(L"Stops", {L"Depot", L"School"});
  Check(stops->put_DoNotLocateOnRestrictedElements(true));
  // One name that the network does not have and one that it has but that is a restriction and not
  // a cost; each gets its own reason.
  const std::pair<std::wstring_view, const char*> refused[] = {
      {L"Bogus", "Unable to find attribute Bogus.  Invalid context."},
      {L"Oneway", "Invalid attribute usage type for Oneway.  Invalid context."},
  };
  for (const auto& [impedance, why] : refused) {
    SCOPED_TRACE(ToUtf8(impedance));
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(request->putref_Stops(stops));
    Check(Require<IRZSolverDefinition>(request)->put_ImpedanceAttributeName(impedance));
    const auto [code, text] = Refusal(*server, *request);
    EXPECT_TRUE(Failed(code));
    EXPECT_EQ(ToUtf8(text), why);
  }
}

TEST_F(ServerTest, AttributesThatTheNetworkLacksAreLeftOutOfTheSolveAndNamed) {
  const Ref<RZServer> server = Start();
  const Answer plain = Solve(*server, *RouteRequest(*server, {L"Depot", L"School"}));
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  const auto definition = Require<IRZSolverDefinition>(request);
  // Of the three names only Meters exists, and it stands between the others, so taking out its
  // neighbours must not disturb it. The message lists them from the end: Furlongs, then Leagues.
  Check(definition->put_AccumulateAttributeNames(
      Make<StringArray>(std::vector<std::wstring>{L"Leagues", L"Meters", L"Furlongs"})));
  Check(definition->put_RestrictionAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Oneway", L"Flying"})));
  Check(definition->put_AttributeParameterValue(L"Oneway", L"Wingspan", Variant(3.0)));
  Ref<IRZServerSolverResults> results;
  ASSERT_OK(server->Solve(request, &results));
  // The names are told last first, as they are taken out.
  EXPECT_THAT(MessageTexts(*results),
              testing::IsSupersetOf(
                  {std::wstring(L"The following cost attributes are not valid and were ignored:  Furlongs, Leagues"),
                   std::wstring(L"The following restriction attributes are not valid and were ignored:  Flying"),
                   std::wstring(L"The attribute name [Oneway] or parameter name [Wingspan] is invalid.")}));
  // The cost equals that of the plain request: unknown names are dropped one by one and do not
  // cost the valid ones their effect.
  EXPECT_EQ(Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_TotalImpedances)->Items(),
            plain.totals);
}

TEST_F(ServerTest, ATravelModeGivenAsJsonIsReadAsTheServerWritesOne) {
  const Ref<RZServer> server = Start();
  // A mode always has its parameter values, if none: a mode without them is refused, not taken as one without any.
  const std::pair<std::wstring_view, bool> modes[] = {
      {LR"({"impedanceAttributeName": "TravelTime", "attributeParameterValues": []})", true},
      // A number names the network's travel mode of that place, counted from 1.
      {L"1", true},
      {LR"({"impedanceAttributeName": "TravelTime"})", false},
      {LR"({"impedanceAttributeName": "TravelTime", "attributeParameterValues": null})", false},
      {LR"({"impedanceAttributeName": "TravelTime", "attributeParameterValues": [{"attributeName": "Oneway"}]})",
       false},
  };
  for (const auto& [mode, solves] : modes) {
    SCOPED_TRACE(ToUtf8(mode));
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(request->put_TravelMode(std::wstring(mode)));
    const auto [code, text] = Refusal(*server, *request);
    if (solves) {
      // The refusal repeats the text of the mode in full, so a client can see which setting was
      // meant.
      EXPECT_EQ(code, S_OK) << ToUtf8(text);
    } else {
      EXPECT_EQ(code, kInvalidTravelMode);
      EXPECT_EQ(text, L"The travel mode settings were not applied because the travel mode is invalid: " +
                          std::wstring(mode) + L".");
    }
  }
}

TEST_F(ServerTest, ARequestsTravelModeKeepsNoneOfTheLayersOwnParameterValues) {
  // Walking Time sets no parameter values: its walks go at the network's pace, whatever the layer's own mode set.
  const auto walk = [](RZServer& server) {
    const Ref<RZServerRouteParams> request = RouteRequest(server, {L"Depot", L"School"});
    Check(request->put_TravelMode(L"3"));
    return Totals(server, *request);
  };
  const std::vector<double> plain = walk(*Start());
  const Ref<RZServer> slowed = Start({}, [](carto::Map& map) {
    // Slows the layer's own walking before the server starts. A mode that sets no pace must not
    // inherit this one, or the walk would cost more than the plain one.
    IRZContext& context = Require<AnalysisMapLayer>(map.FindLayer(L"Route"))->Context();
    const auto solver = Require<IRZSolverDefinition>(Get(&context, &IRZContext::get_Solver));
    Check(solver->put_AttributeParameterValue(L"WalkTime", L"Meters per Minute", Variant(20.0)));
  });
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_THAT(walk(*slowed), AreNear(plain));
}

TEST_F(ServerTest, ATravelModesUsageWordIsItsNumberForAnyParameter) {
  const Ref<RZServer> server = Start();
  const auto walk = [&](std::wstring_view pace) {
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    // `pace` goes into the JSON as it is, so the caller decides whether it is a number or, with
    // its own quotes, a word.
    Check(request->put_TravelMode(
        Format(LR"({{"impedanceAttributeName": "WalkTime", "restrictionAttributeNames": ["NoPedestrians"],
                   "attributeParameterValues": [{{"attributeName": "WalkTime", "parameterName": "Meters per Minute",
                                                  "value": {}}}]}})",
               pace)));
    return Totals(*server, *request);
  };
  // The word must give the same cost as the number that it stands for, 1.3, although the parameter
  // is a pace and no restriction usage.
  EXPECT_THAT(walk(LR"("avoid_low")"), AreNear(walk(L"1.3")));
}

TEST_F(ServerTest, ASoapRequestsTravelModeObjectIsAppliedAsTheModeOfItsNumber) {
  const Ref<RZServer> server = Start();
  Ref<IUnknown> found;
  ASSERT_OK(server->GetNetworkDescription(L"Route", &found));
  const auto modes = Get(Require<IRZServerNetworkDescription>(found), &IRZServerNetworkDescription::get_TravelModes);
  // Element 2 is the mode that a request calls "3", since elements are counted from 0 and modes
  // from 1. The name check keeps the two in step.
  const Ref<IRZServerTravelMode> walking = Get(modes, &IRZServerTravelModeArray::get_Element, 2);
  ASSERT_EQ(Get(walking, &IRZServerTravelMode::get_Name), L"Walking Time");

  const Ref<RZServerRouteParams> numbered = RouteRequest(*server, {L"Depot", L"School"});
  Check(numbered->put_TravelMode(L"3"));
  const std::vector<double> walked = Totals(*server, *numbered);
  // If walking cost the same as the layer's own mode, a mode that was ignored could not be told
  // from one that was applied.
  ASSERT_THAT(walked, testing::Not(AreNear(Totals(*server, *RouteRequest(*server, {L"Depot", L"School"})))));

  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  // The mode is given as an object and not as a number, and goes to the server inside the SOAP
  // document.
  Check(request->putref_TravelModeObject(walking.get()));
  SoapMessage solve(L"Solve");
  solve.Parameters().Add(L"SolverParams", static_cast<const IUnknown*>(request.get()));
  const auto [solved, answer] = Exchange(*server, solve);
  ASSERT_OK(solved);
  const auto results = Require<IRZServerRouteResults>(answer->Parameters().Get<Ref<IUnknown>>(L"Result"));
  EXPECT_THAT(Get(results, &IRZServerRouteResults::get_TotalImpedances)->Items(), AreNear(walked));
}

TEST_F(ServerTest, TheNetworkOfALayerIsDescribedWithItsAttributesSourcesAndTravelModes) {
  const Ref<RZServer> server = Start();
  Ref<IUnknown> found;
  ASSERT_OK(server->GetNetworkDescription(L"Route", &found));
  const auto description = Require<IRZServerNetworkDescription>(found);
  // The network describes itself here, as the yardstick for the counts and names that the server
  // gives.
  const Ref<NetworkDescription> described = OpenNetworkDataset(*project_ / "town.lms/main/Streets_ND")->Describe();
  const NetworkDescription& network = *described;

  const auto attributes = Get(description, &IRZServerNetworkDescription::get_NetworkAttributes);
  ASSERT_EQ(Get(attributes, &IRZServerNetworkAttributeArray::get_Count), std::ssize(network.attributes));
  // Collected by name, so the checks that follow do not depend on the order of the attributes.
  std::map<std::wstring, Ref<IRZServerNetworkAttribute>> by_name;
  for (int32_t i = 0; i < Get(attributes, &IRZServerNetworkAttributeArray::get_Count); ++i) {
    const auto attribute = Get(attributes, &IRZServerNetworkAttributeArray::get_Element, i);
    by_name[Get(attribute, &IRZServerNetworkAttribute::get_Name)] = attribute;
  }
  EXPECT_EQ(Get(by_name.at(L"TravelTime"), &IRZServerNetworkAttribute::get_Units), 21);
  EXPECT_EQ(Get(by_name.at(L"Oneway"), &IRZServerNetworkAttribute::get_UsageType), 2);
  EXPECT_EQ(Get(by_name.at(L"Oneway"), &IRZServerNetworkAttribute::get_RestrictionUsageParameterName),
            L"Restriction Usage");
  EXPECT_EQ(Get(by_name.at(L"WalkTime"), &IRZServerNetworkAttribute::get_ParameterNames)->Items(),
            std::vector<std::wstring>{L"Meters per Minute"});

  const auto sources = Get(description, &IRZServerNetworkDescription::get_NetworkSources);
  ASSERT_EQ(Get(sources, &IRZServerNetworkSourceArray::get_Count), std::ssize(network.sources));
  const auto streets = Get(sources, &IRZServerNetworkSourceArray::get_Element, 0);
  EXPECT_EQ(Get(streets, &IRZServerNetworkSource::get_Name), network.sources[0].name);
  // The expected kind is derived from the network's own source, so this holds whether the first
  // source has streets or points.
  EXPECT_EQ(Get(streets, &IRZServerNetworkSource::get_ElementType),
            network.sources[0].type == NetworkSourceType::kEdgeFeature ? 2 : 1);

  const auto modes = Get(description, &IRZServerNetworkDescription::get_TravelModes);
  ASSERT_EQ(Get(modes, &IRZServerTravelModeArray::get_Count), std::ssize(network.travel_modes));
  if (!network.travel_modes.empty()) {
    const auto first = Get(modes, &IRZServerTravelModeArray::get_Element, 0);
    // The modes of a network have no ids of their own, so their place serves as one, counted from
    // 1.
    EXPECT_EQ(Get(first, &IRZServerTravelMode::get_ItemID), L"1");
    EXPECT_EQ(Get(first, &IRZServerTravelMode::get_Name), network.travel_modes[0].name);
  }
  const auto directions = Get(description, &IRZServerNetworkDescription::get_NetworkDirections);
  ASSERT_TRUE(directions);
  EXPECT_FALSE(Get(directions, &IRZServerNetworkDirections::get_SupportedLanguages)->Items().empty());

  // The layer's description is made once; a service area's has no directions.
  Ref<IUnknown> again;
  ASSERT_OK(server->GetNetworkDescription(L"ROUTE", &again));
  // Compares the objects and not their contents: a second request, even with the name in other
  // case, gets the description that was kept.
  EXPECT_EQ(again, found);
  ASSERT_OK(server->GetNetworkDescription(L"Area", &again));
  EXPECT_FALSE(Get(Require<IRZServerNetworkDescription>(again), &IRZServerNetworkDescription::get_NetworkDirections));

  // Older documents hold what their release knew.
  const auto elements_of = [](const XmlDocument& document) {
    std::set<std::wstring> names;
    for (const XmlNode& node : document.Root().Children()) names.insert(node.Name());
    return names;
  };
  // Version 5 has the state but neither elevation model nor travel modes, and it is the first of
  // the two tried here that holds the name of the usage parameter; 4 has none.
  const std::set<std::wstring> release_101 = elements_of(ObjectToXml(description.get(), 5));
  EXPECT_TRUE(release_101.contains(L"State"));
  EXPECT_FALSE(release_101.contains(L"ElevationModel"));
  EXPECT_FALSE(release_101.contains(L"TravelModes"));
  const auto oneway = by_name.at(L"Oneway");
  EXPECT_FALSE(elements_of(ObjectToXml(oneway.get(), 4)).contains(L"RestrictionUsageParameterName"));
  EXPECT_TRUE(elements_of(ObjectToXml(oneway.get(), 5)).contains(L"RestrictionUsageParameterName"));

  // A SOAP client reads the same.
  SoapMessage ask(L"GetNetworkDescription");
  ask.Parameters().Add(L"RZLayerName", std::wstring(L"Route"));
  const auto [code, answer] = Exchange(*server, ask);
  ASSERT_OK(code);
  const auto read = Require<IRZServerNetworkDescription>(answer->Parameters().Get<Ref<IUnknown>>(L"Result"));
  EXPECT_EQ(
      Get(Get(read, &IRZServerNetworkDescription::get_NetworkAttributes), &IRZServerNetworkAttributeArray::get_Count),
      std::ssize(network.attributes));
  EXPECT_EQ(Get(Get(read, &IRZServerNetworkDescription::get_TravelModes), &IRZServerTravelModeArray::get_Count),
            std::ssize(network.travel_modes));
  EXPECT_EQ(Get(read, &IRZServerNetworkDescription::get_DefaultTravelMode),
            Get(description, &IRZServerNetworkDescription::get_DefaultTravelMode));
}

TEST_F(ServerTest, AProxyAsksTheServerObjectThroughSoap) {
  const Ref<RZServer> server = Start();
  const auto proxy = Make<RZServerLP>();
  ASSERT_OK(proxy->Init(server));

  Ref<StringArray> names;
  ASSERT_OK(proxy->GetRZLayerNames(ServerLayerKind::kODCostMatrix, &names));
  EXPECT_EQ(names->Items(), std::vector<std::wstring>{L"Matrix"});
  // The number names no kind of layer, and the proxy refuses it with the same code as the server
  // object would.
  EXPECT_EQ(proxy->GetRZLayerNames(static_cast<ServerLayerKind>(7), &names), E_INVALIDARG);
  Ref<IUnknown> description;
  ASSERT_OK(proxy->GetNetworkDescription(L"Route", &description));
  EXPECT_TRUE(As<IRZServerNetworkDescription>(description));

  Ref<IRZServerSolverParams> parameters;
  ASSERT_OK(proxy->GetSolverParameters2(L"Route", L"", false, &parameters));
  const auto route = Require<RZServerRouteParams>(parameters);
  Check(route->putref_Stops(Places(L"Stops", {L"Depot", L"School"})));
  Check(route->put_ReturnRoutes(true));
  Ref<IRZServerSolverResults> results;
  // The second argument turns metering on for this call; the answer below carries a task name.
  ASSERT_OK(proxy->Solve(route, true, &results));
  EXPECT_THAT(Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_TotalImpedances)->Items(),
              AreNear(Solve(*server, *RouteRequest(*server, {L"Depot", L"School"})).totals));
  EXPECT_EQ(Get(Require<IRZServerSolverResultsImpl>(results), &IRZServerSolverResultsImpl::get_MeteringTaskName),
            L"simple::Route");
  // The request asked for binary geometries on the way only.
  EXPECT_FALSE(
      Get(Require<IRZServerSolverParamsImpl>(route), &IRZServerSolverParamsImpl::get_ReturnGeometriesAsBinary));

  // Traversed edges come back as record sets.
  Check(route->put_ReturnTraversedEdges(true));
  // The solver must be told to make a traversal result, or there would be no edges for the answer
  // to return.
  Check(Require<IRZRouteSolver>(route)->put_CreateTraversalResult(true));
  ASSERT_OK(proxy->Solve(route, false, &results));
  const Ref<Table> edges = Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_TraversedEdges);
  ASSERT_TRUE(edges);
  EXPECT_GT(edges->RowCount(), 0);

  // A proxy without a server object fails at the first call with a code of its own and does not
  // crash.
  const auto unconnected = Make<RZServerLP>();
  EXPECT_EQ(unconnected->GetRZLayerNames(ServerLayerKind::kRoute, &names), kCannotReachServer);
  // A proxy signs as the server object, with the server's help file.
  const ErrorInfo info = GetErrorInfo().value();
  EXPECT_EQ(info.source, L"\"kovuTravexor.RZServer\"");
  EXPECT_EQ(info.help_file, L"\"Travexor.hlp\"");
}

TEST_F(ServerTest, LimitsHoldAtTheirValueAndRefuseBeyondIt) {
  struct Case {
    std::wstring property;
    std::wstring value;
    HRESULT code;
    std::wstring text;
  };
  // Each limit is tried at its value and just below what the request needs. Text that is no number
  // sets no limit. Distances are in metres: 100 is told as 0.10 kilometers, or 0.06 miles.
  const Case cases[] = {
      {L"Route_MaxStops", L"2", S_OK, L""},
      {L"Route_MaxStops", L"1", kTooManyInputs, L"loaded into Stops exceeded the maximum of 1 allowed"},
      {L"Route_MaxStops", L"abc", S_OK, L""},
      {L"Route_MaxBarriers", L"1", S_OK, L""},
      {L"Route_MaxBarriers", L"0", kTooManyBarriers, L"loaded into Barriers exceeded the maximum of 0"},
      {L"Route_MaxGeodesicDistance", L"100000", S_OK, L""},
      {L"Route_MaxGeodesicDistance", L"100", kInputsTooFarApart, L"must be less than 0.06 miles (0.10 kilometers)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(ToUtf8(test.property + L"=" + test.value));
    const Ref<RZServer> server = Start({{test.property, test.value}});
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    // One barrier goes along in each case, which is harmless for the limits on stops and distance
    // and is what the barrier limits of 1 and 0 count.
    Check(request->putref_Barriers(Places(L"Stops", {L"Sawmill"})));
    const auto [code, text] = Refusal(*server, *request);
    EXPECT_EQ(code, test.code);
    if (Failed(test.code)) {
      EXPECT_THAT(ToUtf8(text), HasSubstr(ToUtf8(test.text)));
    }
  }
}

// Places given by their network locations are as far apart as the points they stand for, whether they come without a
// shape or with one that lies elsewhere: here both at the first place.
TEST_F(ServerTest, TheDistanceLimitHoldsForPlacesGivenByNetworkLocations) {
  Ref<IRZServerSolverResults> results;
  {
    const Ref<RZServer> server = Start();
    ASSERT_OK(server->Solve(RouteRequest(*server, {L"Depot", L"School"}), &results));
  }
  const Ref<Table> solved = Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_Stops);
  const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = solved->GetSpatialReference()};
  for (const bool with_shapes : {false, true}) {
    SCOPED_TRACE(with_shapes ? "with the shape of the first place" : "without shapes");
    std::vector<Field> fields{{L"SourceID", FieldType::kInteger},
                              {L"SourceOID", FieldType::kInteger},
                              {L"PosAlong", FieldType::kDouble},
                              {L"SideOfEdge", FieldType::kInteger}};
    if (with_shapes) fields.push_back(MakeShapeField(points));
    const Ref<Table> records = Make<RecordSet>(TableDefinition{L"Places", fields});
    Ref<Geometry> first;
    for (const Row& row : solved->Search()) {
      // With shapes, both rows get that of the first place, so measured by shape they are no
      // distance apart. Only the locations can then break the limit of 100.
      if (!first) first = row.ShapeCopy();
      const Ref<Row> place = records->CreateRowBuffer();
      for (const std::wstring_view name : {L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"}) {
        place->Set(name, row.Value(solved->FieldIndex(name)));
      }
      if (with_shapes) place->SetShape(first.get());
      records->Insert(*place);
    }
    ASSERT_EQ(records->RowCount(), 2);
    const auto located = Make<RZServerRecordSet>();
    Check(located->putref_RecordSet(records));

    // The wide limit shows that the places are usable as they are, so the refusal under the narrow
    // one is due to the distance.
    for (const auto& [limit, code] : {std::pair{L"100000", S_OK}, std::pair{L"100", kInputsTooFarApart}}) {
      SCOPED_TRACE(ToUtf8(limit));
      const Ref<RZServer> server = Start({{L"Route_MaxGeodesicDistance", limit}});
      const Ref<RZServerRouteParams> request = RouteRequest(*server, {});
      Check(request->putref_Stops(located));
      EXPECT_EQ(Refusal(*server, *request).first, code);
    }
  }
}

// A small default cutoff keeps a search near its inputs, unless their own cutoffs let it go further: those of the
// origins of an OD cost matrix, those of both the incident and the facility of a closest facility. Held to the small
// cutoff, the search is made and reaches nothing.
TEST_F(ServerTest, TheDistanceLimitHoldsForTheCutoffsOfInputs) {
  const Ref<Table> stops = OpenTable(*project_ / "town.lms/Stops");
  const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = stops->GetSpatialReference()};
  // Makes a single place with a cutoff in its own row. The field is named after the cost of the
  // request, and `own` may be null, which leaves the place with the default.
  const auto place = [&](std::wstring_view name, IUnknown& request, const Variant& own) {
    const std::wstring cutoff =
        L"Cutoff_" + Get(Require<IRZSolverDefinition>(&request), &IRZSolverDefinition::get_ImpedanceAttributeName);
    const Ref<Table> records =
        Make<RecordSet>(TableDefinition{L"Places", {MakeShapeField(points), {cutoff, FieldType::kDouble}}});
    for (const Row& row : stops->Search({.where = L"Name = '" + std::wstring(name) + L"'"})) {
      records->Insert({{L"Shape", row.ShapeCopy()}, {cutoff, own}});
    }
    const auto set = Make<RZServerRecordSet>();
    Check(set->putref_RecordSet(records));
    return set;
  };
  const Variant far(1000.0);
  // The code tells how far the server thought the search could go: no solution means that the
  // request passed the limit and was tried, too far apart means that it was stopped before.
  for (const auto& [own, code] :
       {std::pair{Variant::Null(), solver_error::kNoSolution}, std::pair{far, kInputsTooFarApart}}) {
    SCOPED_TRACE(own.IsNull() ? "origins without a cutoff of their own" : "origins with a cutoff of their own");
    const Ref<RZServer> server = Start({{L"ODCostMatrix_MaxGeodesicDistance", L"100"}});
    const Ref<RZServerODCostMatrixParams> request = MatrixRequest(*server, {L"School"});
    Check(Require<IRZODCostMatrixSolver>(request)->put_DefaultCutoff(Variant(0.001)));
    Check(request->putref_Origins(place(L"Depot", *request, own)));
    EXPECT_EQ(Refusal(*server, *request).first, code);
  }
  // The incident has the long cutoff in both rounds. It is not enough by itself: the request is
  // stopped only when the facility's own is long too.
  for (const auto& [facility, code] :
       {std::pair{Variant::Null(), solver_error::kNoSolution}, std::pair{far, kInputsTooFarApart}}) {
    SCOPED_TRACE(facility.IsNull() ? "an incident with a cutoff of its own" : "both with a cutoff of their own");
    const Ref<RZServer> server = Start({{L"ClosestFacility_MaxGeodesicDistance", L"100"}});
    const Ref<RZServerClosestFacilityParams> request =
        Require<RZServerClosestFacilityParams>(Get(&*server, &IRZServer::GetSolverParameters2, L"Closest", L"", false));
    Check(Require<IRZClosestFacilitySolver>(request)->put_DefaultCutoff(Variant(0.001)));
    Check(request->putref_Incidents(place(L"Depot", *request, far)));
    Check(request->putref_Facilities(place(L"School", *request, facility)));
    Check(request->put_ReturnCFRoutes(true));
    EXPECT_EQ(Refusal(*server, *request).first, code);
  }
}

// A place far beyond the area of the coordinate system cannot be measured: the inputs are too far apart, as the
// client is told, and that is no failure of the server.
TEST_F(ServerTest, TheDistanceLimitRefusesPlacesBeyondTheEarth) {
  const Ref<RZServer> server = Start({{L"Route_MaxGeodesicDistance", L"100000"}});
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  const Ref<Table> stops = Get(Require<IRZServerRecordSet>(Get(request, &IRZServerRouteParams::get_Stops)),
                               &IRZServerRecordSet::get_RecordSet);
  // Added to the record set that the request already holds, so the place arrives together with two
  // ordinary ones.
  stops->Insert({{L"Shape", MakePoint({1e300, 1e300}, stops->GetSpatialReference())}, {L"Name", L"Nowhere"}});
  const auto [code, text] = Refusal(*server, *request);
  EXPECT_EQ(code, kInputsTooFarApart);
  // The same text as for places that are merely far apart: 100 kilometers are 62.14 miles.
  EXPECT_THAT(ToUtf8(text), HasSubstr("must be less than 62.14 miles (100.00 kilometers)"));
}

TEST_F(ServerTest, OptionsThatTheServiceForbidsAreRefused) {
  struct Case {
    std::wstring property;
    std::function<void(RZServerRouteParams&)> ask;
    HRESULT code;
  };
  const auto optimise = [](RZServerRouteParams& request) {
    Check(Require<IRZRouteSolver>(&request)->put_FindBestSequence(true));
  };
  // Each case switches its property to false. The last two do not depend on the service: the
  // property named there has no part in it, and the numbers are refused as no output type and no
  // unit.
  const Case cases[] = {
      {L"Route_AllowOptimizedRoute", optimise, E_INVALIDARG},
      {L"Route_AllowTimeWindows",
       [](RZServerRouteParams& request) { Check(Require<IRZRouteSolver>(&request)->put_UseTimeWindows(true)); },
       kTimeWindowsRestricted},
      {L"AllowSaveLayerOnServer", [](RZServerRouteParams& request) { Check(request.put_SaveLayerOnServer(true)); },
       kSavingLayersProhibited},
      {L"Unused", [](RZServerRouteParams& request) { Check(request.put_DirectionsOutputType(-2147467259)); },
       E_INVALIDARG},
      {L"Unused", [](RZServerRouteParams& request) { Check(request.put_SnapToleranceUnits(-2147467259)); },
       E_INVALIDARG},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(ToUtf8(test.property));
    const Ref<RZServer> server = Start({{test.property, L"false"}});
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    test.ask(*request);
    EXPECT_EQ(Refusal(*server, *request).first, test.code);
  }
  // Allowed, the same requests are solved.
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"Hospital", L"School"});
  optimise(*request);
  EXPECT_OK(Refusal(*server, *request).first);
}

TEST_F(ServerTest, ACallerNeedsThePrivilegeOfTheAnalysisWhenTheServiceChecks) {
  struct Case {
    std::wstring request_properties;
    bool optimise;
    HRESULT code;
  };
  // Text that is missing, no JSON or without entries grants nothing. The privilege is matched in
  // any case, but the one for plain routing does not cover finding the best sequence, which has
  // its own.
  const Case cases[] = {
      {L"", false, kPrivilegeMissing},
      {L"not json", false, kPrivilegeMissing},
      {LR"({"privileges":[]})", false, kPrivilegeMissing},
      {LR"({"privileges":["PREMIUM:USER:NETWORKANALYSIS:ROUTING"]})", false, S_OK},
      {LR"({"privileges":["premium:user:networkanalysis:routing"]})", true, kPrivilegeMissing},
      {LR"({"privileges":["premium:user:networkanalysis:optimizedrouting"]})", true, S_OK},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(ToUtf8(test.request_properties));
    const Ref<RZServer> server = Start({{L"CheckPrivilege", L"True"}});
    // Set after the server was started: the caller's properties belong to a request and are read
    // for each solve.
    host_->environment[L"requestProperties"] = test.request_properties;
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"Hospital", L"School"});
    if (test.optimise) Check(Require<IRZRouteSolver>(request)->put_FindBestSequence(true));
    EXPECT_EQ(Refusal(*server, *request).first, test.code);
  }
}

// A folder for saved layers outside the output folder is used but warned of, as is one whose name only begins with
// the output folder's.
TEST_F(ServerTest, AFolderForSavedLayersOutsideTheOutputFolderIsWarnedOf) {
  // Starts a server on a folder that is derived from the host's output folder and gives the number
  // of warnings. It does not use the fixture's Start, because the folder can only be named once
  // the host exists.
  const auto warnings_for = [&](const std::function<std::filesystem::path(const std::filesystem::path&)>& folder_of) {
    host_ = Make<TestHost>(project_->path());
    std::wstring output;
    std::wstring url;
    Check(host_->get_OutputDirectory(&output, &url));
    const std::filesystem::path folder = folder_of(ToPath(output));
    // True only if the folder was made just now. The output folder itself and the fixture's own
    // exist already, and must not be removed at the end.
    const bool made = std::filesystem::create_directories(folder);
    const auto properties = Make<PropertySet>();
    properties->SetProperty(L"RZLayerDir", Variant(PathText(folder)));
    const auto server = Make<RZServer>();
    EXPECT_OK(server->Init(host_));
    EXPECT_OK(server->Construct(properties));
    if (made) std::filesystem::remove_all(folder);
    return host_->EntriesWithCode(kLayerDirectoryLogCode).size();
  };
  EXPECT_EQ(warnings_for([](const std::filesystem::path& output) { return output / "layers"; }), 0u);
  EXPECT_EQ(warnings_for([](const std::filesystem::path& output) { return output; }), 0u);
  EXPECT_EQ(warnings_for([&](const std::filesystem::path&) { return layers_.path(); }), 1u);
  // The name is that of the output folder with letters added, so a comparison of the bare text
  // would take it for a folder inside. The warning shows that whole parts of the path are
  // compared.
  EXPECT_EQ(warnings_for([](const std::filesystem::path& output) { return output.string() + "kept"; }), 1u);
}

TEST_F(ServerTest, ALayerSavedOnTheServerSolvesAgainOnItsToken) {
  const Ref<RZServer> server = Start();
  const Ref<IRZServerSolverResults> results = SolveKeepingLayer(*server);
  const std::wstring token = Get(results, &IRZServerSolverResults::get_LayerToken);
  ASSERT_TRUE(IsLayerToken(token)) << ToUtf8(token);
  const std::vector<double> totals =
      Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_TotalImpedances)->Items();

  // Another server of the same service, as in another worker, with no stops of the request's own.
  const Ref<RZServer> other = Start();
  // The parameters are asked for by token, and no stops are put in: the same totals can come only
  // from the rows in the saved layer.
  const Ref<RZServerRouteParams> again =
      Require<RZServerRouteParams>(Get(other, &IRZServer::GetSolverParameters2, L"Route", token, false));
  EXPECT_EQ(Get(again, &IRZServerSolverParams::get_LayerToken), token);
  Check(again->put_ReturnRoutes(true));
  EXPECT_EQ(Solve(*other, *again).totals, totals);

  // A layer saved before the network was last built is stale.
  const std::wstring stale = token.substr(0, token.find(L'_')) + L"_0";
  std::filesystem::copy_file(layers_.path() / ("_lqs_rz" + ToUtf8(token) + ".lyr"),
                             layers_.path() / ("_lqs_rz" + ToUtf8(stale) + ".lyr"));
  Check(again->put_LayerToken(stale));
  const auto [code, text] = Refusal(*other, *again);
  EXPECT_EQ(code, kTokenOlderThanNetwork);
  EXPECT_THAT(ToUtf8(text), HasSubstr("has been built since the layer was saved"));
}

TEST_F(ServerTest, ALayerPackageIsWrittenForDownloadAndItsAddressAnswered) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  Check(request->put_ReturnLayerPackage(true));
  Ref<IRZServerSolverResults> results;
  ASSERT_OK(server->Solve(request, &results));
  const std::wstring address = Get(results, &IRZServerSolverResults::get_LayerToken);
  ASSERT_TRUE(address.starts_with(L"http://127.0.0.1/output/_lqs_rz")) << ToUtf8(address);
  ASSERT_TRUE(address.ends_with(L".lpkx"));
  std::wstring folder;
  std::wstring url;
  Check(host_->get_OutputDirectory(&folder, &url));
  // The address without the folder's own address is the file's name, so it can be looked up in the
  // physical folder.
  const std::filesystem::path package = ToPath(folder) / ToPath(address.substr(url.size()));
  const TemporaryFolder unpacked;
  EXPECT_EQ(carto::OpenLayerPackage(package, unpacked.path()).size(), 1u);
  // Only the answer names the package: the host hears of it, to remove it should the answer not reach the client.
  EXPECT_THAT(host_->output_files, testing::ElementsAre(PathText(package)));
}

// A package that the host cannot hear of fails the solve, as one that cannot be written does, and is not left behind.
TEST_F(ServerTest, ALayerPackageThatTheHostCannotHearOfIsNotLeftInTheOutputFolder) {
  const Ref<RZServer> server = Start();
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  Check(request->put_ReturnLayerPackage(true));
  host_->notes_output_files = false;
  Ref<IRZServerSolverResults> results;
  // The package was written before the host refused to take note of it, so the solve has to remove
  // it again; an empty folder is the proof.
  EXPECT_EQ(server->Solve(request, &results), E_FAIL);
  std::wstring folder;
  std::wstring url;
  Check(host_->get_OutputDirectory(&folder, &url));
  EXPECT_TRUE(std::filesystem::is_empty(ToPath(folder)));
}

TEST_F(ServerTest, TheParametersOfALayerCanCarryItsRows) {
  const Ref<RZServer> server = Start();
  const Ref<IRZServerSolverResults> results = SolveKeepingLayer(*server);
  const std::wstring token = Get(results, &IRZServerSolverResults::get_LayerToken);

  const Ref<RZServerRouteParams> saved =
      Require<RZServerRouteParams>(Get(server, &IRZServer::GetSolverParameters2, L"Route", token, true));
  // This is the case in which the last argument is true: the parameters carry the two stops of the
  // saved layer, ready to be changed and sent back.
  const Ref<IRZServerLocations> stops = Get(saved, &IRZServerRouteParams::get_Stops);
  ASSERT_TRUE(stops);
  EXPECT_EQ(Get(Require<IRZServerRecordSet>(stops), &IRZServerRecordSet::get_RecordSet)->RowCount(), 2);
}

TEST_F(ServerTest, ATokenThatTheServerDidNotMakeNamesNoFile) {
  const Ref<RZServer> server = Start();
  // A token has 32 hexadecimal digits, an underscore and a number. The cases are paths, a good
  // beginning with something behind it, a digit that is not hexadecimal and a missing number. The
  // form is checked before a file name is made of the token.
  for (const wchar_t* token : {L"../x", L"..\\..\\etc\\passwd", L"0123456789abcdef0123456789abcdef_1/../../x",
                               L"0123456789abcdef0123456789abcdeg_1", L"0123456789abcdef0123456789abcdef_"}) {
    SCOPED_TRACE(ToUtf8(token));
    EXPECT_FALSE(IsLayerToken(token));
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(request->put_LayerToken(token));
    EXPECT_EQ(Refusal(*server, *request).first, E_INVALIDARG);
    Ref<IRZServerSolverParams> parameters;
    EXPECT_EQ(server->GetSolverParameters2(L"Route", token, false, &parameters), E_INVALIDARG);
  }
  EXPECT_TRUE(IsLayerToken(CreateLayerToken(17)));
  // The number in a token is the build stamp that it was made with, and can be read back from it.
  EXPECT_EQ(LayerTokenBuildStamp(CreateLayerToken(17)), 17);
}

TEST_F(ServerTest, UnknownLayersAndMissingInputsAreClearErrors) {
  const Ref<RZServer> server = Start();
  Ref<IRZServerSolverParams> parameters;
  EXPECT_EQ(server->GetSolverParameters(L"Nowhere", &parameters), E_INVALIDARG);
  EXPECT_THAT(ToUtf8(GetErrorInfo()->description), HasSubstr("Layer [Nowhere] could not be found"));
  EXPECT_EQ(server->GetSolverParameters(L"", &parameters), E_INVALIDARG);

  Ref<IRZServerSolverResults> results;
  EXPECT_EQ(server->Solve(nullptr, &results), E_INVALIDARG);
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  EXPECT_EQ(server->Solve(request, nullptr), E_INVALIDARG);
  // Route parameters sent to a closest-facility layer name the parameters that the layer takes.
  ASSERT_OK(request->put_RZLayerName(L"Closest"));
  EXPECT_EQ(server->Solve(request, &results), E_NOINTERFACE);
  EXPECT_EQ(ToUtf8(GetErrorInfo()->description),
            "The parameters of the request are not of the kind of layer [Closest], which takes "
            "RZServerClosestFacilityParams.");

  std::vector<std::wstring> names;
  ASSERT_OK(server->get_AnalysisLayerNames(&names));
  // In the order in which the layers stand in the map, which is that in which they were made.
  EXPECT_THAT(names, testing::ElementsAre(L"Route", L"Closest", L"Area", L"Matrix"));
  Ref<StringArray> routes;
  ASSERT_OK(server->GetRZLayerNames(ServerLayerKind::kRoute, &routes));
  EXPECT_EQ(routes->Items(), std::vector<std::wstring>{L"Route"});
  EXPECT_EQ(server->GetRZLayerNames(static_cast<ServerLayerKind>(4), &routes), E_INVALIDARG);
}

TEST(MapLookups, ATableIsFoundByTheLayersPlaceOrByItsName) {
  const TemporaryFolder project;
  const auto map = Make<carto::Map>(project.path());
  const Ref<Workspace> data = CreateMemoryWorkspace();
  const GeometryDef points{.type = GeometryType::kPoint};
  std::map<std::wstring, Ref<Table>> tables;
  for (const wchar_t* name : {L"First", L"Second", L"Listed", L"Second rows"}) {
    tables[name] = data->CreateTable({name, {MakeShapeField(points)}});
  }
  map->Add(*carto::MakeFeatureLayer(*tables[L"First"], L"First"));
  map->Add(*carto::MakeFeatureLayer(*tables[L"Second"], L"Second"));
  map->Add(*carto::MakeStandaloneTable(*tables[L"Listed"], L"Listed"));
  // A table that is itself named "1", while a layer stands at place 1. The lookup of "1" below has
  // to find the layer: the place goes before the name.
  map->Add(*carto::MakeStandaloneTable(*tables[L"Second rows"], L"1"));
  const std::pair<std::wstring_view, const wchar_t*> cases[] = {
      {L"0", L"First"},
      {L"1", L"Second"},
      {L"second", L"Second"},
      {L"LISTED", L"Listed"},
      // Past the layers a number is a name.
      {L"2", nullptr},
      {L"Nothing", nullptr},
      {L"", nullptr},
  };
  for (const auto& [key, expected] : cases) {
    SCOPED_TRACE(ToUtf8(key));
    const Ref<Table> found = FindTableInMap(*map, key);
    // For a key that finds nothing, null is expected; the table is compared as an object, so one
    // of equal content would not do.
    EXPECT_EQ(found, expected ? tables[expected] : nullptr);
  }
}

TEST(IsoDateTimes, ReadTheirFractionAndZoneOrAreRefused) {
  // Builds the expected date from hour and minute and adds the seconds as a part of a day, since
  // the civil form takes whole seconds.
  const auto at = [](int hour, int minute, double second) {
    return OleDate::FromCivil({2026, 3, 2, hour, minute, 0})->days + second / kSecondsPerDay;
  };
  struct Case {
    std::wstring_view text;
    double date;
    bool utc;
    double in_utc;
  };
  const Case cases[] = {
      {L"2026-03-02T09:00:00", at(9, 0, 0), false, at(9, 0, 0)},
      {L"2026-03-02T09:00:00Z", at(9, 0, 0), true, at(9, 0, 0)},
      {L"2026-03-02T09:00:00.25", at(9, 0, 0.25), false, at(9, 0, 0.25)},
      {L"2026-03-02T09:00:00.5Z", at(9, 0, 0.5), true, at(9, 0, 0.5)},
      {L"2026-03-02T10:30:00+01:30", at(10, 30, 0), true, at(9, 0, 0)},
      {L"2026-03-02T07:00:00.5-02:00", at(7, 0, 0.5), true, at(9, 0, 0.5)},
      // The other forms of an offset, and the white space that an XML document may put around a date.
      {L"2026-03-02T10:30:00+0130", at(10, 30, 0), true, at(9, 0, 0)},
      {L"2026-03-02T11:00:00+02", at(11, 0, 0), true, at(9, 0, 0)},
      {L"\n  2026-03-02T09:00:00Z \n", at(9, 0, 0), true, at(9, 0, 0)},
      // The zone letter in either case, and the largest offset there is.
      {L"2026-03-02T09:00:00z", at(9, 0, 0), true, at(9, 0, 0)},
      {L"2026-03-03T08:59:00+23:59", at(8, 59, 0) + 1, true, at(9, 0, 0)},
  };
  // A date is kept as the clock time that was written, together with its offset. In(false) gives
  // that clock time; In(true) takes off the offset, so 10:30 at +01:30 is 9:00, and 08:59 on the
  // next day at +23:59 is 9:00 too.
  for (const Case& test : cases) {
    SCOPED_TRACE(ToUtf8(test.text));
    const IsoDateTime read = ParseIsoDateTime(test.text);
    EXPECT_NEAR(read.date, test.date, 1e-9);
    EXPECT_EQ(read.is_utc, test.utc);
    EXPECT_NEAR(read.In(true), test.in_utc, 1e-9);
    EXPECT_NEAR(read.In(false), test.date, 1e-9);
  }
  // Trailing words, offsets with a missing digit, hours from 24 and minutes from 60 on, a point
  // without digits, a blank for the T, a day that the month does not have, and a year beyond the
  // range of these dates.
  for (const std::wstring_view text :
       {L"2026-03-02T09:00:00 tomorrow", L"2026-03-02T09:00:00+1", L"2026-03-02T09:00:00+01:0",
        L"2026-03-02T09:00:00+25:00", L"2026-03-02T09:00:00+24:00", L"2026-03-02T09:00:00+01:60",
        L"2026-03-02T09:00:00.", L"2026-03-02 09:00:00", L"2026-03-02T09:0x:00", L"2026-02-30T09:00:00",
        L"0001-01-01T00:00:00"}) {
    EXPECT_THROW(ParseIsoDateTime(text), HrException) << ToUtf8(text);
  }
  // A script's host may have set a locale that writes numbers with a decimal comma.
  const MadeLocale german("de_DE");
  if (!german.missing().empty()) GTEST_SKIP() << german.missing();
  EXPECT_NEAR(ParseIsoDateTime(L"2026-03-02T07:00:00.5-02:00").In(true), at(9, 0, 0.5), 1e-9);
}

TEST_F(ServerTest, ARequestsTimeThatGivesItsZoneIsThatMomentInUtcUnlessTheRequestSaysItIsLocal) {
  const Ref<RZServer> server = Start();
  // A request as a client sends it, with these texts in place of its own elements.
  const auto with_texts = [&](const IUnknown& request,
                              std::initializer_list<std::pair<std::wstring_view, std::wstring_view>> texts) {
    XmlDocument document = ObjectToXml(&request);
    // Replaces the named elements. An empty text takes the element out and puts nothing in, which
    // gives the request that does not say whether its time is UTC.
    for (const auto& [element, text] : texts) {
      for (XmlNode node : document.Root().Children()) {
        if (node.Name() == element) {
          node.Remove();
          break;
        }
      }
      if (!text.empty()) document.Root().AddChild(element, text);
    }
    return Require<IRZTimeAwareSolverSettings>(ObjectFromXml(XmlDocument::Parse(document.ToString())));
  };
  const double eight = OleDate::FromCivil({2026, 6, 1, 8, 0, 0})->days;
  const double six = OleDate::FromCivil({2026, 6, 1, 6, 0, 0})->days;
  struct Case {
    std::wstring_view date;
    std::wstring_view utc;  // the request's TimeOfDayIsUTC; none when empty
    double time;
    bool is_utc;
  };
  // An offset turns the time into UTC unless the request says that it is local: 08:00 at +02:00
  // then becomes 06:00, or stays 08:00. A time without a zone is left as it is, and the flag alone
  // tells what it means.
  const Case cases[] = {
      {L"2026-06-01T08:00:00+02:00", L"", six, true},
      {L"2026-06-01T08:00:00+02:00", L"true", six, true},
      // A client that echoes the layer's TimeOfDayIsUTC of false meant the clock time that it wrote.
      {L"2026-06-01T08:00:00+02:00", L"false", eight, false},
      {L"2026-06-01T08:00:00.000Z", L"", eight, true},
      {L"2026-06-01T08:00:00Z", L"false", eight, false},
      {L"2026-06-01T08:00:00", L"true", eight, true},
  };
  const Ref<IUnknown> requests[] = {RouteRequest(*server, {L"Depot", L"School"}), AreaRequest(*server, {1})};
  for (const Ref<IUnknown>& request : requests) {
    // The two kinds of request name the element differently, but read it into the same setting.
    const std::wstring_view element = As<IRZServerRouteParams>(request) ? L"StartTime" : L"TimeOfDay";
    for (const Case& test : cases) {
      SCOPED_TRACE(ToUtf8(std::wstring(element) + L" " + std::wstring(test.date) + L" " + std::wstring(test.utc)));
      const auto settings = with_texts(*request, {{element, test.date}, {L"TimeOfDayIsUTC", test.utc}});
      EXPECT_NEAR(Get(settings, &IRZTimeAwareSolverSettings::get_TimeOfDay), test.time, 1e-9);
      EXPECT_EQ(Get(settings, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC), test.is_utc);
    }
  }
}

TEST(PerformanceMetrics, TheFiguresOfTheServerThatSolvedAForwardedRequestBecomeAMemberOfThese) {
  PerformanceMetrics metrics;
  // Reset clears earlier figures and switches, because the measurements of a thread are used again
  // from one request to the next. The stage is begun and ended so that there is an elapsed time to
  // write.
  metrics.Reset(L"RZServer.Solve");
  metrics.Start(RequestStage::kRequest);
  metrics.End(RequestStage::kRequest);
  // Turns on the return of figures to the client. Without a host, as below, there is no log to
  // write to, so this switch alone makes Write do something.
  metrics.SetReturns(true);
  const auto figures_of = [](const Messages& messages) {
    std::vector<Json> figures;
    for (const GPMessage& message : messages.All()) {
      if (message.code == kServerMetricsMessageCode && message.severity == Severity::kInformative) {
        figures.push_back(*Json::TryParse(message.text));
      }
    }
    return figures;
  };

  // The remote server's figures, a warning that shares their code, and figures that cannot be read, which go.
  const auto messages = Make<Messages>();
  // Four messages go in. Both informative ones with a code for figures are taken out, the readable
  // one is put inside the new figures and the other is dropped; with the new message that leaves
  // three. The warning stays, because severity counts as well as code.
  messages->AddMessage(L"Solved.");
  messages->Add(Severity::kInformative, kServerMetricsMessageCode, LR"({"Machine":"far","SolveTimeInSeconds":1.5})");
  messages->AddWarning(L"{}", kServerMetricsMessageCode);
  messages->Add(Severity::kInformative, kServerMetricsLogCode, L"cut off {");
  metrics.Write(messages.get(), nullptr);
  ASSERT_EQ(messages->size(), 3u);
  EXPECT_EQ(messages->All()[0].text, L"Solved.");
  EXPECT_EQ(messages->All()[1].severity, Severity::kWarning);
  const std::vector<Json> figures = figures_of(*messages);
  ASSERT_EQ(figures.size(), 1u);
  const Json& remote = figures[0][L"RemotePerformanceMetrics"];
  ASSERT_TRUE(remote.IsObject()) << figures[0].ToUtf8();
  EXPECT_EQ(remote[L"Machine"].AsString(), L"far");
  EXPECT_TRUE(figures[0].Has(L"ElapsedTimeInSeconds"));

  // Without the remote server's figures the member is absent; with neither switch nothing is taken or added.
  const auto local = Make<Messages>();
  // The switch is still on from before, so a second Write gives figures again, now without
  // anything from another server.
  metrics.Write(local.get(), nullptr);
  ASSERT_EQ(figures_of(*local).size(), 1u);
  EXPECT_FALSE(figures_of(*local)[0].Has(L"RemotePerformanceMetrics"));
  // Resetting also turns the return off. Even a message with the code for figures is then left
  // where it is.
  metrics.Reset(L"RZServer.Solve");
  const auto untouched = Make<Messages>();
  untouched->Add(Severity::kInformative, kServerMetricsMessageCode, L"{}");
  metrics.Write(untouched.get(), nullptr);
  EXPECT_EQ(untouched->size(), 1u);
}

TEST(ServerProperties, ReadTheirTextsAsTypedValues) {
  const auto set = Make<PropertySet>();
  for (const auto& [name, value] : std::map<std::wstring, std::wstring>{{L"Upper", L"TRUE"},
                                                                        {L"One", L"1"},
                                                                        {L"Half", L"2.5"},
                                                                        {L"Word", L"abc"},
                                                                        {L"Letters", L"xyz"},
                                                                        {L"Prefix", L"12abc"},
                                                                        {L"Units", L"kovumeters"},
                                                                        {L"Plain", L"meters"},
                                                                        {L"Minutes", L"kovuTimeUnitsMinutes"},
                                                                        {L"Empty", L""}}) {
    set->SetProperty(name, Variant(value));
  }
  const auto properties = Make<RZServerProperties>();
  ASSERT_OK(properties->Initialize(nullptr, set));

  bool flag = false;
  // The unusable texts are remembered for the whole program, each told once. Forgetting them keeps
  // earlier tests from using up the notices that are expected here.
  ForgetUnusableSettings();
  // Asked in small letters for a property that was set as "Upper", so the name is matched in any
  // case, and so is the text TRUE.
  EXPECT_EQ(properties->GetBooleanProperty(L"upper", false, &flag), S_OK);
  EXPECT_TRUE(flag);
  EXPECT_EQ(properties->GetBooleanProperty(L"One", true, &flag), S_OK);
  EXPECT_FALSE(flag);
  // The administrator hears of a text that reads as false without saying so, once.
  EXPECT_EQ(properties->GetBooleanProperty(L"One", true, &flag), S_OK);
  EXPECT_THAT(TakeUnusableSettings(), testing::ElementsAre(LR"(The service property "One" is "1", which is neither )"
                                                           LR"(true nor false, and is read as false.)"));
  // An empty text counts as not set: the default is given with S_FALSE.
  EXPECT_EQ(properties->GetBooleanProperty(L"Empty", true, &flag), S_FALSE);
  EXPECT_TRUE(flag);

  double number = 0;
  EXPECT_EQ(properties->GetDoubleProperty(L"Half", 1, &number), S_OK);
  EXPECT_EQ(number, 2.5);
  // For a number with a fraction, text that is no number gives the default with S_FALSE. The
  // whole-number reader below gives the default with S_OK, so its code does not tell a default
  // from a value.
  EXPECT_EQ(properties->GetDoubleProperty(L"Word", 1, &number), S_FALSE);
  EXPECT_EQ(number, 1);
  // A limit such as "Route_MaxGeodesicDistance" that is no number imposes none, and the administrator hears of it.
  EXPECT_THAT(TakeUnusableSettings(), testing::ElementsAre(LR"(The service property "Word" is "abc", which is no )"
                                                           LR"(number, and is not used.)"));

  int32_t integer = 0;
  // Digits at the front are enough for a whole number: 12abc reads as 12 and not as the default of
  // 7.
  EXPECT_EQ(properties->GetLongProperty(L"Prefix", 7, &integer), S_OK);
  EXPECT_EQ(integer, 12);
  EXPECT_EQ(properties->GetLongProperty(L"Word", 7, &integer), S_OK);
  EXPECT_EQ(integer, 7);
  // So does a count such as "Route_MaxStops", once for each text.
  EXPECT_THAT(TakeUnusableSettings(), testing::IsEmpty());
  EXPECT_EQ(properties->GetLongProperty(L"Letters", 7, &integer), S_OK);
  EXPECT_EQ(integer, 7);
  EXPECT_THAT(TakeUnusableSettings(), testing::ElementsAre(LR"(The service property "Letters" is "xyz", which is no )"
                                                           LR"(number, and is not used.)"));
  // The keyword needs its prefix, in any case of letters; the plain word is refused and leaves the
  // default.
  EXPECT_EQ(properties->GetUnitsProperty(L"Units", 0, &integer), S_OK);
  EXPECT_EQ(integer, 9);
  EXPECT_EQ(properties->GetUnitsProperty(L"Plain", 5, &integer), S_FALSE);
  EXPECT_EQ(integer, 5);
  EXPECT_EQ(properties->GetTimeUnitsProperty(L"Minutes", 0, &integer), S_OK);
  EXPECT_EQ(integer, 3);

  std::wstring text;
  EXPECT_EQ(properties->GetStringProperty(L"Absent", L"X", &text), S_OK);
  EXPECT_EQ(text, L"X");
  // A default that is itself empty is told by S_FALSE, while any other default counts as an
  // answer.
  EXPECT_EQ(properties->GetStringProperty(L"Absent", L"", &text), S_FALSE);
  EXPECT_EQ(text, L"");
}

/// A world index of the town: the region `region` around the whole town, and "Depot" around the depot alone, which
/// ranks first where the two overlap. With a connection file, the town's region is served by the service "town" of
/// the server that the file names.
/// The index lies in memory, or in a store at `store` when one is given.
Ref<carto::Layer> TownWorldIndex(const std::filesystem::path& project, const std::wstring& connection = {},
                                 const std::filesystem::path& store = {}, const std::wstring& region = L"Route") {
  const Ref<Table> stops = OpenTable(PathText(project / "town.lms/Stops"));
  const Ref<SpatialReference> reference = stops->GetSpatialReference();
  const GeometryDef polygons{.type = GeometryType::kPolygon, .spatial_reference = reference};
  std::vector<Field> fields{MakeShapeField(polygons),
                            {L"RegionName", FieldType::kString, 100},
                            {L"Provider", FieldType::kString, 50},
                            {L"RemoteConnection", FieldType::kString, 300},
                            {L"RANK", FieldType::kInteger}};
  // One column for each kind of analysis, holding the name of the remote service for it. Only the
  // route column of the large region is filled, so that is the one kind that a remote server can
  // offer here.
  for (const wchar_t* service : {L"RZRouteService", L"RZClosestFacilityService", L"RZServiceAreaService",
                                 L"RZOriginDestinationCostMatrixService", L"RZLocateService"}) {
    fields.push_back({service, FieldType::kString, 50});
  }
  const Ref<Table> index =
      (store.empty() ? CreateMemoryWorkspace() : CreateWorkspace(PathText(store)))->CreateTable({L"Extents", fields});
  // Grows around the stops as they are read; on the way the depot's place is remembered for the
  // second, smaller region.
  Envelope town;
  Vertex depot{};
  for (const Row& stop : stops->Search({})) {
    const Vertex at = stop.Shape()->Vertices().front();
    town.Add(at);
    if (stop.Text(stop.FindField(L"Name")) == L"Depot") depot = at;
  }
  const auto box = [&](const Envelope& area) {
    return MakePolygon({{area.xmin, area.ymin},
                        {area.xmin, area.ymax},
                        {area.xmax, area.ymax},
                        {area.xmax, area.ymin},
                        {area.xmin, area.ymin}},
                       reference);
  };
  // Widens the area by a margin of 100 units at two opposite corners, so that no stop lies on the
  // edge, where it would be doubtful whether it is inside.
  town.Add(Envelope::Around(town.LowerLeft(), 100));
  town.Add(Envelope::Around(town.UpperRight(), 100));
  index->Insert({{L"Shape", box(town)},
                 {L"RegionName", region},
                 {L"Provider", L"Town Streets"},
                 {L"RANK", 2},
                 {L"RemoteConnection", connection},
                 {L"RZRouteService", L"town"}});
  const Envelope around_depot = Envelope::Around(depot, 50);
  // The rank of 1 comes before the 2 of the large region, so the depot by itself belongs here.
  // There is no connection, so the region is one to be solved in place.
  index->Insert({{L"Shape", box(around_depot)}, {L"RegionName", L"Depot"}, {L"Provider", L"Depot Yard"}, {L"RANK", 1}});
  return carto::MakeFeatureLayer(*index, L"Network Dataset Extents");
}

/// Regional routing over the town's world index: route layers are named by their region alone.
const std::map<std::wstring, std::wstring> kTownRegions = {{L"WorldIndex_RouteLayerFormat", L"%s"},
                                                           {L"WorldIndex_NetworkDatasetLayerFormat", L"Streets_%s"},
                                                           {L"WorldIndex_DefaultRegionName", L"Route"}};

TEST_F(ServerTest, AWorldLayerIsSolvedOnTheLayerOfTheRegionThatHoldsItsInputs) {
  const Ref<RZServer> server =
      Start(kTownRegions, [&](carto::Map& map) { map.Add(*TownWorldIndex(project_->path())); });
  Ref<StringArray> names;
  ASSERT_OK(server->GetRZLayerNames(ServerLayerKind::kRoute, &names));
  EXPECT_THAT(names->Items(), testing::ElementsAre(L"Route", L"World"));

  // The depot lies in both regions, so all stops decide: only "Route" holds the school too.
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  Check(request->put_RZLayerName(L"World"));
  const Answer answer = Solve(*server, *request);
  // The server writes the chosen region's layer into the caller's request, so the request
  // afterwards names the layer that really solved it.
  EXPECT_EQ(Get(request, &IRZServerSolverParams::get_RZLayerName), L"Route");
  EXPECT_EQ(answer, Solve(*server, *RouteRequest(*server, {L"Depot", L"School"})));
  EXPECT_THAT(host_->log, Contains(HasSubstr(L"taskName=Route::Town Streets::simple::Route")));

  // The depot alone goes to the region of lower rank, which publishes no layer here.
  const Ref<RZServerRouteParams> depot = RouteRequest(*server, {L"Depot"});
  Check(depot->put_RZLayerName(L"World"));
  const auto [code, text] = Refusal(*server, *depot);
  EXPECT_EQ(code, E_INVALIDARG);
  // The name in the error is that of the region's layer and not World, which shows that the region
  // was chosen and only its layer is missing.
  EXPECT_THAT(ToUtf8(text), HasSubstr("[Depot]"));

  // A place outside every region.
  const Ref<RZServerRouteParams> outside = RouteRequest(*server, {});
  // Far outside both regions; the helper for barriers serves here to give one bare place.
  Check(outside->putref_Stops(BarrierAt({0, 0})));
  Check(outside->put_RZLayerName(L"World"));
  const auto [outside_code, outside_text] = Refusal(*server, *outside);
  EXPECT_EQ(outside_code, kNotInOneRegion);
  EXPECT_THAT(ToUtf8(outside_text), HasSubstr("not within the data coverage area"));

  // A locate request for the world's network goes to that of the region of its first location.
  const Ref<Table> stops = OpenTable(*project_ / "town.lms/Stops");
  std::wstring located = L"Streets_World";
  ASSERT_OK(server->SwizzleLocateToRegion(stops.get(), &located));
  const Ref<Row> first = stops->Search()->Next();
  // The first row decides, whichever it is, so the expected name is worked out from the data and
  // not fixed.
  EXPECT_EQ(located, first->Text(first->FindField(L"Name")) == L"Depot" ? L"Streets_Depot" : L"Streets_Route");
  std::wstring other = L"Streets";
  // The name does not fit the pattern for the world's network, so the call succeeds and leaves it
  // unchanged.
  ASSERT_OK(server->SwizzleLocateToRegion(stops.get(), &other));
  EXPECT_EQ(other, L"Streets");

  // A request for a region's own layer is not changed.
  const Ref<RZServerRouteParams> own = RouteRequest(*server, {L"Depot", L"School"});
  Solve(*server, *own);
  EXPECT_EQ(Get(own, &IRZServerSolverParams::get_RZLayerName), L"Route");
}

/// A server object that answers SOAP envelopes over HTTP on 127.0.0.1, one connection at a time, as a host does.
class SoapOverHttp {
 public:
  // Port 0 lets the system pick a free one, which Root reads back. The thread is the last member
  // and so begins when the acceptor and the flag are ready.
  explicit SoapOverHttp(ISoapRequestHandler& server)
      : acceptor_(context_, {boost::asio::ip::make_address("127.0.0.1"), 0}),
        thread_([this, &server] { Serve(server); }) {}
  SoapOverHttp(const SoapOverHttp&) = delete;
  SoapOverHttp& operator=(const SoapOverHttp&) = delete;
  ~SoapOverHttp() {
    // The thread waits in accept, which the flag alone does not end. The flag is therefore set
    // first and a connection made after it: accept returns, the loop sees the flag, and the thread
    // can be joined before the members that it uses are gone.
    stopping_ = true;
    boost::system::error_code ignored;
    boost::asio::ip::tcp::socket wake(context_);
    wake.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }

  std::wstring Root() const { return Format(L"http://127.0.0.1:{}", acceptor_.local_endpoint().port()); }
  std::wstring Url() const { return Root() + L"/services/town/RZServer"; }
  /// A server connection file "town.json" in `folder` that names this server.
  std::filesystem::path WriteConnectionFile(const std::filesystem::path& folder) const {
    const std::filesystem::path connection = folder / "town.json";
    WriteFile(connection, "{\"url\": \"" + ToUtf8(Root()) + "\"}");
    return connection;
  }
  /// The bodies of the requests so far.
  std::vector<std::string> requests;
  /// A header that the answers carry, unless empty.
  std::string answer_header;

 private:
  void Serve(ISoapRequestHandler& server) {
    namespace web = boost::beast::http;
    while (!stopping_) {
      boost::asio::ip::tcp::socket socket(context_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      // Goes round to the loop's condition and so ends when the object is being destroyed; a
      // connection that failed is simply followed by the next.
      if (error || stopping_) continue;
      boost::beast::flat_buffer buffer;
      web::request<web::string_body> request;
      web::read(socket, buffer, request, error);
      if (error) continue;
      requests.push_back(request.body());
      web::response<web::string_body> response{web::status::ok, request.version()};
      response.set(web::field::content_type, kSoapContentType);
      // Whatever the server object throws or returns as a failure becomes a fault with status 500,
      // as over a real connection. Nothing may leave this function, since an exception that
      // escapes a thread ends the program.
      try {
        std::optional<SoapMessage> answer;
        Check(server.HandleSoapRequest(ReadSoapEnvelope(request.body()), &answer));
        response.body() = WriteSoapEnvelope(*answer);
        // The header has to stand ahead of the body within the envelope, so it is put in at the
        // place where the body begins. With no header set, nothing changes.
        response.body().insert(response.body().find("<soap:Body>"), answer_header);
      } catch (...) {
        const HRESULT code = HResultFromCurrentException();
        const std::optional<ErrorInfo> info = GetErrorInfo();
        response.result(web::status::internal_server_error);
        response.body() = WriteSoapFault(false, code, info ? info->description : L"");
      }
      response.prepare_payload();
      web::write(socket, response, error);
    }
  }

  boost::asio::io_context context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

TEST_F(ServerTest, ARegionOnAnotherServerIsSolvedByThatServer) {
  const Ref<RZServer> remote = Start();
  SoapOverHttp service(*remote);
  // Solved on the remote server itself before the other one is started, so the forwarded answer
  // can be compared with the one that its server gives.
  const Answer expected = Solve(*remote, *RouteRequest(*remote, {L"Depot", L"School"}));
  // The index, its connection file and the caches lie in a folder whose name goes beyond ASCII.
  TemporaryFolder temporary;
  const std::filesystem::path folder = temporary.path() / "Zürich";
  std::filesystem::create_directory(folder);
  const std::filesystem::path connection = service.WriteConnectionFile(folder);

  std::map<std::wstring, std::wstring> cached = kTownRegions;
  cached.emplace(L"WorldIndex_UsePersistentCache", L"true");
  const Ref<RZServer> server = Start(cached, [&](carto::Map& map) {
    map.Add(*TownWorldIndex(project_->path(), PathText(connection), folder / "a.lms"));
  });
  const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
  Check(request->put_RZLayerName(L"World"));
  // Starting the second server and asking for parameters may have sent requests already. Counting
  // from here shows that the solve itself went over the wire.
  const size_t asked = service.requests.size();
  EXPECT_EQ(Solve(*server, *request).totals, expected.totals);
  EXPECT_GT(service.requests.size(), asked);
  EXPECT_THAT(host_->log, Contains(HasSubstr(L"Caching connection to remote layer [Route].")));

  // The region's layer is listed, and its server answers for its parameters and its network; with the persistent
  // cache, from a file once it has answered.
  Ref<StringArray> names;
  ASSERT_OK(server->GetRZLayerNames(ServerLayerKind::kRoute, &names));
  EXPECT_THAT(names->Items(), Contains(L"Route"));
  Ref<IRZServerSolverParams> parameters;
  ASSERT_OK(server->GetSolverParameters(L"Route", &parameters));
  EXPECT_TRUE(As<RZServerRouteParams>(parameters));
  Ref<IUnknown> description;
  ASSERT_OK(server->GetNetworkDescription(L"Route", &description));
  EXPECT_TRUE(As<IRZServerNetworkDescription>(description));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Route_SolverParams.cached"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Route_NetworkDescription.cached"));

  // The connection, once made, is kept: what the file says later does not matter to this server.
  WriteFile(connection, std::string("{\"url\": \"http://127.0.0.1:1\"}"));
  const Ref<RZServerRouteParams> again = RouteRequest(*server, {L"Depot", L"School"});
  Check(again->put_RZLayerName(L"World"));
  EXPECT_EQ(Solve(*server, *again).totals, expected.totals);

  // A server that cannot reach the region's server answers what the files keep, fails a solve, and says which layer
  // it was.
  const Ref<RZServer> cut_off = Start(cached, [&](carto::Map& map) {
    map.Add(*TownWorldIndex(project_->path(), PathText(connection), folder / "b.lms"));
  });
  parameters.reset();
  ASSERT_OK(cut_off->GetSolverParameters(L"Route", &parameters));
  EXPECT_EQ(Get(parameters, &IRZServerSolverParams::get_RZLayerName), L"Route");
  ASSERT_OK(cut_off->GetNetworkDescription(L"Route", &description));
  // Parameters by token, even an empty one, are not answered from the files and need the region's
  // server, so this fails while the plain request above succeeds.
  EXPECT_TRUE(Failed(cut_off->GetSolverParameters2(L"Route", L"", false, &parameters)));
  // Taken from the remote server, because the one that is cut off cannot give parameters in this
  // way. The request is then sent to the latter.
  const Ref<RZServerRouteParams> lost = RouteRequest(*remote, {L"Depot", L"School"});
  Check(lost->put_RZLayerName(L"World"));
  const auto [code, text] = Refusal(*cut_off, *lost);
  EXPECT_TRUE(Failed(code));
  EXPECT_THAT(ToUtf8(text), HasSubstr("Solving remote layer [Route] returned an unexpected error"));
}

// A region's cache files are named by its name with "%" encoded, which can make a name that the folder takes as it
// stands too long for it. Such a region is asked of its server, with the cache as without it, and fails as it does
// there: here its server has no layer of that name.
TEST_F(ServerTest, ARegionWhoseCacheFileNameIsTooLongOnceEncodedIsAskedOfItsServer) {
  const Ref<RZServer> remote = Start();
  SoapOverHttp service(*remote);
  TemporaryFolder folder;
  const std::filesystem::path connection = service.WriteConnectionFile(folder.path());
  // 96 bytes, and 276 once encoded.
  const std::wstring region = L"Vaduz " + std::wstring(90, L'%');
  const auto outcome = [](HRESULT code) {
    const std::optional<ErrorInfo> info = GetErrorInfo();
    return std::pair(code, info ? info->description : L"");
  };
  // The outcome without the cache is the measure for the one with it: the same code and the same
  // text, so a name that cannot be a file does not show.
  for (const bool cache : {false, true}) {
    SCOPED_TRACE(cache);
    std::map<std::wstring, std::wstring> properties = kTownRegions;
    properties.emplace(L"WorldIndex_UsePersistentCache", cache ? L"true" : L"false");
    const Ref<RZServer> server = Start(properties, [&](carto::Map& map) {
      map.Add(
          *TownWorldIndex(project_->path(), PathText(connection), folder.path() / (cache ? "a.lms" : "b.lms"), region));
    });
    const std::pair refused(E_INVALIDARG,
                            L"Layer [" + region + L"] could not be found in the map or is of the wrong type.");
    // The three kinds of description each have a cache file of their own, and each has to get past
    // the name. The last is asked over REST, which the service here does not speak, hence its
    // other error.
    Ref<IRZServerSolverParams> parameters;
    EXPECT_EQ(outcome(server->GetSolverParameters(region, &parameters)), refused);
    Ref<IUnknown> description;
    EXPECT_EQ(outcome(server->GetNetworkDescription(region, &description)), refused);
    Json located;
    EXPECT_EQ(outcome(server->LoadCachedLocateDescription(region, &located)),
              std::pair(E_FAIL, L"The server of the remote layer [" + region + L"] did not describe it."));
  }
}

// A locate description kept in a file that cannot be read is asked of the region's server again, as the other
// descriptions are. That server answers no REST request here, so the request fails as it would without the file.
TEST_F(ServerTest, ALocateDescriptionWhoseCacheFileCannotBeReadIsAskedOfItsServer) {
  const Ref<RZServer> remote = Start();
  SoapOverHttp service(*remote);
  TemporaryFolder folder;
  const std::filesystem::path connection = service.WriteConnectionFile(folder.path());
  // A plain file to look at, whose reading fails whoever reads it.
  std::filesystem::create_symlink("/proc/self/mem", folder.path() / "Route_LocateServiceDescription.cached");
  std::map<std::wstring, std::wstring> cached = kTownRegions;
  cached.emplace(L"WorldIndex_UsePersistentCache", L"true");
  const Ref<RZServer> server = Start(cached, [&](carto::Map& map) {
    map.Add(*TownWorldIndex(project_->path(), PathText(connection), folder.path() / "a.lms"));
  });
  // The failure alone could come from the unreadable file. That the number of requests grows shows
  // that the region's server was asked after it.
  const size_t asked = service.requests.size();
  Json located;
  EXPECT_EQ(server->LoadCachedLocateDescription(L"Route", &located), E_FAIL);
  const std::optional<ErrorInfo> info = GetErrorInfo();
  EXPECT_EQ(info ? info->description : L"", L"The server of the remote layer [Route] did not describe it.");
  EXPECT_GT(service.requests.size(), asked);
}

// A region whose connection file is missing, or is named too long for its folder to hold, is logged and has no remote
// layers; the rest of the index is loaded and the region is solved here under its provider.
TEST_F(ServerTest, ARegionWhoseConnectionFileCannotBeFoundIsSolvedHere) {
  TemporaryFolder folder;
  // A name that does not exist and one of 300 characters, too long for a folder to hold. Both are
  // relative and are looked for beside the index, as the logged path shows.
  for (const std::wstring& connection : {std::wstring(L"absent.json"), std::wstring(300, L'c')}) {
    SCOPED_TRACE(connection.size());
    const Ref<RZServer> server = Start(kTownRegions, [&](carto::Map& map) {
      map.Add(
          *TownWorldIndex(project_->path(), connection, folder.path() / (std::to_string(connection.size()) + ".lms")));
    });
    EXPECT_THAT(host_->log, Contains(HasSubstr(L"Invalid LQS File: " + PathText(folder.path() / connection))));
    Ref<StringArray> names;
    ASSERT_OK(server->GetRZLayerNames(ServerLayerKind::kRoute, &names));
    EXPECT_THAT(names->Items(), testing::ElementsAre(L"Route", L"World"));
    const Ref<RZServerRouteParams> request = RouteRequest(*server, {L"Depot", L"School"});
    Check(request->put_RZLayerName(L"World"));
    Solve(*server, *request);
    // The project has a layer named Route, so the region can be solved here; the request names it
    // afterwards, as for a region without any connection.
    EXPECT_EQ(Get(request, &IRZServerSolverParams::get_RZLayerName), L"Route");
    EXPECT_THAT(host_->log, Contains(HasSubstr(L"taskName=Route::Town Streets::simple::Route")));
  }
}

// A connection file that is not there to read, whether missing, a folder or named too long, is refused alike.
TEST(ServerConnectionFiles, ThatCannotBeReadAreUnexpected) {
  TemporaryFolder folder;
  // The folder itself is among the cases: it exists but is no file to read, and is told by the
  // same code as the absent ones.
  for (const std::filesystem::path& file :
       {folder.path() / "absent.json", folder.path(), folder.path() / std::string(300, 'c')}) {
    SCOPED_TRACE(PathText(file).size());
    try {
      OpenServerConnectionFile(file);
      ADD_FAILURE() << "opened";
    } catch (const HrException& error) {
      EXPECT_EQ(error.Code(), E_UNEXPECTED);
    }
  }
}

TEST_F(ServerTest, AnInternetProxyAsksTheServerObjectAtItsServiceUrl) {
  const Ref<RZServer> server = Start();
  SoapOverHttp service(*server);
  const auto proxy = Make<RZServerIP>();
  Ref<StringArray> names;
  // Without an address there is nothing to ask, and the proxy says so before it tries a
  // connection.
  EXPECT_EQ(proxy->GetRZLayerNames(ServerLayerKind::kRoute, &names), E_UNEXPECTED);
  ASSERT_OK(proxy->put_ServiceUrl(service.Url()));

  ASSERT_OK(proxy->GetRZLayerNames(ServerLayerKind::kClosestFacility, &names));
  EXPECT_EQ(names->Items(), std::vector<std::wstring>{L"Closest"});
  Ref<IRZServerSolverParams> parameters;
  ASSERT_OK(proxy->GetSolverParameters(L"Route", &parameters));
  const auto route = Require<RZServerRouteParams>(parameters);
  Check(route->putref_Stops(Places(L"Stops", {L"Depot", L"School"})));
  Check(route->put_ReturnRoutes(true));
  Ref<IRZServerSolverResults> results;
  ASSERT_OK(proxy->Solve(route.get(), &results));
  // Compared with a solve on the server object in this process, so what travels over HTTP is shown
  // to carry the whole request and answer.
  EXPECT_THAT(Get(Require<IRZServerRouteResults>(results), &IRZServerRouteResults::get_TotalImpedances)->Items(),
              AreNear(Solve(*server, *RouteRequest(*server, {L"Depot", L"School"})).totals));

  // The server's failure comes back as the proxy's, with the server's text.
  EXPECT_EQ(proxy->GetSolverParameters(L"Nowhere", &parameters), E_INVALIDARG);
  const std::optional<ErrorInfo> info = GetErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_THAT(ToUtf8(info->description), HasSubstr("Nowhere"));

  // Requests speak the release that the proxy is told to.
  ASSERT_OK(proxy->put_MessageNamespace(L"urn:kovu:lumarq:schemas:5"));
  ASSERT_OK(proxy->GetSolverParameters(L"Route", &parameters));
  // The namespace in the body that was sent is the proof; the answer in the older form has to be
  // read back as well.
  EXPECT_THAT(service.requests.back(), HasSubstr("xmlns=\"urn:kovu:lumarq:schemas:5\""));
  EXPECT_TRUE(As<RZServerRouteParams>(parameters));

  // An answer with a header entry that must be understood is refused, as the remote service's.
  service.answer_header =
      "<soap:Header><t:Trace xmlns:t=\"urn:trace\" soap:mustUnderstand=\"1\">7</t:Trace></soap:Header>";
  EXPECT_TRUE(Failed(proxy->GetSolverParameters(L"Route", &parameters)));
  const std::optional<ErrorInfo> refused = GetErrorInfo();
  ASSERT_TRUE(refused);
  EXPECT_EQ(ToUtf8(refused->description),
            ToUtf8(Format(L"The answer of {} carries the header entry \"Trace\", which must be understood, and this "
                          L"client does not understand it.",
                          service.Url())));
  service.answer_header.clear();
  // The refusal leaves nothing behind: the next answer without the entry is taken by the same
  // proxy.
  ASSERT_OK(proxy->GetSolverParameters(L"Route", &parameters));

  ASSERT_OK(proxy->put_Timeout(0));
  // A timeout of 0 is stored as -1 and read back so; callers should not expect to find the value
  // that they put.
  EXPECT_EQ(Get(proxy, &RZServerIP::get_Timeout), -1);
  ASSERT_OK(proxy->put_ServiceUrl(L"http://127.0.0.1:1/services/town/RZServer"));
  EXPECT_TRUE(Failed(proxy->GetRZLayerNames(ServerLayerKind::kRoute, &names)));
}

test::SelfSignedCertificate& PortalCertificate() {
  // Made at the first use and kept until the program ends, because the portal and the server's
  // trust both refer to its files by path.
  static test::SelfSignedCertificate certificate;
  return certificate;
}

TEST_F(ServerTest, APortalFederatedServerDescribesThePortalsTravelModes) {
  TemporaryFolder folder;
  const Json modes = Json::Parse(
      LR"({"travelModes": [
      {"name": "Walking", "id": "w1", "impedanceAttributeName": "Meters", "attributeParameterValues": []},
      {"name": "Trucking", "id": "t2", "impedanceAttributeName": "Minutes", "restrictionAttributeNames": ["Oneway"],
       "attributeParameterValues": [{"attributeName": "Oneway", "parameterName": "Restriction Usage",
                                     "value": "Avoid_High"}]}],
      "defaultTravelMode": "Trucking"})");
  WriteFile(folder.path() / "modes.json", modes.ToUtf8());
  test::LocalServer portal("routing_service.py", {"--certificate", PortalCertificate().certificate().string(), "--key",
                                                  PortalCertificate().key().string(), "--description",
                                                  (folder.path() / "modes.json").string()});
  const Ref<RZServer> server = Start({{L"UsePortalTravelModes", L"true"}});
  // The owner is set after the start, so the server has to ask its host when it needs the portal.
  // The trust file is what lets it accept the certificate that the portal signed for itself.
  host_->owner = {.portal_url = FromUtf8(portal.Address(true)) + L"/portal",
                  .token = "test-token",
                  .extra_trust_file = PortalCertificate().certificate().string()};

  Json found;
  std::wstring default_id;
  ASSERT_OK(server->GetPortalTravelModes(&found, &default_id));
  // The default is told by its place, counted from 1: Trucking is the second mode. Its own id in
  // the portal is a different value and is checked below.
  EXPECT_EQ(default_id, L"2");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1][L"name"].AsString(), L"Trucking");

  // A SOAP description asks the portal; the in-process one keeps the network's own modes.
  SoapMessage request(L"GetNetworkDescription");
  request.Parameters().Add(L"RZLayerName", std::wstring(L"Route"));
  std::optional<SoapMessage> answer;
  ASSERT_OK(server->HandleSoapRequest(request, &answer));
  const auto described = Require<RZServerNetworkDescription>(answer->Parameters().Get<Ref<IUnknown>>(L"Result"));
  // In the SOAP description the portal's modes take the place of the network's, while the
  // attributes still come from the network.
  const Ref<IRZServerTravelModeArray> portal_modes = described->Values().travel_modes;
  ASSERT_EQ(Get(portal_modes, &IRZServerTravelModeArray::get_Count), 2);
  Ref<IRZServerTravelMode> trucking;
  ASSERT_OK(portal_modes->get_Element(1, &trucking));
  EXPECT_EQ(Get(trucking, &IRZServerTravelMode::get_Name), L"Trucking");
  EXPECT_EQ(Get(trucking, &IRZServerTravelMode::get_ItemID), L"t2");
  EXPECT_EQ(described->Values().default_travel_mode, L"2");

  Ref<IUnknown> own;
  ASSERT_OK(server->GetNetworkDescription(L"Route", &own));
  const Ref<NetworkDescription> network = OpenNetworkDataset(*project_ / "town.lms/main/Streets_ND")->Describe();
  // Asked directly, the same server gives the network's modes, so the portal's were put into that
  // one answer and not into the description that is kept.
  EXPECT_EQ(Get(Require<RZServerNetworkDescription>(own)->Values().travel_modes, &IRZServerTravelModeArray::get_Count),
            static_cast<int32_t>(network->travel_modes.size()));

  // Credentials go to the owning portal only.
  try {
    // An address on another host: the token has to stay here, so the call throws. The text of the
    // error also hides the value that the address carried itself.
    GetServiceRequestToken(host_.get(), L"https://elsewhere.example/server/rest/services/x?token=s3cret");
    ADD_FAILURE() << "sent elsewhere";
  } catch (const HrException& error) {
    EXPECT_THAT(ToUtf8(error.GetErrorDescription()),
                testing::HasSubstr("/services/x?token=***\" is not on the portal"));
  }
}

TEST(ServerTravelModeJson, ReadsWhatItWritesAndRefusesMalformedModes) {
  NetworkSchema network;
  NetworkAttribute oneway{.name = L"Oneway"};
  oneway.parameters.push_back(
      {.name = L"Restriction Usage", .type = VT_R8, .usage = ParameterUsage::kRestrictionUsage});
  network.attributes.push_back(oneway);
  const Json json = Json::Parse(
      LR"({"name": "Trucking", "itemId": "7", "impedanceAttributeName": "Minutes",
      "timeAttributeName": "Minutes", "restrictionAttributeNames": ["Oneway", 3], "useHierarchy": true,
      "uturnAtJunctions": "kovuNFSBAtDeadEndsOnly", "simplificationTolerance": 2.5,
      "simplificationToleranceUnits": "kovuMeters",
      "attributeParameterValues": [{"attributeName": "Oneway", "parameterName": "Restriction Usage",
                                    "value": "avoid_high"}]})");
  const Ref<RZServerTravelMode> mode = TravelModeFromJson(json, network);
  EXPECT_EQ(mode->Values().item_id, L"7");
  EXPECT_EQ(mode->Values().u_turns, 2);
  EXPECT_EQ(mode->Values().simplification_units, 9);
  // The list held a number beside the name; it is passed over and the rest of the mode is read.
  EXPECT_EQ(mode->Values().restrictions->Items(), std::vector<std::wstring>{L"Oneway"});

  // Attribute and parameter are written in other case than in the JSON, so finding them needs a
  // comparison without case.
  NoCaseMap<std::wstring> usage{{L"ONEWAY", L"restriction usage"}};
  const Json written = WriteTravelModeJson(*mode, usage, false);
  EXPECT_EQ(written[L"id"].AsString(), L"7");
  EXPECT_FALSE(written.Has(L"itemId"));
  EXPECT_EQ(written[L"attributeParameterValues"][0][L"value"].AsString(), L"Avoid_High");
  EXPECT_EQ(written[L"uturnAtJunctions"].AsString(), L"kovuNFSBAtDeadEndsOnly");
  const Ref<RZServerTravelMode> again = TravelModeFromJson(written, network);
  // Reading what was written and writing it again must give the same text, which shows that the
  // names changed on the first pass, such as id for itemId, are read as well.
  EXPECT_EQ(WriteTravelModeJson(*again, usage, false), written);
  // Without the usage map the factor is written as the number that it is.
  EXPECT_EQ(WriteTravelModeJson(*mode, {}, true)[L"attributeParameterValues"][0][L"value"].AsDouble(), 5.0);

  struct Case {
    const wchar_t* json;
    const char* text;
  };
  const Case refused[] = {
      {LR"({"name": "x", "attributeParameterValues": []})", ""},
      {LR"({"impedanceAttributeName": "M"})", "must be a JSON array"},
      {LR"({"impedanceAttributeName": "M", "attributeParameterValues": [3]})", "must be a JSON array"},
      {LR"({"impedanceAttributeName": "M", "attributeParameterValues": [{"parameterName": "p", "value": 1}]})",
       "missing the 'attributeName' key"},
      {LR"({"impedanceAttributeName": "M", "attributeParameterValues": [{"attributeName": "a", "value": 1}]})",
       "missing the 'parameterName' key for the attributeParameterValue JSON object for attribute [a]"},
      {LR"({"impedanceAttributeName": "M", "attributeParameterValues": [{"attributeName": "a",
                                                                         "parameterName": "p"}]})",
       "for attribute [a] and parameter [p]"},
  };
  // Each of these lacks something that a mode cannot do without. The texts name the missing key
  // and, as far as they are known by then, the attribute and the parameter that it belongs to.
  for (const Case& test : refused) {
    SCOPED_TRACE(ToUtf8(test.json));
    try {
      TravelModeFromJson(Json::Parse(test.json), network);
      ADD_FAILURE() << "read";
    } catch (const HrException& error) {
      EXPECT_EQ(error.Code(), kInvalidTravelMode);
      EXPECT_THAT(ToUtf8(error.GetErrorDescription()), HasSubstr(test.text));
    }
  }
  const Ref<RZServerTravelModeArray> modes =
      TravelModesFromJsonArray(Json::Parse(LR"([null, {"impedanceAttributeName": "M",
                                                        "attributeParameterValues": []}])"),
                               network);
  // The null entry is left out and does not fail the list, so two entries give one mode.
  EXPECT_EQ(Get(modes, &RZServerTravelModeArray::get_Count), 1);
}

TEST(ServiceUrls, TheRestAddressOfAServerObject) {
  // The path gets its REST part ahead of the services, a map server within it is dropped, and the
  // name of the server object is put at the end, also where it was missing. What follows the
  // object, such as an operation, is cut off. An address without the services part comes back
  // unchanged.
  EXPECT_EQ(ParseServiceUrl(L"https://h/server/services/Folder/Name/MapServer/RZServer"),
            L"https://h/server/rest/services/Folder/Name/RZServer/");
  EXPECT_EQ(ParseServiceUrl(L"https://h/server/services/Name/MapServer/RZServer/locate"),
            L"https://h/server/rest/services/Name/RZServer");
  EXPECT_EQ(ParseServiceUrl(L"https://h/server/services/Name"), L"https://h/server/rest/services/Name/RZServer");
  EXPECT_EQ(ParseServiceUrl(L"https://h/x"), L"https://h/x");
}

}  // namespace
}  // namespace kovu::test
