#include "travexor/gptools/helpers/service_route_data.h"

#include <set>

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/framework/zip_archive.h"
#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/context/class_helper.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/named_set.h"

namespace kovu {
namespace {

constexpr std::wstring_view kDatabaseExtension = L".lms";

const RoutingServiceKind& WithRouteData(SolverKind kind) {
  const RoutingServiceKind& service = RoutingServiceKindOf(kind);
  if (service.route_data_class.empty())
    throw HrException(E_UNEXPECTED, L"Only routes, closest facilities and vehicle routing have route data.");
  return service;
}

Ref<Table> RouteClassOf(SolverKind kind, IRZContext& context) {
  std::wstring_view name = WithRouteData(kind).route_data_class;
  Ref<INamedSet> classes = Get(&context, &IRZContext::get_Classes);
  if (!classes) throw HrException(E_UNEXPECTED, L"The analysis has no classes.");
  Ref<Table> table = As<Table>(Get(classes.get(), &INamedSet::get_ItemByName, name));
  if (!table) throw HrException(E_UNEXPECTED, L"The analysis has no class \"" + std::wstring(name) + L"\".");
  return table;
}

/// The folder that an archive is extracted into. Unless the extraction is kept, what it made goes again: the folder,
/// when it made that, or else the entries that the folder did not hold before.
class ExtractionFolder {
 public:
  explicit ExtractionFolder(std::filesystem::path path) : path_(std::move(path)) {
    made_ = std::filesystem::create_directory(path_);
    if (made_) return;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) held_before_.insert(entry.path());
  }
  ExtractionFolder(const ExtractionFolder&) = delete;
  ~ExtractionFolder() {
    if (kept_) return;
    std::error_code ignored;
    if (made_) {
      std::filesystem::remove_all(path_, ignored);
      return;
    }
    std::vector<std::filesystem::path> extracted;
    for (auto entry = std::filesystem::directory_iterator(path_, ignored);
         entry != std::filesystem::directory_iterator(); entry.increment(ignored)) {
      if (!held_before_.contains(entry->path())) extracted.push_back(entry->path());
    }
    for (const std::filesystem::path& entry : extracted) std::filesystem::remove_all(entry, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool made_ = false;
  std::set<std::filesystem::path> held_before_;
  bool kept_ = false;
};

}  // namespace

size_t RouteDataOutputPosition(SolverKind kind) { return WithRouteData(kind).route_data_output; }

std::unique_ptr<DownloadedRouteData> DownloadAndSaveRouteData(gp::GPServer& server,
                                                              const std::vector<gp::JobOutput>& outputs,
                                                              SolverKind kind, IRZContext& context) {
  const size_t position = RouteDataOutputPosition(kind);
  if (position >= outputs.size() || !EqualsNoCase(outputs[position].data_type, L"DataFile")) return nullptr;
  const std::wstring& location = outputs[position].file_url;
  if (location.empty()) throw HrException(E_FAIL, L"The route data file of the service has no address.");
  auto downloaded = std::make_unique<DownloadedRouteData>();
  downloaded->archive = downloaded->folder.path() / "RouteData.zip";
  server.Download(location, downloaded->archive);
  Ref<Table> route_class = RouteClassOf(kind, context);
  Check(Make<RZClassHelper>()->SetRouteData(route_class.get(), PathText(downloaded->archive)));
  return downloaded;
}

void ClearSavedRouteData(SolverKind kind, IRZContext& context) {
  Ref<Table> route_class = RouteClassOf(kind, context);
  // A class held in memory, as a script's analysis holds its classes, has no route data saved with it.
  if (Is<IRZClassImpl>(route_class.get())) return;
  Check(Make<RZClassHelper>()->RemoveRouteData(route_class.get()));
}

Ref<Workspace> OpenRouteDataWorkspace(const std::filesystem::path& archive) {
  ExtractionFolder folder(archive.parent_path() / (archive.stem().string() + "_extracted"));
  ExtractZip(archive, folder.path());
  std::vector<std::filesystem::path> databases;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (entry.is_directory() && !entry.is_symlink() && EndsWithNoCase(PathText(entry.path()), kDatabaseExtension))
      databases.push_back(entry.path());
  if (databases.size() != 1) throw HrException(E_UNEXPECTED, L"The route data archive holds no single file database.");
  Ref<Workspace> workspace = OpenWorkspace(PathText(databases.front()));
  folder.Keep();
  return workspace;
}

}  // namespace kovu
