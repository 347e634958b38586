/*
 * Fills the answer of a service-area solve from the tables of the solved context, then writes and
 * reads that answer as a binary stream or as XML. FillFromContext copies the record sets that the
 * request's flags ask for; when the solve did not fail, it goes on to the bare shapes and to the
 * metering count. A member that was not asked for stays null, and the XML leaves it out. The
 * polygon and polyline barriers came later than the other members, so both written forms hold them
 * back from older readers.
 */
#include "travexor/server/service_area_results.h"

#include "platform/framework/delimited_list.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "platform/store/cursor.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/service_area.h"

namespace kovu {
namespace {

// The newest layout that Save writes and Load accepts. A new member needs a higher number here, a
// matching entry in kSaveVersions and a version test in both methods.
constexpr int16_t kVersion = 1;
// Version 1 added the line and polygon barriers.
constexpr SaveVersionTable kSaveVersions = {-1, -1, 0, 0, 1};

using ReturnFlag = HRESULT (IRZServerServiceAreaParams::*)(bool*);

/// Facilities of these statuses were located ("OK" and "Not reached"), so their breaks are metered.
bool IsMetered(int32_t status) { return status == 0 || status == 7; }

/// Whether the request's overrides ask to meter one break for each facility.
bool MetersSingleBreak(IUnknown* request) {
  // A request without overrides, or with no property set in them, gets the normal count of breaks.
  const auto overrides = As<IRZSolverOverrides>(request);
  const Ref<PropertySet> set = overrides ? Get(overrides, &IRZSolverOverrides::get_SolverOverrides) : nullptr;
  if (!set) return false;
  const Variant value = set->GetProperty(L"MeterSingleBreakPerFacility");
  // The type is tested before the value: a 32-bit integer 1 turns the option on, while a Boolean
  // true or the text "1" leaves it off.
  return value.Type() == VT_I4 && value.ToInt32() != 0;
}

}  // namespace

void RZServerServiceAreaResults::FillFromContext(IRZContext& context, IUnknown* request) {
  // The same request object is asked for two interfaces: one gives the output flags, the other the
  // solver settings.
  const Ref<IRZServerServiceAreaParams> returns = Require<IRZServerServiceAreaParams>(request);
  const Ref<IRZServiceAreaSolver> solver = Require<IRZServiceAreaSolver>(request);
  const Ref<Table> polygons = GetContextClassTable(context, L"SAPolygons");
  const Ref<Table> lines = GetContextClassTable(context, L"SALines");
  const Ref<Table> facilities = GetContextClassTable(context, L"Facilities");
  const Ref<Table> barriers = GetContextClassTable(context, L"Barriers");
  const Ref<Table> polygon_barriers = GetContextClassTable(context, L"PolygonBarriers");
  const Ref<Table> polyline_barriers = GetContextClassTable(context, L"PolylineBarriers");
  // Record sets and shapes share this one spatial reference, so the two forms of an answer agree
  // in their coordinates.
  const Ref<SpatialReference> output = OutputSpatialReferenceOf(request);
  const Measures line_measures = LineMeasuresOf<IRZServiceAreaSolver>(request);
  const auto asked = [&](ReturnFlag flag) { return Get(returns.get(), flag); };
  // The member is assigned only when its flag is set, so null tells a client that the class was
  // not requested.
  const auto copy_if = [&](ReturnFlag flag, Table& source, Ref<Table>& member, Measures measures) {
    if (asked(flag)) member = BuildResultRecordSet(source, output, measures, OmittedFields());
  };

  copy_if(&IRZServerServiceAreaParams::get_ReturnFacilities, *facilities, facilities_, Measures::kKeep);
  copy_if(&IRZServerServiceAreaParams::get_ReturnBarriers, *barriers, barriers_, Measures::kKeep);
  copy_if(&IRZServerServiceAreaParams::get_ReturnPolylineBarriers, *polyline_barriers, polyline_barriers_,
          Measures::kKeep);
  copy_if(&IRZServerServiceAreaParams::get_ReturnPolygonBarriers, *polygon_barriers, polygon_barriers_,
          Measures::kKeep);
  copy_if(&IRZServerServiceAreaParams::get_ReturnSAPolygons, *polygons, polygons_, Measures::kKeep);
  if (asked(&IRZServerServiceAreaParams::get_ReturnSALines)) {
    // The source fields go into the record set only if the solver was told to include source
    // information. The names are omitted this late on purpose of order: the facilities and
    // barriers are already copied above, so their fields are not affected.
    if (!Get(solver, &IRZServiceAreaSolver::get_IncludeSourceInformationOnLines)) {
      for (const wchar_t* name : {L"SourceID", L"SourceOID", L"FromPosition", L"ToPosition"}) OmitField(name);
    }
    lines_ = BuildResultRecordSet(*lines, output, line_measures, OmittedFields());
  }
  // The record sets are in place by now. Returning here keeps a failed solve from answering shapes
  // and from being metered; a code of zero or above goes on.
  if (SolveErrorCode() < 0) return;

  if (asked(&IRZServerServiceAreaParams::get_ReturnSAPolygonGeometries)) {
    // Made before the loop, so a solve without polygons answers an empty array, which differs from
    // the null of an output that was not requested.
    polygon_geometries_ = Make<ObjectArray>(L"Polygon");
    for (Ref<Geometry>& polygon : ReadShapes(*polygons, GeometryType::kPolygon, output, Measures::kKeep))
      polygon_geometries_->push_back(std::move(polygon));
  }
  if (asked(&IRZServerServiceAreaParams::get_ReturnSALineGeometries)) {
    line_geometries_ = Make<ObjectArray>(L"Polyline");
    for (Ref<Geometry>& line : ReadPolylines(*lines, output, line_measures))
      line_geometries_->push_back(std::move(line));
  }
  Check(put_MeteringTaskName(L"ServiceArea"));
  CountMeteredObjects(*facilities, request);
}

/// The breaks of every located facility: its own "Breaks_<impedance>" list, else the request's default breaks. With
/// "MeterSingleBreakPerFacility" among the overrides, each located facility counts once.
void RZServerServiceAreaResults::CountMeteredObjects(Table& facilities, IUnknown* request) {
  const Ref<DoubleArray> defaults =
      Get(Require<IRZServiceAreaSolver>(request).get(), &IRZServiceAreaSolver::get_DefaultBreaks);
  // Facilities without breaks of their own add this number; it is 0 when the solver has no default
  // breaks.
  const int64_t default_count = defaults ? static_cast<int64_t>(defaults->Items().size()) : 0;
  const bool single = MetersSingleBreak(request);
  const std::wstring impedance = ReadResultFieldRequest(request).impedance;
  // With the impedance "Minutes" the field is "Breaks_Minutes". A negative index means that the
  // table has no such field, and the default count then applies.
  const int breaks_field = facilities.FindField(L"Breaks_" + impedance);
  const int status_field = facilities.FindField(L"Status");

  int64_t located = 0;
  int64_t breaks = 0;
  const Ref<Cursor> cursor = facilities.Search();
  for (Ref<Row> row = cursor->Next(); row; row = cursor->Next()) {
    // Without a status field the status counts as 1, which IsMetered refuses, so nothing is
    // metered.
    const int32_t status = status_field < 0 ? 1 : row->Value(status_field).ToInt32();
    if (!IsMetered(status)) continue;
    ++located;
    const Variant own = breaks_field < 0 ? Variant() : row->Value(breaks_field);
    // The text "5 10 15" adds three. A second facility with no text and two default breaks adds
    // two, so the total is 5, or 2 when facilities are counted once.
    breaks += own.IsText() ? static_cast<int64_t>(DelimitedList(own.ToString(), L" ").size()) : default_count;
  }
  Check(put_MeteringNumObjects(single ? located : breaks));
}

void RZServerServiceAreaResults::Save(ObjectStream& stream) const {
  // WriteVersion may choose a version below kVersion for the stream at hand. The answer decides
  // how much follows.
  const int16_t version = stream.WriteVersion(kVersion, kSaveVersions);
  if (version == kNotSaved) return;
  SaveMembers(stream);
  // This order is the format: Load reads the same six members in the same order, after the members
  // of the base class.
  stream.Write(line_geometries_, lines_, polygon_geometries_, polygons_, facilities_, barriers_);
  if (version < 1) return;
  stream.Write(polygon_barriers_, polyline_barriers_);
}

void RZServerServiceAreaResults::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersion);
  LoadMembers(stream);
  stream.Read(line_geometries_, lines_, polygon_geometries_, polygons_, facilities_, barriers_);
  // Cleared before the version test, because a stream below version 1 ends here and a reused
  // object would otherwise keep its earlier barriers.
  polygon_barriers_ = nullptr;
  polyline_barriers_ = nullptr;
  if (version < 1) return;
  stream.Read(polygon_barriers_, polyline_barriers_);
}

