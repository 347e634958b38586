/*
 * Turns calls on a server object into SOAP messages and unpacks the typed answers. The shared
 * operations build a message in the proxy's document version and pass it to Ask, which calls the
 * virtual SendMessage; one transport hands the message to a handler object, the other posts an
 * envelope over HTTP. Solve takes the longest path: it asks for extra parts beside the parameters
 * and puts them into the results object before the caller gets it. The operations clear the output
 * pointer first and report an answer without a result as S_FALSE. A handler or a service URL has
 * to be set before the first request.
 */
#include "travexor/server/server_proxy.h"

#include <array>
#include <chrono>

#include "platform/com/utf8.h"
#include "platform/framework/arrays.h"
#include "platform/framework/json.h"
#include "platform/framework/soap_envelope.h"
#include "platform/framework/text.h"
#include "platform/http/http_client.h"
#include "platform/store/table.h"
#include "travexor/interfaces/server_arrays.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/server_results.h"
#include "travexor/interfaces/solver.h"
#include "travexor/server/messages.h"
#include "travexor/server/service_requests.h"

namespace kovu {
namespace {

// The numeric value of ServerLayerKind is the index here, so the order must follow that
// enumeration: 0 gives the route layer and 3 the cost matrix layer.
constexpr std::wstring_view kLayerKindNames[] = {L"kovuRZServerRouteLayer", L"kovuRZServerClosestFacilityLayer",
                                                 L"kovuRZServerServiceAreaLayer", L"kovuRZServerODCostMatrixLayer"};

/// The traversed elements that a request may ask for, and where the answer puts them.
struct TraversalRequest {
  // The element name sent with the value true, followed by the name under which the table is
  // looked up in the answer. The member pointers let one loop serve both solver kinds. Pointers of
  // one column share a signature, so the compiler accepts a row that mixes edges with junctions.
  std::wstring_view request;
  std::wstring_view response;
  HRESULT (IRZServerRouteParams::*route)(bool*);
  HRESULT (IRZServerClosestFacilityParams::*closest)(bool*);
  HRESULT (IRZServerRouteResults::*route_rows)(Table*);
  HRESULT (IRZServerClosestFacilityResults::*closest_rows)(Table*);
};
// A row's position is its key: TraversalsAsked holds the flag for the same index, and its size
// follows this table.
constexpr TraversalRequest kTraversals[] = {
    {L"returnTraversedEdges", L"traversedEdges", &IRZServerRouteParams::get_ReturnTraversedEdges,
     &IRZServerClosestFacilityParams::get_ReturnTraversedEdges, &IRZServerRouteResults::putref_TraversedEdges,
     &IRZServerClosestFacilityResults::putref_TraversedEdges},
    {L"returnTraversedJunctions", L"traversedJunctions", &IRZServerRouteParams::get_ReturnTraversedJunctions,
     &IRZServerClosestFacilityParams::get_ReturnTraversedJunctions, &IRZServerRouteResults::putref_TraversedJunctions,
     &IRZServerClosestFacilityResults::putref_TraversedJunctions},
    {L"returnTraversedTurns", L"traversedTurns", &IRZServerRouteParams::get_ReturnTraversedTurns,
     &IRZServerClosestFacilityParams::get_ReturnTraversedTurns, &IRZServerRouteResults::putref_TraversedTurns,
     &IRZServerClosestFacilityResults::putref_TraversedTurns},
};

/// Puts the request's wish for binary geometries back, however the call ends.
class BinaryGeometriesScope {
 public:
  // The old value is read in the initializer list, before the body overwrites it. If the setter
  // fails, Check throws out of the constructor, so no destructor runs and nothing is put back.
  explicit BinaryGeometriesScope(IRZServerSolverParamsImpl& parameters)
      : parameters_(parameters), kept_(Get(&parameters, &IRZServerSolverParamsImpl::get_ReturnGeometriesAsBinary)) {
    Check(parameters_.put_ReturnGeometriesAsBinary(true));
  }
  // A copy would write the kept value a second time, at a moment of its own.
  BinaryGeometriesScope(const BinaryGeometriesScope&) = delete;
  // The setter's result is dropped because this may run while an exception unwinds the stack,
  // where a second throw would end the process.
  ~BinaryGeometriesScope() { parameters_.put_ReturnGeometriesAsBinary(kept_); }

