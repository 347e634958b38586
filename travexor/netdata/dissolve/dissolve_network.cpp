#include "travexor/netdata/dissolve/dissolve_network.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/json.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/insert_cursor.h"
#include "travexor/netdata/dissolve/chain_builder.h"
#include "travexor/netdata/dissolve/edge_mappings.h"
#include "travexor/netdata/dissolve/edge_merge.h"
#include "travexor/netdata/dissolve/edge_reference_remap.h"
#include "travexor/netdata/dissolve/joined_values.h"
#include "travexor/netdata/dissolve/messages.h"
#include "travexor/netdata/dissolve/summation_comparators.h"
#include "travexor/netdata/dissolve/traffic_rows.h"
#include "travexor/netdata/dissolve/undissolvable_junctions.h"
#include "travexor/netdata/hierarchy/schema_update.h"

namespace kovu {
namespace {

constexpr std::wstring_view kScratchDataset = L"Scratch_FDS";
/// The scratch field that holds each edge's street-name hash for the connectivity network.
constexpr std::wstring_view kMergeField = L"Dissolve_Merge_";
constexpr std::wstring_view kElevationField = L"ELEV";
constexpr int64_t kCancelInterval = 20000;
/// The user's setting that names the file of the overpass log; none is written where it is empty.
constexpr std::wstring_view kOverpassLogSetting = L"DissolveNetworkOverpassLogFilePath";

[[noreturn]] void Fail(std::wstring text) { throw HrException(E_FAIL, text); }

Field WithReference(Field field, const Ref<SpatialReference>& reference) {
  if (field.type == FieldType::kGeometry) field.geometry.spatial_reference = reference;
  return field;
}

/// Where a copy of an input table goes: into the output feature dataset when the input lies in one.
TableDefinition CopyDefinition(const Table& input, const std::wstring& feature_dataset,
                               const Ref<SpatialReference>& reference) {
  TableDefinition definition{.name = input.Name(), .row_class = input.RowClass(), .marker = input.Marker()};
  for (const Field& field : *input.GetFields()) definition.fields.push_back(WithReference(field, reference));
  if (input.IsFeatureClass()) definition.feature_dataset = feature_dataset;
  return definition;
}

void CopyAllRows(Table& input, Table& output) {
  InsertCursor insert(output);
  Row& buffer = insert.buffer();
  for (Row& row : input.Search()) {
    buffer.Reset();
    buffer.CopyValuesFrom(row);
    buffer.SetId(row.Id());
    insert.InsertKeepingId(buffer);
  }
  insert.Flush();
}

std::wstring StreetNameField(const NetworkSource& edges) {
  if (!edges.directions || edges.directions->street_names.empty()) return {};
  const StreetNameFields& names = edges.directions->street_names.front();
  return names.base.empty() ? names.full_name : names.base;
}

/// The OID mapping file on its way: written under a name of its own beside its place, and put there only when the
/// dissolve has succeeded, so that a failed dissolve leaves an earlier file as it was, and one that runs at the same
/// time into the same database neither writes into this one's file nor removes it.
class MappingFile {
 public:
  explicit MappingFile(std::filesystem::path path) : path_(std::move(path)) {
    try {
      // The draft takes the place of the file that the name links to, and a database's would lose all that it holds.
      RefuseDatabaseFileAsOutput(PathText(path_), path_);
      file_.emplace(path_);
    } catch (const HrException& error) {
      // Without a draft the dissolve goes on with a warning.
      why_not_ = error.GetErrorDescription();
    }
  }

  bool IsOpen() const { return file_.has_value(); }
  const std::filesystem::path& path() const { return path_; }
  /// Why there is no draft.
  const std::wstring& why_not() const { return why_not_; }
  std::ostream& stream() { return file_->out(); }

  /// Throws when the file could not be written whole.
  void Close() {
    if (!stream().flush()) Fail(L"The OID mapping file " + PathText(path_) + L" could not be written.");
  }
  /// Puts the file in its place; false when that fails, and the draft is removed.
  bool Keep() {
    try {
      file_->Commit();
      return true;
    } catch (const HrException&) {
      return false;
    }
  }

 private:
  std::filesystem::path path_;
  std::optional<FileReplacement> file_;
  std::wstring why_not_;
};

/// Whether the stored impedance properties of a generated hierarchy name a beacon base for any attribute.
bool HasGeneratedBeacons(const NetworkSchema& schema) {
  for (const auto& [name, text] : schema.properties) {
    if (name != hierarchy::kImpedancePropertiesName) continue;
    const Json properties = Json::TryParse(text).value_or(Json());
    if (!properties.IsObject()) return false;
    for (const NetworkAttribute& attribute : schema.attributes) {
      const Json* one = properties.Find(attribute.name);
      const Json* base = one && one->IsObject() ? one->Find(L"BeaconBaseName") : nullptr;
      if (base && base->IsString() && !base->AsString().empty()) return true;
    }
  }
  return false;
}

/// The tables besides the sources that a dissolve copies: those of directions and of traffic, where the input has them.
std::vector<std::wstring> CopiedTableNames(NetworkDataset& input) {
  const NetworkSchema& schema = input.schema();
  std::vector<std::wstring> names;
  if (const std::optional<NetworkDirections>& directions = schema.directions) {
    names.insert(names.end(), {directions->signpost_class, directions->signpost_streets_table,
                               directions->road_splits_table, directions->name_details_table});
    names.insert(names.end(), directions->landmark_tables.begin(), directions->landmark_tables.end());
  }
  if (schema.traffic) names.insert(names.end(), {schema.traffic->join_table, schema.traffic->profile_table});
  if (schema.live_traffic) names.push_back(schema.live_traffic->join_table);
  for (const NetworkSource& source : schema.sources) {
    if (!source.directions) continue;
    for (const LandmarkSource& landmark : source.directions->landmarks) names.push_back(landmark.table);
  }
  std::erase_if(names,
                [&](const std::wstring& name) { return name.empty() || !input.GetWorkspace()->FindTable(name); });
  return names;
}

/// One run of the dissolve, from the checked input to the output network.
class DissolveRun {
 public:
  DissolveRun(NetworkDataset& input, Workspace& output, TrackCancel* track_cancel, Messages* messages)
      : input_(input),
        schema_(input.schema()),
        output_(output),
        track_cancel_(track_cancel),
        messages_(messages),
        progress_(track_cancel),
        reference_(input.GetSpatialReference()) {
    const auto edges = std::ranges::find(schema_.sources, NetworkSourceType::kEdgeFeature, &NetworkSource::type);
    if (edges == schema_.sources.end()) Fail(L"The network has no edge source.");
    edge_source_ = &*edges;
    input_edges_ = input.SourceTable(edge_source_->id);
    feature_dataset_ = input.Entry().feature_dataset;
  }

