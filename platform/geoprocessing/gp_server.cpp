/*
 * Talks to a geoprocessing server over HTTP as a portal's signed-in user, and turns tables into
 * record-set JSON and back. JSON requests pass through Exchange, which signs them, masks secrets
 * and maps server errors to HRESULTs; Download sends its own signed request. GPServer::Open first
 * asks the portal whether it federates the server, then keeps the sign-in, address and cancel
 * tracker that later calls share. A job goes from SubmitJob, whose ID the other calls take,
 * through Status and Messages to Results, which reads record sets into memory tables and leaves
 * data files to Download.
 */
#include "platform/geoprocessing/gp_server.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <limits>
#include <system_error>
#include <unordered_set>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry_json.h"
#include "platform/http/http_client.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

namespace kovu::gp {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\KOVU\\Travexor\\RoutingServices";
/// The error code with which a server refuses a job that it will not run.
constexpr int64_t kRefusedJobCode = 413;
/// The error code of a request that the server will not answer, as a portal does for a wrong password.
constexpr int64_t kBadRequestCode = 400;

struct FieldTypeName {
  FieldType type;
  const wchar_t* name;
};
// The names of field types in the JSON of a record set.
constexpr FieldTypeName kFieldTypeNames[] = {
    {FieldType::kSmallInteger, L"SmallInteger"},
    {FieldType::kInteger, L"Integer"},
    {FieldType::kSingle, L"Single"},
    {FieldType::kDouble, L"Double"},
    {FieldType::kString, L"String"},
    {FieldType::kDate, L"Date"},
    {FieldType::kOid, L"OID"},
    {FieldType::kGeometry, L"Geometry"},
    {FieldType::kGuid, L"GUID"},
    {FieldType::kBigInteger, L"BigInteger"},
    {FieldType::kDateOnly, L"DateOnly"},
    {FieldType::kTimeOnly, L"TimeOnly"},
};

// Read in both directions: by type when a table is written, and by name, case ignored, when a
// record set is read.
struct GeometryTypeName {
  GeometryType type;
  const wchar_t* name;
};
constexpr GeometryTypeName kGeometryTypeNames[] = {
    {GeometryType::kPoint, L"Point"},
    {GeometryType::kMultipoint, L"Multipoint"},
    {GeometryType::kPolyline, L"Polyline"},
    {GeometryType::kPolygon, L"Polygon"},
};

// A type that the table lacks is written as String, so a field always gets some type name.
std::wstring TypeName(FieldType type) {
  for (const FieldTypeName& entry : kFieldTypeNames)
    if (entry.type == type) return entry.name;
  return L"String";
}

// The reverse of TypeName, but without its fallback: an unknown name gives nullopt, so that
// RecordSetDefinition can refuse the field instead of reading it as text.
std::optional<FieldType> TypeOfName(std::wstring_view name) {
  for (const FieldTypeName& entry : kFieldTypeNames)
    if (EqualsNoCase(entry.name, name)) return entry.type;
  return std::nullopt;
}

bool SameServer(std::wstring_view a, std::wstring_view b) {
  http::Url left = http::Url::Parse(ToUtf8(a));
  http::Url right = http::Url::Parse(ToUtf8(b));
  return left.secure == right.secure && EqualsNoCase(FromUtf8(left.host), FromUtf8(right.host)) &&
         left.port == right.port;
}

/// A number of the service's as a 32-bit code, its sign and size kept as far as they go.
int32_t Clamped32(int64_t value) {
  // A plain cast would keep only the low 32 bits: 4294967300 would become 4, which as a JobStatus
  // reads as kSucceeded. Clamped, it becomes 2147483647, which matches no named status.
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

/// An address as messages name it: the values of its query and its user part, which can hold secrets, masked.
std::wstring Shown(std::wstring_view url) { return FromUtf8(http::MaskUserInfo(http::MaskQuery(ToUtf8(url)))); }

std::wstring WithoutTrailingSlash(std::wstring_view text) {
  while (text.ends_with(L'/')) text.remove_suffix(1);
  return std::wstring(text);
}

std::wstring JobUrl(const std::wstring& server, std::wstring_view task, std::wstring_view job_id) {
  return Append(Append(Append(server, task), L"jobs"), job_id);
}

// Starts with "?", so it must follow an address that has no query yet. The spatial reference is
// JSON, whose braces and quotes have to be percent-encoded to stand in a query.
std::string ResultQuery(const ResultOptions& options) {
  std::string query = "?f=json&returnShapes=" + std::string(options.return_shapes ? "true" : "false");
  if (options.output_reference)
    query += "&outSR=" + http::PercentEncode(SpatialReferenceToJson(*options.output_reference).ToUtf8());
  return query;
}

Json ValueToJson(const Variant& value, FieldType type) {
  // Tested before the type, so that a missing GUID or text is written as JSON null and not as some
  // text.
  if (!value.HasValue()) return nullptr;
  if (type == FieldType::kGuid || type == FieldType::kString) return Json(value.ToString());
  return ToJson(value);
}

Variant ValueFromJson(const Json& json, const Field& field) {
  if (json.IsNull()) return Variant::Null();
  switch (field.type) {
    case FieldType::kDate:
    case FieldType::kDateOnly:
    case FieldType::kTimeOnly:
      // Numeric dates count milliseconds from the start of 1970 in UTC, so 86400000 is 2 January
      // 1970. A date that comes as text leaves the switch and is coerced like any other value.
      if (json.IsNumber()) return Variant(OleDate::FromUnixMilliseconds(json.AsInt64()));
      break;
    default:
      break;
  }
  return field.Coerce(VariantFromJson(json));
}

/// Gives a request the sign-in's token, as a Bearer header that every error text masks, its referer and the
/// certificates that it trusts.
void SignRequest(const PortalSignIn& sign_in, http::Request& request) {
  // With no token the request goes out without an Authorization header. The token joins the
  // request's secrets together with the header, so whoever builds an error text from this request
  // can mask it.
  if (!sign_in.token.empty()) {
    request.headers.push_back({"Authorization", "Bearer " + sign_in.token});
    request.secrets.push_back(sign_in.token);
  }
  if (!sign_in.referer.empty()) request.headers.push_back({"Referer", sign_in.referer});
  request.extra_trust_file = sign_in.extra_trust_file;
}

/// What one request sends besides its sign-in and body.
struct ExchangeOptions {
  /// Masked in every error text, as the token is.
  std::vector<std::string> secrets;
  /// The failure of an answer whose error has code 400.
  HRESULT bad_request = E_FAIL;
  TrackCancel* cancel = nullptr;
};

/// One request of a sign-in, and its JSON answer.
Json Exchange(const PortalSignIn& sign_in, std::string_view method, const std::wstring& url, std::string body,
              ExchangeOptions options) {
  http::Request request{.method = std::string(method), .url = ToUtf8(url), .body = std::move(body)};
  request.headers.push_back({"Accept", "application/json"});
  if (!request.body.empty()) request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  // This assignment replaces the whole list, so it must come before SignRequest, which appends the
  // token. The other way round, the token would drop out of the list and show in error texts. The
  // masked address below needs the finished list.
  request.secrets = std::move(options.secrets);
  SignRequest(sign_in, request);
  // A caller's address can hold a token in its query, so the values of the query are not shown either.
  const std::wstring where = FromUtf8(http::MaskSecrets(http::MaskQuery(request.url), request.secrets));
  http::Response response;
  try {
    response = http::Send(request, options.cancel);
  } catch (const http::HttpError& error) {
    // The client names the address as it was asked.
    throw http::HttpError(
        error.failure(),
        ReplaceAll(error.GetErrorDescription(), FromUtf8(http::MaskSecrets(request.url, request.secrets)), where));
  }
  // Decided on the HTTP status alone, before the body is parsed, so a refusal with an HTML page or
  // an empty body is still reported as E_ACCESSDENIED.
  if (response.status == 401 || response.status == 403)
    throw HrException(E_ACCESSDENIED,
                      where + L" refused the sign-in (HTTP " + std::to_wstring(response.status) + L").");
  std::optional<Json> json = Json::TryParse(FromUtf8(response.body));
  // A failed status whose body holds an "error" object passes on, because the code and message in
  // it say more than the bare HTTP status.
  if (!response.Succeeded() && !(json && json->IsObject() && json->Has(L"error")))
    throw HrException(E_FAIL, where + L" answered HTTP " + std::to_wstring(response.status) + L".");
  if (!json || !json->IsObject()) throw HrException(E_FAIL, where + L" answered no JSON object.");
  // Reached for successful statuses too: a service can answer HTTP 200 and still report a failure
  // in the body.
  if (const Json* error = json->Find(L"error")) {
    int64_t code = error->Get<int64_t>(L"code", 0);
    std::wstring message = error->Get<std::wstring>(L"message");
    if (const Json* details = error->Find(L"details"); details && details->IsArray())
      for (const Json& detail : details->items())
        if (detail.IsString()) message += L" " + detail.AsString();
    // The service's own words can repeat what was sent to it, so they are masked after the details
    // have been joined on.
    message = FromUtf8(http::MaskSecrets(ToUtf8(message), request.secrets));
    // The code in the body picks the failure: 403 gives E_ACCESSDENIED, 413 gives E_JOB_REFUSED,
    // and 500 gives E_FAIL. For 400 the caller decides: E_FAIL through CallService, E_ACCESSDENIED
    // when a password is exchanged for a token.
    HRESULT failure = code == 401 || code == 403 ? E_ACCESSDENIED
                      : code == kRefusedJobCode  ? E_JOB_REFUSED
                      : code == kBadRequestCode  ? options.bad_request
                                                 : E_FAIL;
    throw HrException(failure, where + L": " + message);
  }
  return *std::move(json);
}

/// How long a token given for a password lasts, in minutes: long enough for a job that runs for hours.
constexpr int kPasswordTokenMinutes = 720;

}  // namespace

std::wstring Append(std::wstring_view url, std::wstring_view segment) {
  // Cuts at the first "?" or "#"; with neither, find_first_of gives npos and substr keeps the
  // whole address. Anything in the query, such as a key, is therefore not carried into the new
  // address.
  std::wstring result(url.substr(0, url.find_first_of(L"?#")));
  if (!result.ends_with(L'/')) result += L'/';
  result += FromUtf8(http::PercentEncode(ToUtf8(segment)));
  return result;
}

Json CallService(const PortalSignIn& sign_in, std::string_view method, const std::wstring& url, std::string body,
                 TrackCancel* cancel) {
  // Leaves bad_request at its default, so error code 400 is E_FAIL here and does not look like a
  // refused sign-in.
  return Exchange(sign_in, method, url, std::move(body), {.cancel = cancel});
}

PortalSignIn SignInWithPassword(PortalSignIn portal, const PortalCredentials& credentials, TrackCancel* cancel) {
  if (portal.portal_url.empty()) throw HrException(E_FAIL, L"No portal is set: give RoutingServices\\PortalUrl.");
  std::vector<std::pair<std::string, std::string>> form{{"username", ToUtf8(credentials.user_name)},
                                                        {"password", credentials.password},
                                                        {"expiration", std::to_string(kPasswordTokenMinutes)},
                                                        {"f", "json"}};
  // The portal binds the token to one kind of client. Without a referer it is bound to the address
  // that the request comes from; with one, later requests must send the same referer, which
  // SignRequest does from the returned sign-in.
  if (portal.referer.empty()) {
    form.emplace_back("client", "requestip");
  } else {
    form.emplace_back("client", "referer");
    form.emplace_back("referer", portal.referer);
  }
  // Cleared before the exchange, so that an older, perhaps expired token is not sent beside the
  // password. The sign-in was taken by value, so the caller's own copy keeps its token even when
  // this throws.
  portal.token.clear();
  const std::wstring url = Append(portal.portal_url, L"generateToken");
  // The password is named as a secret because it travels in the body, where SignRequest does not
  // know of it. A 400 from this endpoint means refused credentials, hence E_ACCESSDENIED.
  const Json answer = Exchange(portal, "POST", url, http::FormBody(form),
                               {.secrets = {credentials.password}, .bad_request = E_ACCESSDENIED, .cancel = cancel});
  const std::wstring token = answer.Get<std::wstring>(L"token");
  if (token.empty()) throw HrException(E_FAIL, L"The portal " + Shown(portal.portal_url) + L" gave no token.");
  portal.token = ToUtf8(token);
  return portal;
}

PortalSignIn PortalSignIn::FromSettings() {
  return {.portal_url = GetRegString(kSettingsKey, L"PortalUrl"),
          .token = ToUtf8(GetRegString(kSettingsKey, L"Token")),
          .extra_trust_file = ToUtf8(GetRegString(kSettingsKey, L"TrustedCertificates"))};
}

PortalDescription DescribePortal(const PortalSignIn& sign_in, TrackCancel* cancel) {
  if (sign_in.portal_url.empty()) throw HrException(E_FAIL, L"No portal is set: give RoutingServices\\PortalUrl.");
  Json self = CallService(sign_in, "GET", Append(sign_in.portal_url, L"self") + L"?f=json", {}, cancel);
  PortalDescription portal;
  // A self description without a "user" object is accepted: the name and privileges stay empty,
  // and the caller can tell from that.
  if (const Json* user = self.Find(L"user"); user && user->IsObject()) {
    portal.user_name = user->Get<std::wstring>(L"name");
    if (const Json* privileges = user->Find(L"privileges"); privileges && privileges->IsArray())
      for (const Json& privilege : privileges->items())
        if (privilege.IsString()) portal.privileges.push_back(privilege.AsString());
  }
  // Moved only after the user part has been read, since the pointers above point into this JSON.
  portal.self = std::move(self);
  return portal;
}

// The root must match a listed server's whole URL, scheme and path included; only case and
// trailing slashes are ignored. A portal that lists no "servers" federates none.
bool FederatesServer(const PortalDescription& portal, std::wstring_view services_root) {
  bool federated = false;
  if (const Json* servers = portal.self.Find(L"servers"); servers && servers->IsArray())
    for (const Json& server : servers->items())
      federated |=
          EqualsNoCase(WithoutTrailingSlash(server.Get<std::wstring>(L"url")), WithoutTrailingSlash(services_root));
  return federated;
}

Json FindPortalItem(const PortalSignIn& sign_in, std::wstring_view item_id, TrackCancel* cancel) {
  try {
    return CallService(sign_in, "GET", Append(Append(sign_in.portal_url, L"items"), item_id) + L"?f=json", {}, cancel);
  } catch (const HrException& error) {
    // A refused sign-in and an abort say nothing about whether the item exists, so they reach the
    // caller. Other HrExceptions, such as the E_FAIL made from an error code 404, count as an item
    // that is not there.
    if (error.Code() == E_ACCESSDENIED || error.Code() == E_ABORT) throw;
    return nullptr;
  }
}

Ref<GPServer> GPServer::Open(const PortalSignIn& sign_in, std::wstring_view services_root,
                             std::wstring_view service_name, TrackCancel* cancel) {
  // Asked of the portal before anything is sent to the server, so that the token does not reach a
  // server outside the federation.
  if (!FederatesServer(DescribePortal(sign_in, cancel), services_root))
    throw HrException(E_FAIL, L"The portal " + Shown(sign_in.portal_url) + L" does not federate the server " +
                                  Shown(services_root) + L".");
  Ref<GPServer> server = Ref<GPServer>::Adopt(new GPServer);
  // The sign-in, the tracker and the address must be set before the first Call below, which reads
  // all three.
  server->sign_in_ = sign_in;
  server->cancel_ = cancel;
  // Joined by hand and not with Append, because the service name may hold a folder, as in
  // "Folder/Name", and Append would encode its slash.
  server->url_ = WithoutTrailingSlash(services_root) + L"/" + std::wstring(service_name) + L"/GPServer";
  server->description_ = server->Call("GET", server->url_ + L"?f=json");
  return server;
}

Json GPServer::Call(std::string_view method, const std::wstring& url, std::string body) const {
  return CallService(sign_in_, method, url, std::move(body), cancel_);
}

std::wstring GPServer::Masked(const std::wstring& text) const {
  // With no token there is nothing to mask, so the text is returned without a round trip through
  // UTF-8.
  if (sign_in_.token.empty()) return text;
  return FromUtf8(http::MaskSecrets(ToUtf8(text), {sign_in_.token}));
}

Json GPServer::TaskInfo(std::wstring_view task) const {
  Json info = Call("GET", Append(url_, task) + L"?f=json");
  // A description without a list of parameters is taken to mean that the task does not exist, so
  // callers may rely on "parameters" being an array.
  if (const Json* parameters = info.Find(L"parameters"); !parameters || !parameters->IsArray())
    throw HrException(E_INVALIDARG, L"The service " + url_ + L" has no task " + std::wstring(task) + L".");
  return info;
}

std::wstring GPServer::SubmitJob(std::wstring_view task, const std::vector<JobInput>& inputs,
                                 const ResultOptions& options) {
  std::vector<std::pair<std::string, std::string>> form{{"f", "json"}};
  // Text goes into the form bare and everything else as serialized JSON: the text Solve is sent as
  // Solve, without quotes, and the number 5 as 5. The form keeps the order of the inputs.
  for (const JobInput& input : inputs)
    form.emplace_back(ToUtf8(input.name),
                      input.value.IsString() ? ToUtf8(input.value.AsString()) : input.value.ToUtf8());
  form.emplace_back("returnShapes", options.return_shapes ? "true" : "false");
  if (options.output_reference) form.emplace_back("outSR", SpatialReferenceToJson(*options.output_reference).ToUtf8());
  Json answer = Call("POST", Append(Append(url_, task), L"submitJob"), http::FormBody(form));
  std::wstring job_id = answer.Get<std::wstring>(L"jobId");
  if (job_id.empty()) throw HrException(E_FAIL, L"The service " + url_ + L" gave the job no ID.");
  return job_id;
}

JobStatus GPServer::Status(std::wstring_view task, std::wstring_view job_id, std::wstring* progress) {
  Json answer = Call("GET", JobUrl(url_, task, job_id) + L"?f=json");
  const Json* status = answer.Find(L"jobStatus");
  if (!status || !status->IsInteger()) throw HrException(E_FAIL, L"The service " + url_ + L" gave no job status.");
  // Progress is only shown; a service's progress of another kind than text is not a failed status.
  if (const Json& text = answer[L"progress"]; progress && text.IsString()) *progress = Masked(text.AsString());
  // A status beyond 32 bits is still one of those that end a job, not the one that its low bits spell.
  return static_cast<JobStatus>(Clamped32(status->AsInt64()));
}

// Only asks for the cancellation. The answer is dropped unless it is an error, so a caller that
// needs to know how the job ended goes on polling Status.
void GPServer::CancelJob(std::wstring_view task, std::wstring_view job_id) {
  Call("POST", JobUrl(url_, task, job_id) + L"/cancel", "f=json");
}

std::vector<JobMessage> GPServer::Messages(std::wstring_view task, std::wstring_view job_id) {
  Json answer = Call("GET", JobUrl(url_, task, job_id) + L"/messages?f=json");
  std::vector<JobMessage> messages;
  // A message of an odd shape is kept as well as it can be, so that it does not take the others with it.
  if (const Json* list = answer.Find(L"messages"); list && list->IsArray())
    for (const Json& message : list->items()) {
      const Json& type = message[L"type"];
      const Json& description = message[L"description"];
      // A type that is not an integer becomes 0, which counts as information. A description that
      // is null gives an empty text, and one that is a number or an object is kept as its JSON
      // text.
      messages.push_back(
          {type.IsInteger() ? Clamped32(type.AsInt64()) : 0, Masked(description.IsString() ? description.AsString()
                                                                    : description.IsNull() ? std::wstring()
                                                                                           : description.ToString())});
    }
  return messages;
}

std::vector<JobOutput> GPServer::Results(std::wstring_view task, std::wstring_view job_id,
                                         const ResultOptions& options) {
  // The options go into this query as well as into the submitted form, so a caller should pass the
  // same ones to both.
  Json answer = Call("GET", JobUrl(url_, task, job_id) + L"/results" + FromUtf8(ResultQuery(options)));
  const Json* results = answer.Find(L"results");
  if (!results || !results->IsArray()) throw HrException(E_FAIL, L"The service " + url_ + L" gave no job results.");
  std::vector<JobOutput> outputs;
  for (const Json& result : results->items()) {
    JobOutput output{.name = result.Get<std::wstring>(L"paramName"),
                     .data_type = result.Get<std::wstring>(L"dataType")};
    if (const Json* value = result.Find(L"value")) output.value = *value;
    // A task's description names record sets by their parameter types; results name them by their own.
    if (EqualsNoCase(output.data_type, L"RecordSet") || EqualsNoCase(output.data_type, L"FeatureSet") ||
        EqualsNoCase(output.data_type, L"GPRecordSet") || EqualsNoCase(output.data_type, L"GPFeatureRecordSetLayer")) {
      // One unreadable record set does not lose the other outputs: its table stays null while its
      // value is kept.
      try {
        if (!output.value.IsNull()) output.table = RecordSetFromJson(output.value);
      } catch (const HrException&) {
        // Left to the caller, which reads the value as it needs it.
      }
    } else if (EqualsNoCase(output.data_type, L"DataFile")) {
      // Only the address is recorded. Nothing is fetched until the caller hands it to Download.
      output.file_url = output.value.Get<std::wstring>(L"url");
    }
    outputs.push_back(std::move(output));
  }
  return outputs;
}

void GPServer::Download(std::wstring_view file_url, const std::filesystem::path& target) {
  http::Request request{.url = ToUtf8(file_url)};
  // Only prepares the headers; nothing is sent until both address checks below have passed. It
  // comes first because the masking of the address needs the request's secrets.
  SignRequest(sign_in_, request);
  // A service may give the file an address that holds the user's token, or a key of its own.
  const std::wstring shown =
      FromUtf8(http::MaskUserInfo(http::MaskSecrets(http::MaskQuery(request.url), request.secrets)));
  // A service on https does not hand over to a plain http file, which would carry the token
  // unencrypted. A service that is itself on http skips this test and relies on the server
  // comparison.
  if (!http::IsHttps(request.url) && http::IsHttps(ToUtf8(url_)))
    throw HrException(E_ACCESSDENIED, L"The data file " + shown + L" is not on https.");
  bool same_server = false;
  try {
    same_server = SameServer(file_url, url_);
  } catch (const HrException& error) {
    // The client's reason for an address that is none shows the address, and so the token that it may hold.
    throw HrException(error.Code(), FromUtf8(http::MaskSecrets(ToUtf8(error.GetErrorDescription()), request.secrets)));
  }
  // The signed request carries the user's token, so an address on another host or port is refused
  // before it is sent.
  if (!same_server)
    throw HrException(E_ACCESSDENIED, L"The data file " + shown + L" is not on the server " + url_ + L".");
  http::Response response = http::Send(request, cancel_);
  if (!response.Succeeded())
    throw HrException(
        E_FAIL, L"The data file " + shown + L" could not be fetched (HTTP " + std::to_wstring(response.status) + L").");
  // Takes the error number as an argument, so that errno is read at the point of failure, before
  // building the message can change it.
  const auto failed = [&](int error) {
    return HrException(
        E_FAIL, L"Cannot write " + PathText(target) + L": " + FromUtf8(std::generic_category().message(error)) + L".");
  };
  // Opened only once the whole body is in memory: a fetch that fails leaves an existing target as
  // it was, whereas from here on its old content is gone.
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  if (!file) throw failed(errno);
  file.write(response.body.data(), static_cast<std::streamsize>(response.body.size()));
  // What the stream could not take shows at the latest when the close writes it out.
  file.close();
  if (!file) throw failed(errno);
}

namespace {

/// The indexes of the fields that a record set's JSON writes, in the order named.
std::vector<int> WrittenFields(const Fields& fields, std::wstring_view names) {
  // An empty list or "*" takes all fields in table order. Otherwise the names set the order,
  // unknown names are skipped without an error, and repeats count once: "B, A, B" on the fields A,
  // B gives 1, 0.
  std::vector<int> written;
  if (Trim(names).empty() || Trim(names) == L"*") {
    for (int i = 0; i < fields.Count(); ++i) written.push_back(i);
    return written;
  }
  std::vector<bool> taken(fields.size());
  for (const std::wstring& name : Split(names, L',')) {
    const int index = fields.Find(Trim(name));
    if (index >= 0 && !taken[index]) {
      taken[index] = true;
      written.push_back(index);
    }
  }
  return written;
}

Json FieldJson(const Field& field) {
  Json entry = Json::Object();
  entry.Set(L"name", field.name);
  entry.Set(L"type", TypeName(field.type));
  if (!field.alias.empty()) entry.Set(L"alias", field.alias);
  return entry;
}

}  // namespace

Json FieldsToJson(const Fields& fields) {
  Json list = Json::Array();
  for (const Field& field : fields) {
    // The shape has no entry among the fields; a record set describes it by "geometryType", and
    // RecordSetDefinition refuses a field of geometry type.
    if (field.type != FieldType::kGeometry) list.Add(FieldJson(field));
  }
  return list;
}

namespace {

/// The record set's "geometryType" and "spatialReference", as its shapes are written.
void SetGeometryMembers(Json& json, const GeometryDef& geometry, const RecordSetJsonOptions& options) {
  for (const GeometryTypeName& entry : kGeometryTypeNames)
    if (entry.type == geometry.type) json.Set(L"geometryType", entry.name);
  // The requested output reference wins over the table's, because SetFeatureGeometry projects the
  // shapes into it; the reference named here must be the one that the coordinates are in.
  const Ref<SpatialReference>& reference =
      options.output_reference ? options.output_reference : geometry.spatial_reference;
  if (reference) json.Set(L"spatialReference", SpatialReferenceToJson(*reference));
}

/// The written fields of a row but its shape. Each attribute is appended without a search of those before it. A name
/// that the fields spell twice fills its first attribute, as Set would.
Json AttributesOf(Row& row, const Fields& fields, const std::vector<int>& written, int shape,
                  const std::vector<bool>& spelt_before) {
  Json attributes = Json::Object();
  for (size_t k = 0; k < written.size(); ++k) {
    const int i = written[k];
    // The shape is written as the feature's "geometry" instead. A table without one has the shape
    // index -1, which no written field matches.
    if (i == shape) continue;
    Json value = ValueToJson(row.Value(i), fields[i].type);
    if (spelt_before[k]) {
      attributes.Set(fields[i].name, std::move(value));
    } else {
      attributes.AppendMember(fields[i].name) = std::move(value);
    }
  }
  return attributes;
}

/// A row's shape, where it has one, in the output's system.
void SetFeatureGeometry(Json& feature, Row& row, const RecordSetJsonOptions& options,
                        const GeometryJsonOptions& shape_options) {
  if (Ref<Geometry> geometry = row.Shape(); geometry && !geometry->IsEmpty()) {
    if (options.output_reference) {
      // Project changes the geometry in place, so a copy is projected and the row's own shape
      // stays in the table's system.
      geometry = geometry->Copy();
      geometry->Project(options.output_reference);
    }
    feature.Set(L"geometry", GeometryToJson(*geometry, shape_options));
  }
}

}  // namespace

Json RecordSetToJson(Table& table, const RecordSetJsonOptions& options) {
  Json json = Json::Object();
  const Fields& fields = *table.GetFields();
  const int shape = fields.ShapeIndex();
  const std::vector<int> written = WrittenFields(fields, options.fields);
  // Shapes and the members that describe them are written only when the table has a shape field
  // and the caller's list takes it in.
  const bool with_shape = shape >= 0 && std::find(written.begin(), written.end(), shape) != written.end();
  Json field_list = Json::Array();
  for (const int i : written) {
    if (i != shape) field_list.Add(FieldJson(fields[i]));
  }
  if (const GeometryDef* geometry = table.GetGeometryDef(); geometry && with_shape) {
    SetGeometryMembers(json, *geometry, options);
  }
  json.Set(L"fields", std::move(field_list));
  Json features = Json::Array();
  // The reference stands once at the level of the record set, so it is not repeated in each
  // geometry.
  const GeometryJsonOptions shape_options{
      .with_spatial_reference = false, .with_z = options.with_z, .with_m = options.with_m};
  std::vector<bool> spelt_before;
  std::unordered_set<std::wstring_view> spelt;
  // Worked out once for all rows: written fields named A, B, A give false, false, true. The set
  // holds views of the field names, so the table's fields must stay in place while it is in use.
  for (const int i : written) spelt_before.push_back(!spelt.insert(fields[i].name).second);
  for (Row& row : table.Search()) {
    Json feature = Json::Object();
    feature.Set(L"attributes", AttributesOf(row, fields, written, shape, spelt_before));
    if (with_shape) SetFeatureGeometry(feature, row, options, shape_options);
    features.Add(std::move(feature));
  }
  json.Set(L"features", std::move(features));
  return json;
}

namespace {

/// The table's definition by the record set's "fields", "spatialReference" and "geometryType".
TableDefinition RecordSetDefinition(const Json& json, Ref<SpatialReference>& reference) {
  const Json* field_list = json.IsObject() ? json.Find(L"fields") : nullptr;
  if (!field_list || !field_list->IsArray()) throw HrException(E_INVALIDARG, L"A record set needs its \"fields\".");
  TableDefinition definition{.name = L"RecordSet"};
  for (const Json& entry : field_list->items()) {
    std::wstring name = entry.Get<std::wstring>(L"name");
    std::optional<FieldType> type = TypeOfName(entry.Get<std::wstring>(L"type"));
    // One bad field refuses the whole record set, since leaving it out would silently lose its
    // column.
    if (name.empty() || !type || *type == FieldType::kGeometry)
      throw HrException(E_INVALIDARG, L"The record set field \"" + name + L"\" has no known type.");
    definition.fields.push_back(Field{.name = name, .type = *type, .alias = entry.Get<std::wstring>(L"alias")});
  }
  // Read before the geometry type, because the shape field below takes the reference. It is also
  // handed back to the caller, for reading the features' geometries.
  if (const Json* sr = json.Find(L"spatialReference"); sr && sr->IsObject()) reference = SpatialReferenceFromJson(*sr);
  if (const Json* geometry_type = json.Find(L"geometryType"); geometry_type && geometry_type->IsString()) {
    for (const GeometryTypeName& entry : kGeometryTypeNames) {
      if (EqualsNoCase(entry.name, geometry_type->AsString())) {
        Field shape{.name = L"Shape", .type = FieldType::kGeometry};
        shape.geometry = {.type = entry.type, .spatial_reference = reference};
        // The shape goes in front and shifts the other fields by one, which does no harm because
        // attributes are matched by name. Without a known "geometryType" there is no shape field,
        // and the features' geometries are passed over.
        definition.fields.insert(definition.fields.begin(), std::move(shape));
      }
    }
  }
  return definition;
}

/// Fills the row with a feature's attributes and shape; gives the ObjectID that the feature brings, if any.
std::optional<int64_t> FillFromFeature(Row& buffer, const Json& feature, const Fields& fields,
                                       const Ref<SpatialReference>& reference) {
  const int id_field = fields.IdIndex();
  std::optional<int64_t> id;
  if (const Json* attributes = feature.Find(L"attributes"); attributes && attributes->IsObject()) {
    for (const auto& [name, value] : attributes->members()) {
      int index = fields.Find(name);
      // Attributes that the "fields" do not declare are ignored. This test also keeps -1, the
      // index of a missing name, from being compared with the ID field's index.
      if (index < 0) continue;
      if (index == id_field) {
        // The ID is returned and not set as a value, since it decides how the row is inserted. One
        // that is not an integer is dropped, and the row is inserted as if it had brought none.
        if (value.IsInteger()) id = value.AsInt64();
        continue;
      }
      buffer.Set(index, ValueFromJson(value, fields[index]));
    }
  }
  if (const Json* geometry = feature.Find(L"geometry"); geometry && geometry->IsObject() && fields.ShapeIndex() >= 0)
    buffer.SetShape(GeometryFromJson(*geometry, reference).get());
  return id;
}

}  // namespace

Ref<Table> RecordSetFromJson(const Json& json) {
  Ref<SpatialReference> reference;
  TableDefinition definition = RecordSetDefinition(json, reference);
  Ref<Workspace> workspace = CreateMemoryWorkspace(L"RecordSet");
  Ref<Table> table = workspace->CreateTable(std::move(definition));
  const Fields& fields = *table->GetFields();
  const Json* features = json.Find(L"features");
  if (features && !features->IsArray()) throw HrException(E_INVALIDARG, L"A record set's \"features\" is no list.");
  // A record set with "fields" but no "features" is valid and gives an empty table.
  if (!features) return table;
  Ref<Row> buffer = table->CreateRowBuffer();
  for (const Json& feature : features->items()) {
    // One buffer serves all the features. Without the reset, a feature that lacks an attribute or
    // a geometry would inherit the one before it.
    buffer->Reset();
    // The service's own ObjectIDs are kept, so that results can be keyed back to them.
    if (const std::optional<int64_t> id = FillFromFeature(*buffer, feature, fields, reference)) {
      buffer->SetId(*id);
      table->InsertKeepingId(*buffer);
    } else {
      table->Insert(*buffer);
    }
  }
  return table;
}

}  // namespace kovu::gp
