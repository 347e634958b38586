#include "travexor/gptools/network_dataset/build_network.h"

#include <algorithm>
#include <ranges>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/property_set.h"
#include "platform/network/connected_parts.h"
#include "platform/network/network_dataset.h"
#include "platform/store/edit_scope.h"
#include "platform/store/errors.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/service_area_index.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

constexpr HRESULT kSchemaLockConflict = MakeHResult(0x80040216);
constexpr HRESULT kSchemaTooNew = MakeHResult(0x80040221);

/// The number of the message that says why the network cannot be built; 0 when it can.
int32_t BuildObstacle(const NetworkSchema& network) {
  const bool lacks_vbscript = std::getenv("WINEPREFIX") != nullptr;
  for (const NetworkAttribute& attribute : network.attributes) {
    if (lacks_vbscript && attribute.UsesScriptLanguage(L"VBScript")) return msg::kVBScriptNotAvailable;
    if (attribute.HasUnsupportedEvaluator(UnsupportedEvaluator::Kind::kScript)) return msg::kCannotBuildScriptEvaluator;
  }
  if (network.network_type == NetworkType::kShapefile) return msg::kCannotBuildShapefileNetwork;
  return network.buildable ? 0 : msg::kNetworkNotBuildable;
}

Ref<NetworkDataset> Open(const NetworkDescription& description, Messages& messages) {
  try {
    return OpenNetworkDataset(description.catalog_path);
  } catch (const HrException&) {
    messages.Add(gp::Error(msg::kCannotOpen, description.name));
    throw;
  }
}

void Build(NetworkDataset& network, gp::Execution& run) {
  try {
    network.Build(&run.track_cancel);
  } catch (const HrException& failure) {
    const HRESULT code = failure.Code();
    run.messages.Add(gp::Error(msg::kBuildFailed));
    if (code == kSchemaLockConflict || code == store_error::kLocked) run.messages.Add(gp::Error(msg::kCannotLock));
    if (code == kSchemaTooNew) run.messages.Add(gp::Error(msg::kNetworkSchemaTooNew));
    throw;
  } catch (const std::bad_alloc&) {
    run.messages.Add(gp::Error(msg::kBuildFailed));
    throw HrException(E_OUTOFMEMORY, L"The computer has too little memory free to build the network.");
  }
}

/// Makes the service-area index that the template asks for: a table for each edge source, the metadata that places
/// its grid, and every row, all or nothing. A network that cannot hold one stays without it, and the build says why.
void MakeServiceAreaIndex(NetworkDataset& network, Messages& messages) {
  const auto cannot_hold_one = [&] { messages.Add(gp::Warning(msg::kServiceAreaIndexNotMade)); };
  const Ref<SpatialReference> reference = network.GetSpatialReference();
  if (!reference->IsGeographic() && !reference->IsProjected()) return cannot_hold_one();
  const auto index = Create<IServiceAreaIndex>(CLSID_ServiceAreaIndex);
  EditScope edit(network.GetWorkspace().get());
  Ref<StringArray> tables;
  Check(index->CreateIndexTables(&network, &network.schema().sources, &tables));
  if (tables->empty()) return cannot_hold_one();
  Ref<PropertySet> metadata;
  if (Check(index->CreateIndexMetadata(network.Describe().get(), network.GetWorkspace().get(), &metadata)) == S_FALSE) {
    return cannot_hold_one();
  }
  network.StoreServiceAreaIndexMetadata(*metadata);
  bool indexed = false;
  Check(index->OpenIndex(&network, &indexed));
  if (Check(index->RebuildIndex()) == S_FALSE) return cannot_hold_one();
  edit.Commit();
}

/// Whether every edge source of the network has its table of the service-area index, as an index that can be opened
/// has.
bool HasServiceAreaIndexTables(IServiceAreaIndex& index, const NetworkDataset& network) {
  Ref<StringArray> names;
  Check(index.GetIndexTableNames(network.Id(), &network.schema().sources, &names));
  Workspace& workspace = *network.GetWorkspace();
  return !names->empty() && std::ranges::all_of(names->Items(), [&](const std::wstring& name) {
    return workspace.FindTable(name) != nullptr;
  });
}

/// Whether the index refused to open as damaged, as its error info tells by naming the index's interface; a failure
/// of the store, such as a locked or unreadable file, does not.
bool RefusedAsDamaged(HRESULT opened) {
  if (!Failed(opened)) return false;
  std::optional<ErrorInfo> info = GetErrorInfo();
  const bool damaged = info && info->code == opened && info->interface_id == IServiceAreaIndex::kIid;
  SetErrorInfo(std::move(info));
  return damaged;
}

