#include "travexor/gptools/network_dataset/turn_class_outputs.h"

#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "platform/geoprocessing/environment.h"
#include "platform/network/source_guard.h"
#include "platform/store/catalog.h"
#include "platform/store/name_rules.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/output_classes.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"

namespace kovu {
namespace {

constexpr std::wstring_view kShapefileExtension = L".shp";

}  // namespace

void CheckMaximumEdges(gp::Parameter& maximum_edges) {
  if (maximum_edges.IsEmpty()) return;
  const int32_t count = maximum_edges.Long().value_or(0);
  if (count < kFewestTurnEdges || count > kMostTurnEdges) {
    maximum_edges.SetError(gp::msg::kMaximumEdgesOutOfRange, kFewestTurnEdges, kMostTurnEdges);
  }
}

int32_t MaximumEdgesOf(const gp::Parameter& maximum_edges) {
  return maximum_edges.IsEmpty() ? kDefaultTurnEdges : maximum_edges.Long().value_or(kDefaultTurnEdges);
}

std::wstring TurnClassPath(std::wstring_view container, std::wstring_view name) {
  std::wstring path = std::wstring(container);
  while (!path.empty() && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
  path += L"/";
  path += name;
  if (HoldsShapefiles(container) && !EndsWithNoCase(name, kShapefileExtension)) path += kShapefileExtension;
  return path;
}

bool HoldsShapefiles(std::wstring_view container) {
  const std::optional<CatalogItem> place = FindCatalogItem(container);
  return place && !place->dataset && place->workspace->Kind() == WorkspaceKind::kFolder;
}

bool CheckTurnClassName(gp::Parameter& name, bool may_be_shapefile) {
  if (name.IsEmpty()) return true;
  const std::wstring text = name.Text();
  try {
    CheckDatasetName(text);
  } catch (const HrException& refused) {
    name.message = GPMessage{Severity::kError, 0, refused.GetErrorDescription()};
    return false;
  }
  // A turn class is a network source, whose name goes into where clauses and lists parted by ";", as the other
  // classes that the tools make do. In a folder the name may carry the extension of its shapefile; in a database the
  // extension is part of the name, and its "." is refused with it.
  const std::wstring_view stem = may_be_shapefile && EndsWithNoCase(text, kShapefileExtension)
                                     ? std::wstring_view(text).substr(0, text.size() - kShapefileExtension.size())
                                     : text;
  if (IsValidTableName(stem)) return true;
  name.SetError(gp::msg::kValueInvalid, text, kOutputNameRules);
  return false;
}

bool DatasetExists(std::wstring_view path) {
  try {
    const std::optional<CatalogItem> item = FindCatalogItem(path);
    return item && item->dataset;
  } catch (const HrException&) {
    return false;
  }
}

void MarkExistingOutput(gp::Parameter& parameter, std::wstring_view path, const gp::Environment& environment) {
  if (!DatasetExists(path)) return;
  // What no output replaces is said as such, with --overwrite or without.
  try {
    const Ref<Dataset> existing = OpenDataset(path);
    RequireReplaceableTable(*existing->GetWorkspace(), existing->Entry(), path);
  } catch (const HrException& refused) {
    if (refused.Code() == store_error::kAlreadyExists) {
      parameter.message = GPMessage{Severity::kError, 0, refused.GetErrorDescription()};
      return;
    }
  }
  parameter.message = gp::ExistingOutput(gp::msg::kDatasetExists, environment.overwrite_outputs, path);
}

void DeleteExistingOutput(std::wstring_view path, const gp::Parameter& name, const gp::Environment& environment) {
  if (!DatasetExists(path)) return;
  const Ref<Dataset> existing = OpenDataset(path);
  NamingParameter(name, [&] {
    RequireReplaceableTable(*existing->GetWorkspace(), existing->Entry(), path);
    if (!environment.overwrite_outputs) throw gp::ToolError(gp::ExistingOutput(gp::msg::kDatasetExists, false, path));
  });
  try {
    existing->Delete();
  } catch (const HrException&) {
    throw gp::ToolError(gp::msg::kCannotDeleteOutput, path);
  }
}

gp::ToolError CancelledRun() {
  return gp::ToolError({Severity::kAbort, E_ABORT, std::wstring(Message::CancelledFunction)}, E_ABORT);
}

Ref<IGPNetworkDatasetUtilities2> CreateNetworkDatasetUtilities() {
  return Create<IGPNetworkDatasetUtilities2>(CLSID_GPNetworkDatasetUtilities);
}

}  // namespace kovu
