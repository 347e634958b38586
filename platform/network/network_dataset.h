#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network/attribute_values.h"
#include "platform/network/build_record.h"
#include "platform/network/coverage_bitmap.h"
#include "platform/network/elements.h"
#include "platform/network/errors.h"
#include "platform/network/network_description.h"
#include "platform/store/workspace.h"

namespace kovu {

namespace network_builder {
struct BuiltNetwork;
}

class ForwardStar;
class GraphFile;
class Hierarchy;
class LiveSpeeds;
class LiveTrafficFolder;
class PropertySet;
class RouteIndexDraft;
class TrackCancel;

/// An open network dataset. It keeps the build that it found on opening, until it is built or refreshed itself, and it
/// reads the graph only when that is first needed. Each opening gives a new object with its own parameter values.
///
/// Like its workspace it serves one thread at a time, but the schema, the graph, the values and the look-ups of
/// elements may be used from many. What needs the graph throws kNetworkNotBuilt for a network that was never built.
class NetworkDataset final : public Object, public Dataset {
 public:
  /// See OpenNetworkDataset and CreateNetworkDataset.
  NetworkDataset(Workspace& workspace, const DatasetRecord& record);
  ~NetworkDataset() override;

  CatalogEntry Entry() const override { return {DatasetType::kNetworkDataset, schema_->name, feature_dataset_}; }
  Ref<Workspace> GetWorkspace() const override { return workspace_; }
  /// The system junction class, the files of its build and its route index, the tables and metadata of its
  /// service-area index, its OpenLR cache table and the folder of its fast-traffic files go with it.
  void Delete() override;

  /// Its number in the workspace.
  int32_t Id() const { return id_; }

  /// Sources, attributes, travel modes and so on.
  const NetworkSchema& schema() const { return *schema_; }
  /// A new data element.
  Ref<NetworkDescription> Describe() const;
  /// Stores a changed schema under the same name. The build is kept if only travel modes, directions, properties, what
  /// is locatable or whether a service-area index is wanted changed; otherwise the network is empty until it is built
  /// again.
  void UpdateSchema(NetworkSchema schema);

  /// The feature class of a source, kept open.
  Ref<Table> SourceTable(int32_t source_id) const;
  /// That of the first source; never null.
  Ref<SpatialReference> GetSpatialReference() const;
  /// Of the edge and junction sources as they are now.
  Envelope Extent() const;

  /// The metadata of the network's service-area index, which places its grid; null where the network has none.
  Ref<PropertySet> ServiceAreaIndexMetadata() const;
  /// Keeps it in place of any earlier, as part of the edit session if there is one.
  void StoreServiceAreaIndexMetadata(const PropertySet& metadata) const;

  /// Asks each source whether it has changed.
  NetworkState State() const;
  int64_t BuildTime() const { return build_.time; }
  uint32_t BuildHash() const { return build_.hash; }
  /// See BuildRecord::hierarchy_top_rank.
  int32_t HierarchyTopRank() const { return build_.hierarchy_top_rank; }
  /// The features that the build skipped, one a line. The file exists only if there were any.
  std::filesystem::path BuildErrorFile() const;
  /// Where the files lie from which a fast-traffic renderer draws the network; the folder need not exist.
  std::filesystem::path FastTrafficFolder() const;
  /// Whether the search engine can serve the network.
  bool SupportsSearchEngine() const { return build_.hash != 0; }
  /// The cells that the edges passed through at the build, kept for a network that takes live feeds; nothing for any
  /// other, or one built before it took them.
  std::optional<CoverageBitmap> StoredCoverage() const;

  /// Builds the whole network from its sources, in one transaction or as part of the open edit session. When it fails
  /// or is cancelled (E_ABORT) the earlier build stays. Parameter values return to their defaults.
  void Build(TrackCancel* track_cancel = nullptr);
  /// Moves on to what has been built or stored since this was opened, and says whether there was anything.
  bool Refresh();

  const Graph& graph() const { return values().graph(); }
  /// Attribute values, time zones and time conversion, under the current parameter values.
  const AttributeValues& values() const { return *LoadedValues(); }
  std::shared_ptr<const AttributeValues> SharedValues() const { return LoadedValues(); }
  /// The contraction hierarchy of the build, or null for a build that has none or whose file does not fit.
  std::shared_ptr<const Hierarchy> SharedHierarchy() const;
  /// The same if it has been opened already, else null; it never reads the file.
  std::shared_ptr<const Hierarchy> OpenedHierarchy() const { return hierarchy_opened_ ? hierarchy_ : nullptr; }
  /// Whether the build's hierarchy file is there but could not be used, being damaged or of another version; known
  /// once SharedHierarchy has been asked. The searches then go without it.
  bool HierarchyUnreadable() const { return hierarchy_opened_ && hierarchy_unreadable_; }
  /// Where it is unreadable because the system would not open it, as for a user who may not read it, why: the system's
  /// error, and 0 where the file was opened but does not fit.
  int HierarchyOpenError() const { return hierarchy_opened_ ? hierarchy_open_error_ : 0; }
  /// The build's hierarchy file.
  std::filesystem::path HierarchyPath() const;
  /// Whether new parameter values also take the live traffic of the moment.
  enum class LiveTraffic {
    kTake,  ///< As a solve begins: the live traffic tables that are there now, and what the live feeds carry now.
    /// The same, but as if the feeds closed no road: a closed way goes at the speeds it would have without the closure.
    kTakeWithoutClosures,
    kKeep,  ///< For work that needs no speeds, such as locating, which so downloads no feed.
  };
  /// See AttributeValues::SetParameterValues. Nobody may be reading values meanwhile. A cancel of `cancel` ends the
  /// wait for the live feeds and leaves the live speeds as they were: the caller, who has the cancel, stops its own
  /// work.
  void SetParameterValues(std::span<const NetworkParameterValue> values, LiveTraffic live = LiveTraffic::kTake,
                          TrackCancel* cancel = nullptr);

