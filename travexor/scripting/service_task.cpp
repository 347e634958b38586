#include "travexor/scripting/service_task.h"

#include <algorithm>
#include <chrono>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/http/http_client.h"
#include "travexor/base/server_environment.h"
#include "travexor/gptools/helpers/routing_services.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_job.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/schema/messages.h"
#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

using gp::JobStatus;
using std::chrono::milliseconds;

constexpr std::wstring_view kGPServer = L"/GPServer";

/// The code as a signed number and the failure's description, "<None>" when it has none.
std::pair<std::wstring, std::wstring> FailureTexts(const HrException& error) {
  std::wstring description = error.GetErrorDescription();
  if (description.empty()) description = std::wstring(Message::NoSource.text);
  return {std::to_wstring(error.Code()), description};
}

std::wstring ConnectionText(const PropertySet* connection, std::wstring_view name) {
  if (!connection) return {};
  const Variant value = connection->GetProperty(name);
  return value.HasValue() ? value.ToString() : std::wstring();
}

/// The connection's "PASSWORD" as text. The platform's encrypted form of a password, a byte array, is made only by
/// the platform's own connection files, which this system does not read.
std::string PasswordOf(const PropertySet& connection) {
  const Variant password = connection.GetProperty(L"PASSWORD");
  if (password.GetBytes()) NotAvailable(L"passwords in the platform's encrypted form");
  return password.HasValue() ? ToUtf8(password.ToString()) : std::string();
}

/// The sign-in of the portal that the service belongs to, with no token yet: the settings' portal when the source
/// names none, and the certificates that the settings trust.
gp::PortalSignIn PortalOf(const ServiceNetworkDescription& source) {
  gp::PortalSignIn sign_in = gp::PortalSignIn::FromSettings();
  sign_in.token.clear();
  if (!source.portal_url.empty()) sign_in.portal_url = source.portal_url;
  return sign_in;
}

/// Inside a server, the request's "requestProperties": JSON text whose "token" and "referer" are the caller's
/// identity. None when the request has none.
std::optional<gp::PortalSignIn> SignInOfRequest(const ServiceNetworkDescription& source,
                                                const ServerEnvironment& server) {
  const std::wstring properties = server.RequestProperty(L"requestProperties");
  if (properties.empty()) return std::nullopt;
  const std::optional<Json> json = Json::TryParse(properties);
  const Json* token = json && json->IsObject() ? json->Find(L"token") : nullptr;
  const Json* referer = json && json->IsObject() ? json->Find(L"referer") : nullptr;
  if (!token || !token->IsString() || !referer || !referer->IsString())
    throw HrException(E_INVALIDARG, L"The request's properties give no \"token\" and \"referer\" of its caller.");
  gp::PortalSignIn sign_in = PortalOf(source);
  sign_in.token = ToUtf8(token->AsString());
  sign_in.referer = ToUtf8(referer->AsString());
  return sign_in;
}

/// How the object signs in to the service's portal. Inside a server the identity of the request in hand counts, and
/// the connection's is ignored; a request without one goes without, never under the machine's own sign-in. Elsewhere
/// a user name with its password comes first: the portal gives a token for them, and the password goes no further.
/// Then the connection's token, with its referer; else the settings'.
gp::PortalSignIn SignInOf(const ServiceNetworkDescription& source, const PropertySet* connection) {
  if (const ServerEnvironment* server = ServerEnvironment::Current()) {
    if (std::optional<gp::PortalSignIn> request = SignInOfRequest(source, *server)) return *std::move(request);
    return PortalOf(source);
  }
  if (const std::wstring user = ConnectionText(connection, L"USER"); !user.empty())
    return gp::SignInWithPassword(PortalOf(source), {.user_name = user, .password = PasswordOf(*connection)});
  if (const std::wstring token = ConnectionText(connection, L"externalToken"); !token.empty()) {
    gp::PortalSignIn sign_in = PortalOf(source);
    sign_in.token = ToUtf8(token);
    sign_in.referer = ToUtf8(ConnectionText(connection, L"externalReferer"));
    return sign_in;
  }
  return SignInFor(source.portal_url);
}

