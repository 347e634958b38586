#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/json.h"
#include "platform/framework/track_cancel.h"
#include "travexor/server/request_environment.h"
#include "travexor/server/rest/input_locations.h"

namespace kovu {

class PublishedService;

/// An HTTP status and a JSON body; a failure's body is {"error": {"code", "message", "details"}}.
struct RestAnswer {
  int status = 200;
  Json body;
  /// When not empty, the body as another server wrote it, passed on unchanged in place of `body`.
  std::string verbatim;
};

/// One REST request below ".../RZServer/": the resource path, the operation's parameters and the output format.
struct RestCall {
  /// The segments of the resource's path, decoded: none, "networkLayers", then a layer's name, which may hold a "/",
  /// then an operation.
  std::vector<std::wstring> resource;
  /// The parameters as one JSON object, in text.
  std::wstring input = L"{}";
  /// The output format, "json" in any case.
  std::wstring format = L"json";
  RequestEnvironment environment;
  /// How long a solve may take before it is cancelled, in milliseconds.
  int32_t time_limit_ms = std::numeric_limits<int32_t>::max();
  /// What else cancels a solve, such as its client closing its connection; none when null.
  Ref<TrackCancel> cancel;
  /// The refusal of a body that the host could not read, which `input` then leaves out: the answer at a resource that
  /// the service has, while one that it lacks is answered as such whatever the body.
  std::optional<RestAnswer> refused_body;
};

/// How the REST face talks to the world outside the server object.
struct RestOptions {
  /// Where inputs given by URL come from; none refuses them.
  FeatureSetFetcher fetch;
};

/// The REST resources of one service: the root, the collection "networkLayers", each layer and its operations
/// "solve", "solveServiceArea", "solveClosestFacility", "solveODCostMatrix", "retrieveTravelModes" and "locate".
/// It keeps no state between calls.
class RestService {
 public:
  RestService(PublishedService& service, RestOptions options) : service_(service), options_(std::move(options)) {}

  /// Every failure becomes an error answer, except running out of memory, which is thrown for the host to answer.
  RestAnswer Answer(const RestCall& call);

 private:
  Json Root();
  Json NetworkLayers(bool aggregate);
  /// The network dataset layers of this server, then those of other servers.
  std::vector<std::wstring> NetworkDatasetLayerNames();
  /// Throws, as the layer's description does, unless the service has a layer of that name.
  void FindLayer(std::wstring_view name);
  Json Layer(std::wstring_view name);
  Json RetrieveTravelModes(std::wstring_view layer, const RequestEnvironment& environment);
  Json Solve(std::wstring_view layer, const Json& input, const RestCall& call);
  void LogSolveParameters(std::wstring_view layer, const RestCall& call);

  PublishedService& service_;
  RestOptions options_;
};

/// The error answer of a failure code and its description.
RestAnswer RestErrorAnswer(HRESULT code, std::wstring_view description);
/// The same with the HTTP status that the answer goes with, which the body's code repeats.
RestAnswer RestErrorAnswer(int status, HRESULT code, std::wstring_view description);

}  // namespace kovu