  /// A component that rewrites the directions of routes on this network, or null. It is not stored.
  const Ref<IUnknown>& CustomDirections() const { return custom_directions_; }
  void SetCustomDirections(IUnknown* component) { custom_directions_ = component; }

  Ref<ForwardStar> CreateForwardStar();

  /// Also the largest ID of the kind. 0 for a network that was never built.
  int64_t ElementCount(ElementType type) const;
  /// Whether a search can meet a turn, implicit or not.
  bool HasTurns() const { return graph().TurnCount() > 0 || values().HasImplicitTurns(); }

  /// Throw kInvalidElementId when there is no such element.
  Junction JunctionById(ElementId id) const { return Junction::ById(graph(), id); }
  Edge EdgeById(ElementId id, EdgeDirection direction = EdgeDirection::kAlong) const {
    return Edge::ById(graph(), id, direction);
  }
  Turn TurnById(ElementId id) const { return Turn::ById(graph(), id); }

  /// The elements of a source feature; none when the build did not take it in. Edges come in order along the feature
  /// and in its direction.
  Junction JunctionOfFeature(int32_t source_id, int64_t oid) const {
    return {graph(), graph().JunctionOfFeature(source_id, oid)};
  }
  Turn TurnOfFeature(int32_t source_id, int64_t oid) const;
  std::vector<Edge> EdgesOfFeature(int32_t source_id, int64_t oid) const;
  /// The first edge that holds a position on the feature, its ends included.
  Edge EdgeAt(int32_t source_id, int64_t oid, double position) const;

 private:
  void Adopt(const DatasetRecord& record);
  CoverageBitmap EdgeCoverage() const;
  /// The drafts of the route index of the travel modes that the schema marks, with why any of them could not be
  /// indexed.
  RouteIndexDraft WriteBuiltRouteIndex(const network_builder::BuiltNetwork& built, uint32_t build_hash,
                                       TrackCancel* track_cancel) const;
  void Store(const NetworkSchema& schema, const BuildRecord& build);
  /// Has the tables that a build reads track their changes, and notes in the build where each stands.
  void StampTablesReadByBuild(BuildRecord& build) const;
  /// Writes which edges the live feeds cover, and makes sure of the table that caches their locations.
  void WriteLiveFeedCoverage(const BuildFiles& files, uint32_t build_hash);
  /// The graph of the build that a new build is to replace; null where there is none or its file cannot be read.
  std::shared_ptr<const Graph> EarlierGraph() const;
  const std::shared_ptr<AttributeValues>& LoadedValues() const;
  std::shared_ptr<const std::vector<uint32_t>> ReadLiveTrafficKeys(const Graph& graph) const;
  bool TakesLiveTraffic() const;
  /// The TMC tables in the folder and what the live feeds carry now.
  std::shared_ptr<const LiveSpeeds> CurrentLiveSpeeds(const Graph& graph, LiveTraffic live, TrackCancel* cancel) const;

  Ref<Workspace> workspace_;
  int32_t id_ = 0;
  std::wstring feature_dataset_;
  std::wstring definition_;
  std::shared_ptr<const NetworkSchema> schema_;
  BuildRecord build_;
  Ref<IUnknown> custom_directions_;
  std::shared_ptr<GraphFile> graph_file_;
  mutable std::vector<Ref<Table>> source_tables_;
  mutable std::unique_ptr<std::once_flag> values_once_;
  mutable std::shared_ptr<AttributeValues> values_;
  mutable std::shared_ptr<LiveTrafficFolder> live_traffic_;
  mutable std::unique_ptr<std::once_flag> hierarchy_once_;
  mutable std::shared_ptr<const Hierarchy> hierarchy_;
  mutable std::atomic<bool> hierarchy_opened_ = false;
  mutable bool hierarchy_unreadable_ = false;
  mutable int hierarchy_open_error_ = 0;
};

/// By catalog path, such as "city.lms/main/Streets_ND". Throws an error that names the path.
Ref<NetworkDataset> OpenNetworkDataset(std::wstring_view path);
Ref<NetworkDataset> OpenNetworkDataset(Workspace& workspace, std::wstring_view name);

/// Creates a network, not yet built, and its system junction class. Throws TemplateError for a fault in the template,
/// a table or field that the database lacks included.
Ref<NetworkDataset> CreateNetworkDatasetFromTemplate(const FeatureDataset& feature_dataset, std::string_view xml);
/// The schema need not be complete; see NetworkSchema::Complete.
Ref<NetworkDataset> CreateNetworkDataset(const FeatureDataset& feature_dataset, NetworkSchema schema);

}  // namespace kovu
