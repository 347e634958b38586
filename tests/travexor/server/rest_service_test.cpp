/*
 * Runs RestService against a small street network held in memory and checks the status, the JSON
 * body and the log lines of its answers. TwoBlocksService stands in for the server behind it: it
 * publishes a route layer "Route" and a network layer "Streets", solves for real, and records what
 * it was asked. A test sets the public members of that service to choose what the portal offers or
 * how a solve fails, then sends a call and reads the answer. The resource path selects the layer
 * and the operation, and failures mostly come back as error bodies rather than exceptions. The
 * last test calls the parser of coordinate texts directly.
 */
#include "travexor/server/rest/rest_service.h"
#include "travexor/interfaces/class_ids/solvers.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <new>

#include "platform/geometry/geometry.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/solving/local_service.h"
#include "tests/travexor/server/solved_layers.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/server.h"
#include "travexor/server/rest/locate_inputs.h"
#include "travexor/server/rest/published_service.h"
#include "travexor/server/rest/solve_request.h"
#include "travexor/server/route_params.h"
#include "travexor/server/route_results.h"

namespace kovu::test {
namespace {

using testing::HasSubstr;
using testing::Not;

/// A host that keeps the lines logged to it and offers nothing else.
class LogHost final : public Implements<Object, IRZServerHost> {
 public:
  // Owns its strings, because Log is handed views that need not outlive the call.
  struct Entry {
    ServerLogLevel level;
    std::wstring source;
    int32_t code;
    std::wstring text;
  };
  std::vector<Entry> entries;

  HRESULT get_Map(Ref<carto::Map>*) override { return E_NOTIMPL; }
  HRESULT get_MapName(std::wstring*) override { return E_NOTIMPL; }
  HRESULT get_MapServer(Ref<carto::MapServer>*) override { return E_NOTIMPL; }
  HRESULT get_OutputDirectory(std::wstring*, std::wstring*) override { return E_NOTIMPL; }
  HRESULT NoteOutputFile(std::wstring_view) override { return E_NOTIMPL; }
  HRESULT GetEnvironmentProperty(std::wstring_view, std::wstring*) override { return E_NOTIMPL; }
  // Reports kVerbose, so a caller that asks for the level before it logs has no reason to hold
  // back the info lines that the tests look for.
  HRESULT get_LogLevel(ServerLogLevel* level) override { return Give(level, ServerLogLevel::kVerbose); }
  // Keeps the entries in the order of the calls and drops the last argument.
  HRESULT Log(ServerLogLevel level, std::wstring_view source, int32_t code, std::wstring_view text, double) override {
    entries.push_back({level, std::wstring(source), code, std::wstring(text)});
    return S_OK;
  }
  HRESULT FailFast(std::wstring_view, int32_t) override { return E_NOTIMPL; }
  HRESULT get_RequestCancel(Ref<TrackCancel>*) override { return E_NOTIMPL; }
  HRESULT GetOwningSystemSignIn(gp::PortalSignIn*) override { return E_NOTIMPL; }
};

/// One route layer over the two blocks. Its solve places the request's stops and solves a fresh analysis, as the
/// server object does on a copy of its layer.
class TwoBlocksService final : public LocalService {
 public:
  // Without directions, the schema loses its directions before the network is built, while the
  // streets stay the same. Both forms then go through the constructor below.
  explicit TwoBlocksService(bool with_directions = true)
      : TwoBlocksService(with_directions
                             ? Streets(kTwoBlocks).Build()
                             : Streets(kTwoBlocks)
                                   .Adapt([](NetworkSchema& schema, Workspace&) { schema.directions.reset(); })
                                   .Build()) {}
  // The network is moved into town_ first, and published_ is then built on town_.network(); the
  // parameter is empty by that time and must not be read again. Of the five properties, only
  // Route_MaxStops and ServiceArea_MaxBreaks are expected among the service limits, so the others
  // show that units and switches are left out there.
  explicit TwoBlocksService(TestNetwork town)
      : town_(std::move(town)),
        published_(town_.network(), Create<IRZSolver>(CLSID_RZRouteSolver)),
        properties_(ServerProperties({{L"LogRestSolveParameters", L"true"},
                                      {L"Route_MaxStops", L"50"},
                                      {L"Route_MaxGeodesicDistanceUnits", L"kovuMiles"},
                                      {L"ServiceArea_MaxBreaks", L"5"},
                                      {L"UsePortalTravelModes", L"true"}})) {}