/// A network that carries a service-area index gets it brought up to date with what the build took in, and one whose
/// template asks for an index gets one. A build takes in the whole network, so the index is written anew.
void KeepServiceAreaIndex(NetworkDataset& network, Messages& messages) {
  const bool wanted = network.schema().service_area_index;
  if (!FindClass(CLSID_ServiceAreaIndex)) {
    if (wanted) NotAvailable(L"the service-area index");
    return;
  }
  const auto index = Create<IServiceAreaIndex>(CLSID_ServiceAreaIndex);
  // The index holds nothing but the cells of the network's lines. Where its tables are there but the metadata that
  // places its grid cannot be read, or places none on which the data has cells, it cannot be opened, and no build
  // would bring it up to date: it is made anew.
  bool indexed = false;
  const HRESULT opened = index->OpenIndex(&network, &indexed);
  if (RefusedAsDamaged(opened) && HasServiceAreaIndexTables(*index, network)) {
    messages.Add(gp::Warning(msg::kServiceAreaIndexMadeAnew, network.schema().name));
    return MakeServiceAreaIndex(network, messages);
  }
  Check(opened);
  if (indexed) {
    Check(index->UpdateIndex(MakeEnvelope(network.Extent(), network.GetSpatialReference()).get()));
  } else if (wanted) {
    MakeServiceAreaIndex(network, messages);
  }
}

/// "1,433": the counts of a large network are read at a glance.
std::wstring CountText(uint32_t count) {
  std::wstring digits = std::to_wstring(count);
  for (auto at = static_cast<ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, 1, L',');
  return digits;
}

/// Parts that no road joins are usually a fault in the sources, and show only as routes that are not found.
void ReportConnectedParts(const NetworkDataset& network, Messages& messages) {
  const ConnectedParts parts = FindConnectedParts(network.graph());
  // A solve on it would fail as on a network that was never built.
  if (parts.edges == 0) return messages.Add(gp::Warning(msg::kNetworkWithoutEdges));
  if (parts.count <= 1) return;
  messages.Add(gp::Warning(msg::kNetworkInParts, CountText(parts.count), CountText(parts.largest_edges),
                           CountText(parts.edges)));
}

/// A cost that no edge can be travelled at, as when its speeds are texts, shows otherwise only as places that are not
/// located: every feature is in the error file, which reads as if a few were.
void ReportUntraversableCosts(const NetworkDataset& network, Messages& messages) {
  const AttributeValues& values = network.values();
  const Graph& graph = values.graph();
  if (graph.ArcCount() == 0) return;
  for (const NetworkAttribute& attribute : network.schema().attributes) {
    if (attribute.usage != AttributeUsage::kCost || attribute.HasUnsupportedEvaluator()) continue;
    const auto arcs = std::views::iota(Arc{0}, graph.ArcCount());
    if (std::ranges::none_of(arcs, [&](Arc arc) { return values.ArcValue(attribute.id, arc) >= 0; })) {
      messages.Add(gp::Warning(msg::kCostNowhereTraversable, attribute.name));
    }
  }
}

}  // namespace

gp::Parameters GPRZBuildNetwork::ParameterInfo() const {
  return {
      {kNetwork, Message::InputNetworkDataset, gp::NetworkDatasetLayerType()},
      {kOutput, Message::OutputNetworkDataset, gp::NetworkDatasetLayerType(), gp::kDerived},
      {kForceFullBuild, L"Force full build", gp::BooleanType(), gp::kOptional, L"NO_FORCE_FULL_BUILD",
       gp::MakeBooleanDomain(L"FORCE_FULL_BUILD", L"NO_FORCE_FULL_BUILD")},
  };
}

void GPRZBuildNetwork::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  gp::Parameter& input = parameters[kNetwork];
  Ref<NetworkDescription> network;
  if (Failed(ReportNetworkDatasetParameter(input, environment, network))) return;
  if (const int32_t obstacle = BuildObstacle(*network)) return input.SetError(obstacle);
  if (update_values) parameters[kOutput].CopyValue(input);
}

void GPRZBuildNetwork::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<NetworkDataset> network = Open(*RequireNetworkElement(parameters[kNetwork], run.environment), run.messages);
  if (network->GetWorkspace()->IsBeingEdited() && network->schema().schema_generation < kThirdSchemaGeneration) {
    throw gp::ToolError(msg::kCannotBuildWhileEditing);
  }
  Build(*network, run);
  KeepServiceAreaIndex(*network, run.messages);
  ReportConnectedParts(*network, run.messages);
  ReportUntraversableCosts(*network, run.messages);

  const std::filesystem::path errors = network->BuildErrorFile();
  if (exists(errors) && !is_empty(errors)) run.messages.Add(gp::Warning(msg::kBuildErrors, PathText(errors)));
}

}  // namespace kovu
