/*
 * Builds the data from which traffic is drawn quickly: a display class with one line for each edge
 * piece that has traffic, a storage file of its rows, and cached spatial queries by hierarchy
 * level. The build marks the features that the traffic tables list, turns the covered edges into
 * records, and cuts the features' shapes into pieces by those records. The storage and the queries
 * are then made from the display class alone, so a class that exists already is reused without
 * visiting the edges for records. Units and network settings must be read first, since the later
 * steps rely on them.
 */
#include "travexor/traffic/fast_traffic/fast_traffic_builder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/cartography/fast_traffic_store.h"
#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "platform/network/openlr_cache.h"
#include "platform/store/edit_scope.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/base/ground_scale.h"

namespace kovu {
namespace {

// TrafficIndex gives this for a direction without a finite value, so the number can't serve as a
// real index.
constexpr uint16_t kNoTrafficIndex = 0xFFFF;
// Read as a signed byte this is -1, which is how a missing hierarchy comes out when a level is
// written.
constexpr uint8_t kNoHierarchy = 0xFF;
// Caps the count that FastTrafficLevelCount takes from the network; deeper levels among the
// written pieces can still raise the builder's own count.
constexpr int32_t kMaximumLevels = 5;
constexpr int32_t kRampRoadClass = 3;
constexpr int32_t kPromotedFunctionalClass = 3;
// Map units: a degree is taken as 111 km, and lines of one-way traffic are drawn 20 m off their middle.
constexpr double kMetersPerDegree = 111000.0;
// About 111,320 m to a degree, slightly more than the figure above. This one converts the
// generalizing tolerance, the other one the tile sizes.
constexpr double kDegreesPerMeter = 8.98312e-06;
constexpr double kOffsetMeters = 20.0;
// The same 20 m in degrees: 20 × 8.98312e-06 = 0.0001796624. The two offsets have to change
// together.
constexpr double kOffsetDegrees = 0.0001796624;
// Tiles of the cached queries, in metres.
constexpr double kLargeTile = 64000.0;
constexpr double kMediumTile = 8000.0;
constexpr double kSmallTile = 2000.0;

constexpr wchar_t kEdgeClassField[] = L"EdgeFCID";
constexpr wchar_t kEdgeFeatureField[] = L"EdgeFID";
constexpr wchar_t kEid[] = L"EID";
constexpr wchar_t kMaxEnvelopeDimension[] = L"MaxEnvelopeDimension";
// Names a column of the display class and also the field read from the edge sources. The cached
// queries spell this name and ChildHierarchy out in their text, so a rename has to reach them too.
constexpr wchar_t kHierarchy[] = L"Hierarchy";
constexpr wchar_t kSymbolHierarchy[] = L"SymbolHierarchy";
constexpr wchar_t kChildHierarchy[] = L"ChildHierarchy";
constexpr wchar_t kHasDynamicTraffic[] = L"HasDynamicTraffic";
constexpr wchar_t kGeometryNeedsOffset[] = L"GeometryNeedsOffset";
constexpr wchar_t kIsRamp[] = L"IsRamp";
// A network whose hierarchy comes from a field of its edge sources says so with an attribute of this name.
constexpr wchar_t kHierarchyFromFieldAttribute[] = L"Kovu_HF";

/// One piece of an edge feature to draw, with its hierarchy and flags.
struct EdgeRecord {
  int64_t eid = -1;
  // The positions on the feature's shape between which the piece is cut.
  float from = -1;
  float to = -1;
  uint8_t hierarchy = kNoHierarchy;
  uint8_t symbol_hierarchy = kNoHierarchy;
  uint8_t child_hierarchy = kNoHierarchy;
  bool has_dynamic_traffic = false;
  bool geometry_needs_offset = false;
  bool is_ramp = false;
  bool left_driving_side = false;
};

/// An edge source with the features that the traffic tables list, and the records of its edges by feature.
struct Source {
  int32_t id = 0;
  int32_t class_id = -1;
  Ref<Table> features;
  // Both vectors have a bit for each ID from 0 to the largest in the class and must keep the same
  // size, because CoverageOf checks the bounds of the first only.
  std::vector<bool> in_traffic;                              // by object ID
  std::vector<bool> in_dynamic_traffic;                      // by object ID
  // Holds indexes into the builder's records_ and not pointers, which would dangle as that vector
  // grows.
  std::unordered_map<int64_t, std::vector<size_t>> records;  // by object ID, oldest first
};

// A column that can't be null gets a default of 0.
Field SmallInteger(const wchar_t* name, bool nullable) {
  Field field{.name = name, .type = FieldType::kSmallInteger, .nullable = nullable};
  if (!nullable) field.default_value = Variant(int16_t{0});
  return field;
}

/// Reads a row's field as a 32-bit integer; none for a null or a field that is not there.
std::optional<int32_t> IntegerOf(const Row& row, int field) {
  if (field < 0 || row.IsNull(field)) return std::nullopt;
  return row.Value(field).TryInt32();
}

// Serves one build. It keeps references to the network and the request, so both must outlive it.
class FastTrafficBuilder {
 public:
  FastTrafficBuilder(NetworkDataset& network, const FastTrafficRequest& request)
      : network_(network), request_(request), workspace_(network.GetWorkspace()) {}