  IRZServerProperties& Properties() override { return *properties_; }
  std::wstring Description() override { return L"Two blocks"; }
  // Gives a name for the route type only; every other type gets an empty list.
  std::vector<std::wstring> LayerNames(ServerLayerType type) override {
    return type == ServerLayerType::kRoute ? std::vector<std::wstring>{L"Route"} : std::vector<std::wstring>{};
  }
  std::vector<std::wstring> NetworkDatasetLayerNames() override { return {L"Streets"}; }
  // Null means that no analysis layer has this name. "Streets" gets null too, since it is a
  // network without an analysis, and CopyLayerSolverParams relies on this to refuse it.
  Ref<IRZContext> FindAnalysisContext(std::wstring_view name) override {
    return EqualsNoCase(name, L"Route") ? &published_.context() : nullptr;
  }
  // Both published names lead to the one network, in any case of letters. Any other name throws,
  // unlike FindAnalysisContext, which returns null.
  Ref<NetworkDataset> LayerNetwork(std::wstring_view name) override {
    if (!EqualsNoCase(name, L"Route") && !EqualsNoCase(name, L"Streets")) throw HrException(E_INVALIDARG, L"none");
    return town_.network();
  }
  // Fills new parameters from the published layer on each call, then hands out a copy passed
  // through a stream. A request can therefore change its parameters without touching the published
  // layer, and a setting that the stream did not carry would be missing from the solve.
  Ref<IUnknown> CopyLayerSolverParams(std::wstring_view name) override {
    if (!FindAnalysisContext(name)) throw HrException(E_INVALIDARG, L"No such layer.");
    const auto layer = Create<IRZLayer>(CLSID_RZLayer);
    Check(layer->putref_Context(&published_.context()));
    const auto parameters = Make<RZServerRouteParams>();
    Check(parameters->InitializeFromLayer(layer, nullptr, properties_, false));
    return CloneThroughStream(static_cast<IRZServerSolverParams*>(parameters.get()));
  }
  // Builds a new Analysis for each call, so stops of one request cannot remain for the next. Only
  // the shape of each input row is passed on; its other attributes have no effect on this solve.
  // The results are filled while the local analysis still exists.
  Ref<IRZServerSolverResults> Solve(RestSolveRequest& request, const RequestEnvironment&, TrackCancel&) override {
    // Runs before anything else, so a solve that is made to fail leaves asked_for_directions as
    // the previous solve set it.
    if (fails_to_solve) fails_to_solve();
    Analysis route(town_.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
    for (const auto& [class_name, locations] : request.inputs) {
      // A class that the request names without locations holds null here and adds nothing.
      if (!locations) continue;
      for (const Ref<PropertySet>& row : locations->rows) {
        route.Add(class_name, As<Geometry>(row->GetProperty(L"Shape").GetObject()));
      }
    }
    Check(route.Solve());
    // Read from the request's parameters, not from the results, so it shows what RestService
    // decided to ask for.
    asked_for_directions = Get(Require<IRZServerRouteParams>(request.parameters.get()),
                               &IRZServerRouteParams::get_ReturnCompactDirections);
    const auto layer = Create<IRZLayer>(CLSID_RZLayer);
    Check(layer->putref_Context(&route.context()));
    const auto results = Make<RZServerRouteResults>();
    Check(results->Fill(layer, properties_, request.parameters));
    return results;
  }
  // The pointer is borrowed: host_ keeps the object alive for as long as the service lives.
  IRZServerHost* Host() override { return host_.get(); }

  // Has three outcomes. It throws when the environment names no owning system, so a portal must
  // not be asked for in that case; it returns false and leaves both outputs alone when
  // portal_modes is unset; otherwise it fills both and returns true. The default id "2" is fixed
  // here and matches the second mode that the portal test sets.
  bool PortalTravelModes(const RequestEnvironment& environment, Json& modes, std::wstring& default_id) override {
    if (environment.owning_system_url.empty()) throw HrException(E_UNEXPECTED, L"No portal owns this service.");
    if (!portal_modes) return false;
    modes = *portal_modes;
    default_id = L"2";
    return true;
  }

  const TestNetwork& town() const { return town_; }
  /// The lines logged with this code.
  std::vector<LogHost::Entry> Logged(int32_t code) const {
    // Collects copies in the order logged, so the result stays valid when later calls add to the
    // host's entries.
    std::vector<LogHost::Entry> found;
    std::ranges::copy_if(host_->entries, std::back_inserter(found),
                         [&](const LogHost::Entry& entry) { return entry.code == code; });
    return found;
  }
  /// What the owning portal offers; none by default.
  std::optional<Json> portal_modes;
  /// Whether the last solve was asked for directions, which the server refuses on a network without them.
  bool asked_for_directions = false;
  /// Throws what a solve fails with, when set.
  std::function<void()> fails_to_solve;

 private:
  // Must stay declared before published_, whose initializer uses town_.network(): members are
  // built in the order of declaration and destroyed in reverse.
  TestNetwork town_;
  Analysis published_;
  Ref<IRZServerProperties> properties_;
  Ref<LogHost> host_ = Make<LogHost>();
};

// Holds one service with directions and the REST front on top of it. GoogleTest builds a new
// fixture for each test, so log entries and settings do not carry over from one test to another.
class RestServiceTest : public testing::Test {
 protected:
  RestServiceTest() : rest_(service_, {}) {}

  // Splits the path at '/' into the parts of the resource, so a layer name used here cannot
  // contain one. The environment stays empty; a test that needs a portal or a request id builds
  // its own RestCall.
  RestAnswer Answer(std::wstring resource, std::wstring input = L"{}", std::wstring format = L"json") {
    return rest_.Answer({Split(resource, L'/'), std::move(input), std::move(format)});
  }
  // Writes a lettered corner of the network as "x,y" in the network's own coordinates, which is
  // the form that the "stops" text takes for one point.
  std::wstring Point(char letter) const {
    const Vertex at = service_.town().Point(letter)->Vertices().front();
    return Format(L"{},{}", at.x, at.y);
  }

  // Must come before rest_, which works on this very object: a test changes service_ after
  // construction and sees the effect in the next answer.
  TwoBlocksService service_;
  RestService rest_;
};

TEST_F(RestServiceTest, DescribesTheServiceItsLayersAndTheirTravelModes) {
  const RestAnswer root = Answer(L"");
  ASSERT_EQ(root.status, 200);
  std::vector<std::wstring> members;
  for (const auto& [name, value] : root.body.members()) members.push_back(name);
  // Compares names and order together, as the members come in the order of the body.
  EXPECT_EQ(members, (std::vector<std::wstring>{L"name", L"contents", L"resources"}));
  const Json& contents = root.body[L"contents"];
  EXPECT_EQ(contents[L"routeLayers"], Json(std::vector<std::wstring>{L"Route"}));
  // The service as a whole lists the limits of every solver, here 50 stops and 5 breaks. The route
  // layer further down lists only the one whose name starts with Route_.
  EXPECT_EQ(contents[L"serviceLimits"].ToString(), LR"({"Route_MaxStops":"50","ServiceArea_MaxBreaks":"5"})");
  const Json& listed = root.body[L"resources"][0][L"contents"][L"networkLayers"];
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0][L"name"].AsString(), L"Route");
  EXPECT_EQ(listed[0][L"contents"][L"layerType"].AsString(), L"kovuRZServerRouteLayer");
  EXPECT_EQ(listed[0][L"contents"][L"serviceLimits"].ToString(), LR"({"Route_MaxStops":"50"})");
  EXPECT_EQ(listed[1][L"contents"][L"layerType"].AsString(), L"kovuRZServerNetworkDatasetLayer");