/// The services root by which this process reaches the service: a server's private one when it has that.
std::wstring ReachableServicesRoot(const std::wstring& services_root) {
  const ServerEnvironment* server = ServerEnvironment::Current();
  std::optional<std::wstring> private_root = server ? server->PrivateServiceUrl(services_root) : std::nullopt;
  return private_root && !private_root->empty() ? *std::move(private_root) : services_root;
}

/// Final statuses of a job: succeeded, failed and timed out, and every status from "cancelled" on, since a status
/// beyond those that the protocol names would otherwise keep the run polling for ever.
bool EndsPolling(JobStatus status) {
  return status == JobStatus::kSucceeded || status == JobStatus::kFailed || status == JobStatus::kTimedOut ||
         static_cast<int32_t>(status) >= static_cast<int32_t>(JobStatus::kCancelled);
}

/// The pause before the next status query, by the time waited so far.
milliseconds PollInterval(milliseconds waited) {
  if (waited <= milliseconds{15000}) return milliseconds{1000};
  if (waited <= milliseconds{60000}) return milliseconds{2000};
  return milliseconds{5000};
}

constexpr int kStatusFailuresThatEndTheRun = 7;
constexpr int kResultAttempts = 5;

/// The extra pause after the n-th failed status query in a row.
milliseconds StatusBackOff(int failures) { return milliseconds{std::min(2000 + 1000 * (failures - 1), 5000)}; }
/// The pause after the n-th failed result query.
milliseconds ResultBackOff(int failures) { return milliseconds{std::min(1000 + 1000 * failures, 5000)}; }

bool IsPlainLetter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

/// A file name for the data file of an output: the output's name, and the extension of the address when it is a
/// plain one. Nothing of the address but its extension reaches the local path.
std::filesystem::path DataFileName(const gp::JobOutput& output, size_t position) {
  std::wstring name;
  for (const wchar_t c : output.name) name += IsPlainLetter(c) || c == L'_' ? c : L'_';
  if (name.empty()) name = L"output";
  name = std::to_wstring(position) + L"_" + name;
  const std::wstring_view url = output.file_url;
  const size_t dot = url.rfind(L'.');
  const size_t slash = url.rfind(L'/');
  if (dot != std::wstring_view::npos && (slash == std::wstring_view::npos || dot > slash)) {
    const std::wstring_view extension = url.substr(dot + 1);
    if (!extension.empty() && extension.size() <= 8 && std::ranges::all_of(extension, IsPlainLetter))
      name += L"." + std::wstring(extension);
  }
  return ToPath(name);
}

}  // namespace

bool ServiceTask::HasParameter(std::wstring_view parameter) const {
  const Json* parameters = description.IsObject() ? description.Find(L"parameters") : nullptr;
  if (!parameters || !parameters->IsArray()) return false;
  return std::ranges::any_of(parameters->items(), [&](const Json& item) {
    return item.IsObject() && EqualsNoCase(item.Get<std::wstring>(L"name"), parameter);
  });
}

Json ServiceTask::ParametersByName() const {
  Json by_name = Json::Object();
  const Json* parameters = description.IsObject() ? description.Find(L"parameters") : nullptr;
  if (!parameters || !parameters->IsArray()) return by_name;
  for (const Json& item : parameters->items()) {
    const std::wstring name = item.IsObject() ? item.Get<std::wstring>(L"name") : std::wstring();
    if (!name.empty() && !by_name.Has(name)) by_name.Set(name, item);
  }
  return by_name;
}

