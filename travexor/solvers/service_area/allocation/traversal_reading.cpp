/*
 * Reads a traversal result into memory for the polygon generator: junction places, traversed edge
 * rows, travel direction and, where the junctions name them, facility points. ReadTraversalResult
 * checks the tables and fields first, so a wrong field name fails before any row is read. Feature
 * shapes are not loaded up front; two callbacks fetch them on demand, one by feature and one by
 * extent. Both go back to the traversal result, which therefore has to outlive every use of them.
 */
#include "travexor/solvers/service_area/allocation/traversal_reading.h"

#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/com/error.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/store/cursor.h"
#include "platform/store/fields.h"
#include "platform/store/random_access_cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "travexor/base/conversions.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/service_area/allocation/messages.h"

namespace kovu::allocation {

namespace {

inline constexpr HRESULT kPartitionFieldNotInteger = MakeHResult(0x80045013);
constexpr std::wstring_view kTravelDirectionProperty = L"TravelDirection";
constexpr std::wstring_view kTravelTo = L"TRAVEL_TO";
constexpr std::wstring_view kFacilityIDField = L"FacilityID";

// An empty name counts as a missing field, so a caller that leaves a required name unset gets
// E_INVALIDARG as well.
int RequiredField(const Table& table, std::wstring_view name) {
  const int field = name.empty() ? -1 : table.FindField(name);
  if (field < 0) throw HrException(E_INVALIDARG);
  return field;
}

// Falls back to travel from the facility whenever the properties, the entry or its value are
// missing; only the value TRAVEL_TO, in any case, turns the direction round.
TravelDirection DirectionOf(RZTraversalResult& result) {
  Ref<PropertySet> properties;
  if (Failed(result.get_Properties(&properties)) || !properties) return TravelDirection::kFromFacility;
  const Variant* direction = properties->Find(kTravelDirectionProperty);
  return direction && direction->HasValue() && EqualsNoCase(direction->ToString(), kTravelTo)
             ? TravelDirection::kToFacility
             : TravelDirection::kFromFacility;
}

int32_t NarrowId(int64_t id) {
  // 2147483647 still fits; 2147483648 throws rather than wrapping round to another row's id.
  if (id > std::numeric_limits<int32_t>::max()) throw HrException(kOIDOutOfRange);
  return static_cast<int32_t>(id);
}

/// The least-cost junction of each facility, by the first "Attr_" double field.
std::vector<Vertex> FacilityPoints(Table& junctions) {
  const int facility_field = junctions.FindField(kFacilityIDField);
  int cost_field = -1;
  const Fields& fields = *junctions.GetFields();
  // Stops at the first match, so with several cost attributes the field order decides which one
  // ranks the junctions.
  for (int k = 0; k < fields.Count() && cost_field < 0; ++k) {
    if (fields[k].type == FieldType::kDouble && fields[k].name.starts_with(kAttrPrefix)) cost_field = k;
  }
  if (facility_field < 0 || cost_field < 0) throw HrException(E_UNEXPECTED);
  std::map<int32_t, std::pair<double, Vertex>> least;
  for (const Row& row : junctions.Search()) {
    const Ref<Geometry> shape = row.Shape();
    if (!shape || shape->IsEmpty()) continue;
    // A junction without a cost gets the largest double and gives way to any junction of its
    // facility with a smaller one.
    const double cost = row.Double(cost_field, std::numeric_limits<double>::max());
    auto [entry, added] = least.try_emplace(row.Int(facility_field, -1), cost, shape->Position());
    // Strictly less, so the first of equal costs stays: costs of 3, 0 and 0 keep the second row.
    if (!added && cost < entry->second.first) entry->second = {cost, shape->Position()};
  }
  std::vector<Vertex> points;
  // The map hands the facilities out in ascending id, which fixes the order of the points whatever
  // the row order was.
  for (const auto& [facility, place] : least) points.push_back(place.second);
  return points;
}

/// The shapes of the features of the result's sources: each source opened once, and each shape read once, however
/// many pieces of its edge ask for it.
class SourceShapeCache {
 public:
  explicit SourceShapeCache(RZTraversalResult& result) : result_(result) {}