  const RestAnswer collection = Answer(L"networkLayers");
  EXPECT_EQ(collection.body[L"networkLayers"][0][L"layerName"].AsString(), L"Route");
  // The format is given in capitals here to show that its case does not matter.
  const RestAnswer modes = Answer(L"networkLayers/Route/retrieveTravelModes", L"{}", L"JSON");
  ASSERT_EQ(modes.status, 200);
  EXPECT_FALSE(modes.body[L"supportedTravelModes"].empty());
  EXPECT_EQ(modes.body[L"supportedTravelModes"][0][L"id"].AsString(), L"1");
  // These modes come from the network itself, as the call names no owning system, and they carry
  // no itemId.
  EXPECT_FALSE(modes.body[L"supportedTravelModes"][0].Has(L"itemId"));
  // A layer that the service does not publish has no network to take travel modes from.
  const RestAnswer unknown = Answer(L"networkLayers/Nowhere/retrieveTravelModes");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body[L"error"][L"details"][0].AsString(), L"0x80045049");
  EXPECT_EQ(unknown.body[L"error"][L"message"].AsString(),
            L"The network analysis context has not been correctly bound to a network dataset or the network dataset "
            L"could not be accessed.");
}

// Returns the names in the order of the object, so comparing the result also pins down the order
// in which an answer writes its members.
std::vector<std::wstring> MemberNames(const Json& object) {
  std::vector<std::wstring> names;
  for (const auto& [name, value] : object.members()) names.push_back(name);
  return names;
}

TEST_F(RestServiceTest, RetrievesTheTravelModesOfThePortalThatOwnsTheServer) {
  // Built by hand because Answer has no way to set the environment. Without the owning system's
  // URL, PortalTravelModes of the test service would throw.
  RestCall call{.resource = {L"networkLayers", L"Route", L"retrieveTravelModes"}};
  call.environment.owning_system_url = L"https://portal.example/portal";
  call.environment.request_id = L"r1";
  service_.portal_modes = Json::Parse(LR"([{"name": "Walking", "id": "1"}, {"name": "Trucking", "id": "2"}])");
  const RestAnswer portal = rest_.Answer(call);
  ASSERT_EQ(portal.status, 200);
  // The list is exact, so it also shows that the answer with the portal's modes has no requestID,
  // although the call carries one.
  EXPECT_EQ(MemberNames(portal.body),
            (std::vector<std::wstring>{L"currentVersion", L"defaultTravelMode", L"supportedTravelModes"}));
  EXPECT_EQ(portal.body[L"defaultTravelMode"].AsString(), L"2");
  EXPECT_EQ(portal.body[L"supportedTravelModes"], *service_.portal_modes);

  // A portal that offers none leaves the network's own.
  service_.portal_modes.reset();
  const RestAnswer own = rest_.Answer(call);
  ASSERT_EQ(own.status, 200);
  // The same call now falls back to the network's modes, and this form of the answer does repeat
  // the request id.
  EXPECT_EQ(own.body[L"requestID"].AsString(), L"r1");
  EXPECT_EQ(own.body[L"supportedTravelModes"][0][L"id"].AsString(), L"1");
  // Id "1" occurs in both sets, so only the name tells the network's mode from the portal's
  // "Walking".
  EXPECT_NE(own.body[L"supportedTravelModes"][0][L"name"].AsString(), L"Walking");
}

TEST_F(RestServiceTest, DescribesALayerByItsSettingsItsNetworkAndItsKind) {
  const RestAnswer route = Answer(L"networkLayers/Route");
  ASSERT_EQ(route.status, 200) << route.body.ToUtf8();
  const std::vector<std::wstring> members = MemberNames(route.body);
  // Only the first nine members and the last are held to their order; those between are checked by
  // name. The range needs at least nine members to be valid.
  const std::vector<std::wstring> leading(members.begin(), members.begin() + 9);
  EXPECT_EQ(leading,
            (std::vector<std::wstring>{L"currentVersion", L"currentBuild", L"layerName", L"layerType", L"impedance",
                                       L"restrictions", L"snapTolerance", L"maxSnapTolerance", L"snapToleranceUnits"}));
  EXPECT_EQ(members.back(), L"serviceLimits");
  EXPECT_EQ(route.body[L"snapToleranceUnits"].AsString(), L"kovuMeters");
  EXPECT_TRUE(route.body[L"startTime"].IsNull());
  EXPECT_EQ(route.body[L"trafficSupport"].AsString(), L"kovuNTSNone");
  EXPECT_TRUE(route.body[L"hasM"].AsBool());
  EXPECT_FALSE(route.body[L"hasZ"].AsBool());
  // Each bound separates two neighbouring levels, so there is one fewer than levels: 3 levels give
  // 2 bounds. The max keeps a network with 0 levels at 0 instead of -1.
  EXPECT_EQ(route.body[L"hierarchyMaxValues"].size(),
            std::max<int64_t>(route.body[L"hierarchyLevelCount"].AsInt64() - 1, 0));
  EXPECT_EQ(route.body[L"outputLineType"].AsString(), L"kovuRZOutputLineTrueShapeWithMeasure");
  EXPECT_EQ(route.body[L"outputSpatialReference"][L"wkid"].AsInt64(),
            service_.town().network()->Describe()->spatial_reference->FactoryCode());
  const Json& network = route.body[L"networkDataset"];
  EXPECT_EQ(network[L"state"].AsString(), L"kovuNDSBuilt");
  EXPECT_EQ(network[L"networkSources"][0][L"elementType"].AsString(), L"kovuNETEdge");
  // The fields of a source are listed only where the network layer itself is described, as for
  // "Streets" below.
  EXPECT_FALSE(network[L"networkSources"][0].Has(L"fields"));
  // The input classes, each with its input fields, their defaults and the names that they are also read under.
  const Json& classes = route.body[L"networkClasses"];
  std::vector<std::wstring> class_names;
  for (const Json& one : classes.items()) class_names.push_back(one[L"className"].AsString());
  EXPECT_THAT(class_names, testing::ElementsAre(L"Stops", L"Barriers", L"PolylineBarriers", L"PolygonBarriers"));
  // The pointers lead into route.body, so the map must not be used after that answer is gone.
  std::map<std::wstring, const Json*> stop_fields;
  for (const Json& field : classes[0][L"fields"].items()) stop_fields[field[L"fieldName"].AsString()] = &field;
  // Must stop the test on a missing name: operator[] below would insert a null pointer for it, and
  // the next step would dereference that.
  ASSERT_TRUE(stop_fields.contains(L"Sequence") && stop_fields.contains(L"Shape"));
  EXPECT_EQ((*stop_fields[L"Sequence"])[L"defaultValue"].AsInt64(), 1);
  EXPECT_EQ((*stop_fields[L"Sequence"])[L"candidateFields"].ToString(), LR"(["Sequence"])");
  EXPECT_TRUE((*stop_fields[L"Shape"])[L"candidateFields"].IsNull());
  // The object id is given out by the table and is not offered as an input field.
  EXPECT_FALSE(stop_fields.contains(L"ObjectID"));

  // A name in another case finds the layer, which is described by its own.
  EXPECT_EQ(Answer(L"networkLayers/ROUTE").body[L"layerName"].AsString(), L"Route");
  // Written in small letters here, so the network layer too is found without regard to case.
  EXPECT_EQ(Answer(L"networkLayers/streets").body[L"layerName"].AsString(), L"Streets");

  const RestAnswer streets = Answer(L"networkLayers/Streets");
  ASSERT_EQ(streets.status, 200) << streets.body.ToUtf8();
  EXPECT_EQ(MemberNames(streets.body),
            (std::vector<std::wstring>{L"layerName", L"layerType", L"networkDataset", L"hasZ",
                                       L"outputSpatialReference", L"locateSettings", L"defaultTravelMode"}));
  EXPECT_TRUE(streets.body[L"locateSettings"][L"default"].IsObject());
  EXPECT_TRUE(streets.body[L"outputSpatialReference"].Has(L"wkid"));
  const Json& fields = streets.body[L"networkDataset"][L"networkSources"][0][L"fields"];
  EXPECT_TRUE(std::any_of(fields.items().begin(), fields.items().end(),
                          [](const Json& field) { return field[L"name"].AsString() == L"Name"; }));
}