ServiceTask ConnectRoutingService(ServiceNetworkDescription& source, const ServiceTaskNames& names,
                                  const PropertySet* connection) {
  std::wstring url = source.service_url.empty() ? source.portal_url : source.service_url;
  if (url.empty() || !(StartsWithNoCase(url, L"https://") || StartsWithNoCase(url, L"http://")))
    throw HrException(E_UNEXPECTED);
  // An address without a GP server is a portal's, whose helper service of the kind runs the task.
  if (url.rfind(kGPServer) == std::wstring::npos) {
    const std::optional<std::wstring> helper = GetRoutingServiceGPServerUrl(url, names.helper_service);
    if (!helper || helper->empty()) {
      throw HrException(E_FAIL, Message::PortalWithoutWebTool(ShownAddress(url), names.solver_name));
    }
    if (source.portal_url.empty()) source.portal_url = url;
    url = source.service_url = *helper;
  }
  // A service address is cut where the services end; the task follows its GP server.
  const std::optional<ServiceAddress> address = ServiceAddress::Split(url);
  if (!address) throw HrException(E_INVALIDARG);
  const std::wstring_view task_name = names.task;
  ServiceTask task{.name = std::wstring(task_name)};
  const gp::PortalSignIn sign_in = SignInOf(source, connection);
  try {
    task.server = gp::GPServer::Open(sign_in, ReachableServicesRoot(address->services_root), address->service_name);
    task.description = task.server->TaskInfo(task_name);
  } catch (const HrException& error) {
    const auto [code, description] = FailureTexts(error);
    throw HrException(error.Code(), gp::Error(gp::msg::kServiceNotConnected, code, description).text);
  }
  task.rest_version = ReadServiceRestVersion(*task.server);
  // The data source answers for the service's defaults, such as that of "Locate_Settings".
  const Json parameters = task.ParametersByName();
  for (const auto& [name, parameter] : parameters.members()) {
    if (!source.tool_parameters.Has(name)) source.tool_parameters.Set(name, parameter);
  }
  return task;
}

// Job results

ServiceJobResult::ServiceJobResult(std::vector<gp::JobOutput> outputs, gp::JobStatus status)
    : outputs_(std::move(outputs)), status_(status), local_files_(outputs_.size()) {}

std::optional<size_t> ServiceJobResult::Find(std::wstring_view name) const {
  for (size_t i = 0; i < outputs_.size(); ++i) {
    if (EqualsNoCase(outputs_[i].name, name)) return i;
  }
  return std::nullopt;
}

std::filesystem::path ServiceJobResult::LocalFile(size_t output) const {
  return output < local_files_.size() ? local_files_[output] : std::filesystem::path();
}

void ServiceJobResult::FetchDataFiles(gp::GPServer& server, Messages& messages) {
  for (size_t i = 0; i < outputs_.size(); ++i) {
    if (outputs_[i].file_url.empty()) continue;
    if (!folder_) folder_.emplace();
    const std::filesystem::path target = folder_->path() / DataFileName(outputs_[i], i);
    try {
      server.Download(outputs_[i].file_url, target);
      local_files_[i] = target;
    } catch (const HrException& error) {
      messages.AddWarning(Format(L"The file of the output \"{}\" could not be fetched from the routing service: {}",
                                 outputs_[i].name, error.GetErrorDescription()));
    }
  }
}

// Jobs

namespace {

/// The cancel that the server's requests watch for as long as it lives; none afterwards.
class CancelOfRequests {
 public:
  CancelOfRequests(gp::GPServer& server, TrackCancel* cancel) : server_(server) { server_.SetCancel(cancel); }
  CancelOfRequests(const CancelOfRequests&) = delete;
  CancelOfRequests& operator=(const CancelOfRequests&) = delete;
  ~CancelOfRequests() { server_.SetCancel(nullptr); }

 private:
  gp::GPServer& server_;
};

/// One job of a solver object, from its submission to its results.
class SolverObjectJob {
 public:
  SolverObjectJob(ServiceConnectionContext& job, Messages& messages) : job_(job), messages_(messages) {}

