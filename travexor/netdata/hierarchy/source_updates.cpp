/*
 * Writes the generated levels, boundary marks, subgraphs and beacon values into the rows of the
 * edge features. MapFeaturesToEdges ties features to edge numbers; UpdateSourceFeatureFields takes
 * such a map, loads the beacon cache, opens an edit session and goes through the edge sources one
 * by one. One SourceFieldUpdate serves all sources, so its row counts run on from table to table.
 * Edge numbers in the map start at 1, which leaves 0 to mean that a feature has no edge.
 */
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
    // An exception that left a destructor would end the program, so a failed stop is swallowed.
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
  // Without this call the destructor discards the rows written since the last save.
  void Finish() { workspace_.StopEditing(true); }

 private:
  Workspace& workspace_;
};

// Positions in one table, looked up anew for each source. The entries of beacons follow the order
// of the beacon fields, and WriteBeaconValues pairs the two by that order.
struct FieldColumns {
  int hierarchy = -1;
  int boundary = -1;
  int subgraph = -1;
  std::vector<int> beacons;
};

// Throws on a missing column, so a source is refused before any of its rows is changed.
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

// The ID column is included because UpdateRow finds the edge through the row's ID. A column that
// UpdateRow comes to use has to be named here as well.
std::wstring SubfieldsOf(const Table& table, const std::vector<BeaconField>& beacon_fields) {
  std::wstring fields = table.IdFieldName();
  for (const std::wstring_view name : {kHierarchyField, kBoundaryField, kSubgraphField}) {
    fields += L",";
    fields += name;
  }
  for (const BeaconField& field : beacon_fields) fields += L"," + field.name;
  return fields;
}

/// The beacon fields of the cache's impedances and beacons, once the cache holds its values. A cache that was never
/// initialised has no beacons and nothing to load.
std::vector<BeaconField> LoadBeaconFields(BeaconCache& cache, const HierarchyLog& log) {
  if (cache.IsInitialized()) cache.Load(log);
  std::vector<BeaconImpedance> impedances;
  for (size_t i = 0; i < cache.ImpedanceCount(); ++i) impedances.push_back(cache.Impedance(i));
  return BeaconFields(impedances, cache.BeaconCount());
}

/// The level written for an edge that has none: the lowest of the network, at least 1.
int8_t LowestLevel(const EdgeHierarchy& hierarchy) {
  // A higher number is a lower level, hence the maximum: levels {1, 3, 2} give 3, and levels that
  // are all 0 give 1.
  return hierarchy.levels.empty() ? int8_t{kTopLevel}
                                  : std::max(*std::ranges::max_element(hierarchy.levels), int8_t{1});
}

void LogSourceUpdateProgress(const HierarchyLog& log, int64_t examined, int64_t updated) {
  if (updated % kProgressStep != 0) return;
  log.Write(L"Source features examined: " + std::to_wstring(examined) + L", source features updated: " +
            std::to_wstring(updated));
}

using EdgesOfFeatures = boost::unordered_flat_map<int64_t, int32_t>;

/// Writes the levels, boundaries, subgraphs and beacon values of the edges into the rows of their features, and
/// counts the rows it examines and updates over all sources.
class SourceFieldUpdate {
 public:
  SourceFieldUpdate(const EdgeHierarchy& hierarchy, const BeaconCache& cache,
                    const std::vector<BeaconField>& beacon_fields, const HierarchyLog& log)
      : hierarchy_(hierarchy),
        cache_(cache),
        beacon_fields_(beacon_fields),
        log_(log),
        lowest_(LowestLevel(hierarchy)) {}

  /// Updates every row of a source, in slices of the save step so that no save falls inside a cursor.
  void UpdateSource(Table& table, const EdgesOfFeatures* edges, SavedInSteps& session, int64_t save_step) {
    const FieldColumns columns = FindColumns(table, beacon_fields_);
    const std::vector<int64_t> ids = table.SelectIds();
    for (size_t begin = 0; begin < ids.size(); begin += static_cast<size_t>(save_step)) {
      // With 1,200,000 rows and a step of 500,000, saves come before the second and third slices;
      // the last 200,000 rows wait for a later save or for Finish.
      if (begin > 0) session.Save();
      const size_t end = std::min(ids.size(), begin + static_cast<size_t>(save_step));
      QueryFilter slice{.fields = SubfieldsOf(table, beacon_fields_),
                        .ids = std::vector<int64_t>(ids.begin() + static_cast<ptrdiff_t>(begin),
                                                    ids.begin() + static_cast<ptrdiff_t>(end))};
      for (Row& row : table.Update(slice)) {
        ++examined_;
        // Called between the two counts, so the first progress line reports 1 examined and 0
        // updated, and the next 10,001 and 10,000.
        LogSourceUpdateProgress(log_, examined_, updated_);
        UpdateRow(row, columns, edges);
        ++updated_;
      }
    }
  }