  Ref<Table> Build() {
    SetUnits();
    OpenNetwork();
    display_ = workspace_->FindTable(display_name_);
    // Throws for a network without a usable hierarchy, and does so before any table has been
    // created.
    level_count_ = FastTrafficLevelCount(network_);
    if (!display_) {
      display_ = workspace_->CreateTable(DisplayDefinition());
      if (!dynamic_traffic_ && !traffic_join_ && !openlr_cache_) return nullptr;
      try {
        MarkTrafficFeatures(dynamic_traffic_.get(), true);
        MarkTrafficFeatures(traffic_join_.get(), false);
        CollectEdgeRecords();
        WriteDisplayFeatures();
      } catch (...) {
        // A half-written class would be taken as complete by the next build.
        display_->Delete();
        throw;
      }
    }
    // Nothing below reads the sources, so their feature marks and record lists are freed before
    // the storage and the queries are written.
    sources_.clear();
    WriteRowsStorage();
    WriteCachedQueries();
    return display_;
  }

 private:
  // Converts the metre settings to units of the drawing's reference. With a foot of 0.3048 m, the
  // 20 m offset becomes about 65.6 units. For a geographic system meters_per_unit_ keeps its
  // default of metres per degree.
  void SetUnits() {
    const Ref<SpatialReference>& reference = request_.spatial_reference;
    if (!reference) throw HrException(E_INVALIDARG, L"Fast-traffic data needs a spatial reference.");
    const double tolerance = request_.generalize_tolerance_meters;
    if (reference->IsProjected()) {
      meters_per_unit_ = reference->MetersPerUnit();
      generalize_tolerance_ = tolerance / meters_per_unit_;
      offset_distance_ = kOffsetMeters / meters_per_unit_;
    } else if (reference->IsGeographic()) {
      generalize_tolerance_ = DegreesToMapUnits(reference.get(), tolerance * kDegreesPerMeter);
      offset_distance_ = DegreesToMapUnits(reference.get(), kOffsetDegrees);
    } else {
      throw HrException(E_INVALIDARG, L"Fast-traffic data is drawn in a projected or a geographic system.");
    }
    // A tolerance of 0 or less turns generalizing off; WriteSourceFeatures tests for a value above
    // 0.
    if (tolerance <= 0) generalize_tolerance_ = 0;
  }

