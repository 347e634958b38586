#include "hosts/server/http_worker.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ranges>
#include <sstream>
#include <variant>
#include <vector>

#include "hosts/server/http_request.h"
#include "hosts/server/log_output.h"
#include "hosts/server/published_server.h"
#include "hosts/server/request_parameters.h"
#include "hosts/server/soap_endpoint.h"
#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/geometry/coordinate_system.h"
#include "platform/http/http_client.h"
#include "travexor/server/messages.h"
#include "travexor/server/privileges.h"
#include "travexor/server/rest/request_log.h"
#include "travexor/server/solve_time_limit.h"

namespace kovu::server {
namespace {

namespace beast = boost::beast;
namespace web = boost::beast::http;
using boost::asio::ip::tcp;

constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";
/// What a request for an address that the server does not serve fails with: the file is not found.
constexpr HRESULT kNothingHere = static_cast<HRESULT>(0x80070002);

/// What a worker's lines of the log begin with: its process ID.
std::string LogPrefix() { return "[" + std::to_string(getpid()) + "] "; }

/// A line of the log as it is written, naming the worker.
std::string LogLine(std::wstring_view line) { return LogPrefix() + ToUtf8(line) + "\n"; }

void Log(std::wstring_view line) { WriteLog(LogLine(line), LogPrefix()); }

HttpReply JsonReply(const RestAnswer& answer) {
  return {answer.status, std::string(kJsonContentType),
          answer.verbatim.empty() ? answer.body.ToUtf8() : answer.verbatim};
}

/// Inputs given by URL come only from the configured hosts, over http or https, and only the request's own token is
/// sent with them, and only over https. A fetch ends within the time limit of the request that began at `began`, so
/// that a host that never answers is told of in the answer rather than by the end of the worker.
FeatureSetFetcher FetcherFor(const ServerConfig& config, const std::chrono::steady_clock::time_point& began) {
  return [hosts = config.fetch_hosts, limit = config.request_time_limit, &began](std::wstring_view url,
                                                                                 std::wstring_view token) {
    // A fragment stays with the client: the token and the format go into the query that is sent.
    std::string address = ToUtf8(url);
    address.resize(std::min(address.size(), address.find('#')));
    const http::Url parsed = http::Url::Parse(address);
    // An IPv6 host is listed as it is written in a URL, "[::1]", or bare; the parsed host has no brackets.
    const bool allowed = std::ranges::any_of(hosts, [&](std::wstring_view host) {
      if (host.size() > 2 && host.front() == L'[' && host.back() == L']') host = host.substr(1, host.size() - 2);
      return EqualsNoCase(host, FromUtf8(parsed.host));
    });
    if (!allowed) {
      throw HrException(E_INVALIDARG, Format(L"Inputs are not fetched from the host \"{}\".", FromUtf8(parsed.host)));
    }
    http::Request request;
    request.url = address;
    request.max_body_bytes = 64u << 20;
    // Taken from the limit rather than added to `began`, which a limit of centuries would overflow.
    const auto left =
        limit - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    request.timeouts.total = std::max(left, std::chrono::milliseconds(1));
    if (!token.empty() && parsed.secure) {
      const std::string secret = ToUtf8(token);
      request.url += (address.find('?') == std::string::npos ? "?token=" : "&token=") + http::PercentEncode(secret);
      request.secrets.push_back(secret);
    }
    request.url += (request.url.find('?') == std::string::npos ? "?f=json" : "&f=json");
    http::Response response;
    try {
      response = http::Send(request);
    } catch (const HrException& error) {
      // The request named a place that does not answer: its input cannot be read.
      throw HrException(E_INVALIDARG, error.GetErrorDescription());
    }
    if (!response.Succeeded()) {
      throw HrException(E_INVALIDARG, Format(L"The input URL answered HTTP {}.", response.status));
    }
    return std::move(response.body);
  };
}

int32_t RequestTimeLimitMilliseconds(const ServerConfig& config) {
  return static_cast<int32_t>(std::min<int64_t>(config.request_time_limit.count(), INT32_MAX));
}

/// The file types that a service's output holds, and what they are served as.
std::string OutputContentType(const std::filesystem::path& file) {
  static const std::map<std::string, std::string, std::less<>> kTypes = {
      {".json", "application/json"},         {".zip", "application/zip"},         {".gz", "application/gzip"},
      {".txt", "text/plain; charset=utf-8"}, {".xml", "text/xml; charset=utf-8"}, {".png", "image/png"},
      {".csv", "text/csv; charset=utf-8"}};
  std::string extension = file.extension().string();
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto found = kTypes.find(extension);
  return found == kTypes.end() ? "application/octet-stream" : found->second;
}

/// Whether a name from a URL names a file directly in a folder and nothing else: no separator, no parent, no hidden
/// or empty name, no NUL.
bool IsPlainFileName(std::wstring_view name) {
  constexpr std::wstring_view kSeparators(L"/\\\0", 3);
  return !name.empty() && name.front() != L'.' && name.find_first_of(kSeparators) == std::wstring_view::npos &&
         name.find(L"..") == std::wstring_view::npos;
}

HttpReply NothingHere() { return JsonReply(RestErrorAnswer(kNothingHere, L"There is nothing at this address.")); }

/// The methods that the REST and SOAP addresses take, and those that the output folders take, as an Allow header
/// names them. HEAD is answered as GET without the body.
constexpr std::string_view kServiceMethods = "GET, POST, HEAD";
constexpr std::string_view kFileMethods = "GET, HEAD";

/// Whether `method` is one of `methods`; a method is a word of fixed case.
bool Takes(std::string_view methods, std::string_view method) {
  for (const auto taken : std::views::split(methods, std::string_view(", "))) {
    if (std::string_view(taken.begin(), taken.end()) == method) return true;
  }
  return false;
}

/// The refusal of a method that an address does not take, such as PUT or DELETE, naming those that it does; a SOAP
/// client reads a fault.
HttpReply MethodNotAllowed(const HttpCall& call, std::string_view methods, bool soap) {
  const std::wstring reason =
      Format(L"This address does not take {} requests; it takes {}.", FromUtf8(call.method), FromUtf8(methods));
  HttpReply reply = soap ? HttpReply{405, std::string(kSoapContentType), WriteSoapFault(true, E_INVALIDARG, reason)}
                         : JsonReply(RestErrorAnswer(405, E_INVALIDARG, reason));
  reply.allow = methods;
  return reply;
}

/// The address by which the client reached this server; through a proxy, the one the proxy names as the host, over
/// https when the proxy says that its client came so.
std::string ContextUrl(const HttpCall& call) {
  return (EqualsNoCase(FromUtf8(call.forwarded_proto), L"https") ? "https://" : "http://") + call.host;
}

/// The token of an "Authorization: Bearer TOKEN" header, whose scheme is a word of any case; none for another scheme.
std::optional<std::wstring> BearerToken(std::string_view authorization) {
  constexpr std::string_view kScheme = "Bearer";
  if (authorization.size() <= kScheme.size() || authorization[kScheme.size()] != ' ' ||
      !EqualsNoCase(FromUtf8(authorization.substr(0, kScheme.size())), FromUtf8(kScheme))) {
    return std::nullopt;
  }
  return std::wstring(Trim(FromUtf8(authorization.substr(kScheme.size()))));
}

std::wstring PrivilegesJson(const KnownUser* user) {
  Json properties = Json::Object();
  properties.Set(L"privileges", user ? Json(user->privileges) : Json::Array());
  return properties.ToString();
}

/// A service's name in an address and what follows it there, empty when nothing does.
struct ServiceAddress {
  std::wstring_view service;
  std::wstring_view below;
};

ServiceAddress SplitServiceAddress(std::wstring_view rest) {
  const size_t service_end = rest.find(L'/');
  return {rest.substr(0, service_end), service_end == std::wstring_view::npos ? L"" : rest.substr(service_end + 1)};
}

bool NamesParameter(const Parameters& parameters, std::wstring_view name) {
  return std::ranges::any_of(parameters, [&](const auto& parameter) { return EqualsNoCase(parameter.first, name); });
}

/// The request that a SOAP envelope holds, or the fault that answers an envelope that cannot be read.
std::variant<SoapMessage, HttpReply> ReadSoapRequest(std::string_view body) {
  try {
    return ReadSoapEnvelope(body);
  } catch (const SoapVersionMismatch& error) {
    return HttpReply{500, std::string(kSoapContentType), WriteSoapVersionMismatch(error.GetErrorDescription())};
  } catch (const SoapMustUnderstand& error) {
    return HttpReply{500, std::string(kSoapContentType), WriteSoapMustUnderstand(error.GetErrorDescription())};
  } catch (const HrException& error) {
    return HttpReply{400, std::string(kSoapContentType),
                     WriteSoapFault(true, error.Code(), error.GetErrorDescription())};
  }
}

/// Whether `description` is `message` with its placeholders, such as "%1", filled.
bool IsTextOf(std::wstring_view description, std::wstring_view message) {
  const size_t first = message.find(L'%');
  if (first == std::wstring_view::npos) return description == message;
  size_t tail = message.rfind(L'%') + 1;
  while (tail < message.size() && message[tail] >= L'0' && message[tail] <= L'9') ++tail;
  const std::wstring_view head = message.substr(0, first);
  const std::wstring_view end = message.substr(tail);
  return description.size() >= head.size() + end.size() && description.starts_with(head) && description.ends_with(end);
}

}  // namespace

bool IsFaultOfRequest(HRESULT code, std::wstring_view description) {
  static constexpr std::array kRequestFaults{E_INVALIDARG,
                                             E_POINTER,
                                             kNothingHere,
                                             kPrivilegeMissing,
                                             kMissingParameter,
                                             kUnsupportedRequest,
                                             kInvalidTravelMode,
                                             kConflictingOutputs,
                                             kInvalidLayerPath,
                                             kTokenOlderThanNetwork,
                                             kSavingLayersProhibited,
                                             kTimeWindowsRestricted,
                                             kTooManyInputs,
                                             kTooManyBarriers,
                                             kTooManyFacilitiesToFind,
                                             kTooManyDestinationsToFind,
                                             kBreakValueTooLarge,
                                             kTrimDistanceTooLarge,
                                             kInputsTooFarApart};
  // E_NOINTERFACE is also what any object of the service's own that lacks an interface gives, as an edge without a
  // shape or an answer that has no XML form: only the check of the request's parameters against its layer is the
  // request's.
  if (code == E_NOINTERFACE) return IsTextOf(description, Message::ParametersOfAnotherKind);
  return std::ranges::find(kRequestFaults, code) != kRequestFaults.end();
}

namespace {

/// The token of a SOAP request: the last "token" of its address, unless an "Authorization: Bearer" header gives one.
std::wstring SoapToken(const Parameters& parameters, const HttpCall& call) {
  std::wstring token;
  for (const auto& [name, value] : parameters) {
    if (EqualsNoCase(name, L"token")) token = value;
  }
  if (std::optional<std::wstring> bearer = BearerToken(call.authorization)) token = std::move(*bearer);
  return token;
}

}  // namespace

struct ServiceRouter::Published {
  std::wstring name;
  std::unique_ptr<PublishedServer> map;
  std::unique_ptr<RestService> rest;
  std::filesystem::path output_directory;
};

ServiceRouter::ServiceRouter(const ServerConfig& config) : config_(config) {
  for (const ServiceConfig& service : config.services) {
    auto published = std::make_unique<Published>();
    published->name = service.name;
    published->output_directory = service.output_directory;
    published->map = std::make_unique<PublishedServer>(service, config.owning_system, Log);
    published->rest = std::make_unique<RestService>(*published->map, RestOptions{FetcherFor(config, request_began_)});
    services_.push_back(std::move(published));
  }
}

ServiceRouter::~ServiceRouter() = default;

RestCall ServiceRouter::MakeRestCall(const HttpCall& call, std::vector<std::wstring> resource, std::string_view query) {
  Json input = RequestInput(call, query);
  RestCall rest;
  rest.resource = std::move(resource);
  if (const Json* format = input.Find(L"f")) rest.format = format->IsString() ? format->AsString() : format->ToString();
  input.Remove(L"f");
  // The user is whom the token names; the request itself says nothing of its privileges.
  std::wstring token = input.Get<std::wstring>(L"token");
  if (std::optional<std::wstring> bearer = BearerToken(call.authorization)) token = std::move(*bearer);
  input.Remove(L"token");
  rest.environment.request_properties = PrivilegesOf(token);
  rest.environment.owning_system_url = config_.owning_system.portal_url;
  rest.environment.context_url = FromUtf8(ContextUrl(call));
  rest.input = input.ToString();
  rest.time_limit_ms = RequestTimeLimitMilliseconds(config_);
  rest.cancel = call.cancel;
  return rest;
}

std::wstring ServiceRouter::PrivilegesOf(std::wstring token) const {
  const auto user = config_.users.find(token);
  return PrivilegesJson(user == config_.users.end() ? nullptr : &user->second);
}

HttpReply ServiceRouter::AnswerSoap(Published& service, const HttpCall& call, std::string_view query) {
  const Parameters parameters = DecodeForm(query);
  if ((call.method == "GET" || call.method == "HEAD") && NamesParameter(parameters, L"wsdl")) {
    const std::string address = ContextUrl(call) + call.target.substr(0, call.target.find('?'));
    return {200, std::string(kSoapContentType), ServiceDescription(address)};
  }
  const bool envelope =
      call.content_type.starts_with("text/xml") || call.content_type.starts_with("application/soap+xml");
  if (call.method != "POST" || !envelope) {
    return {400, std::string(kSoapContentType),
            WriteSoapFault(true, E_INVALIDARG,
                           L"Post a SOAP envelope as text/xml, or ask for the description with ?wsdl.")};
  }
  std::variant<SoapMessage, HttpReply> request = ReadSoapRequest(call.body);
  if (HttpReply* refusal = std::get_if<HttpReply>(&request)) return std::move(*refusal);
  RequestEnvironment environment;
  environment.request_properties = PrivilegesOf(SoapToken(parameters, call));
  environment.owning_system_url = config_.owning_system.portal_url;
  environment.context_url = FromUtf8(ContextUrl(call));
  SolveTimeLimit limit(RequestTimeLimitMilliseconds(config_), call.cancel);
  try {
    SoapMessage answer = service.map->AnswerSoap(std::get<SoapMessage>(request), environment, limit);
    return {200, std::string(kSoapContentType), WriteSoapEnvelope(answer)};
  } catch (...) {
    const HRESULT code = HResultFromCurrentException();
    if (code == E_OUTOFMEMORY) {
      NoteOutOfMemory(call.target);
      return {503, std::string(kSoapContentType), WriteSoapFault(false, code, kOutOfMemoryReason)};
    }
    // Every fault goes with 500, and its code says whose it is. A request that its time limit cut short failed for
    // the service's want of time, whichever step heard the limit and however that step failed.
    const std::optional<ErrorInfo> info = GetErrorInfo();
    const std::wstring description = info ? info->description : L"";
    const bool clients = IsFaultOfRequest(code, description) && !limit.Expired();
    return {500, std::string(kSoapContentType), WriteSoapFault(clients, code, FailureDescription(code, description))};
  }
}

void ServiceRouter::EndRequest(bool answer_reached_client) {
  for (const std::unique_ptr<Published>& service : services_) {
    for (const std::filesystem::path& file : service->map->TakeOutputFiles()) {
      if (answer_reached_client) continue;
      std::error_code error;
      std::filesystem::remove(file, error);
      Log(error ? Format(L"{} cannot be removed, though its client did not get the answer that names it: {}",
                         PathText(file), FromUtf8(error.message()))
                : Format(L"{} is removed: its client did not get the answer that names it", PathText(file.filename())));
    }
  }
}

void ServiceRouter::NoteOutOfMemory(std::string_view target) {
  ran_out_of_memory_ = true;
  // Only the start of the address, which itself may be what took the memory. Its bytes are the client's, so a line
  // break among them is escaped.
  const std::string_view path = target.substr(0, std::min(target.find('?'), size_t{200}));
  Log(Format(L"the request to {} ran out of memory; the worker ends after its answer", LoggedText(FromUtf8(path))));
}

HttpReply ServiceRouter::Handle(const HttpCall& call) {
  request_began_ = std::chrono::steady_clock::now();
  try {
    const size_t query_start = call.target.find('?');
    const std::string_view raw_path = std::string_view(call.target).substr(0, query_start);
    const std::wstring path = DecodePath(raw_path);
    const std::string_view query =
        query_start == std::string::npos ? std::string_view() : std::string_view(call.target).substr(query_start + 1);
    const std::wstring soap_prefix = config_.root + L"/services/";
    if (path.starts_with(soap_prefix)) {
      if (!Takes(kServiceMethods, call.method)) return MethodNotAllowed(call, kServiceMethods, true);
      return AnswerSoapAt(std::wstring_view(path).substr(soap_prefix.size()), call, query);
    }
    const std::string output_prefix = ToUtf8(OutputUrlPrefix(config_));
    if (call.target.starts_with(output_prefix)) {
      if (!Takes(kFileMethods, call.method)) return MethodNotAllowed(call, kFileMethods, false);
      return AnswerOutputFile(std::string_view(call.target).substr(0, query_start).substr(output_prefix.size()));
    }
    const std::wstring prefix = config_.root + L"/rest/services/";
    if (!path.starts_with(prefix)) {
      return NothingHere();
    }
    if (!Takes(kServiceMethods, call.method)) return MethodNotAllowed(call, kServiceMethods, false);
    return AnswerRestAt(std::wstring_view(path).substr(prefix.size()), call, raw_path, query);
  } catch (...) {
    const HRESULT code = HResultFromCurrentException();
    if (code == E_OUTOFMEMORY) {
      NoteOutOfMemory(call.target);
      return JsonReply(RestErrorAnswer(503, code, kOutOfMemoryReason));
    }
    const std::optional<ErrorInfo> info = GetErrorInfo();
    return JsonReply(RestErrorAnswer(code == E_FAIL ? E_INVALIDARG : code, info ? info->description : L""));
  }
}

HttpReply ServiceRouter::AnswerSoapAt(std::wstring_view rest, const HttpCall& call, std::string_view query) {
  const ServiceAddress address = SplitServiceAddress(rest);
  for (const auto& published : services_) {
    if (EqualsNoCase(published->name, address.service) && EqualsNoCase(address.below, L"RZServer")) {
      return AnswerSoap(*published, call, query);
    }
  }
  return {404, std::string(kSoapContentType), WriteSoapFault(true, kNothingHere, L"There is nothing at this address.")};
}

HttpReply ServiceRouter::AnswerRestAt(std::wstring_view rest, const HttpCall& call, std::string_view raw_path,
                                      std::string_view query) {
  const ServiceAddress address = SplitServiceAddress(rest);
  const std::wstring_view below = address.below;
  if (!EqualsNoCase(below.substr(0, 8), L"RZServer") || (below.size() > 8 && below[8] != L'/')) {
    return NothingHere();
  }
  for (const auto& published : services_) {
    if (!EqualsNoCase(published->name, address.service)) continue;
    // The resource's segments decoded once more from the address as it came, where one that holds a "/" stayed
    // encoded so as not to split the path.
    const std::wstring_view resource = below.substr(below.size() > 8 ? 9 : 8);
    const size_t segments = below.size() > 8 ? std::ranges::count(resource, L'/') + 1 : 0;
    RestCall rest_call = MakeRestCall(call, DecodeLastSegments(raw_path, segments), query);
    // Refused only at a resource that the service has, which it looks up: a client told to send its body otherwise
    // would then learn that nothing is there.
    if (const std::optional<Refusal> refusal = UnreadableBody(call)) {
      rest_call.refused_body = RestErrorAnswer(static_cast<int>(refusal->status), E_INVALIDARG, refusal->reason);
    }
    return JsonReply(published->rest->Answer(rest_call));
  }
  return JsonReply(
      RestErrorAnswer(kNothingHere, Format(L"There is no service \"{}\".", std::wstring(address.service))));
}

HttpReply ServiceRouter::AnswerOutputFile(std::string_view below) {
  const size_t service_end = below.find('/');
  if (service_end == std::string_view::npos) return NothingHere();
  std::wstring service;
  std::wstring name;
  try {
    service = DecodePathSegment(below.substr(0, service_end));
    name = DecodePathSegment(below.substr(service_end + 1));
  } catch (const HrException&) {
    return NothingHere();
  }
  if (!IsPlainFileName(name)) return NothingHere();
  for (const auto& published : services_) {
    if (!EqualsNoCase(published->name, service)) continue;
    const std::filesystem::path file = published->output_directory / ToPath(name);
    // The file itself: a link could lead out of the folder.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return NothingHere();
    try {
      return {200, OutputContentType(file), ReadFile(file)};
    } catch (const HrException&) {
      return NothingHere();
    }
  }
  return NothingHere();
}

namespace {

/// A time to wait as poll takes it.
int PollMilliseconds(std::chrono::milliseconds wait) {
  return static_cast<int>(std::clamp<int64_t>(wait.count(), 0, INT32_MAX));
}

/// How sending to a client ended.
enum class Sent { whole, client_gone, client_stalled, client_too_slow };

using Clock = std::chrono::steady_clock;

/// The bytes sent on `socket` that its client has not yet taken; -1 where the socket cannot tell. Safe in a signal
/// handler.
int QueuedBytes(int socket) {
  int queued = -1;
  return ioctl(socket, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

/// Sends `parts` one after the other, as fast as the client takes them, and gives up once the client has taken
/// nothing for `idle_ms`, or has not taken all by `deadline`: one that does not read, or reads a byte now and then,
/// must not hold the worker, while a slow one still gets all. Whether the socket blocks does not matter. Calls only
/// what a signal handler may.
Sent SendWhole(int socket, iovec* parts, size_t count, int idle_ms, Clock::time_point deadline) {
  while (count > 0) {
    if (parts->iov_len == 0) {
      ++parts;
      --count;
      continue;
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    // A client that has gone must not end the worker by SIGPIPE.
    const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      for (size_t left = static_cast<size_t>(sent); left > 0;) {
        const size_t taken = std::min(left, parts->iov_len);
        parts->iov_base = static_cast<char*>(parts->iov_base) + taken;
        parts->iov_len -= taken;
        left -= taken;
        if (parts->iov_len == 0) {
          ++parts;
          --count;
        }
      }
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Sent::client_gone;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Sent::client_too_slow;
    pollfd waiting{.fd = socket, .events = POLLOUT, .revents = 0};
    const int queued = QueuedBytes(socket);
    const int ready = poll(&waiting, 1, std::min(idle_ms, PollMilliseconds(left)));
    // The system tells of room to write only once a third of a full buffer is free, which a steady reader of a large
    // answer may take longer to free than it may take nothing: one that took any of it meanwhile is still taking it.
    if (ready == 0 && queued > 0 && QueuedBytes(socket) < queued) continue;
    if (ready == 0) return left.count() > idle_ms ? Sent::client_stalled : Sent::client_too_slow;
    if (ready < 0 && errno != EINTR) return Sent::client_gone;
  }
  return Sent::whole;
}

/// The slowest that a client may take a large answer, beyond the time that any answer may take.
constexpr size_t kSlowestReaderBytesPerSecond = 64 << 10;

/// By when a client must have taken an answer of `size` bytes whose sending begins now: within the time that a request
/// may take, and longer for a large answer.
Clock::time_point AnswerDeadline(size_t size, std::chrono::milliseconds time_limit) {
  const auto reading = std::chrono::milliseconds(size * 1000 / kSlowestReaderBytesPerSecond);
  // Bounded, so that no clock overflows.
  return Clock::now() + std::min(time_limit + reading, std::chrono::milliseconds(INT32_MAX));
}

/// What the log says of a client that stopped taking its answer.
std::wstring StalledClientLine(std::chrono::milliseconds idle_limit) {
  return Format(L"a client took nothing of its answer for {} ms; its connection is closed", idle_limit.count());
}

/// What the log says of a client that took so long over its answer that it was given up.
constexpr std::wstring_view kSlowClientLine = L"a client took its answer too slowly; its connection is closed";

/// The bytes of an answer's status line and headers.
std::string HeaderBytes(const web::response<web::string_body>& answer) {
  std::ostringstream bytes;
  bytes << answer.base();
  return bytes.str();
}

/// Sends a whole answer, giving up on a client that takes none of it for `idle_limit`, or that has not taken it all
/// within `time_limit` and the time that the slowest reader allowed would need for it; the log says so. Whether the
/// client got it all.
bool SendAnswer(tcp::socket& socket, web::response<web::string_body>& answer, std::chrono::milliseconds idle_limit,
                std::chrono::milliseconds time_limit) {
  std::string header = HeaderBytes(answer);
  std::array<iovec, 2> parts{{{header.data(), header.size()}, {answer.body().data(), answer.body().size()}}};
  const size_t size = header.size() + answer.body().size();
  const Sent sent = SendWhole(socket.native_handle(), parts.data(), parts.size(), PollMilliseconds(idle_limit),
                              AnswerDeadline(size, time_limit));
  if (sent == Sent::client_stalled) Log(StalledClientLine(idle_limit));
  if (sent == Sent::client_too_slow) Log(kSlowClientLine);
  return sent == Sent::whole;
}

/// Whether the client sends its next request before the connection has been idle too long. The socket's own receive
/// timeout cannot do this: a blocking read that times out goes on waiting without one.
bool NextRequestArrives(tcp::socket& socket, const beast::flat_buffer& buffer, std::chrono::milliseconds idle_limit) {
  if (buffer.size() > 0) return true;
  pollfd waiting{.fd = socket.native_handle(), .events = POLLIN, .revents = 0};
  return poll(&waiting, 1, PollMilliseconds(idle_limit)) > 0;
}

/// Reads one request whole, or fails with `beast::error::timeout` when it has not all come within `limit`: a client
/// that sends slowly, or stops partway, must not hold the worker. The socket reads without blocking meanwhile, since a
/// blocking read would wait for ever. A client that asks whether to send its body is told to go on once its headers
/// are read, rather than left to wait before it sends it anyway; one of HTTP/1.0, which knows no such answer, is not.
void ReadRequest(tcp::socket& socket, beast::flat_buffer& buffer, RequestParser& parser,
                 std::chrono::milliseconds limit, beast::error_code& error) {
  // As long a limit as poll can wait, which no clock overflows.
  const auto deadline = std::chrono::steady_clock::now() + std::min(limit, std::chrono::milliseconds(INT32_MAX));
  socket.non_blocking(true, error);
  if (error) return;
  const auto read = [&](const auto& step) {
    for (;;) {
      step();
      if (error != boost::asio::error::would_block) return;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd waiting{.fd = socket.native_handle(), .events = POLLIN, .revents = 0};
      if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) == 0) {
        error = beast::error::timeout;
        return;
      }
    }
  };
  read([&] { web::read_header(socket, buffer, parser, error); });
  if (!error && !parser.is_done() && parser.get().version() >= 11 &&
      beast::iequals(parser.get()[web::field::expect], "100-continue")) {
    // A client that has not yet read its earlier answers may have left the connection no room for the line: it waits
    // for room within the request's time. A line cut short would leave the client unable to tell where it ends, so a
    // connection that cannot take it whole is closed.
    constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    iovec line{const_cast<char*>(kContinue.data()), kContinue.size()};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (SendWhole(socket.native_handle(), &line, 1, PollMilliseconds(left), deadline) != Sent::whole) {
      error = boost::asio::error::connection_aborted;
    }
  }
  if (!error) read([&] { ReadBody(socket, buffer, parser, error); });
  beast::error_code restored;
  socket.non_blocking(false, restored);
}

/// The connection whose request is being handled, and the answers that it gets if the request outlives its time: one
/// for REST and one for SOAP clients. No byte of the request's own answer has gone out by then: that is written only
/// once the request is handled.
volatile std::sig_atomic_t timed_socket = -1;
volatile std::sig_atomic_t timed_soap = 0;
/// How long its client may take nothing of that answer, and what the log then says.
volatile std::sig_atomic_t timed_idle_ms = 0;
std::string timed_stalled_line;
std::string timed_slow_line;
std::string timed_log_prefix;
std::string time_out_answer;
std::string soap_time_out_answer;

/// Writes a whole answer to the connection of the request in hand, if any, as far as its client takes it. Safe in a
/// signal handler.
void SendToTimedSocket(const std::string& answer) {
  const int socket = timed_socket;
  if (socket < 0) return;
  const int saved_errno = errno;
  iovec part{const_cast<char*>(answer.data()), answer.size()};
  // The worker is ending: its client gets as long for this short answer as it may take nothing.
  const Sent sent = SendWhole(socket, &part, 1, timed_idle_ms, Clock::now() + std::chrono::milliseconds(timed_idle_ms));
  if (sent == Sent::client_stalled) {
    WriteLogInSignalHandler(timed_stalled_line, timed_log_prefix);
  } else if (sent == Sent::client_too_slow) {
    WriteLogInSignalHandler(timed_slow_line, timed_log_prefix);
  }
  errno = saved_errno;
}

/// The bytes of an answer with status 503 after which the connection closes; one that names `retry_after_seconds`
/// tells the client when to send its request again.
std::string UnavailableAnswer(std::string_view content_type, std::string body,
                              std::optional<int> retry_after_seconds = std::nullopt) {
  web::response<web::string_body> answer{web::status::service_unavailable, 11};
  answer.set(web::field::server, "travexor-server");
  answer.set(web::field::content_type, content_type);
  if (retry_after_seconds) answer.set(web::field::retry_after, std::to_string(*retry_after_seconds));
  answer.body() = std::move(body);
  answer.keep_alive(false);
  answer.prepare_payload();
  return HeaderBytes(answer) + answer.body();
}

void AnswerTimedOutRequest(int signal_number) {
  SendToTimedSocket(timed_soap ? soap_time_out_answer : time_out_answer);
  // The worker still ends by the signal, so that the supervisor can tell why.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

/// Whether the request is one for a service's SOAP address, whose clients read faults rather than JSON. The target is
/// known once the request line is read, even when the request is refused in its headers or body.
bool IsSoapRequest(const RequestParser& parser, const ServerConfig& config) {
  return FromUtf8(parser.get().target()).starts_with(config.root + L"/services/");
}

/// Reads and drops what the client still sends, for a while, before the connection closes: closing with its request
/// unread would reset the connection, and a client still sending would lose the answer.
void DrainBeforeClosing(tcp::socket& socket, std::chrono::milliseconds idle_limit) {
  beast::error_code error;
  socket.shutdown(tcp::socket::shutdown_send, error);
  const auto deadline = std::chrono::steady_clock::now() + idle_limit;
  std::array<char, 65536> dropped;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd waiting{.fd = socket.native_handle(), .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return;
    if (recv(socket.native_handle(), dropped.data(), dropped.size(), 0) <= 0) return;
  }
}

/// Answers a request that was not read whole with an error body, before the connection closes.
void Refuse(tcp::socket& socket, web::status status, const wchar_t* reason, bool soap, const ServerConfig& config) {
  web::response<web::string_body> refusal{status, 11};
  refusal.set(web::field::content_type, std::string(soap ? kSoapContentType : kJsonContentType));
  refusal.body() = soap ? WriteSoapFault(true, E_INVALIDARG, reason)
                        : RestErrorAnswer(static_cast<int>(status), E_INVALIDARG, reason).body.ToUtf8();
  refusal.keep_alive(false);
  refusal.prepare_payload();
  if (SendAnswer(socket, refusal, config.idle_limit, config.request_time_limit)) {
    DrainBeforeClosing(socket, config.idle_limit);
  }
}

/// The status with which the worker ends once its answer is sent, when the request left it unfit to serve on: it ran
/// out of memory, or the coordinate systems that requests brought, which the process keeps for its life, take more
/// memory than a worker may hold for them. The log says why.
std::optional<int> EndingAfterAnswer(const ServiceRouter& router, const ServerConfig& config) {
  if (router.RanOutOfMemory()) return kOutOfMemoryExitStatus;
  const size_t held = CoordinateSystemBytes();
  if (held <= config.max_coordinate_system_bytes) return std::nullopt;
  Log(
      Format(L"the coordinate systems that requests brought take {} bytes, more than the {} that a worker keeps; the "
             L"worker ends after its answer",
             held, config.max_coordinate_system_bytes));
  return kCoordinateSystemsExitStatus;
}

/// Whether the worker holds a request, from its first bytes to the end of its answer, and whether it was asked to stop
/// meanwhile: a stop ends an idle worker at once, and one with a request once its answer is sent, so that no client
/// loses the answer to a request that the worker had begun.
volatile std::sig_atomic_t holds_request = 0;
volatile std::sig_atomic_t stop_after_answer = 0;

/// Ends the worker by the signal, so that the supervisor can tell why.
void EndBySignal(int signal_number) {
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void StopWorker(int signal_number) {
  if (holds_request) {
    stop_after_answer = 1;
  } else {
    EndBySignal(signal_number);
  }
}

/// Marks the request in hand for a stop that comes meanwhile, which it then carries out.
class RequestInHand {
 public:
  RequestInHand() { holds_request = 1; }
  RequestInHand(const RequestInHand&) = delete;
  RequestInHand& operator=(const RequestInHand&) = delete;
  ~RequestInHand() {
    holds_request = 0;
    if (stop_after_answer) EndBySignal(SIGTERM);
  }
};

/// The worker's own address as the host of a request that names none, where the socket can tell it.
std::string LocalAddressFor(const web::request<web::string_body>& request, tcp::socket& socket) {
  beast::error_code error;
  std::string local_address;
  if (const tcp::endpoint local = socket.local_endpoint(error); request[web::field::host].empty() && !error) {
    local_address = local.address().to_string() + ":" + std::to_string(local.port());
  }
  return local_address;
}

/// Cancels the solve of the request in hand once its client has closed its connection, so that a solve whose client
/// has gone does not hold the worker to its end. The calls that ask whether the solve goes on look at the socket,
/// without waiting, every 50 ms at the most. A client that has closed only its sending side counts as gone too: the
/// socket cannot tell it from one that has closed both.
class ClientHangUp final : public TrackCancel {
 public:
  explicit ClientHangUp(int socket) : socket_(socket) {}

  bool Continue() override {
    if (!TrackCancel::Continue()) return false;
    const Clock::rep now = Clock::now().time_since_epoch().count();
    Clock::rep next = next_look_.load(std::memory_order_relaxed);
    // One caller looks, of the threads of a solve that ask at once.
    if (now < next || !next_look_.compare_exchange_strong(next, now + kLookEvery.count())) return true;
    pollfd peer{.fd = socket_, .events = POLLRDHUP, .revents = 0};
    if (poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      hung_up_ = true;
      Cancel();
    }
    return TrackCancel::Continue();
  }

  /// Whether the client was found gone, and the solve cancelled for it.
  bool HungUp() const { return hung_up_; }

 private:
  static constexpr Clock::duration kLookEvery = std::chrono::milliseconds(50);

  int socket_;
  std::atomic<Clock::rep> next_look_ = 0;
  std::atomic<bool> hung_up_ = false;
};

/// What a client that was found gone reads, should it read still: the result of a solve that had ended before the
/// look, and otherwise why its solve was cancelled, rather than the time limit that the cancelled solve blames.
HttpReply HungUpReply(HttpReply reply, bool soap) {
  if (reply.status == 200) return reply;
  constexpr std::wstring_view kReason =
      L"The solve was cancelled: its client closed the connection, or the sending side of it, before the answer.";
  if (soap) return {500, std::string(kSoapContentType), WriteSoapFault(false, E_ABORT, kReason)};
  return {400, std::string(kJsonContentType), RestErrorAnswer(400, E_ABORT, kReason).body.ToUtf8()};
}

/// The router's answer to the call, given within the time limit or answered on the socket with status 503 once past
/// it.
HttpReply AnswerInTime(ServiceRouter& router, const HttpCall& call, tcp::socket& socket, bool soap, int limit_seconds,
                       const ServerConfig& config) {
  AnswerTimeOutOn(socket.native_handle(), soap, config.idle_limit);
  alarm(static_cast<unsigned>(limit_seconds));
  HttpReply reply = router.Handle(call);
  alarm(0);
  AnswerTimeOutOn(-1);
  // The solve went on with the default of each setting that it could not use; the administrator hears of it once.
  for (const std::wstring& setting : TakeUnusableSettings()) Log(L"warning: " + setting);
  return reply;
}

web::response<web::string_body> ResponseOf(HttpReply reply, const web::request<web::string_body>& request,
                                           bool keep_alive) {
  web::response<web::string_body> response{static_cast<web::status>(reply.status), request.version()};
  response.set(web::field::server, "travexor-server");
  response.set(web::field::content_type, reply.content_type);
  if (!reply.allow.empty()) response.set(web::field::allow, reply.allow);
  response.keep_alive(keep_alive);
  response.body() = std::move(reply.body);
  response.prepare_payload();
  // The answer to HEAD is that to GET without its body, which the client does not read.
  if (request.method() == web::verb::head) response.body().clear();
  return response;
}

/// Serves the requests of one connection, and answers the status with which the worker then ends, if it must.
std::optional<int> ServeConnection(tcp::socket& socket, ServiceRouter& router, const ServerConfig& config) {
  const int limit_seconds =
      static_cast<int>((int64_t{RequestTimeLimitMilliseconds(config)} + 999) / 1000) + kRequestGraceSeconds;
  beast::flat_buffer buffer(kMostBytesReadAhead);
  for (;;) {
    if (!NextRequestArrives(socket, buffer, config.idle_limit)) return std::nullopt;
    const RequestInHand in_hand;
    RequestParser parser;
    parser.body_limit(config.max_request_bytes);
    beast::error_code error;
    ReadRequest(socket, buffer, parser, config.request_time_limit, error);
    if (const std::optional<Refusal> refusal = RefusalOf(parser, error)) {
      Refuse(socket, refusal->status, refusal->reason, IsSoapRequest(parser, config), config);
      return std::nullopt;
    }
    if (error) return std::nullopt;
    const web::request<web::string_body>& request = parser.get();
    HttpCall call = CallOf(request, LocalAddressFor(request, socket));
    const auto hang_up = Make<ClientHangUp>(socket.native_handle());
    call.cancel = hang_up;
    const bool soap = IsSoapRequest(parser, config);
    HttpReply reply = AnswerInTime(router, call, socket, soap, limit_seconds, config);
    // A worker that must end serves no further request, on this connection or another.
    const std::optional<int> ending = EndingAfterAnswer(router, config);
    // The answer still goes out: a client that closed only its sending side reads it, and for one that has gone, the
    // system ends the connection at the first write.
    const bool hung_up = hang_up->HungUp();
    // The answer to a solve that was cancelled for its client's sake names none of the files that it wrote, and nor
    // does the answer to HEAD, which has no body.
    const bool names_its_files = request.method() != web::verb::head && (!hung_up || reply.status == 200);
    if (hung_up) {
      Log(L"a client closed its connection before its answer; its solve was cancelled");
      reply = HungUpReply(std::move(reply), soap);
    }
    web::response<web::string_body> response =
        ResponseOf(std::move(reply), request, request.keep_alive() && !ending && !stop_after_answer && !hung_up);
    const bool sent = SendAnswer(socket, response, config.idle_limit, config.request_time_limit);
    router.EndRequest(sent && names_its_files);
    if (!sent) return ending;
    if (!response.keep_alive()) {
      // The client meant to go on and may have sent its next request already: closing on it unread would reset the
      // connection, and could take the answer with it before the client reads it.
      if (request.keep_alive() && !hung_up) DrainBeforeClosing(socket, config.idle_limit);
      return ending;
    }
  }
}

}  // namespace

void AnswerTimeOutOn(int socket, bool soap, std::chrono::milliseconds idle_limit) {
  if (time_out_answer.empty()) {
    constexpr std::wstring_view kReason = L"The request ran past the server's time limit and was ended.";
    time_out_answer = UnavailableAnswer(kJsonContentType, RestErrorAnswer(503, E_ABORT, kReason).body.ToUtf8());
    soap_time_out_answer = UnavailableAnswer(kSoapContentType, WriteSoapFault(false, E_ABORT, kReason));
    struct sigaction handler {};
    handler.sa_handler = AnswerTimedOutRequest;
    sigaction(SIGALRM, &handler, nullptr);
  }
  if (socket >= 0) {
    timed_stalled_line = LogLine(StalledClientLine(idle_limit));
    timed_slow_line = LogLine(kSlowClientLine);
    timed_log_prefix = LogPrefix();
    timed_idle_ms = PollMilliseconds(idle_limit);
  }
  timed_soap = soap ? 1 : 0;
  timed_socket = socket;
}

void EndWorker(int exit_status, HRESULT code, std::wstring_view reason) {
  try {
    SendToTimedSocket(timed_soap
                          ? UnavailableAnswer(kSoapContentType, WriteSoapFault(false, code, reason))
                          : UnavailableAnswer(kJsonContentType, RestErrorAnswer(503, code, reason).body.ToUtf8()));
  } catch (...) {
    // Even so little memory may be wanting; the client then finds its connection closed.
  }
  _exit(exit_status);
}

/// Takes the connection that waits on `listening` with the descriptor kept spare, answers it with a 503 and closes it,
/// and keeps the descriptor spare again. A worker that has no descriptor left can accept nothing: the connection would
/// wait, and the worker would call again and again at once.
void RefuseForWantOfFiles(boost::asio::io_context& context, int listening, int& spare, const ServerConfig& config) {
  constexpr wchar_t kReason[] = L"The server has too many files open to take the request.";
  if (spare < 0) spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (spare < 0) {
    // Nothing to answer with: the worker says so once, and waits a little before it tries again.
    static bool told = false;
    if (!std::exchange(told, true)) Log(kReason);
    poll(nullptr, 0, 100);
    return;
  }
  close(spare);
  if (const int taken = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC); taken >= 0) {
    tcp::socket socket(context, tcp::v4(), taken);
    const std::string answer = UnavailableAnswer(kJsonContentType, RestErrorAnswer(503, E_FAIL, kReason).body.ToUtf8());
    if (send(taken, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == std::ssize(answer)) {
      DrainBeforeClosing(socket, config.idle_limit);
    }
    Log(kReason);
  }
  spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

namespace {

/// Answers `connection` with status 503 and `Retry-After`, as a SOAP fault where what its client has sent by now asks
/// for a SOAP address, and closes it.
void RefuseForStop(int connection, const ServerConfig& config) {
  constexpr std::wstring_view kReason = L"The server is stopping and takes no more requests; send the request again.";
  std::array<char, 65536> bytes;
  const ssize_t got = recv(connection, bytes.data(), bytes.size(), 0);
  const std::string_view head(bytes.data(), static_cast<size_t>(std::max<ssize_t>(got, 0)));
  const size_t space = head.find(' ');
  const std::string_view target = space == std::string_view::npos ? std::string_view() : head.substr(space + 1);
  const bool soap = FromUtf8(target.substr(0, target.find(' '))).starts_with(config.root + L"/services/");
  const std::string answer =
      soap ? UnavailableAnswer(kSoapContentType, WriteSoapFault(false, E_ABORT, kReason), kRetryAfterStopSeconds)
           : UnavailableAnswer(kJsonContentType, RestErrorAnswer(503, E_ABORT, kReason).body.ToUtf8(),
                               kRetryAfterStopSeconds);
  (void)!send(connection, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  shutdown(connection, SHUT_WR);
  // What else has come is read and dropped, as far as a request may reach, so that closing on it unread does not
  // reset the connection and take the answer with it.
  for (size_t dropped = 0; dropped <= config.max_request_bytes;) {
    const ssize_t part = recv(connection, bytes.data(), bytes.size(), 0);
    if (part <= 0) break;
    dropped += static_cast<size_t>(part);
  }
  close(connection);
}

}  // namespace

void RefuseWaitingConnections(int listening, const ServerConfig& config) {
  // How long the connections taken at once may take, all together, to bring the request line that tells a SOAP client
  // from another: one taken as it comes may not have sent it yet. Those that have are answered at once.
  constexpr auto kFirstBytesWait = std::chrono::milliseconds(200);
  // The workers share the socket and wait on it without blocking already; the stop waits for no connection either.
  if (const int flags = fcntl(listening, F_GETFL); flags >= 0) fcntl(listening, F_SETFL, flags | O_NONBLOCK);
  std::vector<pollfd> waiting;
  for (;;) {
    const int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection >= 0) {
      waiting.push_back({.fd = connection, .events = POLLIN, .revents = 0});
    } else if (errno != EINTR && errno != ECONNABORTED && errno != EPROTO) {
      break;
    }
  }
  const auto deadline = Clock::now() + kFirstBytesWait;
  while (!waiting.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (poll(waiting.data(), waiting.size(), PollMilliseconds(left)) < 0 && errno != EINTR) break;
    std::vector<pollfd> silent;
    for (const pollfd& connection : waiting) {
      if (connection.revents != 0 || left.count() <= 0) {
        RefuseForStop(connection.fd, config);
      } else {
        silent.push_back({.fd = connection.fd, .events = POLLIN, .revents = 0});
      }
    }
    waiting = std::move(silent);
  }
  for (const pollfd& connection : waiting) RefuseForStop(connection.fd, config);
}

/// After an accept that failed otherwise than for want of files. A connection that another worker took or whose client
/// has gone leaves nothing to wait for; one that could not be taken, as for want of memory or buffers, still waits,
/// and poll would answer at once again: the worker says why, once, and waits a little before it tries again.
void WaitAfterFailedAccept(const beast::error_code& error) {
  namespace errors = boost::asio::error;
  if (error == errors::would_block || error == errors::try_again || error == errors::connection_aborted ||
      error == errors::interrupted || error.value() == EPROTO) {
    return;
  }
  static bool told = false;
  if (!std::exchange(told, true)) Log(L"The server cannot accept a connection: " + FromUtf8(error.message()) + L".");
  poll(nullptr, 0, 100);
}

void StopOnHangUp(void (*handler)(int), int flags) {
  struct sigaction before {};
  sigaction(SIGHUP, nullptr, &before);
  if (before.sa_handler == SIG_IGN) return;
  struct sigaction stop {};
  stop.sa_handler = handler;
  stop.sa_flags = flags;
  sigaction(SIGHUP, &stop, nullptr);
}

void RunWorker(int listening, ServiceRouter& router, const ServerConfig& config) {
  struct sigaction stop {};
  stop.sa_handler = StopWorker;
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &stop, nullptr);
  // Ctrl-C in a terminal reaches the workers beside the supervisor: it stops them as the supervisor's SIGTERM does,
  // and a second one ends them at once, for an operator who will not wait for the requests in hand.
  stop.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &stop, nullptr);
  // So does the hang-up of that terminal, which would otherwise end them in the middle of their answers.
  StopOnHangUp(StopWorker, SA_RESTART);
  int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  boost::asio::io_context context;
  tcp::acceptor acceptor(context, tcp::v4(), listening);
  // The workers share the socket: one that another beat to a connection goes back to waiting.
  acceptor.non_blocking(true);
  for (;;) {
    // An idle worker waits in poll, which a handled signal always cuts short, where accept would go on waiting after a
    // stop whose handler runs only once the call returns, as it does under the thread sanitizer.
    pollfd waiting{.fd = listening, .events = POLLIN, .revents = 0};
    if (poll(&waiting, 1, -1) <= 0) continue;
    beast::error_code error;
    tcp::socket socket(context);
    acceptor.accept(socket, error);
    if (error == boost::asio::error::no_descriptors || error.value() == ENFILE) {
      RefuseForWantOfFiles(context, listening, spare, config);
      continue;
    }
    if (error) {
      WaitAfterFailedAccept(error);
      continue;
    }
    const std::optional<int> ending = ServeConnection(socket, router, config);
    socket.shutdown(tcp::socket::shutdown_both, error);
    // Connections that wait to be accepted are left to the other workers and to the one that takes this one's place.
    if (ending) _exit(*ending);
  }
}

}  // namespace kovu::server
