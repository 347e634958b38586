#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/framework/files.h"
#include "platform/geoprocessing/gp_server.h"
#include "travexor/interfaces/enums/solver_settings.h"

// The route data file that a route or closest-facility job of an older routing service returns: a ZIP archive of a
// file database with the routes' directions. The layer's route class keeps a copy of it.
namespace kovu {

struct IRZContext;
class Workspace;

/// A downloaded route data archive in a private folder of its own, which goes with it.
struct DownloadedRouteData {
  TemporaryFolder folder;
  std::filesystem::path archive;
};

/// Where the route data file is among a job's outputs: 6 for routes and vehicle routing, 5 for closest facility.
/// Throws E_UNEXPECTED for other kinds.
size_t RouteDataOutputPosition(SolverKind kind);

/// Fetches the job's route data file from the server into a private folder and keeps it with the route class of the
/// context ("Routes" or "CFRoutes"). Null when that output is no data file. The file's name is ours, never one that
/// the server's address gives.
std::unique_ptr<DownloadedRouteData> DownloadAndSaveRouteData(gp::GPServer& server,
                                                              const std::vector<gp::JobOutput>& outputs,
                                                              SolverKind kind, IRZContext& context);

/// Drops the route data that the route class keeps; nothing when it keeps none.
void ClearSavedRouteData(SolverKind kind, IRZContext& context);

/// Extracts the archive into its own folder and opens the one file database (".lms") at its top. An archive whose
/// entries would leave that folder is refused before anything is extracted; one that cannot be opened leaves nothing
/// that this made, nor the folder when this made it.
Ref<Workspace> OpenRouteDataWorkspace(const std::filesystem::path& archive);

}  // namespace kovu
