/*
 * Builds the forward star for a solve: restrictions and the U-turn policy first, then the point,
 * line and polygon barriers. Each row is turned into an effect, which either blocks or carries
 * cost adjustments, and the effect is then put on junctions and on stretches of edges. The fields
 * that hold costs are worked out once for each table and used for all its rows. Points can add
 * costs but not scale them, and lines and polygons the reverse; a row that breaks this stops the
 * load with an exception.
 */
#include "travexor/solvers/framework/solve/barrier_loader.h"

#include "platform/network/errors.h"
#include "platform/network/forward_star.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/base/distance_units.h"
#include "travexor/interfaces/location.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {
namespace {

/// The fields of shared barrier classes.
struct SharedFieldNames {
  std::wstring_view time;
  std::wstring_view distance;
  std::wstring_view other;
};
constexpr SharedFieldNames kAddedCostFields{L"Additional_Time", L"Additional_Distance", L"AdditionalCost"};
constexpr SharedFieldNames kScaledCostFields{L"ScaledTimeFactor", L"ScaledDistanceFactor", L"ScaledCostFactor"};

/// Where the rows of a barrier class hold their value for one cost attribute.
struct CostField {
  const NetworkAttribute* attribute;
  int index;
  /// From the field's units to the attribute's, for an added cost.
  double factor = 1;
};

// Picks one of the three shared fields by the attribute's units. Here a missing field is an error,
// whereas in a class with one field for each attribute it only leaves that attribute out.
CostField SharedCostField(const Table& table, const NetworkAttribute& attribute, const SharedFieldNames& names,
                          const SharedBarriers::FieldUnits& units) {
  const auto field = [&](std::wstring_view name, double factor) {
    const int index = table.FindField(name);
    if (index < 0) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
    return CostField{&attribute, index, factor};
  };
  // The factor turns one unit of the owner's field into the attribute's units. If the owner counts
  // in hours, `units.minutes` is 60, and for an attribute in minutes a value of 2 is later added
  // as 120.
  if (IsTimeUnit(attribute.units))
    return field(names.time, ConvertUnits(units.minutes, Units::kMinutes, attribute.units));
  // An attribute that is neither a time nor a known distance has nothing to convert, so its factor
  // is 1.
  if (ToServiceAreaDistanceUnits(attribute.units) == Units::kUnknown) return field(names.other, 1);
  return field(names.distance, ConvertUnits(units.meters, Units::kMeters, attribute.units));
}

int NeededField(const Table& table, std::wstring_view field, std::wstring_view class_name) {
  const int index = table.FindField(field);
  if (index < 0) throw HrException(solver_error::kFieldMissing, Message::FieldMissing(field, class_name));
  return index;
}

// A class without a name field gives an empty name, so that a warning about its row can still be
// put together.
std::wstring BarrierName(const Row& row) {
  const int field = row.FindField(kNameField);
  return field < 0 ? L"" : row.Text(field);
}

class BarrierLoader {
 public:
  explicit BarrierLoader(SolveSession& session)
      : session_(session),
        shared_(session.solver().shared_barriers()),
        loaded_{session.network().CreateForwardStar()} {}

  // Callable only on a temporary or moved loader, because it moves the result out and leaves
  // nothing for a second call. A class that is null is skipped.
  LoadedBarriers Load() && {
    for (const int32_t restriction : session_.attributes().prohibited) star().AddRestriction(restriction);
    star().SetUTurnPolicy(session_.definition().u_turns);
    if (const Ref<Table> points = ClassOf(shared_.points, kBarriersClass)) LoadPoints(*points);
    if (const Ref<Table> lines = ClassOf(shared_.lines, kPolylineBarriersClass))
      LoadRanges(*lines, kPolylineBarriersClass);
    if (const Ref<Table> areas = ClassOf(shared_.polygons, kPolygonBarriersClass))
      LoadRanges(*areas, kPolygonBarriersClass);
    return std::move(loaded_);
  }

 private:
  /// What one row does to the elements that it covers.
  struct Effect {
    bool blocks = false;
    std::vector<CostAdjustment> adjustments;
  };

  ForwardStar& star() const { return *loaded_.forward_star; }

  Ref<Table> ClassOf(Table* shared, std::wstring_view name) const {
    return shared ? Ref<Table>(shared) : GetContextClassTable(&session_.context(), name);
  }

  std::vector<CostField> CollectBarrierCostFields(const Table& table, const SharedFieldNames& shared_names) const {
    std::vector<CostField> fields;
    for (const NetworkAttribute& attribute : session_.network().schema().attributes) {
      if (attribute.usage != AttributeUsage::kCost) continue;
      // Without shared units, an attribute's field is its name behind the prefix. The factor stays
      // 1, so such values are taken as being in the attribute's own units.
      const CostField field = shared_.units
                                  ? SharedCostField(table, attribute, shared_names, *shared_.units)
                                  : CostField{&attribute, table.FindField(std::wstring(kAttrPrefix) + attribute.name)};
      // An index below 0 means that the table has no such field; the attribute is then untouched
      // by all rows of this table.
      if (field.index >= 0) fields.push_back(field);
    }
    return fields;
  }