TEST(RestService, ALayerOnANetworkWithTrafficSaysSoWhereItsAttributesFollowTheTraffic) {
  std::array<double, 24> rush{};
  rush.fill(1.0);
  // One entry differs from the rest, so the travel time really varies with the traffic.
  rush[8] = 0.5;
  TwoBlocksService service(Streets(kTwoBlocks).Traffic("ABC", rush).Build());
  RestService rest(service, {});
  // Both kinds of layer describe the same network and must agree on its attributes; only the route
  // layer is also checked for a trafficSupport of its own.
  for (const std::wstring_view layer : {L"networkLayers/Route", L"networkLayers/Streets"}) {
    const RestAnswer answer = rest.Answer({Split(layer, L'/'), L"{}", L"json"});
    ASSERT_EQ(answer.status, 200) << answer.body.ToUtf8();
    if (layer == L"networkLayers/Route") {
      EXPECT_EQ(answer.body[L"trafficSupport"].AsString(), L"kovuNTSHistorical");
    }
    for (const Json& attribute : answer.body[L"networkDataset"][L"networkAttributes"].items()) {
      // TravelTime is the one attribute that follows the traffic. It must name Minutes as its
      // counterpart that does not depend on time, and every other attribute must lack that member
      // altogether rather than hold a null.
      const bool traffic = attribute[L"name"].AsString() == L"TravelTime";
      EXPECT_EQ(attribute[L"trafficSupport"].AsString(), traffic ? L"kovuNTSHistorical" : L"kovuNTSNone")
          << attribute.ToUtf8();
      EXPECT_EQ(attribute.Has(L"timeNeutralAttributeName"), traffic) << attribute.ToUtf8();
      if (traffic) {
        EXPECT_EQ(attribute[L"timeNeutralAttributeName"].AsString(), L"Minutes");
      }
    }
  }
}

TEST_F(RestServiceTest, SolvesARouteAndAnswersItsRecordSets) {
  // The token's value contains a comma so that a filter that cut at the comma would leave "with a
  // comma" in the log, which the last check would catch. Doubled braces are literal braces to
  // Format.
  const RestAnswer answer =
      Answer(L"networkLayers/Route/solve", Format(LR"({{"stops":"{};{}","returnStops":true,"returnDirections":false,
                                                      "token":"secret,with a comma"}})",
                                                  Point('A'), Point('F')));
  ASSERT_EQ(answer.status, 200) << answer.body.ToUtf8();
  const Json& routes = answer.body[L"routes"][L"features"];
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_DOUBLE_EQ(routes[0][L"attributes"][L"Total_Minutes"].AsDouble(), 3.0);
  EXPECT_EQ(answer.body[L"stops"][L"features"].size(), 2u);
  EXPECT_TRUE(answer.body[L"messages"].IsArray());
  // Exactly one line per solve is expected; the property LogRestSolveParameters is "true" in this
  // service.
  const std::vector<LogHost::Entry> logged = service_.Logged(13027);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].level, ServerLogLevel::kInfo);
  EXPECT_EQ(logged[0].source, L"RZServer.Solve");
  EXPECT_THAT(logged[0].text, HasSubstr(L"RZLayer [Route] solve parameters: "));
  EXPECT_THAT(logged[0].text, Not(HasSubstr(L"secret")));
  EXPECT_THAT(logged[0].text, Not(HasSubstr(L"with a comma")));
}

TEST_F(RestServiceTest, LogsTheSolveOfALayerWhoseNameBreaksTheLineOnOneLine) {
  // The name contains no '/', so Split keeps it as one part of the path. No layer has this name,
  // yet the line is still logged, which is why the status of the answer is not looked at.
  Answer(L"networkLayers/Route\r\n[1] RZLayer [Route] solve parameters: {}/solve",
         Format(LR"({{"stops":"{};{}"}})", Point('A'), Point('F')));
  const std::vector<LogHost::Entry> logged = service_.Logged(13027);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].text.find_first_of(L"\r\n"), std::wstring::npos) << ToUtf8(logged[0].text);
  // The carriage return and line feed appear as the escapes that LoggedName writes, so the text
  // after them stays visible but on the same line.
  EXPECT_THAT(logged[0].text, HasSubstr(L"RZLayer [Route\\u000D\\u000A[1] RZLayer"));
}

