#include "travexor/netdata/hierarchy/source_updates.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/network/network_dataset.h"
#include "platform/store/cursor.h"
#include "travexor/netdata/hierarchy/beacon_cache.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"
#include "travexor/netdata/hierarchy/schema_update.h"

namespace kovu::hierarchy {
namespace {

constexpr int64_t kLeastSaveStep = 500000;
constexpr int64_t kProgressStep = 10000;

/// An edit session that is saved in steps, and abandoned without saving when it ends unsaved.
class SavedInSteps {
 public:
  explicit SavedInSteps(Workspace& workspace) : workspace_(workspace) { workspace_.StartEditing(false); }
  SavedInSteps(const SavedInSteps&) = delete;
  ~SavedInSteps() {
    if (!workspace_.IsBeingEdited()) return;
    try {
      workspace_.StopEditing(false);
    } catch (...) {
      // the failure that brought us here is the one to report
    }
  }

  void Save() {
    workspace_.StopEditing(true);
    workspace_.StartEditing(false);
  }
  void Finish() { workspace_.StopEditing(true); }

 private:
  Workspace& workspace_;
};

struct FieldColumns {
  int hierarchy = -1;
  int boundary = -1;
  int subgraph = -1;
  std::vector<int> beacons;
};

FieldColumns FindColumns(const Table& table, const std::vector<BeaconField>& beacon_fields) {
  FieldColumns columns{
      table.FindField(kHierarchyField), table.FindField(kBoundaryField), table.FindField(kSubgraphField), {}};
  if (columns.hierarchy < 0 || columns.boundary < 0 || columns.subgraph < 0) {
    throw HrException(E_UNEXPECTED, L"An edge source lacks the hierarchy fields.");
  }
  for (const BeaconField& field : beacon_fields) {
    columns.beacons.push_back(table.FindField(field.name));
    if (columns.beacons.back() < 0) throw HrException(E_UNEXPECTED, L"An edge source lacks a beacon field.");
  }
  return columns;
}

std::wstring SubfieldsOf(const Table& table, const std::vector<BeaconField>& beacon_fields) {
  std::wstring fields = table.IdFieldName();
  for (const std::wstring_view name : {kHierarchyField, kBoundaryField, kSubgraphField}) {
    fields += L",";
    fields += name;
  }
  for (const BeaconField& field : beacon_fields) fields += L"," + field.name;
  return fields;
}

}  // namespace

FeatureEdges MapFeaturesToEdges(const NetworkDataset& network) {
  FeatureEdges map;
  const Graph& graph = network.graph();
  for (const NetworkSource& source : network.schema().sources) {
    if (source.element_type() == ElementType::kEdge) map[source.id];
  }
  for (EdgeIndex edge = 0; edge < graph.EdgeCount(); ++edge) {
    map[static_cast<int32_t>(graph.edge_source[edge])].try_emplace(graph.edge_oid[edge],
                                                                   static_cast<int32_t>(edge + 1));
  }
  return map;
}

void UpdateSourceFeatureFields(NetworkDataset& network, const FeatureEdges& feature_edges,
                               const EdgeHierarchy& hierarchy, BeaconCache& cache, const HierarchyLog& log) {
  // Without beacons there is nothing to load.
  if (cache.IsInitialized()) cache.Load(log);
  std::vector<BeaconImpedance> impedances;
  for (size_t i = 0; i < cache.ImpedanceCount(); ++i) impedances.push_back(cache.Impedance(i));
  const std::vector<BeaconField> beacon_fields = BeaconFields(impedances, cache.BeaconCount());
  const int8_t lowest =
      hierarchy.levels.empty() ? int8_t{kTopLevel} : std::max(*std::ranges::max_element(hierarchy.levels), int8_t{1});
  const int64_t save_step = std::max(kLeastSaveStep, static_cast<int64_t>(hierarchy.levels.size()) / 5);
  log.Write(L"Updating source feature field values");

  const auto UpdateRow = [&](Row& row, const FieldColumns& columns,
                             const boost::unordered_flat_map<int64_t, int32_t>* edges) {
    int32_t edge = 0;
    if (edges != nullptr) {
      if (const auto found = edges->find(row.Id()); found != edges->end()) edge = found->second;
    }
    const auto slot = static_cast<size_t>(edge);
    for (size_t f = 0; f < beacon_fields.size(); ++f) {
      const BeaconField& field = beacon_fields[f];
      const std::vector<int32_t>& values = cache.Values(field.impedance, field.beacon);
      const size_t at = 2 * slot + (field.at_from_junction ? 0 : 1);
      const int32_t value = at < values.size() ? values[at] : -1;
      if (row.IsNull(columns.beacons[f]) || row.Int(columns.beacons[f]) != value) row.Set(columns.beacons[f], value);
    }
    const int8_t level = slot < hierarchy.levels.size() ? hierarchy.levels[slot] : int8_t{-1};
    const auto boundary = hierarchy.boundary.find(static_cast<uint32_t>(edge));
    const uint32_t subgraph = slot < hierarchy.subgraphs.size() ? hierarchy.subgraphs[slot] : kNoSubgraph;
    row.Set(columns.hierarchy, static_cast<int32_t>(level > 0 ? level : lowest));
    row.Set(columns.boundary, boundary != hierarchy.boundary.end() ? static_cast<int32_t>(boundary->second) : 0);
    row.Set(columns.subgraph, static_cast<int32_t>(subgraph));
    row.Store();
  };

  SavedInSteps session(*network.GetWorkspace());
  int64_t examined = 0;
  int64_t updated = 0;
  for (const NetworkSource& source : network.schema().sources) {
    if (source.element_type() != ElementType::kEdge) continue;
    const Ref<Table> table = network.SourceTable(source.id);
    const FieldColumns columns = FindColumns(*table, beacon_fields);
    const auto edges_of_source = feature_edges.find(source.id);
    // In slices of the save step, so that no save falls inside a cursor.
    const std::vector<int64_t> ids = table->SelectIds();
    for (size_t begin = 0; begin < ids.size(); begin += static_cast<size_t>(save_step)) {
      if (begin > 0) session.Save();
      const size_t end = std::min(ids.size(), begin + static_cast<size_t>(save_step));
      QueryFilter slice{.fields = SubfieldsOf(*table, beacon_fields),
                        .ids = std::vector<int64_t>(ids.begin() + static_cast<ptrdiff_t>(begin),
                                                    ids.begin() + static_cast<ptrdiff_t>(end))};
      for (Row& row : table->Update(slice)) {
        ++examined;
        if (updated % kProgressStep == 0) {
          log.Write(L"Source features examined: " + std::to_wstring(examined) + L", source features updated: " +
                    std::to_wstring(updated));
        }
        UpdateRow(row, columns, edges_of_source == feature_edges.end() ? nullptr : &edges_of_source->second);
        ++updated;
      }
    }
  }
  session.Finish();
}

}  // namespace kovu::hierarchy