  // The result either blocks or has adjustments, never both. A restriction returns before any cost
  // field is read, and a type that is none of the three known ones throws with the row's ID.
  Effect EffectOf(const Row& row, BarrierType type, const std::vector<CostField>& fields) {
    if (type == BarrierType::kRestriction) return {.blocks = true};
    if (type != BarrierType::kAddedCost && type != BarrierType::kScaledCost) {
      throw HrException(solver_error::kInvalidFieldValue,
                        Message::InvalidFieldValue(kBarrierTypeField, row.GetTable()->AliasName(), row.Id()));
    }
    // Set for the type alone, before the values are looked at, so a row with nothing but neutral
    // values sets it as well.
    loaded_.changes_costs = true;
    const bool adds = type == BarrierType::kAddedCost;
    // Adding 0 or scaling by 1 changes nothing, so such values make no adjustment.
    const double neutral = adds ? 0 : 1;
    const int32_t impedance = session_.impedance().id;
    Effect effect;
    for (const auto& [attribute, index, factor] : fields) {
      const double value = row.Double(index, neutral);
      if (value == neutral) continue;
      // A negative cost or factor closes the way as a restriction does. Only the impedance's can: another attribute
      // does not steer the search, and keeps its own cost there rather than one that the way does not have.
      if (value < 0) {
        // Adjustments already gathered from earlier fields are dropped here, since the way is
        // closed altogether.
        if (attribute->id == impedance) return {.blocks = true};
        continue;
      }
      // Only an added cost has units to convert: 2 with a factor of 60 is stored as 120, while a
      // scale factor of 1.5 is stored as it is.
      effect.adjustments.push_back(
          {attribute->id, adds ? AdjustmentKind::kAdded : AdjustmentKind::kScaled, adds ? value * factor : value});
    }
    return effect;
  }

  void AddJunctionBarrier(Junction junction, const Effect& effect) {
    if (effect.blocks) star().Block(junction);
    for (const CostAdjustment& adjustment : effect.adjustments) star().Adjust(junction, adjustment);
  }

  void AddEdgeBarrier(Edge edge, Stretch stretch, const Effect& effect) {
    if (effect.blocks) star().Block(edge, stretch.from, stretch.to);
    for (const CostAdjustment& adjustment : effect.adjustments)
      star().Adjust(edge, stretch.from, stretch.to, adjustment);
  }

  void LoadPoints(Table& table) {
    const int type_field = NeededField(table, kBarrierTypeField, kBarriersClass);
    const int full_edge_field = NeededField(table, kFullEdgeField, kBarriersClass);
    const std::vector<CostField> cost_fields = CollectBarrierCostFields(table, kAddedCostFields);
    LocationStatusChecker checker(session_.network(), table, &session_.messages(), session_.cancel());
    // Must be set before ValidateClassLocations runs below, as that is the call that goes through
    // the rows.
    if (session_.solver().traits().names_barriers_off_the_network) checker.LeaveRowsOffTheNetworkUntold();
    RandomAccessCursor rows(table);
    for (const LocationRecord& place : checker.ValidateClassLocations().records) {
      // Rows without an element are passed over before their type is checked, so an unsuitable
      // type on such a row does not stop the solve.
      if (!place.HasElement()) continue;
      const Ref<Row> row = rows.Get(place.object_id);
      const BarrierType type{row->Int(type_field)};
      const bool full_edge = row->Int(full_edge_field) != 0;
      if (type == BarrierType::kScaledCost)
        throw HrException(solver_error::kScaledCostOnPoint, Message::ScaledCostOnPoint);
      if (type == BarrierType::kAddedCost && full_edge)
        throw HrException(solver_error::kAddedCostOnFullEdge, Message::AddedCostOnFullEdge);
      AddPoint(place, full_edge, EffectOf(*row, type, cost_fields));
    }
  }