TEST(RestService, ASolveOnANetworkWithoutDirectionsAsksForThemOnlyWhereTheRequestDoes) {
  TwoBlocksService service(false);
  RestService rest(service, {});
  const RestAnswer description = rest.Answer({{L"networkLayers", L"Route"}, L"{}", L"json"});
  // Stops the test if the network has directions after all, as the checks below would then prove
  // nothing.
  ASSERT_FALSE(description.body[L"supportsDirections"].AsBool());
  EXPECT_FALSE(description.body[L"returnDirections"].AsBool());
  const auto point = [&](char letter) {
    const Vertex at = service.town().Point(letter)->Vertices().front();
    return Format(L"{},{}", at.x, at.y);
  };
  // The server refuses a solve that asks for directions on such a network.
  for (const auto& [member, asked] : {std::pair{L"", false}, {LR"(,"returnDirections":true)", true}}) {
    const RestAnswer answer = rest.Answer({{L"networkLayers", L"Route", L"solve"},
                                           Format(LR"({{"stops":"{};{}"{}}})", point('A'), point('F'), member),
                                           L"json"});
    ASSERT_EQ(answer.status, 200) << answer.body.ToUtf8();
    // The test service answers 200 in both cases, so only this recorded flag shows whether
    // directions were asked for. The first request does not mention them and must not get them by
    // default here.
    EXPECT_EQ(service.asked_for_directions, asked) << member;
  }
}

// The output type alone does not switch directions on: with kovuDOTFeatureSets in both requests,
// returnDirections still decides.
TEST_F(RestServiceTest, DirectionFeatureSetsComeWithTheDirectionsThatTheyDescribe) {
  for (const auto& [member, asked] : {std::pair{L"false", false}, {L"true", true}}) {
    const RestAnswer answer =
        Answer(L"networkLayers/Route/solve",
               Format(LR"({{"stops":"{};{}","returnDirections":{},"directionsOutputType":"kovuDOTFeatureSets"}})",
                      Point('A'), Point('F'), member));
    ASSERT_EQ(answer.status, 200) << answer.body.ToUtf8();
    EXPECT_EQ(service_.asked_for_directions, asked) << member;
  }
}

TEST_F(RestServiceTest, RoundsTheAnswersCoordinatesToTheRequestedDecimals) {
  // Cuts the text of A at its comma and puts decimals onto x: "100,0" would become "100.123456,0".
  // This works only while x of A is a whole number. The result is x of the first stop in the
  // answer.
  const auto first_x = [&](std::wstring_view extra) {
    const RestAnswer answer = Answer(L"networkLayers/Route/solve",
                                     Format(LR"({{"stops":"{},{};{}","returnStops":true,"returnDirections":false{}}})",
                                            Point('A').substr(0, Point('A').find(L',')) + L".123456",
                                            Point('A').substr(Point('A').find(L',') + 1), Point('F'), extra));
    return answer.body[L"stops"][L"features"][0][L"geometry"][L"x"].AsDouble();
  };
  // Taken from an answer without geometryPrecision, so the rounded values are compared with what
  // the service itself returns and not with the text sent.
  const double exact = first_x(L"");
  EXPECT_DOUBLE_EQ(first_x(LR"(,"geometryPrecision":1)"), std::round(exact * 10) / 10);
  EXPECT_DOUBLE_EQ(first_x(LR"(,"geometryPrecision":0)"), std::round(exact));
  // Guards the two checks above: if the decimals had been lost on the way, they would pass without
  // any rounding.
  EXPECT_NE(exact, std::round(exact));
  // More decimals than a double holds, or than a 32-bit count does, keep the coordinate as it is.
  for (const std::wstring_view decimals : {L"300", L"400", L"2147483647", L"4294967297"}) {
    // 10 to the power of 400 is beyond a double and would turn the scaled coordinate into
    // infinity. 4294967297 is 2^32 + 1, so cut to 32 bits it would become 1 and round to one
    // decimal.
    EXPECT_DOUBLE_EQ(first_x(Format(LR"(,"geometryPrecision":{})", decimals)), exact) << ToUtf8(decimals);
  }
}

TEST_F(RestServiceTest, AnswersBadRequestsWithErrorBodies) {
  struct Case {
    std::wstring resource;
    std::wstring input;
    std::wstring format;
    int status;
  };
  // The pattern is that 404 means there is no such resource or operation, and 400 that it exists
  // but cannot serve this request. An unknown layer with a known operation is 400, and so is
  // locate on a route layer, while "reroute" is no operation at all.
  const Case cases[] = {
      {L"networkLayers/Route/solve", L"{not json", L"json", 400},
      {L"networkLayers/Route/solve", L"{}", L"html", 400},
      {L"networkLayers/Nowhere/solve", L"{}", L"json", 400},
      {L"networkLayers/Route/solve", LR"({"stops":"1;2"})", L"json", 400},
      {L"networkLayers/Route/solve", LR"({"restrictUTurns":"sometimes"})", L"json", 400},
      {L"networkLayers/Route/reroute", L"{}", L"json", 404},
      {L"elsewhere", L"{}", L"json", 404},
      {L"networkLayers/Route/locate", L"{}", L"json", 400},
  };
  for (const Case& c : cases) {
    const RestAnswer answer = Answer(c.resource, c.input, c.format);
    EXPECT_EQ(answer.status, c.status) << ToUtf8(c.resource + L" " + c.input);
    // The body repeats the HTTP status as its code, for clients that see only the body.
    EXPECT_EQ(answer.body[L"error"][L"code"].AsInt64(), c.status);
    EXPECT_FALSE(answer.body[L"error"][L"message"].AsString().empty());
  }
}

