/*
 * Writes found routes into CFRoutes and their path into the traversal result. BeginTraversal has
 * to run before the first WriteRoute, because it registers the two input classes as sources and
 * opens the insert cursors; EndTraversal closes them and flushes the batch. WriteRoute reads both
 * ends, sends the leg through the base output, and takes the route's totals back from there. Edge
 * shapes are optional: until ShapeEdgesAsWritten is called, the methods that read them do nothing.
 */
#include "travexor/solvers/closest_facility/output/facility_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/store/memory/in_memory_class_base.h"
#include "travexor/base/conversions.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/solve/location_times.h"

namespace kovu::cf {
namespace {

constexpr int64_t kMostPairsInMemory = 100;

/// The side of the vehicle that a location lies on. `step` is null for a route that passes no edge.
int32_t CurbApproachOn(const PathStep* step, const LocationRecord& location) {
  // The side is stored relative to the edge's digitized direction, so travel against it swaps left
  // and right: a location on kRight, passed against the edge, gives kLeftSide. Without a step the
  // edge counts as travelled along.
  const bool along = !step || step->edge.IsAlong();
  const bool on_right = along == (location.side == SideOfEdge::kRight);
  return static_cast<int32_t>(on_right ? CurbApproach::kRightSide : CurbApproach::kLeftSide);
}

}  // namespace

/// An incident or a facility, with all that its end of the leg points to.
struct RZClosestFacilityOutput::RouteEnd {
  // Both pointers are borrowed, from the output and from the job's records, so an end must not
  // outlive them.
  const InputClass* input;
  const LocationRecord* location;
  std::wstring name;
  Ref<Geometry> point;
  // The location's own costs, one per cost field and in the same order, with 0 where the class
  // lacks the field.
  std::vector<double> values;
  // Left empty for a location on an edge.
  Junction junction;

  LegEnd AsLegEnd() const {
    return {junction, location->position, values, input->source_id, location->object_id, point};
  }