  void OpenNetwork() {
    const NetworkSchema& schema = network_.schema();
    if (schema.network_type != NetworkType::kDatabase) {
      throw HrException(E_INVALIDARG, L"Fast-traffic data is made for networks in a database.");
    }
    display_name_ = schema.FastTrafficName();
    for (const NetworkSource& source : schema.sources) {
      if (source.element_type() != ElementType::kEdge) continue;
      const Ref<Table> features = network_.SourceTable(source.id);
      if (!features || !features->IsFeatureClass()) continue;
      const std::vector<int64_t> ids = features->SelectIds({.fields = features->IdFieldName()});
      // The marks are indexed by object ID, so they are sized by the largest ID and not by the
      // number of features: IDs 3 and 41 need 42 bits. An empty class still gets one.
      const int64_t max_id = ids.empty() ? 0 : *std::ranges::max_element(ids);
      sources_.push_back({.id = source.id,
                          .class_id = features->ClassId(),
                          .features = features,
                          .in_traffic = std::vector<bool>(static_cast<size_t>(max_id) + 1),
                          .in_dynamic_traffic = std::vector<bool>(static_cast<size_t>(max_id) + 1)});
    }
    // Gives -1 for an empty name or an attribute the network lacks; the code that reads attributes
    // takes a negative ID as "not there".
    const auto attribute_id = [&](std::wstring_view name) {
      const NetworkAttribute* attribute = name.empty() ? nullptr : schema.FindAttribute(name);
      return attribute ? attribute->id : -1;
    };
    if (schema.directions) road_class_attribute_ = attribute_id(schema.directions->road_class_attribute);
    left_driving_side_attribute_ = attribute_id(L"LeftDrivingSide");
    if (schema.live_traffic && !schema.live_traffic->join_table.empty()) {
      dynamic_traffic_ = workspace_->OpenTable(schema.live_traffic->join_table);
    }
    if (schema.traffic && !schema.traffic->join_table.empty()) {
      traffic_join_ = workspace_->OpenTable(schema.traffic->join_table);
    }
    if (!schema.live_feed_settings.empty()) {
      openlr_cache_ = workspace_->FindTable(OpenLrCacheTableName(network_.Id()));
    }
    if (!request_.traffic_attribute.empty()) {
      traffic_attribute_ = attribute_id(request_.traffic_attribute);
      // The other attributes are optional, but this one was asked for by name. Letting it stay at
      // -1 would draw the edges as if no traffic attribute had been requested, with both indexes
      // 0.
      if (traffic_attribute_ < 0) {
        throw HrException(E_UNEXPECTED, L"The network has no attribute " + request_.traffic_attribute + L".");
      }
    }
    if (const NetworkAttribute* hierarchy = schema.HierarchyAttribute()) hierarchy_attribute_ = hierarchy->id;
  }

  // ChildHierarchy has to allow nulls, since the cached queries test for them. The flags can't be
  // null and default to 0.
  TableDefinition DisplayDefinition() const {
    return {.name = display_name_,
            .fields = {
                {.name = L"OID", .type = FieldType::kOid, .nullable = false},
                MakeShapeField({.type = GeometryType::kPolyline, .spatial_reference = request_.spatial_reference}),
                {.name = kEid, .type = FieldType::kInteger, .nullable = false},
                {.name = kMaxEnvelopeDimension,
                 .type = FieldType::kDouble,
                 .nullable = false,
                 .default_value = Variant(0.0)},
                SmallInteger(kHierarchy, true),
                SmallInteger(kSymbolHierarchy, true),
                SmallInteger(kChildHierarchy, true),
                SmallInteger(kHasDynamicTraffic, false),
                SmallInteger(kGeometryNeedsOffset, false),
                SmallInteger(kIsRamp, false),
            }};
  }

  // The traffic tables name a feature by its class and the network's edges by their source, hence
  // the two look-ups. The pointer returned is good only while sources_ is unchanged.
  Source* SourceOfClass(int32_t class_id) {
    const auto found = std::ranges::find(sources_, class_id, &Source::class_id);
    return found == sources_.end() ? nullptr : &*found;
  }
  Source* SourceById(int32_t source_id) {
    const auto found = std::ranges::find(sources_, source_id, &Source::id);
    return found == sources_.end() ? nullptr : &*found;
  }

  /// Marks the features that the table lists. A feature ID beyond the largest of its class is passed over.
  void MarkTrafficFeatures(Table* table, bool dynamic) {
    if (table == nullptr) return;
    const int class_field = table->FieldIndex(kEdgeClassField);
    const int feature_field = table->FieldIndex(kEdgeFeatureField);
    for (Row& row : table->Search({.fields = Format(L"{},{}", kEdgeClassField, kEdgeFeatureField)})) {
      const std::optional<int32_t> class_id = IntegerOf(row, class_field);
      const std::optional<int32_t> feature = IntegerOf(row, feature_field);
      Source* source = class_id ? SourceOfClass(*class_id) : nullptr;
      // Also passes over rows with a null class or feature, and rows of a class that is not among
      // the edge sources.
      if (source == nullptr || !feature || *feature < 0 || static_cast<size_t>(*feature) >= source->in_traffic.size()) {
        continue;
      }
      source->in_traffic[static_cast<size_t>(*feature)] = true;
      // The dynamic mark is only ever set together with the general one, so a feature in the live
      // table counts as listed too.
      if (dynamic) source->in_dynamic_traffic[static_cast<size_t>(*feature)] = true;
    }
  }

