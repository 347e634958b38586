#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/com/object.h"
#include "platform/framework/json.h"

// The client of a geoprocessing server that a portal federates: the portal's sign-in check and hosted-server lookup,
// a service's tasks and their parameters, and the asynchronous jobs of a task. docs/routing-services.md describes what
// goes over the wire.
namespace kovu {

class Fields;
class SpatialReference;
class Table;
class TrackCancel;

namespace gp {

/// A job that the server refuses to run, such as one beyond the service's limits.
inline constexpr HRESULT E_JOB_REFUSED = MakeHResult(0x80045301);

/// Where a portal is, and what proves who the user is. The token is a secret: it goes only over https, in a header,
/// and is never logged, shown or stored.
struct PortalSignIn {
  std::wstring portal_url;
  std::string token;
  /// The address of the application that the token was issued to, sent as the "Referer" header beside it; empty when
  /// the token is bound to none.
  std::string referer;
  /// A PEM file of certificates trusted beside the system's store; empty for the store alone.
  std::string extra_trust_file;

  /// From the user's settings: `Software\KOVU\Travexor\RoutingServices`, names `PortalUrl`, `Token` and
  /// `TrustedCertificates`.
  static PortalSignIn FromSettings();
};

/// A user's name and password, for the portal to give a token for. The password is a secret: it goes only over https,
/// in the body of the one request that asks for the token, and is never logged, shown or stored.
struct PortalCredentials {
  std::wstring user_name;
  std::string password;
};

/// `portal` with the token that its "generateToken" endpoint gives for the user: bound to the sign-in's referer when
/// it has one, else to the caller's address. Throws E_INVALIDARG for a portal reached over plain http, E_ACCESSDENIED
/// when the portal refuses the user name or password, and E_FAIL when it cannot be reached or gives no token.
PortalSignIn SignInWithPassword(PortalSignIn portal, const PortalCredentials& credentials,
                                TrackCancel* cancel = nullptr);

/// What the portal says of itself and of its user.
struct PortalDescription {
  std::wstring user_name;
  std::vector<std::wstring> privileges;
  /// The portal's whole answer, for the helper services and limits that the caller looks for.
  Json self;
};

/// The path of a portal's or a service's address, without its query and fragment, with `segment` appended as one
/// step, percent-encoded: "https://h/portal/?key=x" and "self" give "https://h/portal/self".
std::wstring Append(std::wstring_view url, std::wstring_view segment);

/// Sends one request with the sign-in's token (only as a Bearer header, masked in every error text) and its referer,
/// and reads its JSON answer. Throws E_ACCESSDENIED when the token is refused, E_JOB_REFUSED for the error code 413,
/// and E_FAIL for any other error that the server reports, an HTTP failure or an answer that is no JSON object.
Json CallService(const PortalSignIn& sign_in, std::string_view method, const std::wstring& url, std::string body,
                 TrackCancel* cancel = nullptr);

/// The portal's self description. Throws E_ACCESSDENIED when the portal refuses the token, E_FAIL when it cannot be
/// reached or answers no JSON.
PortalDescription DescribePortal(const PortalSignIn& sign_in, TrackCancel* cancel = nullptr);

/// Whether the portal federates the server of `services_root` (".../services/"): the only servers that are sent its
/// sign-in.
bool FederatesServer(const PortalDescription& portal, std::wstring_view services_root);

/// An item of the portal by its ID: the JSON of the item, or null when the portal has none of that ID.
Json FindPortalItem(const PortalSignIn& sign_in, std::wstring_view item_id, TrackCancel* cancel = nullptr);

/// The status of a job, with the numbers that the server reports.
enum class JobStatus : int32_t {
  kNew = 0,
  kSubmitted = 1,
  kWaiting = 2,
  kExecuting = 3,
  kSucceeded = 4,
  kFailed = 5,
  kTimedOut = 6,
  kCancelling = 7,
  kCancelled = 8,
  kDeleted = 9,
};

/// One message of a job. `type` 1 is a warning, 2 an error, anything else information.
struct JobMessage {
  int32_t type = 0;
  std::wstring text;
};

/// One output of a finished job, in the task's order of outputs.
struct JobOutput {
  std::wstring name;
  std::wstring data_type;
  /// The value as the server sent it.
  Json value;
  /// A record set or feature set, read into an in-memory table; null for other outputs.
  Ref<Table> table;
  /// The address of a data file; empty for other outputs.
  std::wstring file_url;
};

/// How outputs come back.
struct ResultOptions {
  /// Geometry in this reference; null for the service's own.
  Ref<SpatialReference> output_reference;
  /// Shapes are returned, not only attributes.
  bool return_shapes = true;
};

/// One input of a job: a parameter name and its JSON value (a text, a number, a record set's JSON and so on).
struct JobInput {
  std::wstring name;
  Json value;
};

/// A GP server of a federated server, opened through a portal. One thread at a time.
class GPServer final : public Object {
 public:
  /// Signs in to the portal, checks that it federates the server of `services_root` and opens the service
  /// `service_name` ("Folder/Name") of it. Throws E_FAIL when the portal does not connect or does not know the server.
  static Ref<GPServer> Open(const PortalSignIn& sign_in, std::wstring_view services_root,
                            std::wstring_view service_name, TrackCancel* cancel = nullptr);