  void Describe(Row& route, const PathStep* step) const {
    route.Set(input->id_field, location->object_id);
    route.Set(input->curb_field, CurbApproachOn(step, *location));
  }
};

RZClosestFacilityOutput::RZClosestFacilityOutput(const FacilityJob& job, Table& routes, Options options,
                                                 ArrivalPricing arrival_pricing)
    : job_(job),
      routes_(routes),
      batch_(routes),
      utc_time_(job.UtcTime()),
      arrival_pricing_(arrival_pricing),
      name_field_(routes.FieldIndex(kNameField)),
      rank_field_(routes.FieldIndex(kFacilityRankField)) {
  PrepareOutput(&job.session.context(), &job.session.forward_star(), options);
  incidents_ = OpenInputClass(kIncidentsClass, *job.incidents.table, kIncidentIDField, L"IncidentCurbApproach");
  facilities_ = OpenInputClass(kFacilitiesClass, *job.facilities.table, kFacilityIDField, L"FacilityCurbApproach");
  total_fields_ = AttributeFieldIndexes(routes, L"Total_");
}

// The indexes belong to two tables: the name and cost fields are looked up in the input class, the
// ID and curb fields in CFRoutes. They must not be used on each other's rows.
RZClosestFacilityOutput::InputClass RZClosestFacilityOutput::OpenInputClass(std::wstring_view name, Table& table,
                                                                            std::wstring_view id_field,
                                                                            std::wstring_view curb_field) const {
  return {.name = name,
          .table = &table,
          .rows = RandomAccessCursor(table),
          .name_field = table.FieldIndex(kNameField),
          .cost_fields = AttributeFieldIndexes(table, kAttrPrefix),
          .id_field = routes_.FieldIndex(id_field),
          .curb_field = routes_.FieldIndex(curb_field)};
}

void RZClosestFacilityOutput::BeginTraversal() {
  const Stopwatch::Lap lap(job_.session.metrics().write_results);
  // 10 incidents and 10 facilities make 100 pairs and pass false; 11 and 10 make 110 and pass
  // true.
  OpenTraversalResult(std::ssize(job_.incidents.records) * std::ssize(job_.facilities.records) > kMostPairsInMemory);
  // The loop goes over pointers so that the source IDs land in the members, from where AsLegEnd
  // takes them for each route.
  for (InputClass* input : {&*incidents_, &*facilities_}) {
    input->source_id = AddTraversalResultSource(input->name, input->table);
  }
  AddTraversalAttributeFields(CreateRouteIDFieldSet());
  OpenTraversalInsertCursors();
}

// Read as the routes are written, which heeds no cancel.
void RZClosestFacilityOutput::ShapeEdgesAsWritten() { edge_shapes_.emplace(*TraversalResult(), nullptr); }

// Groups the ObjectIDs by result source and keeps duplicates, so an edge given twice is listed
// twice.
EdgeRowShapes::FeatureIds RZClosestFacilityOutput::FeaturesOf(std::span<const Edge> edges) const {
  EdgeRowShapes::FeatureIds features;
  for (const Edge edge : edges) features[ResultSourceOf(edge)].push_back(GetOIDAsLong(edge.ObjectId()));
  return features;
}

void RZClosestFacilityOutput::ReadEdgeShapes(std::span<const Edge> edges) {
  if (!edge_shapes_) return;
  const Stopwatch::Lap lap(job_.session.metrics().write_shapes);
  edge_shapes_->Read(FeaturesOf(edges));
}

void RZClosestFacilityOutput::ReadEdgeShapesAhead(std::span<const Edge> edges) {
  if (!edge_shapes_) return;
  const Stopwatch::Lap lap(job_.session.metrics().write_shapes);
  // The writing touches these workspaces, and the streets are read through their connection.
  const std::array<const Workspace*, 3> writers = {
      routes_.GetWorkspace().get(), incidents_->table->GetWorkspace().get(), facilities_->table->GetWorkspace().get()};
  edge_shapes_->ReadAhead(FeaturesOf(edges), writers);
}

void RZClosestFacilityOutput::FinishReadingEdgeShapes() {
  if (!edge_shapes_) return;
  const Stopwatch::Lap lap(job_.session.metrics().write_shapes);
  edge_shapes_->FinishReadingAhead();
}

// Null as long as shapes were not asked for.
Ref<Geometry> RZClosestFacilityOutput::ShapeOfEdgeRow(const TraversedEdge& edge) {
  return edge_shapes_ ? edge_shapes_->ShapeOf(edge) : nullptr;
}

// Returns false when a cost is not finite, and then leaves neither a route row nor traversal rows
// behind. The legs are written before the row is filled in, because the totals come from them.
bool RZClosestFacilityOutput::WriteRoute(const FoundRoute& route) {
  const Stopwatch::Lap lap(job_.session.metrics().write_results);
  RouteEnd start = ReadEnd(*incidents_, route.incident);
  RouteEnd end = ReadEnd(*facilities_, route.facility);
  // Tested before anything is written, so there is nothing to undo yet. Two own costs of 1e308 are
  // finite, but their sum is not.
  for (size_t attribute = 0; attribute < start.values.size(); ++attribute) {
    if (!std::isfinite(start.values[attribute] + end.values[attribute])) return false;
  }
  // From here on the ends are in the order of travel. Each carries its own input class along, so
  // Describe still fills the incident and facility fields correctly.
  if (!job_.settings.TravelsToFacility()) std::swap(start, end);

  // Has to be taken before the leg is written, as TakeBackRoute goes back to this point.
  const RouteMark mark = MarkRoute();
  const Ref<Row> row = routes_.CreateRow();
  // A route is also written back from its end when the first attribute is not a time, since its
  // cost then gives no departure to start from.
  if (job_.ArrivesBy() &&
      (arrival_pricing_ == ArrivalPricing::kBackFromTheEnd || Attributes().front().day_factor <= 0)) {
    StartTime = utc_time_;
    WriteRouteArrivingBy(row->Id32(), start.AsLegEnd(), end.AsLegEnd(), route.steps);
  } else {
    // With a day factor of 1/1440, a cost of 30 is 1/48 of a day, so the route departs half an
    // hour before the end time.
    StartTime = job_.ArrivesBy() ? utc_time_ - ImpedanceInDays(route.cost) : utc_time_;
    BeginRoute(row->Id32(), start.AsLegEnd());
    WriteLeg(start.AsLegEnd(), end.AsLegEnd(), route.steps);
  }
  // The path can push a finite sum of the own costs beyond the largest number too.
  if (!std::ranges::all_of(Totals(), [](double total) { return std::isfinite(total); })) {
    TakeBackRoute(mark);
    row->Delete();
    // The next route takes its ObjectID, as where it was never written.
    if (const Ref<InMemoryClassBase> in_memory = As<InMemoryClassBase>(&routes_)) in_memory->ReuseIdsFrom(row->Id());
    return false;
  }

  if (!start.name.empty() && !end.name.empty()) row->Set(name_field_, start.name + L" - " + end.name);
  row->Set(rank_field_, route.rank);
  // The side at the start depends on the first edge travelled, the side at the end on the last.
  start.Describe(*row, route.steps.empty() ? nullptr : &route.steps.front());
  end.Describe(*row, route.steps.empty() ? nullptr : &route.steps.back());
  for (size_t attribute = 0; attribute < total_fields_.size(); ++attribute) {
    if (total_fields_[attribute] >= 0) row->Set(total_fields_[attribute], Totals()[attribute]);
  }
  if (job_.time().IsUsed() && Attributes().front().day_factor > 0) WriteTimes(*row, start, end);
  row->Store();
  return true;
}

// Collects the own costs in the order of the location records, so positions match the job's. A
// class without cost fields gives an empty list.
OwnCostOverflows RZClosestFacilityOutput::FindOwnCostOverflows() {
  const auto own_costs = [&](InputClass& input, const ClassLocations& locations) {
    std::vector<std::vector<double>> costs;
    if (input.cost_fields.empty()) return costs;
    for (const LocationRecord& location : locations.records) {
      const Ref<Row> row = input.rows.Get(location.object_id);
      std::vector<double>& own = costs.emplace_back();
      for (const int field : input.cost_fields) own.push_back(field < 0 ? 0 : row->Double(field));
    }
    return costs;
  };
  return OwnCostOverflows(own_costs(*incidents_, job_.incidents), own_costs(*facilities_, job_.facilities));
}

RZClosestFacilityOutput::RouteEnd RZClosestFacilityOutput::ReadEnd(InputClass& input,
                                                                   const LocationRecord& location) const {
  const Ref<Row> row = input.rows.Get(location.object_id);
  RouteEnd end{.input = &input,
               .location = &location,
               .name = row->Text(input.name_field),
               .point = row->Shape(),
               .junction = location.IsOnEdge() ? Junction() : Network().JunctionById(location.element_id)};
  // A missing field still adds a 0, which keeps the values aligned by attribute.
  for (const int field : input.cost_fields) end.values.push_back(field < 0 ? 0 : row->Double(field));
  return end;
}

void RZClosestFacilityOutput::WriteTimes(Row& row, const RouteEnd& start, const RouteEnd& end) const {
  const auto write = [&](const std::wstring& field, const RouteEnd& place, double utc) {
    // The classes of older contexts have no times.
    if (row.FindField(field) < 0) return;
    // Each time is converted at its own place, so start and end can show different local times for
    // the same UTC.
    row.Set(field, OleDate{ConvertLocationTimeBack(Network(), place.input->name, *place.location, utc)});
    row.Set(field + L"UTC", OleDate{utc});
  };
  const double duration = ImpedanceInDays(Totals().front());
  // A route priced on from its start leaves when the search from the end found that it must. Its total can be
  // shorter than that search's cost where the end time falls in standing traffic that it arrives before, and the
  // start that the total gives would then be too late to arrive by the end time.
  const bool priced_from_start = arrival_pricing_ != ArrivalPricing::kBackFromTheEnd;
  const double start_utc = !job_.ArrivesBy() ? utc_time_ : priced_from_start ? StartTime : utc_time_ - duration;
  write(L"StartTime", start, start_utc);
  // For an arrival this is the requested end time, even where start plus duration falls earlier.
  write(L"EndTime", end, job_.ArrivesBy() ? utc_time_ : utc_time_ + duration);
}

// A negative factor counts as 0, so an attribute that is not a time gives no duration.
double RZClosestFacilityOutput::ImpedanceInDays(double impedance) const {
  return impedance * std::max(0.0, Attributes().front().day_factor);
}

// Must follow the last WriteRoute. The shapes are dropped too, so later reads of them do nothing,
// and the flush comes before CFRoutes is searched for unreached incidents.
void RZClosestFacilityOutput::EndTraversal() {
  const Stopwatch::Lap lap(job_.session.metrics().write_results);
  CloseTraversalInsertCursors();
  edge_shapes_.reset();
  batch_.Flush();
}

}  // namespace kovu::cf