  /// The hierarchy of each edge by ID, from the hierarchy attribute or from the "Hierarchy" field of its feature.
  std::vector<uint8_t> LoadEdgeHierarchyValues() {
    const int64_t edge_count = network_.ElementCount(ElementType::kEdge);
    // Edge IDs start at 1, so slot 0 stays unused and the vector needs one more place than there
    // are edges. An edge for which no value is found keeps 0.
    std::vector<uint8_t> values(static_cast<size_t>(edge_count) + 1, 0);
    const bool from_field = network_.schema().FindAttribute(kHierarchyFromFieldAttribute) != nullptr;
    std::unordered_map<int32_t, std::unordered_map<int64_t, uint8_t>> field_values;
    if (from_field) {
      for (const Source& source : sources_) {
        const int field = source.features->FindField(kHierarchy);
        if (field < 0) continue;
        // One pass over each source collects the values by feature, since many edges can share a
        // feature. A null in the field counts as 0.
        auto& by_feature = field_values[source.id];
        for (Row& row : source.features->Search({.fields = kHierarchy})) {
          by_feature[row.Id()] = static_cast<uint8_t>(IntegerOf(row, field).value_or(0));
        }
      }
    }
    for (int64_t eid = 1; eid <= edge_count; ++eid) {
      const Edge edge = network_.EdgeById(eid);
      // The field takes precedence: where the network has the marker attribute, the hierarchy
      // attribute is not read here, even for a source without the field.
      if (from_field) {
        const auto source = field_values.find(edge.SourceId());
        if (source == field_values.end()) continue;
        const auto value = source->second.find(edge.ObjectId());
        values[static_cast<size_t>(eid)] = value == source->second.end() ? 0 : value->second;
      } else if (hierarchy_attribute_ >= 0) {
        values[static_cast<size_t>(eid)] =
            static_cast<uint8_t>(std::lround(network_.values().Value(edge, hierarchy_attribute_)));
      }
    }
    return values;
  }

  /// The keys of the lines that the cached locations of the live feeds cover. A row whose lines are not whole records
  /// is passed over.
  std::unordered_set<int64_t> LoadOpenLrLines() const {
    std::unordered_set<int64_t> keys;
    // Without a cache the set is empty, and no edge counts as covered by a live feed.
    if (!openlr_cache_) return keys;
    const int lines_field = openlr_cache_->FieldIndex(kOpenLrLinesField);
    for (Row& row : openlr_cache_->Search({.fields = kOpenLrLinesField})) {
      const Variant& value = row.Value(lines_field);
      if (value.IsNull()) continue;
      const Bytes* blob = value.GetBytes();
      // A value that is no blob at all fails the build, unlike a blob of the wrong length, which
      // is merely skipped below.
      if (blob == nullptr) {
        throw HrException(E_UNEXPECTED, Format(L"Row {} of \"{}\" holds no lines.", row.Id(), openlr_cache_->Name()));
      }
      if (blob->size() % kCoveredLineBytes != 0) continue;
      for (const CoveredLine& line : DecodeCoveredLines(*blob)) keys.insert(line.line_key);
    }
    return keys;
  }

  uint16_t TrafficIndex(const Edge& edge) const {
    const double value = network_.values().Value(edge, traffic_attribute_);
    // Rounds to the nearest whole index, so 2.6 becomes 3; NaN and infinity mean that the
    // direction has no traffic.
    return std::isfinite(value) ? static_cast<uint16_t>(std::lround(value)) : kNoTrafficIndex;
  }

  // An attribute that the network lacks reads as 0, which makes the driving side right-hand by
  // default.
  double AttributeValue(int32_t attribute, const Edge& edge) const {
    return attribute < 0 ? 0 : network_.values().Value(edge, attribute);
  }

  /// How the traffic tables and the live feeds cover an edge.
  struct EdgeCoverage {
    bool listed = false;   // a traffic table lists its feature
    bool dynamic = false;  // the live traffic table lists its feature
    bool live_along = false;
    bool live_against = false;
  };

  /// Both directions of an edge, with their traffic indexes; both indexes are 0 where no traffic attribute is asked
  /// for.
  struct TrafficDirections {
    Edge along;
    Edge against;
    uint16_t along_index = 0;
    uint16_t against_index = 0;
  };

