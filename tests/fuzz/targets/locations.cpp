/*
 * Runs two readers of network locations: one loads saved location ranges from text or bytes, the
 * other answers a REST locate request given as JSON. The first also saves what it loaded and loads
 * it again, to see that nothing changes on the way. The second works on a small town that is built
 * once per process and serves both the seeds and the requests, so the seeds' coordinates lie near
 * its streets.
 */
#include "tests/fuzz/targets/locations.h"

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/utf8.h"
#include "platform/framework/base64.h"
#include "platform/framework/json.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "tests/support/solving/local_service.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/test_network.h"
#include "travexor/locating/location_ranges.h"
#include "travexor/server/rest/locate.h"
#include "travexor/server/rest/published_service.h"
#include "travexor/server/server_properties.h"

namespace kovu::fuzz {
namespace {

std::string ToText(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

Bytes Saved(IRZLocationRanges& ranges) { return SaveObject(Ref<IUnknown>(&ranges)); }

/// A service of one network dataset layer, "Streets", that it locates itself.
class TownService final : public test::LocalService {
 public:
  // The town comes before the properties among the members, so its network exists by the time the
  // body runs.
  TownService() : town_(TownMap()), properties_(Make<RZServerProperties>()) {
    Check(properties_->Initialize(nullptr, Make<PropertySet>()));
  }

  static test::StreetMap TownMap() {
    // The generator's fixed start gives the same town each time, so that an input means the same
    // from run to run.
    std::mt19937 random(1);
    return test::RandomStreetMap(random, {3, 3, true, true});
  }
  const test::TestNetwork& town() const { return town_; }

  IRZServerProperties& Properties() override { return *properties_; }
  std::wstring Description() override { return L"Town"; }
  std::vector<std::wstring> LayerNames(ServerLayerType) override { return {}; }
  std::vector<std::wstring> NetworkDatasetLayerNames() override { return {L"Streets"}; }
  Ref<IRZContext> FindAnalysisContext(std::wstring_view) override { return nullptr; }
  // Whatever layer name is asked for, the answer is the one network; LayerNames above lists no
  // solver layers.
  Ref<NetworkDataset> LayerNetwork(std::wstring_view) override { return town_.network(); }
  // With no solver layers there is nothing to copy or solve, so both calls refuse with an error
  // instead of returning null.
  Ref<IUnknown> CopyLayerSolverParams(std::wstring_view) override { throw HrException(E_INVALIDARG, L"No layer."); }
  Ref<IRZServerSolverResults> Solve(RestSolveRequest&, const RequestEnvironment&, TrackCancel&) override {
    throw HrException(E_INVALIDARG, L"No layer.");
  }
  IRZServerHost* Host() override { return nullptr; }
  bool PortalTravelModes(const RequestEnvironment&, Json&, std::wstring&) override { return false; }

 private:
  test::TestNetwork town_;
  Ref<RZServerProperties> properties_;
};

TownService& Service() {
  // Built at the first call, so runs of other targets do not pay for the town.
  static TownService service;
  return service;
}

}  // namespace

std::vector<std::string> LocationRangesSeeds() {
  const auto filled = Make<RZLocationRanges>();
  Check(filled->AddJunction(3));
  Check(filled->AddEdgeRange(1, EdgeDirection::kAlong, 0, 1));
  Check(filled->AddEdgeRange(2, EdgeDirection::kAgainst, 0.25, 0.75));
  Check(filled->put_Located(true));
  const auto empty = Make<RZLocationRanges>();
  Check(empty->put_Located(true));
  std::vector<std::string> seeds;
  // Two objects in two forms each give four seeds. The empty one is marked as located too, which
  // covers a location without any junction or edge.
  for (const Ref<RZLocationRanges>& ranges : {filled, empty}) {
    seeds.push_back(ToBase64Utf8(Saved(*ranges)));
    // The zero byte in front marks the binary form. Base64 text never begins with it, so
    // ReadLocationRanges can tell the two apart by the first byte.
    seeds.push_back('\0' + ToText(Saved(*ranges)));
  }
  return seeds;
}

void ReadLocationRanges(const std::string& input) {
  // Only the marker is dropped: a zero byte followed by 5 bytes gives a binary value of 5 bytes.
  // An empty input counts as text.
  const Variant value =
      !input.empty() && input[0] == '\0' ? Variant(Bytes(input.begin() + 1, input.end())) : Variant(FromUtf8(input));
  const Ref<IRZLocationRanges> ranges = LocationRangesFromValue(value);
  if (!ranges) return;
  // The loops go by the counts that the loaded object reports, so an entry it counts but cannot
  // hand out shows up here.
  const int32_t junctions = Get(ranges, &IRZLocationRanges::get_JunctionCount);
  for (int32_t i = 0; i < junctions; ++i) Get(ranges, &IRZLocationRanges::QueryJunction, i);
  const int32_t edge_ranges = Get(ranges, &IRZLocationRanges::get_EdgeRangeCount);
  for (int32_t i = 0; i < edge_ranges; ++i) {
    ElementId edge = 0;
    EdgeDirection direction{};
    double from = 0;
    double to = 0;
    Check(ranges->QueryEdgeRange(i, &edge, &direction, &from, &to));
  }
  // As an export writes it to a table without binary fields, and as it is read back from there.
  const Bytes saved = Saved(*ranges);
  const Ref<IRZLocationRanges> again = LocationRangesFromValue(Variant(FromUtf8(ToBase64Utf8(saved))));
  // Compared with the first save and not with the input, since different inputs may load as the
  // same ranges.
  if (!again || Saved(*again) != saved) throw std::logic_error("location ranges that load as others once saved");
}

std::vector<std::string> RestLocateSeeds() {
  const test::TestNetwork& town = Service().town();
  // The remainder keeps the node number valid however few nodes the town has. A shift of 2 moves
  // the point 2 to the right and 2 down from the node, so it lies near the streets but not on the
  // node.
  const auto near = [&](size_t node, double shift) {
    const test::MapNode& at = town.map().nodes[node % town.map().nodes.size()];
    return Format(L"[{},{}]", at.x + shift, at.y - shift);
  };
  // Closes its own brace but not that of the object it is put into. It is joined on outside
  // Format, where single braces would be taken for placeholders.
  const std::wstring reference = L"\"spatialReference\":{\"wkid\":32632}";
  const test::MapNode& first = town.map().nodes.front();
  // The first point lies 3 units off a node in x and in y; the second is far from every street and
  // has null attributes, so one request holds both a near and a hopeless location.
  const std::wstring points =
      L"{" + reference + Format(L",\"features\":[{{\"geometry\":{{\"x\":{},\"y\":{}}},", first.x + 3, first.y - 3) +
      L"\"attributes\":{\"ObjectID\":7,\"Name\":\"a\",\"CurbApproach\":1}},{\"geometry\":{\"x\":1e9,\"y\":-1e9},"
      L"\"attributes\":{\"ObjectID\":null,\"Name\":null}}]}";
  const std::wstring line = L"{" + reference + L",\"features\":[{\"geometry\":{\"paths\":[[" + near(1, 2) + L"," +
                            near(4, 2) + L"]]},\"attributes\":{\"Name\":\"l\",\"BarrierType\":1}}]}";
  // The ring ends on the point it starts with, as a closed ring must.
  const std::wstring polygon = L"{" + reference + L",\"features\":[{\"geometry\":{\"rings\":[[" + near(0, -5) + L"," +
                               near(4, 5) + L"," + near(2, 0) + L"," + near(0, -5) + L"]]},\"attributes\":{}}]}";
  // The first request gives features for the locations and all three kinds of barriers; the second
  // gives the locations as plain text, with a travel mode and locate settings that are overridden
  // for one parameter.
  return {
      ToUtf8(L"{\"inputLocations\":" + points + L",\"barriers\":" + points + L",\"polylineBarriers\":" + line +
             L",\"polygonBarriers\":" + polygon +
             L",\"returnBarriers\":true,\"returnPolylineBarriers\":true,\"returnPolygonBarriers\":true,"
             L"\"outputSourceFieldNames\":\"Name, RoadClass,Nothing\",\"outSR\":32632,\"returnZ\":false,"
             L"\"overrides\":{\"returnPerformanceMetrics\":true}}"),
      ToUtf8(L"{\"inputLocations\":\"4.5,0.001;4.51,0.002,10\",\"travelMode\":{\"name\":\"Walk\","
             L"\"impedanceAttributeName\":"
             L"\"Meters\",\"restrictionAttributeNames\":[\"Oneway\"],\"uturnAtJunctions\":"
             L"\"kovuNFSBAllowBacktrack\"},\"locateSettings\":{\"default\":{\"tolerance\":20,\"toleranceUnits\":"
             L"\"kovuMeters\",\"allowAutoRelocate\":true,\"sources\":[{\"name\":\"Streets\"}]},\"overrides\":"
             L"{\"inputLocations\":{\"tolerance\":5}}},\"outSR\":{\"wkid\":4326}}"),
  };
}

void ReadRestLocate(const std::string& input) {
  std::optional<Json> request = Json::TryParse(FromUtf8(input));
  // Text that is no JSON, and JSON such as a list or a number, ends here, so RestLocate is only
  // ever given an object.
  if (!request || !request->IsObject()) return;
  RestLocate(Service(), L"Streets", std::move(*request), {.request_id = L"r"});
}

}  // namespace kovu::fuzz