void RZServerServiceAreaResults::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerServiceAreaResults");
  SerializeMembers(data);
  // A null member writes no element, so an output that was not requested is absent from the XML
  // instead of empty.
  const auto add_if_set = [&](std::wstring_view name, const IUnknown* member) {
    if (member) data.Add(name, member);
  };
  add_if_set(L"SALineGeometries", line_geometries_);
  add_if_set(L"SALines", lines_);
  add_if_set(L"SAPolygonGeometries", polygon_geometries_);
  add_if_set(L"SAPolygons", polygons_);
  add_if_set(L"Facilities", facilities_);
  add_if_set(L"Barriers", barriers_);
  // Readers of this namespace version or an older one get no polygon and polyline barriers; the
  // comparison includes the 93 version itself.
  if (data.Version() <= XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_93)) return;
  add_if_set(L"PolygonBarriers", polygon_barriers_);
  add_if_set(L"PolylineBarriers", polyline_barriers_);
}

void RZServerServiceAreaResults::Deserialize(const XMLSerializeData& data) {
  // Whatever the object held before is dropped first, so nothing of an earlier answer mixes with
  // the one being read.
  line_geometries_ = nullptr;
  polygon_geometries_ = nullptr;
  for (Ref<Table>* table : {&lines_, &polygons_, &facilities_, &barriers_, &polygon_barriers_, &polyline_barriers_}) {
    *table = nullptr;
  }
  DeserializeMembers(data);
  // The names have to match those in Serialize. The last argument gives the XML type of the
  // element.
  data.Read(L"SALineGeometries", line_geometries_, L"ArrayOfPolyline");
  data.Read(L"SALines", lines_, L"RecordSet");
  data.Read(L"SAPolygonGeometries", polygon_geometries_, L"ArrayOfPolygon");
  data.Read(L"SAPolygons", polygons_, L"RecordSet");
  data.Read(L"Facilities", facilities_, L"RecordSet");
  data.Read(L"Barriers", barriers_, L"RecordSet");
  data.Read(L"PolygonBarriers", polygon_barriers_, L"RecordSet");
  data.Read(L"PolylineBarriers", polyline_barriers_, L"RecordSet");
}

}  // namespace kovu