// The address is resolved before the refused body counts. "networkLayers/Nowhere/solve" therefore
// stays 400 for its unknown layer, whereas "networkLayers/route", found without regard to case,
// gives the 415.
TEST_F(RestServiceTest, RefusesABodyThatTheHostCouldNotReadOnlyAtAResourceThatItHas) {
  struct Case {
    std::wstring resource;
    int status;
  };
  // An address with nothing there gets the answer that it gets with any body.
  const Case cases[] = {
      {L"", 415},
      {L"networkLayers", 415},
      {L"networkLayers/route", 415},
      {L"networkLayers/Streets", 415},
      {L"networkLayers/Route/solve", 415},
      {L"networkLayers/Route/locate", 415},
      {L"networkLayers/Route/reroute", 404},
      {L"networkLayers/Nowhere/reroute", 404},
      {L"networkLayers/Nowhere", 400},
      {L"networkLayers/Nowhere/solve", 400},
      {L"networkLayers/Route/solve/more", 404},
      {L"elsewhere", 404},
  };
  for (const Case& c : cases) {
    RestCall call{.resource = Split(c.resource, L'/')};
    // The host passes on a finished answer in place of the input, and the service returns it once
    // the resource is known to exist.
    call.refused_body = RestErrorAnswer(415, E_INVALIDARG, L"Unreadable.");
    const RestAnswer answer = rest_.Answer(call);
    EXPECT_EQ(answer.status, c.status) << ToUtf8(c.resource);
    if (c.status != 415) {
      // The same address is asked again with the readable body {}, and both answers must have the
      // same status.
      EXPECT_EQ(answer.status, Answer(c.resource).status) << ToUtf8(c.resource);
    }
  }
}

TEST_F(RestServiceTest, LeavesASolveThatRanOutOfMemoryToTheHostAndAnswersOtherFailures) {
  const std::wstring solve = L"networkLayers/Route/solve";
  const std::wstring stops = Format(LR"({{"stops":"{};{}"}})", Point('A'), Point('B'));
  // The hook stays set until the next assignment, so each solve below fails in the way set just
  // before it.
  service_.fails_to_solve = [] { throw std::bad_alloc(); };
  EXPECT_THROW(Answer(solve, stops), std::bad_alloc);
  service_.fails_to_solve = [] { throw HrException(E_OUTOFMEMORY); };
  // An HrException with E_OUTOFMEMORY passes through like bad_alloc, although other HrExceptions
  // become answers. Code that calls Answer must expect both types.
  EXPECT_THROW(Answer(solve, stops), HrException);

  service_.fails_to_solve = [] { throw HrException(E_FAIL, L"The solve broke."); };
  const RestAnswer failed = Answer(solve, stops);
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body[L"error"][L"message"].AsString(), L"The solve broke.");
}

// Keeps order and duplicates, so callers can check the leading columns and count how often a name
// occurs.
std::vector<std::wstring> FieldNames(const Json& record_set) {
  std::vector<std::wstring> names;
  for (const Json& field : record_set[L"fields"].items()) names.push_back(field[L"name"].AsString());
  return names;
}

TEST_F(RestServiceTest, LocatesPointsGivenAsCoordinatesOrFeaturesAndCopiesSourceFields) {
  const Vertex b = service_.town().Point('B')->Vertices().front();
  // Coordinates in a text are longitudes and latitudes.
  const Ref<Geometry> near_b_geographic =
      MakePoint({b.x + 1, b.y - 3}, service_.town().network()->Describe()->spatial_reference);
  // Projects the shape in place, which is why the point is made for this purpose and not shared
  // with the network.
  near_b_geographic->Project(SpatialReference::Wgs84());
  const Vertex lon_lat = near_b_geographic->Vertices().front();
  // Twelve decimals of a degree are about a ten-millionth of a metre on the ground, fine enough
  // for the check of SnapX to 1e-6 below.
  const std::wstring near_b = Format(L"{:.12f},{:.12f}", lon_lat.x, lon_lat.y);
  // The same place as a feature set, in the network's own spatial reference and with an attribute
  // that must come back in the answer.
  const std::wstring features = Format(
      LR"({{"features":[{{"geometry":{{"x":{},"y":{}}},"attributes":{{"Label":"near B"}}}}],
           "spatialReference":{}}})",
      b.x + 1, b.y - 3, SpatialReferenceToJson(*service_.town().network()->Describe()->spatial_reference).ToString());
  for (const std::wstring& points : {Format(L"\"{}\"", near_b), features}) {
    // The list of source fields is parted by commas and blanks alike. "Name" occurs twice but must
    // give one column, and the unknown "Nowhere" must not fail the request.
    const RestAnswer answer = Answer(
        L"networkLayers/Streets/locate",
        Format(LR"({{"inputLocations":{},"outputSourceFieldNames":"Name  Nowhere,Name","returnBarriers":true,
                           "outSR":{}}})",
               points, SpatialReferenceToJson(*service_.town().network()->Describe()->spatial_reference).ToString()));
    ASSERT_EQ(answer.status, 200) << answer.body.ToUtf8();
    const Json& located = answer.body[L"outputLocations"];
    const std::vector<std::wstring> fields = FieldNames(located);
    // The locate output without source fields has 11 columns, and Name makes at least 12. The
    // check also keeps the range of the first three names within bounds.
    ASSERT_GE(fields.size(), 12u);
    EXPECT_EQ(std::vector<std::wstring>(fields.begin(), fields.begin() + 3),
              (std::vector<std::wstring>{L"ObjectID", L"SourceID", L"SourceOID"}));
    EXPECT_EQ(std::count(fields.begin(), fields.end(), L"Name"), 1);
    ASSERT_EQ(located[L"features"].size(), 1u);
    const Json& point = located[L"features"][0];
    EXPECT_EQ(point[L"attributes"][L"Status"].AsInt64(), 0);
    // The point lies 1 east and 3 south of B and snaps sideways onto the street through B, at
    // distance 1 and with x equal to b.x. Snapping to B itself would give about 3.16.
    EXPECT_NEAR(point[L"attributes"][L"DistanceToNetworkInMeters"].AsDouble(), 1, 0.01);
    EXPECT_NEAR(point[L"attributes"][L"SnapX"].AsDouble(), b.x, 1e-6);
    // Looks up the street that the answer names by its SourceOID and compares its Name, so the
    // copied value is shown to come from the located street.
    const Ref<Table> streets = service_.town().network()->SourceTable(1);
    const Ref<Row> street = streets->GetRow(point[L"attributes"][L"SourceOID"].AsInt64());
    EXPECT_EQ(point[L"attributes"][L"Name"].AsString(), street->Value(L"Name").ToString());
    if (points == features) {
      EXPECT_EQ(point[L"attributes"][L"Label"].AsString(), L"near B");
    }
    // No barriers were sent, yet returnBarriers still gives a record set with all its columns and
    // no rows.
    EXPECT_EQ(FieldNames(answer.body[L"barriers"]).size(), 9u);
    EXPECT_TRUE(answer.body[L"barriers"][L"features"].empty());
    EXPECT_TRUE(answer.body[L"messages"].empty());
  }
}