  DissolveSummary Run() {
    if (std::wstring problem = CheckDissolveOutput(input_, output_); !problem.empty()) Fail(problem);
    // The log is opened in place, so a database's file that it names or links to would lose all that it holds.
    if (const std::wstring log = GetRegString(kDissolveSettingsKey, kOverpassLogSetting); !log.empty())
      RefuseDatabaseFileAsOutput(log, ToPath(log));
    CheckEdgeReferenceFields();
    DissolveRuleSet rules = DissolveRuleSet::Build(schema_);
    summary_.warnings = std::move(rules.warnings);
    comparators_ = std::move(rules.comparators);
    CheckRules();
    MakeWorkingFields();
    joined_values_.emplace(schema_, *edge_source_, working_fields_);
    // A workspace in memory has no folder to write the file beside.
    std::optional<MappingFile> mapping;
    if (output_.Kind() != WorkspaceKind::kMemory && !output_.Path().empty()) {
      mapping.emplace(DissolveMappingFile(ToPath(output_.Path()), edge_source_->name));
      if (!mapping->IsOpen()) {
        WarnNoMappingFile(mapping->path(), mapping->why_not());
        mapping.reset();
      }
    }
    EditScope transaction(&output_);
    // The dissolve's steps move the progressor; the work inside them, such as the build of the connectivity network,
    // does not.
    progress_->Start(HasTablesToCopy() ? 9 : 8);
    CreateOutputClasses();
    CopySourcesToScratch();
    BuildChains();
    DissolveChains();
    WriteOverridePoints();
    CopyNetworkTables();
    CreateOutputNetwork();
    if (mapping) WriteMappingFile(*mapping);
    ThrowIfCancelled(track_cancel_);
    transaction.Commit();
    if (mapping) {
      // The network is in the output now: a file that cannot take its place is a warning, not a failure.
      if (mapping->Keep()) {
        summary_.mapping_file = mapping->path();
      } else {
        WarnNoMappingFile(mapping->path());
      }
    }
    return std::move(summary_);
  }

 private:
  struct Member {
    const ChainFeature* feature;
    const EdgeRecord* record;
    double meters;
  };

  void CheckEdgeReferenceFields() const;
  void CheckRules();
  void MakeWorkingFields();
  void CreateOutputClasses();
  void CopySourcesToScratch();
  /// Copies the edges with their working values; the hash of each edge's street name by OID, none without a street
  /// field.
  std::unordered_map<int64_t, uint32_t> CopyEdgesToScratch(Table& edges);
  /// Copies the junctions that no chain passes and the junction sources, and lists their classes.
  void CopyJunctionsToScratch(FeatureDataset& dataset, const std::unordered_map<int64_t, uint32_t>& street_names,
                              std::vector<std::wstring>& junction_classes);
  void BuildChains();
  void DissolveChains();
  class ChainJoining;
  void DissolveChain(const FeatureChain& chain);
  bool KeepsItsJunctions(const std::vector<Member>& members, const EdgeRecord& joined) const;
  void WriteSingleEdge(const ChainFeature& member);
  void WriteMergedEdge(const std::vector<Member>& members, const EdgeRecord& merged);
  int32_t InsertEdge(const EdgeRecord& record);
  void WriteOverridePoints();
  void CopyNetworkTables();
  void CopyTable(const std::wstring& name, const EdgeReferenceTable* references);
  void CopyDirectionsTables(const NetworkDirections& directions);
  void CreateOutputNetwork();
  void WriteMappingFile(class MappingFile& mapping);
  const EdgeRecord& RecordOf(int32_t oid) const;
  void WarnValuesKeptApart(const NetworkAttribute& attribute) {
    if (!values_kept_apart_.insert(attribute.name).second) return;
    summary_.warnings.push_back(
        {Message::DissolveValuesKeptApart.id, Message::DissolveValuesKeptApart(attribute.name)});
  }
  void WarnNoMappingFile(const std::filesystem::path& path, const std::wstring& why = {}) {
    std::wstring text = Message::DissolveNoMappingFile(PathText(path));
    if (!why.empty()) text += L" " + why;
    summary_.warnings.push_back({Message::DissolveNoMappingFile.id, std::move(text)});
  }
  /// Points of junctions keep their heights in a network of z coordinates, where lines meet only at one height.
  bool HasZ() const { return schema_.elevation_model == ElevationModel::kZCoordinates; }
  Field PointShapeField() const {
    return MakeShapeField({.type = GeometryType::kPoint, .spatial_reference = reference_, .has_z = HasZ()});
  }
  Ref<Geometry> JunctionShape(Vertex point) const {
    if (!HasZ()) point.z = kNoOrdinate;
    return MakePoint(point, reference_);
  }
  void Announce(std::wstring_view step) const {
    if (messages_) messages_->AddMessage(step);
    progress_->SetMessage(step);
  }
  bool HasTablesToCopy() const {
    return std::ranges::find(schema_.sources, NetworkSourceType::kTurnFeature, &NetworkSource::type) !=
               schema_.sources.end() ||
           !CopiedTableNames(input_).empty();
  }