  // Returns null when the source cannot be opened, has no feature class, or has no such feature.
  Ref<Geometry> Shape(int32_t source_id, int32_t source_oid) {
    Source& source = sources_[source_id];
    if (!source.opened) Open(source_id, source);
    if (!source.shapes) return nullptr;
    // The entry is made before the lookup, so a feature that is not found stays as null and is not
    // searched for again.
    auto [kept, added] = source.read.try_emplace(source_oid);
    if (added) {
      // The cursor recycles its row: keep a copy.
      if (const Ref<Row> feature = source.shapes->Find(source_oid)) kept->second = feature->ShapeCopy();
    }
    return kept->second;
  }

 private:
  struct Source {
    bool opened = false;
    Ref<Table> features;
    // Declared after `features`, so the cursor is destroyed before the reference to the table it
    // reads.
    std::unique_ptr<RandomAccessCursor> shapes;
    std::unordered_map<int32_t, Ref<Geometry>> read;
  };

  void Open(int32_t source_id, Source& source) {
    // Set before anything can fail: a source that does not open is tried once, and later calls
    // find `shapes` empty and return null.
    source.opened = true;
    Ref<IRZTraversalResultSource> found;
    if (Failed(result_.get_SourceByID(source_id, &found)) || !found) return;
    if (Failed(found->get_Dataset(&source.features)) || !source.features || !source.features->IsFeatureClass()) return;
    source.shapes = std::make_unique<RandomAccessCursor>(*source.features, source.features->ShapeFieldName());
  }