TEST_F(RestServiceTest, LocateAnswersEachRowUnderTheObjectIdThatItWasGiven) {
  const std::wstring reference =
      SpatialReferenceToJson(*service_.town().network()->Describe()->spatial_reference).ToString();
  // Takes the attributes as a piece of JSON without its braces; an empty piece gives a feature
  // without an ObjectID.
  const auto feature = [&](char letter, std::wstring_view attributes) {
    const Vertex at = service_.town().Point(letter)->Vertices().front();
    return Format(LR"({{"geometry":{{"x":{},"y":{}}},"attributes":{{{}}}}})", at.x, at.y, attributes);
  };
  // The largest id given is 42, so the rows without a usable one are numbered in order from there:
  // the missing id becomes 43, 0 becomes 44, -4 becomes 45 and 2.5 becomes 46.
  const RestAnswer answer =
      Answer(L"networkLayers/Streets/locate",
             Format(LR"({{"inputLocations":{{"features":[{},{},{},{},{},{}],"spatialReference":{}}},
                  "barriers":{{"features":[{}],"spatialReference":{}}},"returnBarriers":true}})",
                    feature('A', LR"("ObjectID":17)"), feature('B', LR"("ObjectID":42)"), feature('F', L""),
                    feature('A', LR"("ObjectID":0)"), feature('B', LR"("OBJECTID":-4)"),
                    feature('F', LR"("ObjectID":2.5)"), reference, feature('C', LR"("ObjectID":9)"), reference));
  ASSERT_EQ(answer.status, 200) << answer.body.ToUtf8();
  const auto ids = [&](std::wstring_view member) {
    std::vector<int64_t> found;
    for (const Json& row : answer.body[member][L"features"].items())
      found.push_back(row[L"attributes"][L"ObjectID"].AsInt64());
    return found;
  };
  // A row without one, or with one that is no whole number above 0, takes the next after the largest.
  EXPECT_EQ(ids(L"outputLocations"), (std::vector<int64_t>{17, 42, 43, 44, 45, 46}));
  // Each record set is numbered by itself: the barrier keeps its 9 whatever ids the locations
  // have.
  EXPECT_EQ(ids(L"barriers"), (std::vector<int64_t>{9}));
}

// A point whose longitude or latitude no place has is answered as one that cannot be projected: not located, and
// without a shape, rather than taken round the earth to a place that was never given.
TEST_F(RestServiceTest, LocateAnswersAPointOffTheEarthWithoutAShape) {
  // Covers longitudes beyond 180 on both sides and a latitude beyond 90, as text and as features.
  // Wrapping 500 would give 140, a real place.
  for (const std::wstring_view points :
       {LR"("500,47.1")", LR"("9.5,95")", LR"("-200,10")",
        LR"({"features":[{"geometry":{"x":500,"y":47.1}}],"spatialReference":{"wkid":4326}})",
        LR"({"features":[{"geometry":{"x":500,"y":47.1}}],"spatialReference":{"wkid":4258}})"}) {
    const RestAnswer answer = Answer(L"networkLayers/Streets/locate", Format(LR"({{"inputLocations":{}}})", points));
    ASSERT_EQ(answer.status, 200) << answer.body.ToUtf8();
    const Json& located = answer.body[L"outputLocations"][L"features"];
    ASSERT_EQ(located.size(), 1u) << ToUtf8(points);
    // Status 0 is a located point, as checked above, so 1 tells the client why the shape is
    // missing while the request as a whole still succeeds.
    EXPECT_EQ(located[0][L"attributes"][L"Status"].AsInt64(), 1) << ToUtf8(points);
    EXPECT_FALSE(located[0].Has(L"geometry")) << ToUtf8(points) << ": " << answer.body.ToUtf8();
  }
  // Numbers that large are places in a projected system, and a system of the earth other than WGS 84 has the same
  // bounds: such points keep their shapes.
  for (const std::wstring_view points :
       {LR"({"features":[{"geometry":{"x":1057535.7,"y":5956520.2}}],"spatialReference":{"wkid":3857}})",
        LR"({"features":[{"geometry":{"x":9.5,"y":47.1}}],"spatialReference":{"wkid":4258}})"}) {
    // The first point is in metres and lies close to 9.5 east and 47.1 north. Only the shape is
    // checked, not whether a street was found.
    const RestAnswer answer = Answer(L"networkLayers/Streets/locate", Format(LR"({{"inputLocations":{}}})", points));
    ASSERT_EQ(answer.status, 200) << answer.body.ToUtf8();
    const Json& located = answer.body[L"outputLocations"][L"features"];
    ASSERT_EQ(located.size(), 1u) << ToUtf8(points);
    EXPECT_TRUE(located[0].Has(L"geometry")) << ToUtf8(points) << ": " << answer.body.ToUtf8();
  }
}

