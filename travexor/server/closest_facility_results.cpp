/*
 * Builds the answer of a solve from its context, then moves that answer to and from a versioned
 * binary stream and XML. FillFromContext copies what the request's flags ask for, and
 * put_Directions adds the directions in a call of its own. The stream identifies members by
 * position, so Save and Load must keep the same order and version steps; XML finds them by name.
 * The traversed tables are written to neither format.
 */
#include "travexor/server/closest_facility_results.h"

#include <cmath>

#include "platform/framework/object_stream.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/closest_facility.h"
#include "travexor/server/performance_metrics.h"

namespace kovu {
namespace {

// The newest stream layout. It goes with the last entry of kSaveVersions and with the version
// tests in Save and Load, so a new member means changing all of them together.
constexpr int16_t kVersion = 2;
// Version 1 added the compact directions, version 2 the line and polygon barriers.
constexpr SaveVersionTable kSaveVersions = {-1, -1, 0, 1, 2};

using ReturnFlag = HRESULT (IRZServerClosestFacilityParams::*)(bool*);

/// The largest total from 0; a NaN leaves it as it was.
double LargestTotal(const std::vector<double>& totals) {
  // Starting at 0 also settles the edge cases: an empty list or one of only negative totals gives
  // 0. The totals 3.5, NaN and 7.25 give 7.25.
  double largest = 0.0;
  for (const double total : totals) {
    if (!std::isnan(total) && total > largest) largest = total;
  }
  return largest;
}

}  // namespace

void RZServerClosestFacilityResults::FillFromContext(IRZContext& context, IUnknown* request) {
  const Ref<IRZServerClosestFacilityParams> returns = Require<IRZServerClosestFacilityParams>(request);
  // The six tables are fetched whatever the flags say, and each is dereferenced on its way into
  // copy_if before the flag is tested. The context must therefore have all six classes, even for a
  // request that wants none of them.
  const Ref<Table> routes = GetContextClassTable(context, L"CFRoutes");
  const Ref<Table> facilities = GetContextClassTable(context, L"Facilities");
  const Ref<Table> incidents = GetContextClassTable(context, L"Incidents");
  const Ref<Table> barriers = GetContextClassTable(context, L"Barriers");
  const Ref<Table> polygon_barriers = GetContextClassTable(context, L"PolygonBarriers");
  const Ref<Table> polyline_barriers = GetContextClassTable(context, L"PolylineBarriers");
  const Ref<SpatialReference> output = OutputSpatialReferenceOf(request);
  // Used for both the route record set and the bare polylines, so the two agree on measures. The
  // input classes keep theirs.
  const Measures route_measures = LineMeasuresOf<IRZClosestFacilitySolver>(request);
  const OmittedFieldNames& omitted = OmittedFields();
  const auto asked = [&](ReturnFlag flag) { return Get(returns.get(), flag); };
  // Without the flag the member is left alone, which on a newly made object means null.
  const auto copy_if = [&](ReturnFlag flag, Table& source, Ref<Table>& member, Measures measures) {
    if (asked(flag)) member = BuildResultRecordSet(source, output, measures, omitted);
  };
  copy_if(&IRZServerClosestFacilityParams::get_ReturnFacilities, *facilities, facilities_, Measures::kKeep);
  copy_if(&IRZServerClosestFacilityParams::get_ReturnIncidents, *incidents, incidents_, Measures::kKeep);
  copy_if(&IRZServerClosestFacilityParams::get_ReturnBarriers, *barriers, barriers_, Measures::kKeep);
  copy_if(&IRZServerClosestFacilityParams::get_ReturnPolylineBarriers, *polyline_barriers, polyline_barriers_,
          Measures::kKeep);
  copy_if(&IRZServerClosestFacilityParams::get_ReturnPolygonBarriers, *polygon_barriers, polygon_barriers_,
          Measures::kKeep);
  copy_if(&IRZServerClosestFacilityParams::get_ReturnCFRoutes, *routes, routes_, route_measures);
  // Zero and positive codes go on. After a negative one the totals, polylines, traversal and
  // metering values stay unset, since they describe routes the solve did not deliver.
  if (SolveErrorCode() < 0) return;

  const std::wstring impedance = ReadResultFieldRequest(request).impedance;
  // The column name is built from the request's impedance: "Minutes" reads Total_Minutes. The
  // values come from the context's table and not from routes_, so they are there even when the
  // routes were not asked for.
  total_impedances_ = ReadFieldValues(*routes, L"Total_" + impedance);
  GetPerformanceMetrics().SetImpedances({LargestTotal(total_impedances_->Items())});

  if (asked(&IRZServerClosestFacilityParams::get_ReturnCFRouteGeometries)) {
    // Made before the loop so that a request for shapes with no routes gets an empty array; null
    // is kept for "not asked".
    route_geometries_ = Make<ObjectArray>(L"Polyline");
    for (Ref<Geometry>& line : ReadPolylines(*routes, output, route_measures))
      route_geometries_->push_back(std::move(line));
  }

  CopyTraversedElements(context, output, omitted,
                        {.edges = asked(&IRZServerClosestFacilityParams::get_ReturnTraversedEdges),
                         .junctions = asked(&IRZServerClosestFacilityParams::get_ReturnTraversedJunctions),
                         .turns = asked(&IRZServerClosestFacilityParams::get_ReturnTraversedTurns),
                         .edge_copy = &traversed_edges_,
                         .junction_copy = &traversed_junctions_,
                         .turn_copy = &traversed_turns_});

  Check(put_MeteringTaskName(L"ClosestFacility"));
  // Counts the rows of the context's table, so the metered number does not depend on
  // ReturnCFRoutes.
  Check(put_MeteringNumObjects(routes->RowCount()));
}

// The request is ignored: no direction flag is tested here, and the copy depends only on the
// directions object passed in.
HRESULT RZServerClosestFacilityResults::put_Directions(IUnknown*, IUnknown* directions) {
  return Guard([&] { CopyDirectionsOutput(directions, directions_); });
}

void RZServerClosestFacilityResults::Save(ObjectStream& stream) const {
  // Picks the layout that suits the target stream; kNotSaved ends the method before a member is
  // written.
  const int16_t version = stream.WriteVersion(kVersion, kSaveVersions);
  if (version == kNotSaved) return;
  SaveMembers(stream);
  stream.Write(total_impedances_, route_geometries_, routes_, facilities_, incidents_, barriers_,
               directions_.directions);
  // Later members follow earlier ones, so an older layout is simply a shorter one: version 0 ends
  // here, version 1 after the compact directions.
  if (version < 1) return;
  stream.Write(directions_.compact);
  if (version < 2) return;
  stream.Write(polygon_barriers_, polyline_barriers_);
}

void RZServerClosestFacilityResults::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersion);
  LoadMembers(stream);
  stream.Read(total_impedances_, route_geometries_, routes_, facilities_, incidents_, barriers_,
              directions_.directions);
  // Older streams lack these three, so they are cleared before the early returns. Otherwise an
  // object loaded a second time from a version 1 stream would keep the barriers of its first load.
  directions_.compact = nullptr;
  polygon_barriers_ = nullptr;
  polyline_barriers_ = nullptr;
  if (version < 1) return;
  stream.Read(directions_.compact);
  if (version < 2) return;
  stream.Read(polygon_barriers_, polyline_barriers_);
}

