#include "platform/network/network_dataset.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "platform/framework/folder_lock.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/framework/xml_document.h"
#include "platform/framework/xml_serialize.h"
#include "platform/network/builder/graph_builder.h"
#include "platform/network/builder/source_classes.h"
#include "platform/network/forward_star.h"
#include "platform/network/graph_file.h"
#include "platform/network/hierarchy/hierarchy_file.h"
#include "platform/network/live_feeds.h"
#include "platform/network/live_traffic.h"
#include "platform/network/openlr_cache.h"
#include "platform/network/route_index/location.h"
#include "platform/network/route_index/route_index_writer.h"
#include "platform/network/template/network_template.h"
#include "platform/store/attribute_index.h"
#include "platform/store/catalog.h"

namespace kovu {
namespace {

Ref<Dataset> OpenRecord(Workspace& workspace, const DatasetRecord& record) {
  return Make<NetworkDataset>(workspace, record);
}

void DeleteRecord(Workspace& workspace, const DatasetRecord& record);

[[maybe_unused]] const bool kRegistered = (RegisterDatasetOpener(DatasetType::kNetworkDataset, OpenRecord),
                                           RegisterDatasetRemover(DatasetType::kNetworkDataset, DeleteRecord), true);

/// The schema without what the build does not read.
NetworkSchema BuiltPart(NetworkSchema schema) {
  schema.travel_modes.clear();
  schema.default_travel_mode.clear();
  schema.directions.reset();
  schema.properties.clear();
  schema.live_feed_settings.clear();
  schema.service_area_index = false;
  for (NetworkSource& source : schema.sources) {
    source.locatable = true;
    source.properties.clear();
    source.directions.reset();
  }
  return schema;
}

std::vector<std::wstring> TablesReadByBuild(const NetworkSchema& schema) {
  std::vector<std::wstring> names;
  for (const NetworkSource& source : schema.sources) {
    if (source.type != NetworkSourceType::kSystemJunction) names.push_back(source.name);
  }
  if (schema.traffic) names.insert(names.end(), {schema.traffic->join_table, schema.traffic->profile_table});
  return names;
}

/// Directions read the rows of these tables that refer to the edges of each route; an index spares them reading the
/// whole table for every route. A table or field that is missing is the directions' to report.
void IndexGuidanceTables(Workspace& workspace, const NetworkSchema& schema) {
  if (!schema.directions) return;
  const auto index = [&](const std::wstring& name, std::wstring_view edge_field) {
    const Ref<Table> table = name.empty() ? nullptr : workspace.FindTable(name);
    if (table && table->GetFields()->Find(edge_field) >= 0) AddAttributeIndex(*table, edge_field);
  };
  const NetworkDirections& directions = *schema.directions;
  index(directions.signpost_streets_table, L"EdgeFID");
  index(directions.road_splits_table, L"EdgeFID");
  for (const std::wstring& landmarks : directions.landmark_tables) index(landmarks, L"Edge1FID");
}

/// The network keeps the metadata of its service-area index as a document of its workspace, named for its number.
std::wstring ServiceAreaIndexDocument(int32_t network_id) { return L"ND_" + std::to_wstring(network_id) + L"_SAI"; }

/// The tables of the index, one for each edge source, are named like the document, with the source's name before
/// "_SAI", behind the database and owner parts of the source's name, if any.
bool IsServiceAreaIndexTable(std::wstring_view name, int32_t network_id) {
  const std::wstring_view table = name.substr(name.rfind(L'.') + 1);
  const std::wstring prefix = L"ND_" + std::to_wstring(network_id) + L"_";
  constexpr std::wstring_view kSuffix = L"_SAI";
  return table.size() > prefix.size() + kSuffix.size() && StartsWithNoCase(table, prefix) &&
         EndsWithNoCase(table, kSuffix);
}

std::filesystem::path FastTrafficFolderOf(Workspace& workspace, const NetworkSchema& network) {
  return workspace.SideFile(network.FastTrafficName());
}

/// The record and what the network keeps beside it: the tables known by its name or number (its junctions, its
/// fast-traffic display class, its OpenLR cache and its service-area index), the document of that index and the files
/// of its builds, route index and fast-traffic display. Only tables go, whatever else shares their names. Files cannot
/// be put back, so within an edit session, which may yet be undone, they stay.
void DeleteNetwork(Workspace& workspace, const std::wstring& name, int32_t id, uint32_t build_hash,
                   const std::filesystem::path& route_index) {
  EditScope edit(&workspace);
  workspace.DeleteCatalogEntry(name, DatasetType::kNetworkDataset);
  NetworkSchema named;
  named.name = name;
  const std::wstring junctions = named.SystemJunctionName(), display = named.FastTrafficName(),
                     cache = OpenLrCacheTableName(id);
  for (const CatalogEntry& entry : workspace.Datasets()) {
    if (!entry.IsTable()) continue;
    if (EqualsNoCase(entry.name, junctions) || EqualsNoCase(entry.name, display) || EqualsNoCase(entry.name, cache) ||
        IsServiceAreaIndexTable(entry.name, id)) {
      workspace.DeleteDataset(entry.name, entry.type);
    }
  }
  workspace.DeleteDocument(ServiceAreaIndexDocument(id));
  edit.Commit();
  if (!workspace.IsBeingEdited()) {
    const BuildFiles files(workspace, id);
    files.RemoveAllBut(build_hash);
    files.Remove(build_hash);
    RemoveRouteIndex(route_index);
    std::error_code ignored;
    std::filesystem::remove_all(FastTrafficFolderOf(workspace, named), ignored);
  }
}

/// A record that cannot be opened, such as one whose definition is damaged, is deleted from what it names.
void DeleteRecord(Workspace& workspace, const DatasetRecord& record) {
  const std::filesystem::path route_index =
      workspace.Kind() == WorkspaceKind::kMemory
          ? std::filesystem::path()
          : ToPath(RouteIndexBasePathText(workspace.Path(), workspace.Kind(), record.name));
  DeleteNetwork(workspace, record.name, record.id, BuildRecord::FromText(record.state).hash, route_index);
}

DatasetRecord RecordOf(const NetworkSchema& schema, const std::wstring& feature_dataset, const BuildRecord& build) {
  return {DatasetType::kNetworkDataset, schema.name, feature_dataset, FromUtf8(WriteNetworkTemplate(schema)),
          build.ToText()};
}

}  // namespace

NetworkDataset::NetworkDataset(Workspace& workspace, const DatasetRecord& record) : workspace_(&workspace) {
  Adopt(record);
}

NetworkDataset::~NetworkDataset() = default;

Ref<ForwardStar> NetworkDataset::CreateForwardStar() { return Make<ForwardStar>(this); }

void NetworkDataset::Adopt(const DatasetRecord& record) {
  if (!schema_ || record.definition != definition_) {
    schema_ = std::make_shared<const NetworkSchema>(ReadNetworkTemplate(ToUtf8(record.definition)));
    definition_ = record.definition;
    source_tables_.assign(schema_->sources.size(), nullptr);
  }
  id_ = record.id;
  feature_dataset_ = record.feature_dataset;
  build_ = BuildRecord::FromText(record.state);
  graph_file_ =
      build_.hash != 0 ? GraphFile::Open(BuildFiles(*workspace_, id_).GraphPath(build_.hash), build_.hash) : nullptr;
  values_once_ = std::make_unique<std::once_flag>();
  values_.reset();
  live_traffic_.reset();
  hierarchy_once_ = std::make_unique<std::once_flag>();
  hierarchy_opened_ = false;
  hierarchy_.reset();
  // A build in another process removes the files of the build before it as soon as it has committed its own, so a
  // record read just before that commit may name files that are gone; the record read again names the new ones.
  if (graph_file_ && !graph_file_->Opened()) {
    const std::optional<DatasetRecord> now = workspace_->FindRecord(schema_->name);
    if (now && BuildRecord::FromText(now->state).hash != build_.hash) Adopt(*now);
  }
}

bool NetworkDataset::Refresh() {
  const std::optional<DatasetRecord> record = workspace_->FindRecord(schema_->name);
  if (!record) {
    throw HrException(store_error::kDatasetNotFound,
                      Format(L"The network dataset \"{}\" no longer exists.", CatalogPath()));
  }
  if (record->definition == definition_ && BuildRecord::FromText(record->state).hash == build_.hash) return false;
  Adopt(*record);
  return true;
}

void NetworkDataset::Store(const NetworkSchema& schema, const BuildRecord& build) {
  workspace_->PutRecord(RecordOf(schema, feature_dataset_, build));
}

void NetworkDataset::UpdateSchema(NetworkSchema schema) {
  schema.Rename(schema_->name);
  schema.Complete();
  schema = network_builder::ReadTemplateFor(*workspace_, WriteNetworkTemplate(schema));
  EditScope edit(workspace_);
  Refresh();
  const bool keeps_build = BuiltPart(schema) == BuiltPart(*schema_);
  // A built network that comes to take live feeds gets its cache table now; its coverage waits for the next build.
  if (keeps_build && build_.hash != 0 && !schema.live_feed_settings.empty()) EnsureOpenLrCacheTable(*workspace_, id_);
  Store(schema, keeps_build ? build_ : BuildRecord());
  edit.Commit();
  Refresh();
}

namespace {

void WriteGraphFiles(const BuildFiles& files, const network_builder::BuiltNetwork& built, uint32_t build_hash) {
  WriteFile(files.GraphPath(build_hash), {reinterpret_cast<const char*>(built.graph.data()), built.graph.size()});
  WriteFile(files.HierarchyPath(build_hash),
            {reinterpret_cast<const char*>(built.hierarchy.data()), built.hierarchy.size()});
}

/// Writes the build's errors again, with why its route index could not be installed.
void NoteRouteIndexFailure(const BuildFiles& files, uint32_t build_hash, const std::wstring& errors) {
  try {
    WriteFile(files.ErrorPath(build_hash), ToUtf8(errors));
  } catch (const HrException&) {
    // A disk that took the build but not this line: the solves still say that the index does not fit.
  }
}

}  // namespace

void NetworkDataset::StampTablesReadByBuild(BuildRecord& build) const {
  for (const std::wstring& name : TablesReadByBuild(*schema_)) {
    const Ref<Table> table = workspace_->OpenTable(name);
    table->TrackChanges();
    build.change_stamps[name] = table->ChangeStamp();
  }
}

void NetworkDataset::WriteLiveFeedCoverage(const BuildFiles& files, uint32_t build_hash) {
  const CoverageBitmap coverage = EdgeCoverage();
  WriteFile(files.CoveragePath(build_hash),
            {reinterpret_cast<const char*>(coverage.bytes().data()), coverage.bytes().size()});
  EnsureOpenLrCacheTable(*workspace_, id_);
}

std::shared_ptr<const Graph> NetworkDataset::EarlierGraph() const {
  if (!graph_file_) return nullptr;
  try {
    return graph_file_->Load();
  } catch (const HrException&) {
    return nullptr;
  }
}

void NetworkDataset::Build(TrackCancel* track_cancel) {
  if (!schema_->buildable) {
    throw HrException(kNetworkNotBuildable, Format(L"The network dataset \"{}\" cannot be built.", CatalogPath()));
  }
  // The build that an edit session around this one began with may be needed again, and it need not be the latest.
  const bool keeps_earlier_builds = workspace_->IsBeingEdited();
  EditScope edit(workspace_);
  Refresh();
  BuildFiles(*workspace_, id_).RemoveDrafts();
  BuildRecord build = BuildRecord::Begin(build_.hash);
  StampTablesReadByBuild(build);
  const network_builder::BuiltNetwork built =
      network_builder::BuildGraph(*workspace_, *schema_, build.hash, track_cancel);
  build.hierarchy_top_rank = built.hierarchy_top_rank;
  IndexGuidanceTables(*workspace_, *schema_);

  const BuildFiles files(*workspace_, id_);
  if (!keeps_earlier_builds) files.RemoveAllBut(build_.hash);
  // The route index has one place for every build, so the new one is written aside, and takes the place of the
  // earlier build's only once the new build is in. Until then the next build waits here, where it would otherwise
  // take the drafts for those of a killed build and clear them away.
  std::optional<FolderLock> installing_route_index;
  if (!schema_->indexed_travel_modes.empty()) installing_route_index.emplace(files.Folder());
  RouteIndexDraft route_index;
  std::wstring errors = built.errors;
  try {
    WriteGraphFiles(files, built, build.hash);
    route_index = WriteBuiltRouteIndex(built, build.hash, track_cancel);
    for (const std::wstring& refusal : route_index.refusals()) errors += refusal + L"\n";
    if (!errors.empty()) WriteFile(files.ErrorPath(build.hash), ToUtf8(errors));
    if (!schema_->live_feed_settings.empty()) WriteLiveFeedCoverage(files, build.hash);
    if (workspace_->FindTable(OpenLrCacheTableName(id_))) {
      DropOpenLrCacheRowsOfRenumberedEdges(*workspace_, id_, EarlierGraph().get(), Graph(std::span(built.graph)));
    }
    // A cancel that came after the last look of the route index's writer still keeps the earlier build.
    ThrowIfCancelled(track_cancel);
    Store(*schema_, build);
    edit.Commit();
  } catch (...) {
    files.Remove(build.hash);
    throw;
  }
  // The build is in whether or not its index can follow; where it cannot, the error file says so, and the tool warns.
  if (const std::optional<std::wstring> failure = route_index.Install()) {
    NoteRouteIndexFailure(files, build.hash, errors + *failure + L"\n");
  }
  installing_route_index.reset();
  if (!keeps_earlier_builds) files.Remove(build_.hash);
  Refresh();
}

RouteIndexDraft NetworkDataset::WriteBuiltRouteIndex(const network_builder::BuiltNetwork& built, uint32_t build_hash,
                                                     TrackCancel* track_cancel) const {
  if (schema_->indexed_travel_modes.empty()) return {};
  const auto graph = std::make_shared<const Graph>(std::span<const std::byte>(built.graph));
  const Hierarchy hierarchy(*graph, built.hierarchy);
  return WriteRouteIndex(GetRouteIndexBasePath(*this), schema_, graph, hierarchy, build_hash, track_cancel);
}

void NetworkDataset::Delete() {
  DeleteNetwork(*workspace_, schema_->name, id_, build_.hash, GetRouteIndexBasePath(*this));
}

CoverageBitmap NetworkDataset::EdgeCoverage() const {
  const Envelope extent = Extent();
  CoverageBitmap coverage = CoverageBitmap::ForExtent(extent.Width(), extent.Height());
  for (const NetworkSource& source : schema_->sources) {
    if (source.type != NetworkSourceType::kEdgeFeature) continue;
    const Ref<Cursor> features = SourceTable(source.id)->Search();
    while (const Ref<Row> feature = features->Next()) {
      if (const Ref<Geometry> shape = feature->Shape()) MarkCurve(extent, shape->Curve(), coverage);
    }
  }
  return coverage;
}

std::optional<CoverageBitmap> NetworkDataset::StoredCoverage() const {
  if (build_.hash == 0) return std::nullopt;
  const std::filesystem::path path = BuildFiles(*workspace_, id_).CoveragePath(build_.hash);
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) return std::nullopt;
  const std::string bytes = ReadFile(path);
  return CoverageBitmap::FromBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

Ref<NetworkDescription> NetworkDataset::Describe() const {
  const Ref<NetworkDescription> description = Make<NetworkDescription>(*schema_);
  description->catalog_path = CatalogPath();
  description->spatial_reference = GetSpatialReference();
  description->extent = Extent();
  description->state = State();
  description->build_time = build_.time;
  description->build_hash = build_.hash;
  return description;
}

Ref<PropertySet> NetworkDataset::ServiceAreaIndexMetadata() const {
  const std::optional<std::wstring> text = workspace_->FindDocument(ServiceAreaIndexDocument(id_));
  if (!text || text->empty()) return nullptr;
  try {
    return As<PropertySet>(ObjectFromXml(XmlDocument::Parse(*text)));
  } catch (const HrException&) {
    return nullptr;  // not metadata that an index wrote
  }
}

void NetworkDataset::StoreServiceAreaIndexMetadata(const PropertySet& metadata) const {
  workspace_->PutDocument(ServiceAreaIndexDocument(id_), ObjectToXml(&metadata).ToString());
}

Ref<Table> NetworkDataset::SourceTable(int32_t source_id) const {
  const NetworkSource& source = schema_->Source(source_id);
  Ref<Table>& table = source_tables_[source.id - 1];
  if (!table) table = workspace_->OpenTable(source.name);
  return table;
}

Ref<SpatialReference> NetworkDataset::GetSpatialReference() const { return SourceTable(1)->GetSpatialReference(); }

Envelope NetworkDataset::Extent() const {
  Envelope extent;
  for (const NetworkSource& source : schema_->sources) {
    if (source.type == NetworkSourceType::kEdgeFeature || source.type == NetworkSourceType::kJunctionFeature) {
      extent.Add(SourceTable(source.id)->Extent());
    }
  }
  return extent;
}

NetworkState NetworkDataset::State() const {
  if (build_.hash == 0) return NetworkState::kEmpty;
  for (const auto& [name, stamp] : build_.change_stamps) {
    const Ref<Table> table = workspace_->FindTable(name);
    if (!table || table->ChangeStamp() != stamp) return NetworkState::kStale;
  }
  return NetworkState::kBuilt;
}

std::filesystem::path NetworkDataset::BuildErrorFile() const {
  return BuildFiles(*workspace_, id_).ErrorPath(build_.hash);
}

std::filesystem::path NetworkDataset::FastTrafficFolder() const { return FastTrafficFolderOf(*workspace_, *schema_); }

const std::shared_ptr<AttributeValues>& NetworkDataset::LoadedValues() const {
  if (!graph_file_) {
    throw HrException(kNetworkNotBuilt, Format(L"The network dataset \"{}\" has not been built.", schema_->name));
  }
  std::call_once(*values_once_, [&] {
    auto values = std::make_shared<AttributeValues>(graph_file_->Load(), schema_);
    if (schema_->live_traffic) {
      std::filesystem::path folder = ToPath(schema_->live_traffic->folder);
      if (folder.is_relative()) folder = workspace_->SideFile(schema_->live_traffic->folder);
      live_traffic_ =
          std::make_shared<LiveTrafficFolder>(folder / kTrafficTableFolder, ReadLiveTrafficKeys(values->graph()));
    }
    // The feeds are read only where a solve begins, since reading them may mean downloading them.
    if (live_traffic_) values->SetLiveSpeeds(live_traffic_->Current());
    values_ = std::move(values);
  });
  return values_;
}

void NetworkDataset::SetParameterValues(std::span<const NetworkParameterValue> values, LiveTraffic live,
                                        TrackCancel* cancel) {
  const std::shared_ptr<AttributeValues>& loaded = LoadedValues();
  loaded->SetParameterValues(values);
  if (live == LiveTraffic::kKeep || !TakesLiveTraffic()) return;
  std::shared_ptr<const LiveSpeeds> speeds = CurrentLiveSpeeds(loaded->graph(), live, cancel);
  // A cancel leaves out the feeds not yet read. Those read are no whole picture, which the uses of the network that
  // keep its speeds would take for one: the speeds stay as they were.
  if (IsCancelled(cancel)) return;
  loaded->SetLiveSpeeds(std::move(speeds));
}

bool NetworkDataset::TakesLiveTraffic() const { return schema_->live_traffic || !schema_->live_feed_settings.empty(); }

std::shared_ptr<const LiveSpeeds> NetworkDataset::CurrentLiveSpeeds(const Graph& graph, LiveTraffic live,
                                                                    TrackCancel* cancel) const {
  std::shared_ptr<const FeedArcs> feeds;
  if (!schema_->live_feed_settings.empty()) {
    if (!FindClass(kLiveFeedReaderClassId)) NotAvailable(L"live traffic feeds");
    LiveFeedContent content = Create<ILiveFeedReader>(kLiveFeedReaderClassId)->ReadLiveFeeds(*this, cancel);
    // Only the feeds close roads; the tables have speeds alone.
    if (live == LiveTraffic::kTakeWithoutClosures) content.closures.clear();
    feeds = MapFeedsToArcs(graph, content, ReadOpenLrCache(*workspace_, id_));
  }
  if (live_traffic_) return live_traffic_->Current(std::move(feeds));
  return std::make_shared<const LiveSpeeds>(nullptr, std::vector<std::shared_ptr<const TrafficTable>>{},
                                            std::move(feeds));
}

/// Each row gives its TMC code to the edges whose middle lies in its stretch, in its direction; a row without a code
/// gives none.
std::shared_ptr<const std::vector<uint32_t>> NetworkDataset::ReadLiveTrafficKeys(const Graph& graph) const {
  const LiveTrafficSource& live = *schema_->live_traffic;
  const Ref<Table> table = workspace_->OpenTable(live.join_table);
  const int class_field = table->FieldIndex(L"EdgeFCID");
  const int oid_field = table->FieldIndex(L"EdgeFID");
  const int from_field = table->FieldIndex(L"EdgeFrmPos");
  const int to_field = table->FieldIndex(L"EdgeToPos");
  const int tmc_field = table->FieldIndex(live.tmc_field);
  std::vector<std::pair<int32_t, int32_t>> source_of_class;
  for (const NetworkSource& source : schema_->sources) {
    if (source.element_type() == ElementType::kEdge)
      source_of_class.emplace_back(SourceTable(source.id)->ClassId(), source.id);
  }
  std::vector<uint32_t> keys(graph.ArcCount(), LiveSpeeds::kNoKey);
  const Ref<Cursor> cursor = table->Search();
  while (const Ref<Row> row = cursor->Next()) {
    const std::wstring tmc = row->Text(tmc_field);
    if (tmc.empty()) continue;
    const std::optional<uint32_t> key = TrafficKeyOf(tmc);
    if (!key) {
      throw HrException(E_INVALIDARG, Format(L"Row {} of \"{}\" holds \"{}\", which is no TMC code such as 105+04567.",
                                             row->Id(), live.join_table, tmc));
    }
    const auto source = std::ranges::find(source_of_class, row->Int(class_field), &std::pair<int32_t, int32_t>::first);
    if (source == source_of_class.end()) continue;
    const double from = row->Double(from_field);
    const double to = row->Double(to_field, 1);
    for (const EdgeIndex edge : graph.EdgesOfFeature(source->second, row->Int64(oid_field))) {
      const double middle = (graph.edge_from[edge] + graph.edge_to[edge]) / 2;
      if (middle >= std::min(from, to) && middle < std::max(from, to)) keys[graph.ArcOf(edge, to < from)] = *key;
    }
  }
  return std::make_shared<const std::vector<uint32_t>>(std::move(keys));
}

std::filesystem::path NetworkDataset::HierarchyPath() const {
  return BuildFiles(*workspace_, id_).HierarchyPath(build_.hash);
}

std::shared_ptr<const Hierarchy> NetworkDataset::SharedHierarchy() const {
  const Graph& built = graph();
  std::call_once(*hierarchy_once_, [&] {
    const std::filesystem::path path = HierarchyPath();
    hierarchy_ = OpenHierarchy(path, built, &hierarchy_open_error_);
    hierarchy_unreadable_ = !hierarchy_ && std::filesystem::exists(path);
    hierarchy_opened_ = true;
  });
  return hierarchy_;
}

int64_t NetworkDataset::ElementCount(ElementType type) const {
  if (!graph_file_) return 0;
  return type == ElementType::kJunction ? graph().JunctionCount()
         : type == ElementType::kEdge   ? graph().EdgeCount()
                                        : graph().TurnCount();
}

Turn NetworkDataset::TurnOfFeature(int32_t source_id, int64_t oid) const {
  const TurnIndex turn = graph().TurnOfFeature(source_id, oid);
  return turn == kNoIndex ? Turn() : Turn(graph(), turn);
}

std::vector<Edge> NetworkDataset::EdgesOfFeature(int32_t source_id, int64_t oid) const {
  const Graph& g = graph();
  std::vector<Edge> edges;
  for (const EdgeIndex edge : g.EdgesOfFeature(source_id, oid)) edges.emplace_back(g, g.along_arc[edge]);
  return edges;
}

Edge NetworkDataset::EdgeAt(int32_t source_id, int64_t oid, double position) const {
  const Graph& g = graph();
  const EdgeIndex edge = g.EdgeAt(source_id, oid, position);
  return edge == kNoIndex ? Edge() : Edge(g, g.along_arc[edge]);
}

Ref<NetworkDataset> OpenNetworkDataset(std::wstring_view path) {
  const Ref<NetworkDataset> network = As<NetworkDataset>(OpenDataset(path));
  if (!network) throw HrException(store_error::kDatasetNotFound, Format(L"\"{}\" is no network dataset.", path));
  return network;
}

Ref<NetworkDataset> OpenNetworkDataset(Workspace& workspace, std::wstring_view name) {
  return Require<NetworkDataset>(workspace.OpenDataset(name, DatasetType::kNetworkDataset));
}

Ref<NetworkDataset> CreateNetworkDatasetFromTemplate(const FeatureDataset& feature_dataset, std::string_view xml) {
  const Ref<Workspace> workspace = feature_dataset.GetWorkspace();
  const NetworkSchema schema = network_builder::ReadTemplateFor(*workspace, xml);
  EditScope edit(workspace);
  if (workspace->Contains(schema.name)) {
    throw HrException(store_error::kAlreadyExists, Format(L"The dataset \"{}\" already exists.", schema.name));
  }
  workspace->PutRecord(RecordOf(schema, feature_dataset.Name(), {}));
  network_builder::CreateSystemJunctionClass(feature_dataset, schema);
  edit.Commit();
  return OpenNetworkDataset(*workspace, schema.name);
}

Ref<NetworkDataset> CreateNetworkDataset(const FeatureDataset& feature_dataset, NetworkSchema schema) {
  schema.Complete();
  return CreateNetworkDatasetFromTemplate(feature_dataset, WriteNetworkTemplate(schema));
}

}  // namespace kovu