  // Goes through the edges by rising ID and keeps one record for each edge to draw. A feature
  // split into several edges gets several records, whose indexes therefore rise in the order of
  // the edge IDs.
  void CollectEdgeRecords() {
    const std::vector<uint8_t> hierarchy = LoadEdgeHierarchyValues();
    const std::unordered_set<int64_t> live_lines = LoadOpenLrLines();
    const int64_t edge_count = network_.ElementCount(ElementType::kEdge);
    for (int64_t eid = 1; eid <= edge_count; ++eid) {
      const Edge along = network_.EdgeById(eid, EdgeDirection::kAlong);
      Source* source = SourceById(along.SourceId());
      if (source == nullptr) continue;
      const auto feature = static_cast<size_t>(along.ObjectId());
      const EdgeCoverage coverage = CoverageOf(*source, feature, eid, live_lines);
      // DirectionsToDraw would turn such an edge down as well, but only after fetching its other
      // direction and reading both traffic indexes.
      if (!coverage.listed && !coverage.live_along && !coverage.live_against) continue;
      const std::optional<TrafficDirections> directions = DirectionsToDraw(eid, along, coverage);
      if (!directions) continue;
      const EdgeRecord record = RecordOf(eid, *directions, coverage, hierarchy);
      // The size before the push is the index that the new record is about to get, so this line
      // has to come before the push.
      source->records[static_cast<int64_t>(feature)].push_back(records_.size());
      records_.push_back(record);
    }
  }

  static EdgeCoverage CoverageOf(const Source& source, size_t feature, int64_t eid,
                                 const std::unordered_set<int64_t>& live_lines) {
    // The bounds check guards the second vector too, which is read only if the feature is listed.
    const bool listed = feature < source.in_traffic.size() && source.in_traffic[feature];
    return {.listed = listed,
            .dynamic = listed && source.in_dynamic_traffic[feature],
            .live_along = live_lines.contains(LineKeyOf(eid, false)),
            .live_against = live_lines.contains(LineKeyOf(eid, true))};
  }

  /// The directions of an edge with their traffic indexes; none where the edge is not drawn for want of an index.
  std::optional<TrafficDirections> DirectionsToDraw(int64_t eid, const Edge& along,
                                                    const EdgeCoverage& coverage) const {
    // Where no traffic attribute is asked for, both indexes stay 0, which counts as having
    // traffic, so coverage alone decides. With one, a listed edge needs an index in either
    // direction. An edge covered only by a live feed along it, whose along index is missing, is
    // not drawn even if the against index is there.
    TrafficDirections directions{.along = along, .against = network_.EdgeById(eid, EdgeDirection::kAgainst)};
    if (traffic_attribute_ >= 0) {
      directions.along_index = TrafficIndex(directions.along);
      directions.against_index = TrafficIndex(directions.against);
      if (directions.along_index == kNoTrafficIndex && directions.against_index == kNoTrafficIndex) return std::nullopt;
    }
    // An edge that only the live feeds cover is drawn for a direction that has a traffic index.
    if (!coverage.listed && !(coverage.live_along && directions.along_index != kNoTrafficIndex) &&
        !(coverage.live_against && directions.against_index != kNoTrafficIndex)) {
      return std::nullopt;
    }
    return directions;
  }

  EdgeRecord RecordOf(int64_t eid, const TrafficDirections& directions, const EdgeCoverage& coverage,
                      const std::vector<uint8_t>& hierarchy) const {
    EdgeRecord record;
    record.eid = eid;
    if (hierarchy_attribute_ >= 0) {
      // The edges here have no parents or children in a generalised hierarchy: each is drawn at its own level.
      record.hierarchy = hierarchy[static_cast<size_t>(eid)];
      record.symbol_hierarchy = record.hierarchy;
    }
    record.has_dynamic_traffic = coverage.dynamic || coverage.live_along || coverage.live_against;
    const Edge& attribute_edge = traffic_attribute_ >= 0 ? directions.against : directions.along;
    if (road_class_attribute_ >= 0) {
      record.is_ramp = std::lround(AttributeValue(road_class_attribute_, attribute_edge)) == kRampRoadClass;
    }
    record.left_driving_side = AttributeValue(left_driving_side_attribute_, attribute_edge) != 0;
    // At least one index is present by now, so this is true exactly when one direction alone has
    // traffic. With no index along and 12 against, the line needs the offset and its positions
    // come from the against edge; with both present, the along edge supplies them.
    record.geometry_needs_offset =
        directions.along_index == kNoTrafficIndex || directions.against_index == kNoTrafficIndex;
    const Edge& piece = directions.along_index == kNoTrafficIndex ? directions.against : directions.along;
    record.from = static_cast<float>(piece.FromPosition());
    record.to = static_cast<float>(piece.ToPosition());
    return record;
  }