void RZServerClosestFacilityResults::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerClosestFacilityResults");
  SerializeMembers(data);
  // A null member gets no element, while an empty record set still does, so a reader can tell "not
  // asked" from "no rows".
  const auto add_if_set = [&](std::wstring_view name, const IUnknown* member) {
    if (member) data.Add(name, member);
  };
  add_if_set(L"TotalImpedances", total_impedances_);
  add_if_set(L"CFRouteGeometries", route_geometries_);
  add_if_set(L"CFRoutes", routes_);
  add_if_set(L"Facilities", facilities_);
  add_if_set(L"Incidents", incidents_);
  add_if_set(L"Barriers", barriers_);
  add_if_set(L"Directions", directions_.directions);
  // Members are held back from documents whose namespace does not know them. A document in the 93
  // namespace gets CompactDirections but stops before PolygonBarriers.
  if (data.Version() <= XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_92)) return;
  add_if_set(L"CompactDirections", directions_.compact);
  if (data.Version() <= XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_93)) return;
  add_if_set(L"PolygonBarriers", polygon_barriers_);
  add_if_set(L"PolylineBarriers", polyline_barriers_);
}

void RZServerClosestFacilityResults::Deserialize(const XMLSerializeData& data) {
  // Clears old values first, so an element the document lacks leaves null. The traversed tables
  // are cleared too, although Serialize writes none, because they would belong to another answer.
  for (Ref<Table>* table : {&routes_, &facilities_, &incidents_, &barriers_, &polygon_barriers_, &polyline_barriers_,
                            &traversed_edges_, &traversed_junctions_, &traversed_turns_}) {
    *table = nullptr;
  }
  total_impedances_ = nullptr;
  route_geometries_ = nullptr;
  directions_.directions = nullptr;
  directions_.compact = nullptr;
  DeserializeMembers(data);
  // Needs no version tests, unlike Load: elements are looked up by name, and a document in an
  // older namespace just lacks the later ones.
  data.Read(L"TotalImpedances", total_impedances_, L"ArrayOfDouble");
  data.Read(L"CFRouteGeometries", route_geometries_, L"ArrayOfPolyline");
  data.Read(L"CFRoutes", routes_, L"RecordSet");
  data.Read(L"Facilities", facilities_, L"RecordSet");
  data.Read(L"Incidents", incidents_, L"RecordSet");
  data.Read(L"Barriers", barriers_, L"RecordSet");
  data.Read(L"Directions", directions_.directions, L"ArrayOfRZStreetDirections");
  data.Read(L"CompactDirections", directions_.compact, L"ArrayOfRZCompactStreetDirections");
  data.Read(L"PolygonBarriers", polygon_barriers_, L"RecordSet");
  data.Read(L"PolylineBarriers", polyline_barriers_, L"RecordSet");
}

}  // namespace kovu
