#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/geoprocessing/gp_server.h"

// The task of a routing service that a scripting solver object solves with, and the jobs that it runs there.

namespace kovu {

class Messages;
class PropertySet;
class ServiceNetworkDescription;
struct ServiceConnectionContext;

/// The task of a routing service that one solver object runs: the opened server, the task's description with its
/// parameters and their defaults as the service gives them, and the server's REST version. Made when the object is
/// bound to the service; binding it again replaces it.
struct ServiceTask {
  Ref<gp::GPServer> server;
  std::wstring name;
  /// {"name", "parameters": [{"name", "dataType", "direction", "defaultValue"}]}.
  Json description;
  double rest_version = 0;

  /// Whether the task has a parameter of this name, compared without regard to case.
  bool HasParameter(std::wstring_view parameter) const;
  /// The task's parameters as an object by name.
  Json ParametersByName() const;
};

/// What a solver object calls its task, the portal's helper service that runs it, and its own solver.
struct ServiceTaskNames {
  std::wstring task;            ///< Such as "FindRoutes".
  std::wstring helper_service;  ///< Such as "asyncRoute".
  std::wstring solver_name;
};

/// Opens the task of the service that `source` names and keeps the service's description of each of its parameters in
/// `source`. An address without a GP server is a portal's, whose helper service of the kind is then the service.
/// Inside a server it signs in as the caller of the request in hand. Elsewhere it signs in with the connection's "USER"
/// and "PASSWORD", for which the portal gives a token; else with its "externalToken" and "externalReferer"; else with
/// the settings' token. Throws E_UNEXPECTED for an address that is no URL, E_FAIL when the portal lacks the helper
/// service, E_INVALIDARG for an address that names no GP service, E_ACCESSDENIED when the portal refuses the user,
/// and the server's failure, with the reason, when the task cannot be had.
ServiceTask ConnectRoutingService(ServiceNetworkDescription& source, const ServiceTaskNames& names,
                                  const PropertySet* connection);

/// What a finished job of a routing service gave: its outputs in the task's order, and the data files among them,
/// fetched into a folder of their own that goes when the result does.
class ServiceJobResult final : public Object {
 public:
  ServiceJobResult(std::vector<gp::JobOutput> outputs, gp::JobStatus status);

  const std::vector<gp::JobOutput>& outputs() const { return outputs_; }
  gp::JobStatus status() const { return status_; }
  /// The position of the output of this name, compared without regard to case; none when the job gave none.
  std::optional<size_t> Find(std::wstring_view name) const;
  /// The local copy of an output's data file; empty when the output is no file or it could not be fetched.
  std::filesystem::path LocalFile(size_t output) const;

  /// Fetches every data file among the outputs from `server`. A file that cannot be fetched is left out, with a
  /// warning in `messages`.
  void FetchDataFiles(gp::GPServer& server, Messages& messages);

 private:
  std::vector<gp::JobOutput> outputs_;
  gp::JobStatus status_;
  std::vector<std::filesystem::path> local_files_;
  std::optional<TemporaryFolder> folder_;
};

/// Runs one job of a solver object's task and waits for its end. Polls at 1 s for the first 15 s of waiting, then at
/// 2 s up to a minute, then at 5 s; a failed status query warns and waits 2 s more, and 1 s more again for each further
/// one in a row up to 5 s, and the seventh in a row ends the run. A job that succeeds gives its outputs, read in up to
/// five attempts; one that ends otherwise gives none and S_FALSE. The user's cancel (the job's `cancel`) stops the
/// submission, with E_ABORT; once the service has the job, no cancel stops the run or the job.
/// The job's messages go into `messages`. Throws, with the reason, when the job cannot be submitted, its status cannot
/// be had or its results cannot be read.
HRESULT RunSolverObjectJob(ServiceConnectionContext& job, const std::vector<gp::JobInput>& inputs, Messages& messages,
                           Ref<ServiceJobResult>& result);

}  // namespace kovu