  RZTraversalResult& result_;
  std::unordered_map<int32_t, Source> sources_;
};

/// The positions of the fields of the traversed edges that the polygons read.
struct EdgeFields {
  int attribute = -1;
  int cumulative = -1;
  /// -1 without a partition.
  int partition = -1;
  int source_id = -1;
  int source_oid = -1;
  int from = -1;
  int to = -1;
  int from_junction = -1;
  int to_junction = -1;
};

// Throws on the first field that is missing. The partition is optional, but once named it must
// exist and be an integer field, because its values are read as facility ids.
EdgeFields EdgeFieldsOf(Table& edges, const TraversalFields& fields) {
  EdgeFields found{.attribute = RequiredField(edges, fields.attribute_cost),
                   .cumulative = RequiredField(edges, fields.cumulative_cost)};
  if (!fields.partition.empty()) {
    found.partition = RequiredField(edges, fields.partition);
    if ((*edges.GetFields())[found.partition].type != FieldType::kInteger) {
      throw HrException(kPartitionFieldNotInteger, Message::PartitionFieldNotInteger());
    }
  }
  found.source_id = RequiredField(edges, kSourceIDField);
  found.source_oid = RequiredField(edges, kSourceOIDField);
  found.from = RequiredField(edges, kFromPositionField);
  found.to = RequiredField(edges, kToPositionField);
  found.from_junction = RequiredField(edges, kFromJunctionIDField);
  found.to_junction = RequiredField(edges, kToJunctionIDField);
  return found;
}

// Junctions without a shape get no entry, so a later lookup by id has to expect a miss. Only x and
// y are kept.
void ReadJunctions(Table& junctions, TraversalInput& input) {
  for (const Row& row : junctions.Search()) {
    const Ref<Geometry> shape = row.Shape();
    if (!shape || shape->IsEmpty()) continue;
    const Vertex place = shape->Position();
    input.junctions[NarrowId(row.Id())] = Vertex{place.x, place.y};
    input.junctions_extent.Add(Vertex{place.x, place.y});
  }
}

TraversedEdgeRow EdgeRowOf(const Row& row, const EdgeFields& fields) {
  TraversedEdgeRow edge{};
  edge.object_id = NarrowId(row.Id());
  edge.source_id = row.Int(fields.source_id, -1);
  edge.source_oid = row.Int(fields.source_oid, -1);
  // Without a partition field all edges share facility -1, which stands for all facilities
  // together.
  edge.facility_id = fields.partition >= 0 ? row.Int(fields.partition, -1) : -1;
  edge.from_position = row.Double(fields.from);
  edge.to_position = row.Double(fields.to);
  edge.cumulative_cost = row.Double(fields.cumulative);
  edge.attribute_cost = row.Double(fields.attribute);
  edge.from_junction = row.Int(fields.from_junction, -1);
  edge.to_junction = row.Int(fields.to_junction, -1);
  // A row with a null cost or partition is kept but marked, so it is left to the reader of the
  // rows to pass over it.
  edge.readable = !row.IsNull(fields.cumulative) && !row.IsNull(fields.attribute) &&
                  (fields.partition < 0 || !row.IsNull(fields.partition));
  return edge;
}

/// Visits the features of the traversal's edge sources that lie in an extent.
EdgeFeatures EdgeFeaturesOf(RZTraversalResult& result) {
  // The callback holds a plain pointer and does not keep the result alive.
  RZTraversalResult* source_of = &result;
  return [source_of](const Envelope& extent, const EdgeFeatureVisitor& visit) {
    int32_t count = 0;
    Check(source_of->get_SourceCount(&count));
    for (int32_t index = 0; index < count; ++index) {
      Ref<IRZTraversalResultSource> source;
      ElementType type{};
      int32_t source_id = -1;
      Ref<Table> features;
      // A source that fails any of these steps, or is not an edge source, is skipped and the rest
      // are still visited. The order matters: each call needs the object the one before it
      // delivered.
      if (Failed(source_of->get_Source(index, &source)) || !source || Failed(source->get_ElementType(&type)) ||
          type != ElementType::kEdge || Failed(source->get_SourceID(&source_id)) ||
          Failed(source->get_Dataset(&features)) || !features) {
        continue;
      }
      for (const Row& feature : features->Search({.envelope = extent})) {
        const Ref<Geometry> shape = feature.Shape();
        // The shape comes from the cursor's current row and is good for the duration of the visit;
        // a visitor that wants to keep or change it needs a copy, as AddPieceShapes makes.
        if (shape && !shape->IsEmpty()) visit(source_id, NarrowId(feature.Id()), *shape);
      }
    }
  };
}

}  // namespace

std::unique_ptr<TraversalData> ReadTraversalResult(RZTraversalResult& result, const TraversalFields& fields) {
  Table* edges = result.ElementClass(ElementType::kEdge);
  Table* junctions = result.ElementClass(ElementType::kJunction);
  if (!edges || !junctions) throw HrException(E_INVALIDARG);
  const EdgeFields edge_fields = EdgeFieldsOf(*edges, fields);

  auto data = std::make_unique<TraversalData>();
  data->direction = DirectionOf(result);
  TraversalInput& input = data->input;
  Check(result.get_SpatialReference(&input.reference));
  ReadJunctions(*junctions, input);
  for (const Row& row : edges->Search()) data->rows.push_back(EdgeRowOf(row, edge_fields));
  // Set after the last push_back, so that it covers all rows and no growth of the vector follows.
  input.rows = data->rows;
  // FacilityPoints throws when the field is missing, so without it the facility points simply stay
  // empty.
  if (junctions->FindField(kFacilityIDField) >= 0) input.facility_points = FacilityPoints(*junctions);
  // The cache sits behind a shared pointer so that copies of the callback use one cache; it could
  // not be copied itself, as its sources own their cursors through unique_ptr.
  input.shapes = [cache = std::make_shared<SourceShapeCache>(result)](int32_t source_id, int32_t source_oid) {
    return cache->Shape(source_id, source_oid);
  };
  input.edge_features = EdgeFeaturesOf(result);
  return data;
}

}  // namespace kovu::allocation