 private:
  void UpdateRow(Row& row, const FieldColumns& columns, const EdgesOfFeatures* edges) const {
    // Stays 0 for a feature without an edge, and the two writers then look at slot 0.
    int32_t edge = 0;
    if (edges != nullptr) {
      if (const auto found = edges->find(row.Id()); found != edges->end()) edge = found->second;
    }
    WriteBeaconValues(row, columns, static_cast<size_t>(edge));
    WriteLevels(row, columns, edge);
    row.Store();
  }

  /// Writes each beacon field whose value differs from the cache's, or is null.
  void WriteBeaconValues(Row& row, const FieldColumns& columns, size_t slot) const {
    for (size_t f = 0; f < beacon_fields_.size(); ++f) {
      const BeaconField& field = beacon_fields_[f];
      const std::vector<int32_t>& values = cache_.Values(field.impedance, field.beacon);
      // Each edge has two neighbouring values, the one at its from junction first: edge 3 reads
      // positions 6 and 7. A position past the end gives -1.
      const size_t at = 2 * slot + (field.at_from_junction ? 0 : 1);
      const int32_t value = at < values.size() ? values[at] : -1;
      // The null test comes first, so Int is asked only for a column that holds a value.
      if (row.IsNull(columns.beacons[f]) || row.Int(columns.beacons[f]) != value) row.Set(columns.beacons[f], value);
    }
  }

  void WriteLevels(Row& row, const FieldColumns& columns, int32_t edge) const {
    const auto slot = static_cast<size_t>(edge);
    const int8_t level = slot < hierarchy_.levels.size() ? hierarchy_.levels[slot] : int8_t{-1};
    const auto boundary = hierarchy_.boundary.find(static_cast<uint32_t>(edge));
    const uint32_t subgraph = slot < hierarchy_.subgraphs.size() ? hierarchy_.subgraphs[slot] : kNoSubgraph;
    // A level of 0 or below counts as none, as does a slot beyond the array; both get lowest_.
    row.Set(columns.hierarchy, static_cast<int32_t>(level > 0 ? level : lowest_));
    row.Set(columns.boundary, boundary != hierarchy_.boundary.end() ? static_cast<int32_t>(boundary->second) : 0);
    row.Set(columns.subgraph, static_cast<int32_t>(subgraph));
  }

  const EdgeHierarchy& hierarchy_;
  const BeaconCache& cache_;
  const std::vector<BeaconField>& beacon_fields_;
  const HierarchyLog& log_;
  const int8_t lowest_;
  int64_t examined_ = 0;
  int64_t updated_ = 0;
};

}  // namespace

FeatureEdges MapFeaturesToEdges(const NetworkDataset& network) {
  FeatureEdges map;
  const Graph& graph = network.graph();
  for (const NetworkSource& source : network.schema().sources) {
    // Gives every edge source an entry, even one that has no edges in the graph.
    if (source.element_type() == ElementType::kEdge) map[source.id];
  }
  for (EdgeIndex edge = 0; edge < graph.EdgeCount(); ++edge) {
    // Where several edges come from one feature, the first stays: edges at indexes 4 and 9 leave
    // the feature with number 5.
    map[static_cast<int32_t>(graph.edge_source[edge])].try_emplace(graph.edge_oid[edge],
                                                                   static_cast<int32_t>(edge + 1));
  }
  return map;
}

void UpdateSourceFeatureFields(NetworkDataset& network, const FeatureEdges& feature_edges,
                               const EdgeHierarchy& hierarchy, BeaconCache& cache, const HierarchyLog& log) {
  const std::vector<BeaconField> beacon_fields = LoadBeaconFields(cache, log);
  SourceFieldUpdate update(hierarchy, cache, beacon_fields, log);
  // A count of 1,000,000 levels gives a step of 500,000, since a fifth is only 200,000; 10,000,000
  // levels give 2,000,000.
  const int64_t save_step = std::max(kLeastSaveStep, static_cast<int64_t>(hierarchy.levels.size()) / 5);
  log.Write(L"Updating source feature field values");
  // Opened after the cache is loaded, so a failure while loading leaves no edit session to
  // abandon.
  SavedInSteps session(*network.GetWorkspace());
  for (const NetworkSource& source : network.schema().sources) {
    if (source.element_type() != ElementType::kEdge) continue;
    const Ref<Table> table = network.SourceTable(source.id);
    const auto edges_of_source = feature_edges.find(source.id);
    update.UpdateSource(*table, edges_of_source == feature_edges.end() ? nullptr : &edges_of_source->second, session,
                        save_step);
  }
  session.Finish();
}

}  // namespace kovu::hierarchy