  /// The fields of the display class, found once.
  struct DisplayFields {
    explicit DisplayFields(const Table& display)
        : eid(display.FieldIndex(kEid)),
          dimension(display.FieldIndex(kMaxEnvelopeDimension)),
          hierarchy(display.FieldIndex(kHierarchy)),
          symbol(display.FieldIndex(kSymbolHierarchy)),
          child(display.FieldIndex(kChildHierarchy)),
          dynamic(display.FieldIndex(kHasDynamicTraffic)),
          offset(display.FieldIndex(kGeometryNeedsOffset)),
          ramp(display.FieldIndex(kIsRamp)) {}
    int eid;
    int dimension;
    int hierarchy;
    int symbol;
    int child;
    int dynamic;
    int offset;
    int ramp;
  };

  void WriteDisplayFeatures() {
    const std::vector<std::wstring> excluded = ExcludedCountries();
    // Opened before the cursor, so that the cursor goes first if an error unwinds the stack. On
    // success the last rows are flushed before the load is finished.
    LoadOnlyScope load_only(*display_);
    InsertCursor rows(*display_);
    const DisplayFields fields(*display_);
    for (Source& source : sources_) {
      // A source without records would otherwise search its features with an empty list of IDs.
      if (source.records.empty()) continue;
      WriteSourceFeatures(source, excluded, fields, rows);
    }
    rows.Flush();
    load_only.Finish();
  }

  std::vector<std::wstring> ExcludedCountries() const {
    return request_.excluded_countries.empty() ? std::vector<std::wstring>{} : Split(request_.excluded_countries, L';');
  }

  /// Writes the pieces of a source's features in the order of their IDs, leaving out the features of excluded
  /// countries and those with no shape.
  void WriteSourceFeatures(const Source& source, const std::vector<std::wstring>& excluded, const DisplayFields& fields,
                           InsertCursor& rows) {
    Table& features = *source.features;
    const int controlled_access = features.FindField(L"ContrAcc");
    const int functional_class = features.FindField(L"Func_Class");
    // Stays -1 when nothing is excluded or the source has no such field, and then no feature is
    // left out for its country. Names are compared as whole text, with no allowance for spelling.
    const int country = excluded.empty() ? -1 : features.FindField(L"ADMIN0_NAME");
    for (Row& feature : features.Search({.ids = SortedFeatureIds(source)})) {
      // The search is limited to the IDs that are keys of this map, so at() finds each feature it
      // returns.
      const std::vector<size_t>& records = source.records.at(feature.Id());
      if (country >= 0 && feature.Value(country).IsText() &&
          std::ranges::find(excluded, feature.Value(country).Text()) != excluded.end()) {
        continue;
      }
      // A copy, because the steps below change the shape in place. Projection comes before
      // generalizing since the tolerance is in units of the target reference.
      const Ref<Geometry> shape = feature.ShapeCopy();
      if (!shape || shape->IsEmpty()) continue;
      shape->Project(request_.spatial_reference);
      if (generalize_tolerance_ > 0) shape->Generalize(generalize_tolerance_);
      WriteFeaturePieces(*shape, records, LevelShift(feature, controlled_access, functional_class), fields, rows);
    }
  }

  static std::vector<int64_t> SortedFeatureIds(const Source& source) {
    std::vector<int64_t> ids;
    for (const auto& [id, records] : source.records) ids.push_back(id);
    // The map keeps no order of its own; without the sort, the order of the display rows would
    // depend on its hashing.
    std::ranges::sort(ids);
    return ids;
  }

  /// Controlled-access roads of the third functional class are drawn one level up.
  static int32_t LevelShift(const Row& feature, int controlled_access, int functional_class) {
    // A null class or a missing field gives no shift. With class 3 and "Y", a road of hierarchy 3
    // is written as 2.
    return controlled_access >= 0 && functional_class >= 0 &&
                   IntegerOf(feature, functional_class) == kPromotedFunctionalClass &&
                   feature.Text(controlled_access) == L"Y"
               ? -1
               : 0;
  }