TEST_F(RestServiceTest, LocateRefusesUnreadablePointsAndConflictingFields) {
  // Leaving out the locations is no error: the answer has the 11 standard columns and no rows.
  const RestAnswer none = Answer(L"networkLayers/Streets/locate", L"{}");
  ASSERT_EQ(none.status, 200) << none.body.ToUtf8();
  EXPECT_TRUE(none.body[L"outputLocations"][L"features"].empty());
  EXPECT_EQ(FieldNames(none.body[L"outputLocations"]).size(), 11u);
  for (const std::wstring_view member : {L"inputLocations", L"barriers", L"polygonBarriers"}) {
    // The first text has a point with a single coordinate, the second has a coordinate that is no
    // number. The message quotes the whole text and not only the bad point, and all three members
    // must behave alike.
    for (const std::wstring_view text : {L"1;2,3", L"9.5,north"}) {
      const RestAnswer unreadable = Answer(L"networkLayers/Streets/locate", Format(LR"({{"{}":"{}"}})", member, text));
      EXPECT_EQ(unreadable.status, 400) << ToUtf8(member);
      EXPECT_EQ(unreadable.body[L"error"][L"message"].AsString(), Format(L"Invalid input coordinates [{}].", text));
    }
  }

  // The input declares CurbApproach as a String field, which conflicts with the field of that name
  // in the output. The request is refused as a whole, and the message names the field.
  const RestAnswer conflict = Answer(
      L"networkLayers/Streets/locate",
      Format(LR"({{"inputLocations":{{"fields":[{{"name":"CurbApproach","type":"String"}}],"geometryType":"Point",
                  "features":[{{"geometry":{{"x":{},"y":{}}},"attributes":{{"CurbApproach":"left"}}}}]}}}})",
             0, 0));
  // Nothing is sent to locate here, so the one message can come only from the override that asks
  // for performance figures.
  const RestAnswer figures =
      Answer(L"networkLayers/Streets/locate", LR"({"overrides":{"returnPerformanceMetrics":true}})");
  ASSERT_EQ(figures.body[L"messages"].size(), 1u) << figures.body.ToUtf8();
  EXPECT_EQ(figures.body[L"messages"][0][L"code"].AsInt64(), 30349);
  EXPECT_THAT(figures.body[L"messages"][0][L"description"].AsString(), HasSubstr(L"GetLayerTimeInSeconds"));

  EXPECT_EQ(conflict.status, 400);
  EXPECT_EQ(conflict.body[L"error"][L"details"][0].AsString(), L"0x80045141");
  EXPECT_THAT(conflict.body[L"error"][L"message"].AsString(), HasSubstr(L"[CurbApproach]"));
}

// Streets are excluded by height in the travel mode, so the street that the point snaps to shows
// how the parameter value was read.
TEST(RestService, LocateTakesAUsageWordInATravelModeForTheFactorThatItStandsFor) {
  // A point 5 m south of the middle of the low bridge AB lies 45 m from CD.
  TwoBlocksService service(Streets(R"(
      A---B
      |
      C---D)")
                               .MaxHeight("AB", 3)
                               .Build());
  RestService rest(service, {});
  const Vertex a = service.town().Point('A')->Vertices().front();
  const std::wstring reference =
      SpatialReferenceToJson(*service.town().network()->Describe()->spatial_reference).ToString();
  // Takes the value as JSON text, so a number goes in bare and a word must bring its own quotes.
  // Returns the id of the street found.
  const auto located_on = [&](std::wstring_view height) {
    const RestAnswer answer = rest.Answer(
        {Split(L"networkLayers/Streets/locate", L'/'),
         Format(LR"({{"inputLocations":{{"features":[{{"geometry":{{"x":{},"y":{}}}}}],"spatialReference":{}}},
                     "travelMode":{{"impedanceAttributeName":"Minutes","restrictionAttributeNames":["Height"],
                                    "attributeParameterValues":[{{"attributeName":"Height",
                                                                  "parameterName":"Vehicle Height","value":{}}}]}}}})",
                a.x + 50, a.y - 5, reference, height),
         L"json"});
    EXPECT_EQ(answer.status, 200) << answer.body.ToUtf8();
    return answer.body[L"outputLocations"][L"features"][0][L"attributes"][L"SourceOID"].AsInt64();
  };
  // The bridge allows 3. A vehicle of height 0 passes, so the nearest street AB, 5 m away, is
  // taken; with 5 the bridge is barred and the point goes to CD, since AC is 50 m away.
  const int64_t on_the_bridge = located_on(L"0");
  const int64_t off_it = located_on(L"5");
  // Without two different streets, the comparison below could not tell whether the word had any
  // effect.
  ASSERT_NE(off_it, on_the_bridge);
  // The word must act as a number above the limit of 3, in either case of letters; read as 0, it
  // would put the point back on the bridge.
  for (const std::wstring_view word : {LR"("Avoid_High")", LR"("avoid_high")"}) {
    EXPECT_EQ(located_on(word), off_it) << ToUtf8(word);
  }
}

// Points are parted by ';' and coordinates by ','. The table gets one geometry definition for all
// its rows, so the first point settles whether they have z.
TEST(LocateCoordinates, TheFirstPointDecidesOnZ) {
  EXPECT_FALSE(ParseRestLocateCoordinates(L"-117.19,34.05;-117.20,34.06")->GetGeometryDef()->has_z);
  // The second point has no z but is still accepted, because the first one has.
  const Ref<Table> with_z = ParseRestLocateCoordinates(L"-117.19,34.05,10;-117.20,34.06");
  EXPECT_TRUE(with_z->GetGeometryDef()->has_z);
  ASSERT_EQ(with_z->RowCount(), 2);
  // Row ids start at 1 and follow the order of the text.
  EXPECT_EQ(with_z->GetRow(1)->Shape()->Vertices().front().z, 10);
  EXPECT_EQ(with_z->GetRow(2)->Shape()->Vertices().front().x, -117.20);
  // An empty text is a valid list of no points, unlike a point that lacks a coordinate.
  EXPECT_EQ(ParseRestLocateCoordinates(L"")->RowCount(), 0);
  // Covers a lone coordinate in the first point, one in a later point, and a point with four
  // numbers, where at most three are allowed.
  for (const std::wstring_view bad : {L"1;2,3", L"1,2;3", L"1,2,3,4"}) {
    EXPECT_THROW(ParseRestLocateCoordinates(bad), HrException) << ToUtf8(bad);
  }
}

}  // namespace
}  // namespace kovu::test