 private:
  // A plain reference, so the parameters must outlive the scope. Solve declares its own Ref to
  // them first, which is therefore released last.
  IRZServerSolverParamsImpl& parameters_;
  bool kept_;
};

/// Whether the request asks for each of the traversal results of `kTraversals`.
using TraversalsAsked = std::array<bool, std::size(kTraversals)>;

/// The switches of time zones, directions features and locate settings that the parameters carry.
void AddSolveSwitches(IRZServerSolverParams& parameters, IRZServerSolverParamsImpl& server_side,
                      XMLSerializeData& elements) {
  // Parameters without time-aware settings still send both UTC switches, as false. The two
  // elements after them are left out unless there is something to say.
  const auto time = As<IRZTimeAwareSolverSettings>(&parameters);
  elements.Add(L"TimeOfDayIsUTC", time ? Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC) : false)
      .Add(L"InputDateTimeFieldsAreUTC",
           time ? Get(time, &IRZTimeAwareSolverSettings::get_InputDateTimeFieldsAreUTC) : false);
  if (Get(&server_side, &IRZServerSolverParamsImpl::get_ReturnDirectionFeatureSets)) {
    elements.Add(L"ReturnDirectionFeatureSets", true);
  }
  if (const Json settings = Get(&server_side, &IRZServerSolverParamsImpl::get_LocateSettings); !settings.IsNull()) {
    elements.Add(L"LocateSettings", settings.ToString());
  }
}

/// The traversal results that the parameters of a route or closest-facility solver ask for, asked of the server.
TraversalsAsked AskForTraversals(IRZServerSolverParams& parameters, XMLSerializeData& elements) {
  // At most one branch is taken per element, with the route interface tried first. Parameters of
  // another solver kind match neither, so every flag stays false and no element is added.
  const auto route = As<IRZServerRouteParams>(&parameters);
  const auto closest = As<IRZServerClosestFacilityParams>(&parameters);
  TraversalsAsked asked{};
  for (size_t i = 0; i < asked.size(); ++i) {
    if (route) {
      asked[i] = Get(route, kTraversals[i].route);
    } else if (closest) {
      asked[i] = Get(closest, kTraversals[i].closest);
    }
    if (asked[i]) elements.Add(kTraversals[i].request, true);
  }
  return asked;
}

/// The metering, where it was asked for, and the directions' features of the answer.
void TakeAnswerParts(const XMLSerializeData& received, bool metering, IRZServerSolverResultsImpl& filled) {
  // The metering figures are looked up just for a caller who asked for them. An element that
  // cannot be read skips its setter, so the result keeps the value it came with.
  if (metering) {
    if (std::wstring text; received.Read(L"MeteringTaskName", text)) filled.put_MeteringTaskName(text);
    if (int32_t count = 0; received.Read(L"MeteringNumObjects", count)) filled.put_MeteringNumObjects(count);
    if (double value = 0; received.Read(L"MeteringCostUnits", value)) filled.put_MeteringCostUnits(value);
  }
  if (Variant points; received.Read(L"DirectionPoints", points)) filled.put_DirectionPoints(points);
  if (Variant lines; received.Read(L"DirectionLines", lines)) filled.put_DirectionLines(lines);
}

/// Each traversal result that was asked for; an answer without one fails.
void TakeTraversals(const XMLSerializeData& received, const TraversalsAsked& asked, const Ref<IUnknown>& result) {
  // The interfaces are taken from the result, not from the parameters, because the tables are
  // stored there.
  const auto route_results = As<IRZServerRouteResults>(result);
  const auto closest_results = As<IRZServerClosestFacilityResults>(result);
  for (size_t i = 0; i < asked.size(); ++i) {
    if (!asked[i]) continue;
    const TraversalRequest& traversal = kTraversals[i];
    Ref<Table> rows;
    // Has is asked first so that a missing element leaves `rows` null and ends in the same error
    // as an element that holds no table.
    if (received.Has(traversal.response)) rows = received.Get<Ref<Table>>(traversal.response);
    if (!rows) throw HrException(kTraversalNotReturned, Message::TraversalNotReturned(traversal.response));
    if (route_results) {
      Check(((*route_results).*traversal.route_rows)(rows));
    } else if (closest_results) {
      Check(((*closest_results).*traversal.closest_rows)(rows));
    }
  }
}

}  // namespace

// A missing answer or one without "Result" gives null, which the callers turn into S_FALSE. A
// "Result" that is present but holds no object is a failure instead. The answer stays in
// `response`, since Solve reads further elements from it.
Ref<IUnknown> RZServerProxyBase::Ask(const SoapMessage& request, std::optional<SoapMessage>& response) {
  Check(SendMessage(request, &response));
  if (!response || !response->Parameters().Has(L"Result")) return nullptr;
  const Ref<IUnknown> result = response->Parameters().Get<Ref<IUnknown>>(L"Result");
  if (!result) throw HrException(E_FAIL);
  return result;
}