  /// Writes a row for each record of a feature, newest first, with the piece of its shape that the record covers.
  void WriteFeaturePieces(const Geometry& shape, const std::vector<size_t>& records, int32_t promote,
                          const DisplayFields& fields, InsertCursor& rows) {
    Row& buffer = rows.buffer();
    // The newest record's driving side holds for all the pieces of the feature. Reversing a line
    // swaps its left and right, so an offset to one side then falls on the other.
    const bool left_hand = records_[records.back()].left_driving_side;
    for (auto newest = records.rbegin(); newest != records.rend(); ++newest) {
      const EdgeRecord& record = records_[*newest];
      const Ref<Geometry> piece = shape.SubCurve(record.from, record.to);
      if (left_hand) piece->Reverse();
      const Envelope bounds = piece->Bounds();
      // Goes through a signed byte so that kNoHierarchy becomes -1 rather than 255, then adds the
      // shift: 3 with a shift of -1 gives 2.
      const auto level = [&](uint8_t value) { return static_cast<int16_t>(static_cast<int8_t>(value) + promote); };
      buffer.SetShape(piece.get());
      buffer.Set(fields.eid, static_cast<int32_t>(record.eid));
      buffer.Set(fields.dimension, std::max(bounds.Width(), bounds.Height()));
      buffer.Set(fields.hierarchy, level(record.hierarchy));
      buffer.Set(fields.symbol, level(record.symbol_hierarchy));
      // RecordOf sets no child hierarchy, so the rows written here hold null, which the cached
      // queries count as having no deeper level below.
      buffer.Set(fields.child,
                 record.child_hierarchy == kNoHierarchy ? Variant::Null() : Variant(level(record.child_hierarchy)));
      buffer.Set(fields.dynamic, int16_t{record.has_dynamic_traffic});
      buffer.Set(fields.offset, int16_t{record.geometry_needs_offset});
      buffer.Set(fields.ramp, int16_t{record.is_ramp});
      // Pieces can lie deeper than the capped count from the network: a hierarchy of 7 raises a
      // count of 5 to 7. The storage and the queries use the count, so they must come after the
      // features are written.
      level_count_ = std::max<int32_t>(level_count_, level(record.hierarchy));
      rows.Insert();
    }
  }

  void WriteRowsStorage() {
    const std::vector<int64_t> ids = display_->SelectIds({.fields = display_->IdFieldName()});
    // The row count covers every ID from 0 to the largest: IDs 1, 2 and 9 give 10. Starting from
    // -1 makes an empty class come to 0 rows.
    const int64_t max_id = ids.empty() ? -1 : *std::ranges::max_element(ids);
    const Ref<SpatialReference>& reference = request_.spatial_reference;
    FastTrafficStorage storage(GetTrafficPath(network_, L"Traffic_Rows_"),
                               {.level_count = level_count_,
                                .known_coordinate_system = !reference->IsProjected() && !reference->IsGeographic(),
                                .spatial_reference_code = reference->FactoryCode(),
                                .row_count = static_cast<uint32_t>(max_id + 1),
                                .offset_distance = offset_distance_});
    // The positions in this array are used by number below, so its order and those numbers must
    // change together.
    const int fields[] = {display_->FieldIndex(kEid),
                          display_->FieldIndex(kHierarchy),
                          display_->FieldIndex(kSymbolHierarchy),
                          display_->FieldIndex(kChildHierarchy),
                          display_->FieldIndex(kMaxEnvelopeDimension),
                          display_->FieldIndex(kHasDynamicTraffic),
                          display_->FieldIndex(kGeometryNeedsOffset),
                          display_->FieldIndex(kIsRamp)};
    for (Row& feature : display_->Search()) {
      const Ref<Geometry> line = feature.ShapeCopy();
      if (!line) continue;
      // A display class that was already there may have been made in another reference than the
      // one now requested.
      line->Project(reference);
      // A null hierarchy is stored as -1.
      storage.WriteTraffic(*line, {.id = feature.Id32(),
                                   .eid = feature.Int(fields[0]),
                                   .hierarchy = feature.Int(fields[1], -1),
                                   .symbol_hierarchy = feature.Int(fields[2], -1),
                                   .child_hierarchy = feature.Int(fields[3], -1),
                                   .max_envelope_dimension = feature.Double(fields[4]),
                                   .has_dynamic_traffic = feature.Int(fields[5]) != 0,
                                   .geometry_needs_offset = feature.Int(fields[6]) != 0,
                                   .is_ramp = feature.Int(fields[7]) != 0});
    }
    storage.Finish();
  }