  NetworkDataset& input_;
  const NetworkSchema& schema_;
  Workspace& output_;
  TrackCancel* track_cancel_;
  Messages* messages_;
  DetachedProgressor progress_;
  Ref<SpatialReference> reference_;
  const NetworkSource* edge_source_ = nullptr;
  Ref<Table> input_edges_;
  std::wstring feature_dataset_;
  DissolveSummary summary_;

  DissolveComparators comparators_;
  std::optional<JoinedValues> joined_values_;
  std::unordered_set<std::wstring> values_kept_apart_;
  std::vector<Field> working_fields_;
  int shape_field_ = 1;
  std::wstring street_field_;
  /// The working positions of the elevation fields, where the network reads its levels from them and connects its
  /// edges at any vertex.
  int from_level_field_ = -1;
  int to_level_field_ = -1;

  Ref<FeatureDataset> output_dataset_;
  Ref<Table> output_edges_;
  Ref<Table> override_points_;
  std::vector<int> output_field_of_working_;
  std::unique_ptr<InsertCursor> edge_insert_;
  std::unordered_set<std::wstring, NoCaseHash, NoCaseKeyEqual> copied_;

  Ref<Workspace> scratch_;
  TemporaryFolder temporary_;
  Ref<NetworkDataset> connectivity_;
  std::unique_ptr<DissolveChainBuilder> builder_;
  std::unordered_map<int32_t, EdgeRecord> records_;  ///< By OID, which may have large gaps.
  std::unordered_set<int64_t> road_class_edges_;
  /// The join tables of historical and of live traffic, by name.
  std::vector<std::pair<std::wstring, DissolvedTraffic>> traffic_;
  std::vector<uint8_t> override_junctions_;
  int32_t largest_oid_ = 0;
  EdgeMappings mappings_;
};

/// A table of directions whose rows cannot say which edge they refer to could not follow the dissolved edges, and
/// would name others of the same numbers.
void DissolveRun::CheckEdgeReferenceFields() const {
  if (!schema_.directions) return;
  const auto require = [&](const std::wstring& name, std::wstring_view field) {
    const Ref<Table> table = name.empty() ? nullptr : input_.GetWorkspace()->FindTable(name);
    if (!table || table->FindField(field) >= 0) return;
    throw HrException(E_UNEXPECTED,
                      Format(L"The table {} has no field {}, by which its rows refer to edges.", table->Name(), field));
  };
  const NetworkDirections& directions = *schema_.directions;
  require(directions.signpost_streets_table, L"EdgeFID");
  require(directions.road_splits_table, L"EdgeFID");
  for (const std::wstring& landmarks : directions.landmark_tables) {
    require(landmarks, L"Edge1FID");
    require(landmarks, L"Edge2FID");
  }
}

void DissolveRun::CheckRules() {
  const Fields& fields = *input_edges_->GetFields();
  const std::wstring shape = input_edges_->ShapeFieldName();
  const std::wstring id = input_edges_->IdFieldName();
  std::unordered_set<std::wstring, NoCaseHash, NoCaseKeyEqual> governed;
  for (auto comparator = comparators_.begin(); comparator != comparators_.end();) {
    const std::vector<std::wstring> names = (*comparator)->FieldNames();
    bool drop = false;
    for (const std::wstring& name : names) {
      const bool is_length = EqualsNoCase(name, kShapeLengthField);
      if (EqualsNoCase(name, shape) || is_length) {
        if (names.size() > 1) {
          throw HrException(E_FAIL, is_length ? std::wstring(Message::DissolveLengthFieldShared)
                                              : std::wstring(Message::DissolveShapeFieldShared));
        }
        // The joined edge's length and shape are worked out from its pieces anyway.
        drop = true;
        continue;
      }
      if (fields.Find(name) < 0) Fail(L"The edge source " + edge_source_->name + L" has no field " + name + L".");
      if (EqualsNoCase(name, id)) throw HrException(E_FAIL, Message::DissolveSystemField(name));
      if (!governed.insert(name).second) throw HrException(E_FAIL, Message::DissolveFieldTwice(name));
    }
    comparator = drop ? comparators_.erase(comparator) : comparator + 1;
  }
}

void DissolveRun::MakeWorkingFields() {
  const Fields& fields = *input_edges_->GetFields();
  std::unordered_set<std::wstring, NoCaseHash, NoCaseKeyEqual> read;
  for (const auto& comparator : comparators_) {
    for (const std::wstring& name : comparator->FieldNames()) read.insert(name);
  }
  working_fields_.push_back(fields[fields.IdIndex()]);
  working_fields_.push_back(WithReference(fields[fields.ShapeIndex()], reference_));
  for (int i = 0; i < fields.Count(); ++i) {
    if (i == fields.IdIndex() || i == fields.ShapeIndex() || !read.contains(fields[i].name)) continue;
    Field field = fields[i];
    if (EqualsNoCase(field.name, edge_source_->from_elevation_field) ||
        EqualsNoCase(field.name, edge_source_->to_elevation_field)) {
      field.nullable = true;
    }
    field.required = false;
    working_fields_.push_back(std::move(field));
  }
  const Ref<Fields> bound = Make<Fields>(working_fields_);
  for (const auto& comparator : comparators_) comparator->Bind(*bound);
  if (schema_.elevation_model == ElevationModel::kFields &&
      edge_source_->edge_connectivity == EdgeConnectivity::kAnyVertex && !edge_source_->from_elevation_field.empty() &&
      !edge_source_->to_elevation_field.empty()) {
    from_level_field_ = bound->Find(edge_source_->from_elevation_field);
    to_level_field_ = bound->Find(edge_source_->to_elevation_field);
  }
  street_field_ = StreetNameField(*edge_source_);
}

void DissolveRun::CreateOutputClasses() {
  output_dataset_ = output_.CreateFeatureDataset(feature_dataset_, reference_);
  output_edges_ = output_dataset_->CreateTable({.name = edge_source_->name, .fields = working_fields_});
  copied_.insert(edge_source_->name);
  for (const Field& field : working_fields_) output_field_of_working_.push_back(output_edges_->FindField(field.name));
  edge_insert_ = std::make_unique<InsertCursor>(*output_edges_);

  // A network dissolved before has its own class of override points among its sources, which is copied as it is.
  const std::wstring override_base = edge_source_->name + L"_" + std::wstring(Message::OverrideSuffix);
  std::wstring override_name = override_base;
  for (int n = 1; std::ranges::any_of(
           schema_.sources, [&](const NetworkSource& source) { return EqualsNoCase(source.name, override_name); });
       ++n) {
    override_name = override_base + L"_" + std::to_wstring(n);
  }
  override_points_ = output_dataset_->CreateTable({.name = override_name,
                                                   .fields = {MakeIdField(L"OID"), PointShapeField(),
                                                              Field{.name = std::wstring(kElevationField),
                                                                    .type = FieldType::kInteger,
                                                                    .nullable = true,
                                                                    .default_value = Variant::Null()}}});
  copied_.insert(override_name);

  for (const NetworkSource& source : schema_.sources) {
    if (source.type != NetworkSourceType::kJunctionFeature && source.type != NetworkSourceType::kTurnFeature) continue;
    const Ref<Table> input = input_.SourceTable(source.id);
    const Ref<Table> copy = output_dataset_->CreateTable(CopyDefinition(*input, feature_dataset_, reference_));
    copied_.insert(source.name);
    if (source.type == NetworkSourceType::kJunctionFeature) CopyAllRows(*input, *copy);
  }
}

void DissolveRun::CopySourcesToScratch() {
  Announce(Message::CopyingToScratch);
  scratch_ = CreateMemoryWorkspace(L"DissolveScratch");
  const Ref<FeatureDataset> dataset = scratch_->CreateFeatureDataset(kScratchDataset, reference_);
  std::vector<Field> scratch_fields = working_fields_;
  if (!street_field_.empty()) scratch_fields.push_back({.name = std::wstring(kMergeField)});
  const Ref<Table> edges = dataset->CreateTable({.name = edge_source_->name, .fields = scratch_fields});
  const std::unordered_map<int64_t, uint32_t> street_names = CopyEdgesToScratch(*edges);
  progress_->Step();

  ConnectivitySources sources{.edge_class = edge_source_->name,
                              .edge_connectivity = edge_source_->edge_connectivity,
                              .z_coordinates = schema_.elevation_model == ElevationModel::kZCoordinates,
                              .merge_field = street_field_.empty() ? std::wstring() : std::wstring(kMergeField)};
  if (schema_.elevation_model == ElevationModel::kFields) {
    sources.from_elevation_field = edge_source_->from_elevation_field;
    sources.to_elevation_field = edge_source_->to_elevation_field;
  }
  CopyJunctionsToScratch(*dataset, street_names, sources.junction_classes);
  road_class_edges_ = FindRoadClassEdges(input_);
  ThrowIfCancelled(track_cancel_);
  Announce(Message::CreatingConnectivityGraph);
  connectivity_ = BuildConnectivityNetwork(*dataset, sources, track_cancel_);
  progress_->Step();
}

std::unordered_map<int64_t, uint32_t> DissolveRun::CopyEdgesToScratch(Table& edges) {
  const Fields& input_fields = *input_edges_->GetFields();
  std::vector<int> source_of_working;
  for (const Field& field : working_fields_) source_of_working.push_back(input_fields.Find(field.name));
  const int street = street_field_.empty() ? -1 : input_fields.Find(street_field_);
  std::unordered_map<int64_t, uint32_t> street_names;
  InsertCursor insert(edges);
  Row& buffer = insert.buffer();
  int64_t count = 0;
  records_.reserve(static_cast<size_t>(input_edges_->RowCount()));
  for (Row& row : input_edges_->Search()) {
    if (++count % kCancelInterval == 0) ThrowIfCancelled(track_cancel_);
    if (row.Id() > std::numeric_limits<int32_t>::max()) Fail(L"An edge's object ID does not fit 32 bits.");
    const auto oid = static_cast<int32_t>(row.Id());
    largest_oid_ = std::max(largest_oid_, oid);
    EdgeRecord& record = records_[oid];
    record.values.resize(working_fields_.size());
    for (size_t i = 0; i < working_fields_.size(); ++i) {
      if (static_cast<int>(i) == shape_field_) continue;
      record.values[i] = row.Value(source_of_working[i]);
    }
    record.shape = row.ShapeCopy();
    if (record.shape) record.shape->SetSpatialReference(reference_);
    buffer.Reset();
    for (size_t i = 2; i < working_fields_.size(); ++i) buffer.Set(static_cast<int>(i), record.values[i]);
    if (street >= 0) {
      const uint32_t hash = StreetNameHash(row.Text(street));
      street_names[oid] = hash;
      buffer.Set(kMergeField, static_cast<int32_t>(hash));
    }
    buffer.SetShape(record.shape);
    buffer.SetId(oid);
    insert.InsertKeepingId(buffer);
  }
  insert.Flush();
  summary_.input_edges = count;
  return street_names;
}

void DissolveRun::CopyJunctionsToScratch(FeatureDataset& dataset,
                                         const std::unordered_map<int64_t, uint32_t>& street_names,
                                         std::vector<std::wstring>& junction_classes) {
  const auto point_class = [&](const std::wstring& name) {
    return dataset.CreateTable({.name = name, .fields = {MakeIdField(L"OID"), PointShapeField()}});
  };
  // The junctions that turns need become junction features, at which no chain passes.
  const std::wstring kept_name = schema_.SystemJunctionName() + L"_Scratch";
  const Ref<Table> kept = point_class(kept_name);
  junction_classes.push_back(kept_name);
  {
    Announce(Message::ExaminingJunctions);
    InsertCursor insert(*kept);
    const Graph& graph = input_.graph();
    for (const JunctionIndex junction : FindUndissolvableJunctions(input_, street_names)) {
      const JunctionPoint& point = graph.junction_point[junction];
      insert.buffer().SetShape(JunctionShape({point.x, point.y, graph.junction_z[junction]}));
      insert.Insert();
    }
    insert.Flush();
  }
  progress_->Step();
  for (const NetworkSource& source : schema_.sources) {
    if (source.type != NetworkSourceType::kJunctionFeature) continue;
    const Ref<Table> copy = point_class(source.name);
    InsertCursor insert(*copy);
    for (Row& row : input_.SourceTable(source.id)->Search()) {
      insert.buffer().SetShape(row.Shape());
      insert.Insert();
    }
    insert.Flush();
    junction_classes.push_back(source.name);
  }
}

void DissolveRun::BuildChains() {
  Announce(Message::CreatingFeatureChains);
  // Where a hierarchy with beacons was generated, a chain stops where several street names end.
  const bool has_beacons = HasGeneratedBeacons(schema_);
  builder_ = std::make_unique<DissolveChainBuilder>(*connectivity_, !has_beacons);
  const std::filesystem::path chains = temporary_.path() / "chains.bin";
  std::ofstream file(chains, std::ios::binary);
  const std::wstring log = GetRegString(kDissolveSettingsKey, kOverpassLogSetting);
  builder_->WriteChains(std::max(largest_oid_, 1), file, log.empty() ? std::filesystem::path() : ToPath(log));
  file.close();
  if (!file) Fail(L"The chain file could not be written.");
  override_junctions_ = builder_->PassThroughJunctions();
  progress_->Step();
  ThrowIfCancelled(track_cancel_);
}

const EdgeRecord& DissolveRun::RecordOf(int32_t oid) const {
  const auto found = records_.find(oid);
  if (found == records_.end()) {
    throw HrException(E_UNEXPECTED, L"A chain names an edge that the edge source does not have.");
  }
  return found->second;
}

void DissolveRun::DissolveChains() {
  // Rows of traffic refer to stretches of single edges; they follow the edges into the joined ones.
  if (schema_.traffic && !schema_.traffic->join_table.empty()) {
    if (const Ref<Table> table = input_.GetWorkspace()->FindTable(schema_.traffic->join_table)) {
      traffic_.emplace_back(schema_.traffic->join_table, DissolvedTraffic(*table, *schema_.traffic));
    }
  }
  if (schema_.live_traffic && !schema_.live_traffic->join_table.empty()) {
    if (const Ref<Table> table = input_.GetWorkspace()->FindTable(schema_.live_traffic->join_table)) {
      traffic_.emplace_back(schema_.live_traffic->join_table,
                            DissolvedTraffic(*table, std::vector{schema_.live_traffic->tmc_field}));
    }
  }
  Announce(Message::DissolvingChains);
  std::ifstream file(temporary_.path() / "chains.bin", std::ios::binary);
  ChainFileReader reader(file);
  for (int64_t i = 0; i < builder_->ChainCount(); ++i) {
    if (i % 10000 == 0) {
      ThrowIfCancelled(track_cancel_);
      progress_->SetMessage(
          Message::DissolvingChainsProgress(std::to_wstring(i), std::to_wstring(builder_->ChainCount())));
    }
    const FeatureChain& chain = reader.ReadNext();
    if (chain.empty()) Fail(L"The chain file ends early.");
    DissolveChain(chain);
  }
  // A row that the connectivity network left out, such as one of no length, is in no chain; it stays as it is.
  std::vector<int32_t> unchained;
  for (const auto& [oid, record] : records_) {
    if (!mappings_.Find(oid)) unchained.push_back(oid);
  }
  std::ranges::sort(unchained);
  for (const int32_t oid : unchained) WriteSingleEdge({.oid = oid});
  progress_->Step();
  edge_insert_->Flush();
  progress_->Step();
}

/// Joins the members of one chain into as few edges as the rules let, each keeping the junctions that it passes. A
/// piece grows member by member; where the next member cannot join it, what of the piece keeps its junctions is
/// written and the chain goes on after that.
class DissolveRun::ChainJoining {
 public:
  ChainJoining(DissolveRun& run, const FeatureChain& chain)
      : run_(run),
        chain_(chain),
        measure_(run.reference_),
        merger_(run.comparators_, run.shape_field_, run.reference_->XYTolerance() * 2.8284271) {}