HRESULT RZServerProxyBase::GetRZLayerNames(ServerLayerKind kind, Ref<StringArray>* names) {
  // The pointer check and the reset come before any work, so a caller who passes an old reference
  // finds null after a failure or S_FALSE.
  if (!names) return E_POINTER;
  names->reset();
  return Guard([&]() -> HRESULT {
    SoapMessage request(L"GetRZLayerNames", version_);
    // The conversion to an unsigned type lets one comparison cover both ends: a negative value
    // becomes a huge index and gets the empty name as well.
    const auto index = static_cast<size_t>(kind);
    // A kind of no name is sent as none, which the server refuses.
    request.Parameters().Add(L"LayerType",
                             std::wstring(index < std::size(kLayerKindNames) ? kLayerKindNames[index] : L""));
    std::optional<SoapMessage> response;
    const Ref<IUnknown> result = Ask(request, response);
    if (!result) return S_FALSE;
    *names = Require<StringArray>(result);
    return S_OK;
  });
}

// The caller receives a plain IUnknown, but Require has first made sure that the object is a
// network description; any other object fails the call.
HRESULT RZServerProxyBase::GetNetworkDescription(std::wstring_view layer_name, Ref<IUnknown>* description) {
  if (!description) return E_POINTER;
  description->reset();
  return Guard([&]() -> HRESULT {
    SoapMessage request(L"GetNetworkDescription", version_);
    request.Parameters().Add(L"RZLayerName", std::wstring(layer_name));
    std::optional<SoapMessage> response;
    const Ref<IUnknown> result = Ask(request, response);
    if (!result) return S_FALSE;
    *description = As<IUnknown>(Require<IRZServerNetworkDescription>(result));
    return S_OK;
  });
}

HRESULT RZServerProxyBase::GetSolverParameters(std::wstring_view layer_name, Ref<IRZServerSolverParams>* parameters) {
  if (!parameters) return E_POINTER;
  parameters->reset();
  return Guard([&]() -> HRESULT {
    SoapMessage request(L"GetSolverParameters", version_);
    request.Parameters().Add(L"RZLayerName", std::wstring(layer_name));
    std::optional<SoapMessage> response;
    const Ref<IUnknown> result = Ask(request, response);
    if (!result) return S_FALSE;
    *parameters = Require<IRZServerSolverParams>(result);
    return S_OK;
  });
}

// Works as GetSolverParameters does, under an operation name of its own and with two more
// elements: the layer token and whether the location classes are to be filled.
HRESULT RZServerProxyBase::GetSolverParameters2(std::wstring_view layer_name, std::wstring_view layer_token,
                                                bool populate_classes, Ref<IRZServerSolverParams>* parameters) {
  if (!parameters) return E_POINTER;
  parameters->reset();
  return Guard([&]() -> HRESULT {
    SoapMessage request(L"GetSolverParameters2", version_);
    request.Parameters()
        .Add(L"RZLayerName", std::wstring(layer_name))
        .Add(L"LayerToken", std::wstring(layer_token))
        .Add(L"PopulateRZClasses", populate_classes);
    std::optional<SoapMessage> response;
    const Ref<IUnknown> result = Ask(request, response);
    if (!result) return S_FALSE;
    *parameters = Require<IRZServerSolverParams>(result);
    return S_OK;
  });
}

// A null `results` gives E_POINTER and null `parameters` E_INVALIDARG; the results are cleared
// before the second check.
HRESULT RZServerProxyBase::Solve(IRZServerSolverParams* parameters, bool metering,
                                 Ref<IRZServerSolverResults>* results) {
  if (!results) return E_POINTER;
  results->reset();
  if (!parameters) return E_INVALIDARG;
  return Guard([&]() -> HRESULT {
    const auto server_side = Require<IRZServerSolverParamsImpl>(parameters);
    // The scope opens before the parameters are added and lasts to the end of the lambda, so the
    // setting holds both while the message is built and while it is turned into text for sending.
    const BinaryGeometriesScope binary(*server_side);
    SoapMessage request(L"Solve", version_);
    XMLSerializeData elements = request.Parameters();
    elements.Add(L"SolverParams", static_cast<const IUnknown*>(parameters)).Add(L"FlowdownMetering", metering);
    AddSolveSwitches(*parameters, *server_side, elements);
    // The flags are kept until the answer arrives, where they decide which tables must be present.
    const TraversalsAsked asked = AskForTraversals(*parameters, elements);

    std::optional<SoapMessage> response;
    const Ref<IUnknown> result = Ask(request, response);
    if (!result) return S_FALSE;
    const auto answer = Require<IRZServerSolverResults>(result);
    // Reading through `response` needs no check, because Ask gives a non-null result only when
    // there is an answer.
    const XMLSerializeData received = response->Parameters();
    TakeAnswerParts(received, metering, *Require<IRZServerSolverResultsImpl>(result));
    // This comes before `results` is assigned, so an answer that lacks a requested table leaves
    // the caller with null and not with a partly filled object.
    TakeTraversals(received, asked, result);
    *results = answer;
    return S_OK;
  });
}