  void WriteCachedQueries() {
    const Envelope extent = display_->Extent();
    const auto cache = [&](const std::wstring& name, std::wstring where, double tile_meters) {
      // Tile sizes are given in metres and divided into map units; in a geographic system 64,000 m
      // becomes 64,000 / 111,000, about 0.577 degrees.
      CacheSpatialQuery(GetTrafficPath(network_, name), tile_meters / meters_per_unit_, extent, *display_, where);
    };
    cache(L"Traffic_Primary_1_", L"\"Hierarchy\" = 1", kLargeTile);
    for (int32_t level = 1; level <= level_count_; ++level) {
      // Larger tiles serve the top two levels only when there are more than three levels;
      // otherwise each level uses small ones.
      double tile = kSmallTile;
      if (level_count_ > 3 && level == 1) tile = kLargeTile;
      if (level_count_ > 3 && level == 2) tile = kMediumTile;
      // Takes the rows of the level itself and the higher roads that no child replaces by then.
      // With null children, level 3 gets the hierarchies 1, 2 and 3.
      cache(Format(L"Traffic_Secondary_{}_", level),
            Format(L"(\"Hierarchy\" = {0}) OR ((\"Hierarchy\" < {0}) AND ((\"ChildHierarchy\" > {0}) OR "
                   L"(\"ChildHierarchy\" is NULL)))",
                   level),
            tile);
    }
    for (int32_t level = 1; level <= level_count_; ++level) {
      cache(Format(L"Traffic_Tertiary_{}_", level),
            Format(L"(\"Hierarchy\" >= {0}) OR (\"ChildHierarchy\" is NULL)", level), kSmallTile);
    }
  }

  NetworkDataset& network_;
  const FastTrafficRequest& request_;
  Ref<Workspace> workspace_;
  std::wstring display_name_;
  Ref<Table> display_;
  Ref<Table> dynamic_traffic_;
  Ref<Table> traffic_join_;
  Ref<Table> openlr_cache_;  ///< Null unless the network takes live feeds and has their cache.

  // Replaced for a projected reference only.
  double meters_per_unit_ = kMetersPerDegree;
  double generalize_tolerance_ = 0;
  double offset_distance_ = 0;
  int32_t level_count_ = -1;
  int32_t traffic_attribute_ = -1;
  int32_t hierarchy_attribute_ = -1;
  int32_t road_class_attribute_ = -1;
  int32_t left_driving_side_attribute_ = -1;

  std::vector<Source> sources_;
  // Only ever appended to, as the sources hold indexes into it.
  std::vector<EdgeRecord> records_;
};

}  // namespace

// Reads the hierarchy of each edge, so its cost grows with the network.
int32_t FastTrafficLevelCount(const NetworkDataset& network) {
  const NetworkAttribute* hierarchy = network.schema().HierarchyAttribute();
  if (hierarchy == nullptr) throw HrException(E_UNEXPECTED, L"The network has no hierarchy.");
  double largest = -1;
  const int64_t edge_count = network.ElementCount(ElementType::kEdge);
  for (int64_t eid = 1; eid <= edge_count; ++eid) {
    // With the arguments in this order a NaN never becomes the largest, since comparing with it is
    // false.
    largest = std::max(largest, network.values().Value(network.EdgeById(eid), hierarchy->id));
  }
  // The starting value of -1 makes a network without edges fail here too.
  if (!(largest > 0)) throw HrException(E_UNEXPECTED, L"No edge of the network has a hierarchy above 0.");
  // A largest value of 3.6 gives 4 levels, and one of 7 is cut to 5.
  return std::min(static_cast<int32_t>(std::lround(largest)), kMaximumLevels);
}

// Uses a new builder for each call, so no marks or records carry over from one build to the next.
Ref<Table> BuildFastTrafficData(NetworkDataset& network, const FastTrafficRequest& request) {
  return FastTrafficBuilder(network, request).Build();
}

}  // namespace kovu
