/*
 * Writes a solved route back to the tables: one row for the route, the arrival, departure and cost
 * fields of its stops and, if the settings keep it, the traversal result. The constructor looks up
 * the fields once, and WriteRows then walks a route stop by stop. At each stop it adds the leg
 * that arrives there before it reads the running totals, so these include that leg. Shapes for the
 * legs are read by ReadEdgeShapes, and Close ends the output after the last route.
 */
#include "travexor/solvers/route/output/route_output.h"

#include "travexor/base/conversions.h"
#include "travexor/context/analysis_class.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"

namespace kovu::route {
namespace {

// A negative index means that the table lacks the field, and the value is then dropped. Callers
// can thus write optional fields without testing for them.
void Write(Row& row, int field, Variant value) {
  if (field >= 0) row.Set(field, std::move(value));
}

// Arrival comes from the first visit and departure from the last. A stop passes the same visit
// twice; a route passes its two ends.
template <class Fields>
void WriteDates(Row& row, const Fields& fields, const Visit& first, const Visit& last) {
  Write(row, fields.begin, OleDate{first.local.arrive.days});
  Write(row, fields.end, OleDate{last.local.depart.days});
  Write(row, fields.begin_utc, OleDate{first.utc.arrive.days});
  Write(row, fields.end_utc, OleDate{last.utc.depart.days});
}

template <class Fields, class Values>
void WriteDelays(Row& row, const Fields& fields, const Values& values) {
  Write(row, fields.wait, values.wait);
  Write(row, fields.violation, values.violation);
}

enum class LegSide { kArriving, kDeparting };

/// The side of the vehicle that a stop lies on; null at a junction, and without a leg.
Variant CurbOn(const Stop& stop, const Leg* leg, LegSide end) {
  if (!stop.IsOnEdge() || !leg || leg->steps.empty()) return Variant::Null();
  // The vehicle arrives over the leg's last step and leaves over its first, so a stop can have
  // different sides on the two.
  const Edge& edge = (end == LegSide::kArriving ? leg->steps.back() : leg->steps.front()).edge;
  // Travel against the edge swaps the sides: a stop on the edge's right is then false == true,
  // hence on the left, while one on its left is false == false, hence on the right.
  const bool on_right = edge.IsAlong() == (stop.side == SideOfEdge::kRight);
  return static_cast<int16_t>(on_right ? CurbApproach::kRightSide : CurbApproach::kLeftSide);
}

bool KeepsRowsOnDisk(const Table& table) {
  // A table that is not an in-memory class counts as kept on disk, and so does one that uses a
  // swap file.
  const Ref<InMemoryClassBase> in_memory = As<InMemoryClassBase>(&table);
  return !in_memory || in_memory->GetStorage().use_swap_file;
}

}  // namespace

/// A stop's row, with all that its end of a leg points to.
struct RZRouteOutput::StopRow {
  Ref<Row> row;
  Ref<Geometry> point;
  std::vector<double> values;
  LegEnd end;
};

RZRouteOutput::RZRouteOutput(const RouteJob& job, Table& routes)
    : job_(job), routes_(routes), batch_(routes), stops_(job.stops()) {
  SolveSession& session = job.session();
  const Stopwatch::Lap lap(session.metrics().write_results);
  const bool keeps_traversal = job.settings().KeepsTraversal();
  PrepareOutput(&session.context(), &session.forward_star(),
                {.honour_partial_edge_costs = keeps_traversal && session.barriers().changes_costs});

  const Table& stops = job.stops();
  arrive_curb_ = stops.FindField(L"ArriveCurbApproach");
  depart_curb_ = stops.FindField(L"DepartCurbApproach");
  own_costs_ = AttributeFieldIndexes(stops, kAttrPrefix);
  running_totals_ = AttributeFieldIndexes(stops, L"Cumul_");
  route_totals_ = AttributeFieldIndexes(routes, L"Total_");
  stop_dates_ = {stops.FindField(L"ArriveTime"), stops.FindField(L"DepartTime"), stops.FindField(L"ArriveTimeUTC"),
                 stops.FindField(L"DepartTimeUTC")};
  route_dates_ = {routes.FindField(L"StartTime"), routes.FindField(L"EndTime"), routes.FindField(L"StartTimeUTC"),
                  routes.FindField(L"EndTimeUTC")};
  // The names of these fields end in the impedance, and they are looked up only when time windows
  // are in use.
  if (job.UsesTimeWindows()) {
    stop_delays_ = FindDelayFields(stops, L"");
    running_delays_ = FindDelayFields(stops, L"Cumul");
    route_delays_ = FindDelayFields(routes, L"Total");
  }
  keeps_traversal ? OpenRouteTraversalResult() : ClearContextResult();
  // The route shapes are made from the edges' shapes; the edge rows of a long route are then too many to be stored
  // twice.
  if (keeps_traversal && job.settings().WritesTrueShapes() && routes.IsFeatureClass()) {
    edge_shapes_.emplace(*TraversalResult(), session.cancel());
  }
}

// The stops become a source of the traversal result, and ReadStop later marks each leg end with
// the id kept here.
void RZRouteOutput::OpenRouteTraversalResult() {
  OpenTraversalResult(KeepsRowsOnDisk(routes_));
  stops_source_ = AddTraversalResultSource(kStopsClass, &job_.stops());
  AddTraversalAttributeFields(CreateRouteIDFieldSet());
  OpenTraversalInsertCursors();
}

// Collects the edges' object ids by source, so that one call reads them for all the legs. An edge
// passed twice is listed twice.
void RZRouteOutput::ReadEdgeShapes(std::span<const Leg> legs) {
  if (!edge_shapes_) return;
  const Stopwatch::Lap lap(job_.session().metrics().write_shapes);
  EdgeRowShapes::FeatureIds features;
  for (const Leg& leg : legs) {
    for (const PathStep& step : leg.steps)
      features[ResultSourceOf(step.edge)].push_back(GetOIDAsLong(step.edge.ObjectId()));
  }
  edge_shapes_->Read(std::move(features));
}

Ref<Geometry> RZRouteOutput::ShapeOfEdgeRow(const TraversedEdge& edge) {
  return edge_shapes_ ? edge_shapes_->ShapeOf(edge) : nullptr;
}

// With an impedance named "Minutes", the prefix "Cumul" gives "CumulWait_Minutes" and
// "CumulViolation_Minutes". The first attribute is taken as the impedance.
RZRouteOutput::DelayFields RZRouteOutput::FindDelayFields(const Table& table, std::wstring_view prefix) const {
  const std::wstring& impedance = Attributes().front().name;
  return {table.FindField(Format(L"{}Wait_{}", prefix, impedance)),
          table.FindField(Format(L"{}Violation_{}", prefix, impedance))};
}

// Needs at least one stop and one leg fewer than there are stops, since legs[place - 1] leads to
// the stop at place. The visits are either empty, for a route without times, or one for each stop.
void RZRouteOutput::WriteRows(const RouteRequest& route, std::span<const Leg> legs, std::span<const Visit> visits,
                              std::optional<TimeOfDay> start) {
  StartTime = start ? start->days : kNoTime;
  // The row is inserted before the walk because BeginRoute needs its id; its totals are known only
  // afterwards and are stored at the end.
  const Ref<Row> row = CreateRouteRow(route);
  Delays delays;
  StopRow previous;
  for (size_t place = 0; place < route.stops.size(); ++place) {
    const Stop& stop = route.stops[place];
    const Leg* arriving = place > 0 ? &legs[place - 1] : nullptr;
    StopRow current = ReadStop(stop, visits.empty() ? 0 : visits[place].wait);
    arriving ? WriteLeg(previous.end, current.end, arriving->steps) : BeginRoute(row->Id32(), current.end);

    Write(*current.row, arrive_curb_, CurbOn(stop, arriving, LegSide::kArriving));
    Write(*current.row, depart_curb_, CurbOn(stop, place < legs.size() ? &legs[place] : nullptr, LegSide::kDeparting));
    WriteTotals(*current.row, running_totals_);
    if (!visits.empty()) {
      // Sums over the stops so far: waits of 0, 5 and 3 leave 0, 5 and 8 in the running field, and
      // 8 for the route.
      delays = {delays.wait + visits[place].wait, delays.violation + visits[place].violation};
      WriteStopTimes(*current.row, visits[place], delays);
    }
    current.row->Store();
    previous = std::move(current);
  }

  WriteTotals(*row, route_totals_);
  if (!visits.empty()) {
    WriteDates(*row, route_dates_, visits.front(), visits.back());
    WriteDelays(*row, route_delays_, delays);
  }
  row->Store();
}

Ref<Row> RZRouteOutput::CreateRouteRow(const RouteRequest& route) {
  const Ref<Row> row = routes_.CreateRowBuffer();
  if (const std::wstring name = NameOf(route); !name.empty()) Write(*row, row->FindField(kNameField), name);
  Write(*row, row->FindField(L"FirstStopID"), route.stops.front().object_id);
  Write(*row, row->FindField(L"LastStopID"), route.stops.back().object_id);
  Write(*row, row->FindField(L"StopCount"), static_cast<int32_t>(route.stops.size()));

  // A route that has an id among the start times keeps it, so its row can still be matched with
  // that input. Other routes get a new id from the insert. In both cases the row is fetched again,
  // so that later changes go to the inserted row.
  const int32_t own_id = job_.start_times().ObjectIdOf(route.name);
  if (own_id < 0) return routes_.GetRow(routes_.Insert(*row));
  row->SetId(own_id);
  routes_.InsertKeepingId(*row);
  return routes_.GetRow(own_id);
}

// An unnamed route is called after its ends, as in "Depot - Shop". If either end has no name the
// result is empty, and CreateRouteRow then leaves the name field unset.
std::wstring RZRouteOutput::NameOf(const RouteRequest& route) {
  const int name = job_.stops().FindField(kNameField);
  if (!route.name.empty() || name < 0) return route.name;
  const std::wstring first = stops_.Get(route.stops.front().object_id)->Text(name);
  const std::wstring last = stops_.Get(route.stops.back().object_id)->Text(name);
  return first.empty() || last.empty() ? L"" : first + L" - " + last;
}

RZRouteOutput::StopRow RZRouteOutput::ReadStop(const Stop& stop, double wait) {
  StopRow read{.row = stops_.Get(stop.object_id)};
  read.point = read.row->Shape();
  // A missing cost field counts as 0 instead of being skipped, so that the values keep the order
  // of the attributes.
  for (const int field : own_costs_) read.values.push_back(field < 0 ? 0 : read.row->Double(field));
  // Waiting is charged to the impedance, the first value: a stop's own cost of 2 and a wait of 5
  // enter the totals as 7.
  read.values.front() += wait;
  // The element id is looked up as a junction only if the stop is not on an edge; otherwise the
  // junction stays empty.
  read.end = {.junction = stop.IsOnEdge() ? Junction() : Network().JunctionById(stop.element_id),
              .position = stop.position,
              .values = read.values,
              .source_id = stops_source_,
              .object_id = stop.object_id,
              .point = read.point};
  return read;
}

void RZRouteOutput::WriteStopTimes(Row& row, const Visit& visit, const Delays& so_far) const {
  WriteDates(row, stop_dates_, visit, visit);
  WriteDelays(row, stop_delays_, visit);
  WriteDelays(row, running_delays_, so_far);
  // Leaves the status alone if the wait field is absent or the stop was reached within its window.
  if (stop_delays_.wait < 0 || visit.violation <= 0) return;
  // The bits are combined so that "not located on closest" stays.
  const int status = row.FindField(kStatusField);
  if (status >= 0) row.Set(status, row.Int(status) | static_cast<int32_t>(LocationStatus::kTimeWindowViolation));
}

void RZRouteOutput::WriteTotals(Row& row, std::span<const int> fields) const {
  // The fields and the totals share the attributes' order, so one index serves both.
  for (size_t attribute = 0; attribute < fields.size(); ++attribute) Write(row, fields[attribute], Totals()[attribute]);
}

// The cursors exist only if a traversal result was opened. They are closed and the edge shapes
// released before the batch of route rows is finished.
void RZRouteOutput::Close() {
  if (HasTraversalResult()) CloseTraversalInsertCursors();
  edge_shapes_.reset();
  batch_.Finish();
}

}  // namespace kovu::route