  const std::wstring& Url() const { return url_; }
  /// The service description; it holds "restVersion".
  const Json& Description() const { return description_; }

  /// The task's description with its "parameters". Throws E_INVALIDARG for a task that the service lacks.
  Json TaskInfo(std::wstring_view task) const;

  /// Throws, with the server's reason, when the job is refused.
  std::wstring SubmitJob(std::wstring_view task, const std::vector<JobInput>& inputs, const ResultOptions& options);
  /// `progress` receives the job's progress text, empty when it has none.
  JobStatus Status(std::wstring_view task, std::wstring_view job_id, std::wstring* progress = nullptr);
  void CancelJob(std::wstring_view task, std::wstring_view job_id);
  std::vector<JobMessage> Messages(std::wstring_view task, std::wstring_view job_id);
  std::vector<JobOutput> Results(std::wstring_view task, std::wstring_view job_id, const ResultOptions& options);

  /// Fetches a data file that a job wrote into `target`. Only files of this server's host are fetched.
  void Download(std::wstring_view file_url, const std::filesystem::path& target);

  /// Watched while a request waits; null never cancels.
  void SetCancel(TrackCancel* cancel) { cancel_ = cancel; }

 private:
  GPServer() = default;
  Json Call(std::string_view method, const std::wstring& url, std::string body = {}) const;
  /// A text of the service's own with the user's token shown as `***`, as its error texts are.
  std::wstring Masked(const std::wstring& text) const;

  PortalSignIn sign_in_;
  std::wstring url_;
  Json description_;
  TrackCancel* cancel_ = nullptr;
};

/// What a record set's JSON holds of its table.
struct RecordSetJsonOptions {
  /// The fields to write, parted by commas, each once; empty for all. The object ID and the shape are written only
  /// when named.
  std::wstring fields;
  bool with_z = true;
  bool with_m = true;
  /// Shapes in this reference; null for the table's own.
  Ref<SpatialReference> output_reference;
};

/// A table as the JSON of a record set: "fields", "features" with "attributes" and "geometry", and for a feature
/// class "geometryType" and "spatialReference".
Json RecordSetToJson(Table& table, const RecordSetJsonOptions& options = {});
/// The "fields" of a record set's JSON: each field but the shape, with its "name", "type" and "alias".
Json FieldsToJson(const Fields& fields);
/// An in-memory table of the JSON of a record set. Throws E_INVALIDARG for JSON that is not one.
Ref<Table> RecordSetFromJson(const Json& json);

}  // namespace gp
}  // namespace kovu