HRESULT RZServerLP::Init(ISoapRequestHandler* server) { return Keep(server_, Ref<ISoapRequestHandler>(server)); }

// The request and the answer cross as text, as they would between two processes.
HRESULT RZServerLP::SendMessage(const SoapMessage& request, std::optional<SoapMessage>* response) {
  // Without a prior Init the call ends here with an error description.
  if (!server_) return SetError(kCannotReachServer, Message::CannotReachServer);
  return Guard([&] {
    std::optional<SoapMessage> answer;
    Check(server_->HandleSoapRequest(SoapMessage::Parse(request.ToString()), &answer));
    // When the handler gives no answer, `response` stays empty and Ask reports no result.
    if (answer) response->emplace(SoapMessage::Parse(answer->ToString()));
  });
}

HRESULT RZServerIP::get_ServiceUrl(std::wstring* url) { return Give(url, service_url_); }

HRESULT RZServerIP::put_ServiceUrl(std::wstring_view url) { return Keep(service_url_, std::wstring(url)); }

std::wstring RZServerIP::RestUrl() const {
  // For {server}/services/East/RZServer the extension is cut, leaving {server}/services/East. An
  // address with /MapServer/ in it keeps its extension.
  constexpr std::wstring_view kExtension = L"/RZServer";
  std::wstring_view url = service_url_;
  // The SOAP address of this system's servers names the extension without a map service before it.
  if (url.find(L"/MapServer/") == std::wstring_view::npos && EndsWithNoCase(url, kExtension)) {
    url.remove_suffix(kExtension.size());
  }
  // This test relies on the cut made above: {server}/services/RZServer has become
  // {server}/services, which no longer contains "/services/", so an address that names no service
  // gives an empty result.
  if (url.find(L"/services/") == std::wstring_view::npos) return {};
  // Trailing slashes go, because SendRestRequest puts its own slash between this address and the
  // resource.
  std::wstring rest = ParseServiceUrl(url);
  while (rest.ends_with(L'/')) rest.pop_back();
  return rest;
}

// There is no Guard here: an address without a REST form and a failed transfer both reach the
// caller as exceptions.
RemoteReply RZServerIP::SendRestRequest(std::wstring_view resource,
                                        const std::vector<std::pair<std::string, std::string>>& parameters) const {
  const std::wstring base = RestUrl();
  if (base.empty()) throw HrException(E_UNEXPECTED);
  http::Request call{.method = "POST", .url = ToUtf8(base + L"/" + std::wstring(resource))};
  call.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  call.body = http::FormBody(parameters);
  // Timeout() is -1 when none is set, and the request then keeps its default timeouts. Otherwise
  // each phase gets the full limit: 5000 allows five seconds for resolving and five more for
  // connecting.
  if (Timeout() > 0) {
    const std::chrono::milliseconds limit(Timeout());
    call.timeouts = {.resolve = limit, .connect = limit, .handshake = limit, .read = limit};
  }
  http::Response answer = http::Send(call);
  return {answer.status, std::move(answer.body)};
}

// A missing URL is reported before anything is built or sent.
HRESULT RZServerIP::SendMessage(const SoapMessage& request, std::optional<SoapMessage>* response) {
  if (service_url_.empty()) return E_UNEXPECTED;
  return Guard([&] {
    // The envelope is written from a copy made through text, so the caller's const request stays
    // as it was.
    SoapMessage message = SoapMessage::Parse(request.ToString());
    http::Request call{.method = "POST", .url = ToUtf8(service_url_)};
    call.headers = {{"Content-Type", std::string(kSoapContentType)}, {"SOAPAction", "\"\""}};
    call.body = WriteSoapEnvelope(message);
    if (Timeout() > 0) {
      const std::chrono::milliseconds limit(Timeout());
      call.timeouts = {.resolve = limit, .connect = limit, .handshake = limit, .read = limit};
    }
    const http::Response answer = http::Send(call);
    // The content type decides, not the status: a SOAP fault usually comes with HTTP status 500
    // and must still reach the envelope reader. An answer without the header counts as not XML,
    // and the error then names the status.
    const bool is_xml = answer.Find("Content-Type").value_or("").find("xml") != std::string_view::npos;
    if (!is_xml) {
      throw HrException(kCannotReachServer,
                        Format(L"{} answered HTTP {} without a SOAP envelope.", service_url_, answer.status));
    }
    // A fault throws its own code and text. The envelope reader speaks for a service that was sent a header entry;
    // here the entry came in the remote service's answer.
    try {
      response->emplace(ReadSoapEnvelope(answer.body));
    } catch (const SoapMustUnderstand& refused) {
      throw HrException(refused.Code(), Format(L"The answer of {} carries the header entry \"{}\", which must be "
                                               L"understood, and this client does not understand it.",
                                               service_url_, refused.header()));
    }
  });
}

}  // namespace kovu