  HRESULT Run(const std::vector<gp::JobInput>& inputs, Ref<ServiceJobResult>& result) {
    if (!job_.server) throw HrException(E_UNEXPECTED);
    options_.output_reference = job_.layer_reference;
    Submit(inputs);
    const JobStatus status = Poll();
    AppendJobMessages();
    job_.final_status = status;
    job_.job_results.clear();
    job_.has_job_results = false;
    if (status != JobStatus::kSucceeded) {
      if (!job_gave_error_) messages_.Add(UnsolvedJobEnd(job_id_, status));
      result = Make<ServiceJobResult>(std::vector<gp::JobOutput>{}, JobStatus::kFailed);
      return S_FALSE;
    }
    job_.job_results = FetchResults();
    job_.has_job_results = true;
    result = Make<ServiceJobResult>(job_.job_results, status);
    result->FetchDataFiles(*job_.server, messages_);
    return S_OK;
  }

 private:
  void Submit(const std::vector<gp::JobInput>& inputs) {
    try {
      // The user's cancel stops the submission, and nothing after it: a job that the service has runs to its own end,
      // and the cancel never reaches the service.
      const CancelOfRequests submitting(*job_.server, job_.cancel);
      job_id_ = job_.server->SubmitJob(job_.task_name, inputs, options_);
    } catch (const HrException& error) {
      const auto [code, description] = FailureTexts(error);
      throw HrException(error.Code(), gp::Error(gp::msg::kServiceJobNotSubmitted, code, description).text);
    }
    messages_.Add(gp::Info(gp::msg::kServiceJobSubmitted, job_id_));
  }

  JobStatus Poll() {
    milliseconds waited{0};
    milliseconds back_off{0};
    int failures = 0;
    for (;;) {
      const milliseconds interval = PollInterval(waited);
      http::Sleep(interval + back_off);
      waited += interval;
      try {
        const JobStatus status = job_.server->Status(job_.task_name, job_id_);
        failures = 0;
        back_off = milliseconds{0};
        if (EndsPolling(status)) return status;
      } catch (const HrException& error) {
        const auto [code, description] = FailureTexts(error);
        messages_.Add(gp::Warning(gp::msg::kServiceJobStatusUnread, code, description));
        if (++failures == kStatusFailuresThatEndTheRun) {
          throw HrException(error.Code(),
                            Format(L"Failed to get the job status for the routing service. Code: {}, Description: "
                                   L"\"{}\".",
                                   code, description));
        }
        back_off = StatusBackOff(failures);
      }
    }
  }

  void AppendJobMessages() {
    std::vector<gp::JobMessage> job_messages;
    try {
      job_messages = job_.server->Messages(job_.task_name, job_id_);
    } catch (const HrException&) {
      return;  // The job's own messages are extra; its outcome stands without them.
    }
    for (const gp::JobMessage& message : job_messages) {
      if (message.type == 2) job_gave_error_ = true;
      messages_.Add(SeverityOfJobMessage(message.type), 0, message.text);
    }
  }

  std::vector<gp::JobOutput> FetchResults() {
    for (int failures = 1;; ++failures) {
      try {
        return job_.server->Results(job_.task_name, job_id_, options_);
      } catch (const HrException& error) {
        const auto [code, description] = FailureTexts(error);
        messages_.Add(gp::Warning(gp::msg::kServiceJobResultsUnread, code, description));
        // The last attempt, too, is given its pause before the run gives up.
        http::Sleep(ResultBackOff(failures));
        if (failures == kResultAttempts) {
          throw HrException(error.Code(),
                            Format(L"Failed to get the job results for the routing service. Code: {}, Description: "
                                   L"\"{}\".",
                                   code, description));
        }
      }
    }
  }

  ServiceConnectionContext& job_;
  Messages& messages_;
  gp::ResultOptions options_;
  std::wstring job_id_;
  bool job_gave_error_ = false;
};

}  // namespace

HRESULT RunSolverObjectJob(ServiceConnectionContext& job, const std::vector<gp::JobInput>& inputs, Messages& messages,
                           Ref<ServiceJobResult>& result) {
  return SolverObjectJob(job, messages).Run(inputs, result);
}

}  // namespace kovu