  void Run() {
    while (m_ < chain_.size()) {
      const bool grew = merged_ ? ExtendPiece() : StartPiece();
      if (grew && m_ == chain_.size()) FinishPiece();
    }
  }

 private:
  Member MemberAt(size_t m) {
    const EdgeRecord& record = run_.RecordOf(chain_[m].oid);
    return Member{&chain_[m], &record, record.shape ? measure_.Meters(*record.shape) : 0};
  }

  /// Two pieces become one where the rules let them and the joined edge has the attribute values that they have.
  std::optional<EdgeRecord> Join(const EdgeRecord& first, bool first_forward, double first_meters, const Member& next) {
    if (!merger_.CanMerge(first, first_forward, first_meters, *next.record, next.feature->forward, next.meters)) {
      return std::nullopt;
    }
    EdgeRecord joined = merger_.Merge(first, *next.record);
    if (const NetworkAttribute* attribute = run_.joined_values_->Disagreeing(
            {&first, first_forward, first_meters}, {next.record, next.feature->forward, next.meters},
            {&joined, true, first_meters + next.meters})) {
      run_.WarnValuesKeptApart(*attribute);
      return std::nullopt;
    }
    return joined;
  }

  /// Starts a piece of the member at `m_` and the next; false when they cannot be joined, or there is no next, and
  /// the member was written alone.
  bool StartPiece() {
    merger_.ResetTolerances();
    if (m_ + 1 == chain_.size()) {
      run_.WriteSingleEdge(chain_[m_]);
      ++m_;
      return false;
    }
    const Member a = MemberAt(m_);
    const Member b = MemberAt(m_ + 1);
    merged_ = Join(*a.record, a.feature->forward, a.meters, b);
    if (!merged_) {
      run_.WriteSingleEdge(chain_[m_]);
      ++m_;
      return false;
    }
    piece_ = {a, b};
    total_ = a.meters + b.meters;
    start_ = m_;
    kept_ = run_.KeepsItsJunctions(piece_, *merged_) ? 2 : 0;
    m_ += 2;
    return true;
  }