  // Puts a point on its junction, or on its edge in the directions that it covers. A point at the
  // end of an edge needs more care, because other edges of the same feature can meet there.
  void AddPoint(const LocationRecord& place, bool full_edge, const Effect& effect) {
    if (!place.IsOnEdge()) return AddJunctionBarrier(star().JunctionById(place.element_id), effect);
    const Edge edge = star().EdgeById(place.element_id, EdgeDirection::kAlong);
    // A full-edge barrier takes the default stretch; any other point is a stretch of no length at
    // its fraction.
    const auto at = [&](double fraction) { return full_edge ? Stretch{} : Stretch{fraction, fraction}; };
    const auto add = [&](Edge along, double position) {
      if (place.along) AddEdgeBarrier(along, at(position), effect);
      // Positions are measured from the start of the edge in its own direction, so 0.25 along is
      // 0.75 on the opposite one.
      if (place.against) AddEdgeBarrier(along.Opposite(), at(1 - position), effect);
    };
    // A point where two edges of its feature meet lies on both, whichever of them it was located on. The two parts of
    // a line that do not touch end and start at one position too, but at two junctions.
    std::vector<std::pair<Edge, double>> meeting_edges;
    if (place.position == 0 || place.position == 1) {
      // Turns the end of the edge into a position on the whole feature, which can be compared
      // between edges. If one edge runs from 0 to 0.4 and the next from 0.4 to 1, a point at 1 on
      // the first gives 0.4 and finds the second, at its position 0.
      const double meeting = place.position == 0 ? edge.FromPosition() : edge.ToPosition();
      const Junction junction = place.position == 0 ? edge.FromJunction() : edge.ToJunction();
      for (const Edge& other : session_.network().EdgesOfFeature(place.source_id, place.source_oid)) {
        if (other.Id() == edge.Id()) continue;
        if (other.FromPosition() == meeting && other.FromJunction() == junction) meeting_edges.emplace_back(other, 0);
        if (other.ToPosition() == meeting && other.ToJunction() == junction) meeting_edges.emplace_back(other, 1);
      }
      // There, a cost that either side pays is paid once by every way through the junction, also by one that runs
      // along both edges.
      if (!effect.blocks && !meeting_edges.empty() && place.along && place.against)
        return AddJunctionBarrier(junction, effect);
    }
    add(edge, place.position);
    // A cost that gets here stays on the located edge. Only a block is repeated on the meeting
    // edges, as the way could otherwise be entered from there.
    if (!effect.blocks) return;
    for (const auto& [other, position] : meeting_edges) add(other, position);
  }

  void LoadRanges(Table& table, std::wstring_view class_name) {
    const int type_field = NeededField(table, kBarrierTypeField, class_name);
    const std::vector<CostField> cost_fields = CollectBarrierCostFields(table, kScaledCostFields);
    for (Row& row : table.Search()) {
      const BarrierType type{row.Int(type_field)};
      if (type == BarrierType::kAddedCost)
        throw HrException(solver_error::kAddedCostOnRange, Message::AddedCostOnRange);
      const Effect effect = EffectOf(row, type, cost_fields);
      // Kept before the ranges are read, so the shape of a row that covers no element is in the
      // list too.
      if (effect.blocks && row.Shape()) loaded_.blocking_shapes.push_back(row.ShapeCopy());
      if (AddRangesOf(row, effect)) {
        WarnZeroScaleFactors(row, effect);
      } else {
        session_.Warn(solver_error::kBarrierNotLocated,
                      Message::BarrierNotLocated(BarrierName(row), table.AliasName()));
      }
    }
  }

  /// Says whether the row covers anything.
  bool AddRangesOf(Row& row, const Effect& effect) {
    const auto holder = As<IRZLocationRangesObject>(&row);
    if (!holder) throw HrException(E_FAIL, Message::GeneralFailure);
    const Ref<IRZLocationRanges> ranges = Get(holder, &IRZLocationRangesObject::get_LocationRanges);
    try {
      return ranges && AddRanges(*ranges, effect);
    } catch (const HrException& error) {
      if (error.Code() != kInvalidElementId) throw;
      throw HrException(solver_error::kBarrierElementInvalid,
                        Message::BarrierElementInvalid(BarrierName(row), row.GetTable()->AliasName()));
    }
  }

  bool AddRanges(IRZLocationRanges& ranges, const Effect& effect) {
    const int32_t junction_count = Get(ranges, &IRZLocationRanges::get_JunctionCount);
    for (int32_t i = 0; i < junction_count; ++i) {
      AddJunctionBarrier(star().JunctionById(Get(ranges, &IRZLocationRanges::QueryJunction, i)), effect);
    }
    const int32_t range_count = Get(ranges, &IRZLocationRanges::get_EdgeRangeCount);
    for (int32_t i = 0; i < range_count; ++i) {
      ElementId edge = 0;
      EdgeDirection direction{};
      Stretch stretch;
      Check(ranges.QueryEdgeRange(i, &edge, &direction, &stretch.from, &stretch.to));
      // Each range brings its own direction, so nothing is added for the opposite one here, unlike
      // for points.
      AddEdgeBarrier(star().EdgeById(edge, direction), stretch, effect);
    }
    // Junctions count as well: a row with one junction and no edge range is located.
    return junction_count + range_count > 0;
  }

  void WarnZeroScaleFactors(const Row& row, const Effect& effect) {
    for (const CostAdjustment& adjustment : effect.adjustments) {
      // Zero is allowed but makes the cost vanish: an edge cost of 5 scaled by 0 is 0. It reaches
      // this point because the neutral value for scaling is 1, not 0.
      if (adjustment.value != 0) continue;
      const std::wstring& attribute = session_.network().schema().Attribute(adjustment.attribute_id).name;
      session_.Warn(solver_error::kZeroScaleFactor,
                    Message::ZeroScaleFactor(BarrierName(row), row.GetTable()->AliasName(), attribute));
    }
  }

  SolveSession& session_;
  const SharedBarriers& shared_;
  LoadedBarriers loaded_;
};

}  // namespace

LoadedBarriers LoadBarrierClasses(SolveSession& session) { return BarrierLoader(session).Load(); }

}  // namespace kovu