  /// Joins the member at `m_` to the piece; false when it cannot, and the piece was finished.
  bool ExtendPiece() {
    const Member c = MemberAt(m_);
    std::optional<EdgeRecord> longer = Join(*merged_, true, total_, c);
    if (!longer) {
      FinishPiece();
      return false;
    }
    piece_.push_back(c);
    if (run_.KeepsItsJunctions(piece_, *longer)) {
      kept_ = piece_.size();
      kept_merged_.reset();
    } else if (kept_ + 1 == piece_.size()) {
      kept_merged_ = std::move(merged_);
    }
    merged_ = std::move(longer);
    total_ += c.meters;
    ++m_;
    return true;
  }

  /// Writes what of the piece keeps its junctions; the chain goes on after it.
  void FinishPiece() {
    if (kept_ >= 2) {
      piece_.resize(kept_);
      run_.WriteMergedEdge(piece_, kept_merged_ ? *kept_merged_ : *merged_);
    } else {
      run_.WriteSingleEdge(chain_[start_]);
      kept_ = 1;
    }
    m_ = start_ + kept_;
    merged_.reset();
    kept_merged_.reset();
    piece_.clear();
    total_ = 0;
  }

  DissolveRun& run_;
  const FeatureChain& chain_;
  EdgeMeasure measure_;
  EdgeMerger merger_;
  size_t m_ = 0;
  std::optional<EdgeRecord> merged_;
  std::vector<Member> piece_;
  double total_ = 0;
  size_t start_ = 0;  ///< Where the piece starts in the chain.
  /// The longest start of the piece that keeps the junctions that it passes, and its record when that is not the
  /// piece.
  size_t kept_ = 0;
  std::optional<EdgeRecord> kept_merged_;
};

void DissolveRun::DissolveChain(const FeatureChain& chain) {
  const auto alone = [&](const ChainFeature& member) {
    return member.oid < 0 || road_class_edges_.contains(member.oid);
  };
  if (chain.size() <= 1 || std::ranges::any_of(chain, alone)) {
    for (const ChainFeature& member : chain) WriteSingleEdge(member);
    return;
  }
  ChainJoining(*this, chain).Run();
}

/// With elevation fields a line has a level between its ends only where both ends have the same one, and where edges
/// connect at any vertex an inner vertex meets a junction only on that level. So a joined edge stays connected to the
/// streets that end where it passes a junction of its own only when it lies on their level there.
bool DissolveRun::KeepsItsJunctions(const std::vector<Member>& members, const EdgeRecord& joined) const {
  if (from_level_field_ < 0 || to_level_field_ < 0) return true;
  const Variant& from = joined.values[from_level_field_];
  const Variant& to = joined.values[to_level_field_];
  std::optional<double> inside;
  if (from.HasValue() && to.HasValue() && from.ToDouble() == to.ToDouble()) inside = from.ToDouble();
  for (size_t k = 1; k < members.size(); ++k) {
    const ChainFeature& previous = *members[k - 1].feature;
    const int32_t junction = previous.forward ? previous.to_junction : previous.from_junction;
    if (junction <= 0 || static_cast<size_t>(junction) >= override_junctions_.size()) continue;
    if (override_junctions_[junction] && builder_->LevelAt(junction) != inside) return false;
  }
  return true;
}

int32_t DissolveRun::InsertEdge(const EdgeRecord& record) {
  Row& buffer = edge_insert_->buffer();
  buffer.Reset();
  for (size_t i = 2; i < record.values.size(); ++i) {
    if (output_field_of_working_[i] >= 0) buffer.Set(output_field_of_working_[i], record.values[i]);
  }
  buffer.SetShape(record.shape);
  const int64_t oid = edge_insert_->Insert();
  ++summary_.output_edges;
  return static_cast<int32_t>(oid);
}

void DissolveRun::WriteSingleEdge(const ChainFeature& member) {
  const int32_t dissolved = InsertEdge(RecordOf(member.oid));
  mappings_.AddSingle(member.oid, dissolved);
  for (auto& [name, rows] : traffic_) rows.AlongSingleEdge(member.oid, dissolved);
}

void DissolveRun::WriteMergedEdge(const std::vector<Member>& members, const EdgeRecord& merged) {
  const int32_t dissolved = InsertEdge(merged);
  // Positions by cumulative length: projecting the members' ends would fail where the joined line crosses itself.
  std::vector<double> lengths;
  double total = 0;
  for (const Member& member : members) total += lengths.emplace_back(member.record->shape->Length());
  double start = 0;
  std::vector<JoinedMember> joined;
  std::vector<int32_t> junctions;
  for (size_t k = 0; k < members.size(); ++k) {
    const double begin = total > 0 ? start / total : 0;
    start += lengths[k];
    const double end = total > 0 ? (k + 1 == members.size() ? 1.0 : start / total) : 1;
    const ChainFeature& feature = *members[k].feature;
    const EdgeMapping mapping{feature.oid, dissolved, feature.forward ? begin : end, feature.forward ? end : begin};
    mappings_.AddMerged(mapping);
    joined.push_back({feature.oid, mapping.from, mapping.to});
    if (k > 0) {
      const ChainFeature& previous = *members[k - 1].feature;
      junctions.push_back(previous.forward ? previous.to_junction : previous.from_junction);
    }
  }
  for (auto& [name, rows] : traffic_) rows.AlongJoinedEdge(dissolved, joined, junctions, override_junctions_);
}

void DissolveRun::WriteOverridePoints() {
  ThrowIfCancelled(track_cancel_);
  Announce(Message::CreatingOverridePoints);
  InsertCursor insert(*override_points_);
  const int elevation = override_points_->FieldIndex(kElevationField);
  for (size_t junction = 1; junction < override_junctions_.size(); ++junction) {
    if (!override_junctions_[junction]) continue;
    Row& buffer = insert.buffer();
    buffer.Reset();
    buffer.SetShape(JunctionShape(builder_->PointOf(static_cast<int32_t>(junction))));
    if (const std::optional<double> level = builder_->LevelAt(static_cast<int32_t>(junction))) {
      buffer.Set(elevation, static_cast<int32_t>(*level));
    }
    insert.Insert();
  }
  insert.Flush();
  progress_->Step();
}

void DissolveRun::CopyTable(const std::wstring& name, const EdgeReferenceTable* references) {
  if (name.empty() || copied_.contains(name)) return;
  const Ref<Table> input = input_.GetWorkspace()->FindTable(name);
  if (!input) return;
  const TableDefinition definition = CopyDefinition(*input, feature_dataset_, reference_);
  const Ref<Table> copy =
      definition.feature_dataset.empty() ? output_.CreateTable(definition) : output_dataset_->CreateTable(definition);
  copied_.insert(name);
  if (references) {
    CopyRowsWithEdgeRemapping(*input, *copy, output_edges_->ClassId(), *references, mappings_);
  } else {
    CopyAllRows(*input, *copy);
  }
}

/// The signposts, road splits, landmarks and name details of directions, with their references to edges remapped.
void DissolveRun::CopyDirectionsTables(const NetworkDirections& directions) {
  const EdgeReferenceTable plain{.references = {{L"EdgeFCID", L"EdgeFID", L"EdgeFrmPos", L"EdgeToPos"}}};
  CopyTable(directions.signpost_class, nullptr);
  CopyTable(directions.signpost_streets_table, &plain);
  EdgeReferenceTable splits = plain;
  for (int n = 0; n < 3; ++n) {
    const std::wstring branch = L"Branch" + std::to_wstring(n);
    splits.references.push_back({branch + L"FCID", branch + L"FID", branch + L"FrmPos", branch + L"ToPos"});
  }
  CopyTable(directions.road_splits_table, &splits);
  const EdgeReferenceTable landmarks{
      .references = {{L"Edge1FCID", L"Edge1FID", L"Edge1FrmPos", L"Edge1ToPos"},
                     {L"Edge1FCID", L"Edge1FID", L"Edge1ConfirmationPos", L"Edge1ConfirmationPos"},
                     {L"Edge2FCID", L"Edge2FID", L"Edge2FrmPos", L"Edge2ToPos"}},
      .directed_field = L"Side",
      .directed_kind = DirectedField::kSide};
  for (const std::wstring& table : directions.landmark_tables) CopyTable(table, &landmarks);
  CopyTable(directions.name_details_table, nullptr);
}

void DissolveRun::CopyNetworkTables() {
  ThrowIfCancelled(track_cancel_);
  const bool has_tables = HasTablesToCopy();
  if (has_tables) Announce(Message::CopyingNetworkTables);
  const int32_t edge_class = output_edges_->ClassId();
  for (const NetworkSource& source : schema_.sources) {
    if (source.type != NetworkSourceType::kTurnFeature) continue;
    const Ref<Table> input = input_.SourceTable(source.id);
    const Ref<Table> copy = output_.OpenTable(source.name);
    CopyRowsWithEdgeRemapping(*input, *copy, edge_class, TurnReferences(*input), mappings_);
  }
  if (schema_.directions) CopyDirectionsTables(*schema_.directions);
  for (const auto& [name, rows] : traffic_) {
    if (copied_.contains(name)) continue;
    const TableDefinition definition =
        CopyDefinition(*input_.GetWorkspace()->FindTable(name), feature_dataset_, reference_);
    const Ref<Table> copy =
        definition.feature_dataset.empty() ? output_.CreateTable(definition) : output_dataset_->CreateTable(definition);
    copied_.insert(name);
    rows.Write(*copy, output_edges_->ClassId());
  }
  if (schema_.traffic) {
    CopyTable(schema_.traffic->profile_table, nullptr);
  }
  // The datasets that the sources name, once each, also when the network has none of the tables above.
  for (const NetworkSource& source : schema_.sources) {
    if (!source.directions) continue;
    for (const LandmarkSource& landmark : source.directions->landmarks) CopyTable(landmark.table, nullptr);
  }
  if (has_tables) progress_->Step();
}

void DissolveRun::CreateOutputNetwork() {
  Announce(Message::CreatingOutputNetwork);
  NetworkSchema schema = schema_;
  NetworkSource override_source{.name = override_points_->Name(),
                                .type = NetworkSourceType::kJunctionFeature,
                                .junction_connectivity = JunctionConnectivity::kOverride,
                                .groups = edge_source_->groups,
                                .locatable = false};
  if (schema.elevation_model == ElevationModel::kFields) override_source.from_elevation_field = kElevationField;
  schema.sources.push_back(std::move(override_source));
  std::erase_if(schema.properties, [](const auto& property) { return property.first == kDissolvedProperty; });
  schema.properties.emplace_back(kDissolvedProperty, L"true");
  schema.Complete();
  summary_.output = CreateNetworkDataset(*output_dataset_, std::move(schema));
}

void DissolveRun::WriteMappingFile(MappingFile& mapping) {
  std::unordered_map<int32_t, std::string> feat_ids;
  const int feat_id = input_edges_->FindField(L"FEAT_ID");
  if (feat_id >= 0 && (*input_edges_->GetFields())[feat_id].type == FieldType::kGuid) {
    for (Row& row : input_edges_->Search()) {
      if (row.Value(feat_id).IsText()) feat_ids[static_cast<int32_t>(row.Id())] = ToUtf8(row.Value(feat_id).Text());
    }
  }
  mappings_.WriteCsv(mapping.stream(), feat_ids);
  mapping.Close();
}

/// The message for a name that the output workspace has already, in the order network, feature dataset, feature
/// class, table.
std::optional<std::wstring> NameTaken(Workspace& output, const std::wstring& name) {
  constexpr std::pair<DatasetType, const ResourceString*> kKinds[] = {
      {DatasetType::kNetworkDataset, &Message::DissolveNetworkExists},
      {DatasetType::kFeatureDataset, &Message::DissolveFeatureDatasetExists},
      {DatasetType::kFeatureClass, &Message::DissolveFeatureClassExists},
      {DatasetType::kTable, &Message::DissolveTableExists},
  };
  for (const auto& [type, message] : kKinds) {
    if (output.Contains(name, type)) return (*message)(name);
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path DissolveMappingFile(const std::filesystem::path& database, std::wstring_view edge_source) {
  std::filesystem::path place = database;
  if (!place.has_filename()) place = place.parent_path();
  return place.parent_path() /
         ToPath(PathText(place.stem()) + L"-" + std::wstring(edge_source) + L"-dissolve-oid-mapping.csv");
}

bool IsDissolved(const NetworkSchema& schema) {
  return std::ranges::any_of(schema.properties, [](const auto& property) {
    return property.first == kDissolvedProperty && EqualsNoCase(property.second, L"true");
  });
}

std::wstring CheckDissolveOutput(NetworkDataset& input, Workspace& output) {
  if (input.GetWorkspace().get() == &output) return std::wstring(Message::DissolveSameWorkspace);
  if (input.ElementCount(ElementType::kEdge) == 0 || input.ElementCount(ElementType::kJunction) == 0) {
    return std::wstring(Message::DissolveInputNotBuilt);
  }
  const NetworkSchema& schema = input.schema();
  const NetworkSource* junctions = schema.SystemJunctionSource();
  if (!junctions || input.SourceTable(junctions->id)->RowCount() == 0) {
    return std::wstring(Message::DissolveNoSystemJunctions);
  }
  std::vector<std::wstring> names = {input.Entry().feature_dataset, schema.name};
  for (const NetworkSource& source : schema.sources) names.push_back(source.name);
  std::ranges::move(CopiedTableNames(input), std::back_inserter(names));
  for (const std::wstring& name : names) {
    if (name.empty()) continue;
    if (std::optional<std::wstring> taken = NameTaken(output, name)) return *taken;
  }
  return {};
}

DissolveSummary DissolveNetwork(NetworkDataset& input, Workspace& output, TrackCancel* track_cancel,
                                Messages* messages) {
  return DissolveRun(input, output, track_cancel, messages).Run();
}

}  // namespace kovu
