/*
 * Presents a closest facility solve to scripts: which class, rows and fields answer each output
 * code, and in which units. The solve has to be followed by OnSolveSucceeded, which keeps the
 * travel direction for SaveRouteData. SetInputOids has to come before fields are listed, since the
 * field lists hand out its maps. The closest facilities are not a class of their own but those
 * rows of "Facilities" that a route reaches.
 */
#include "travexor/scripting/closest_facility/closest_facility_result_object.h"

#include "travexor/scripting/class_codes.h"

#include <algorithm>
#include <set>

#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver_kinds/closest_facility.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

// Two codes lead to "Facilities", so a class name alone does not tell which output was asked for.
// That is why the field and row methods also get the code.
constexpr std::pair<ClosestFacilityOutput, const wchar_t*> kOutputs[] = {
    {ClosestFacilityOutput::kIncidents, L"Incidents"},
    {ClosestFacilityOutput::kFacilities, L"Facilities"},
    {ClosestFacilityOutput::kRoutes, L"CFRoutes"},
    {ClosestFacilityOutput::kClosestFacilities, L"Facilities"},
    {ClosestFacilityOutput::kDirectionPoints, L"DirectionPoints"},
    {ClosestFacilityOutput::kDirectionLines, L"DirectionLines"},
    {ClosestFacilityOutput::kDirections, L"Directions"},
};

constexpr int32_t kClosestFacilities = static_cast<int32_t>(ClosestFacilityOutput::kClosestFacilities);

}  // namespace

// Only the maps made from the arguments are kept, not the arguments.
void GPRZClosestFacilitySolverResult::SetInputOids(std::shared_ptr<const InputOidMap> incidents,
                                                   std::shared_ptr<const InputOidMap> facilities,
                                                   bool allow_save_route_data) {
  incident_oids_ = MakeOidIdMap(incidents.get());
  facility_oids_ = MakeOidIdMap(facilities.get());
  allow_save_route_data_ = allow_save_route_data;
}

// The closest facilities are already picked by row ID in OutputRowIds, so a where clause is
// refused for them. The other outputs pass it on to the base class.
HRESULT GPRZClosestFacilitySolverResult::SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                                                      Ref<IGPRZSolverResultSearchCursor>* cursor) {
  if (output == kClosestFacilities && !where.empty()) {
    // Cleared before the failure, so that the caller isn't left with an old cursor.
    if (cursor) *cursor = nullptr;
    return Guard([] { throw HrException(E_FAIL, Message::FacilitiesCursorWithWhereClause()); });
  }
  return GPRZSolverResultBase::SearchCursor(output, field_names, where, cursor);
}

std::wstring GPRZClosestFacilitySolverResult::OutputClassName(int32_t output) const {
  return ClassOfCode(kOutputs, output);
}

// Only the routes carry measures; other outputs get a default pair.
std::pair<Units, Units> GPRZClosestFacilitySolverResult::MeasureUnits(int32_t output) const {
  return output == static_cast<int32_t>(ClosestFacilityOutput::kRoutes) ? ImpedanceMeasureUnits()
                                                                        : std::pair<Units, Units>();
}

WeekdayDates GPRZClosestFacilitySolverResult::WeekdayDatesOf(int32_t output) const {
  // The times at which the routes leave and reach their facilities and incidents; the inputs keep theirs as given.
  static constexpr ClosestFacilityOutput kTimed[] = {
      ClosestFacilityOutput::kRoutes, ClosestFacilityOutput::kDirectionPoints, ClosestFacilityOutput::kDirections};
  // A code outside the list, known or not, leaves its dates as stored.
  return std::ranges::find(kTimed, static_cast<ClosestFacilityOutput>(output)) != std::end(kTimed)
             ? WeekdayDates::kOfTheCurrentWeek
             : WeekdayDates::kAsStored;
}

std::vector<int32_t> GPRZClosestFacilitySolverResult::OutputCodes() const { return CodesOf(kOutputs); }

std::vector<std::wstring> GPRZClosestFacilitySolverResult::HiddenFields(std::wstring_view) const {
  return {L"IncidentOID", L"FacilityOID"};
}

// No value means that the output has no row list of its own. An empty list is different: no route
// reached a facility.
std::optional<std::vector<int64_t>> GPRZClosestFacilitySolverResult::OutputRowIds(int32_t output) const {
  if (output != kClosestFacilities) return std::nullopt;
  // The set removes repeats and sorts: routes to facilities 7, 3 and 7 give {3, 7}.
  std::set<int64_t> reached;
  const std::shared_ptr<const OidIdMap> routes = FieldValuesById(L"CFRoutes", L"FacilityID");
  for (const auto& [route, facility] : *routes) {
    // A route without a facility adds nothing.
    if (facility.HasValue()) reached.insert(facility.ToInt64());
  }
  return std::vector<int64_t>(reached.begin(), reached.end());
}

void GPRZClosestFacilitySolverResult::AddClassOutputFields(int32_t output, std::wstring_view class_name,
                                                           std::vector<OutputField>& fields) const {
  // Names are compared without case. Classes other than these three get no fields from here.
  const bool incidents = EqualsNoCase(class_name, L"Incidents");
  if (incidents || EqualsNoCase(class_name, L"Facilities")) {
    AddEndFields(output, incidents, fields);
  } else if (EqualsNoCase(class_name, L"CFRoutes")) {
    AddRoutesFields(fields);
  }
}

/// The fields of the incidents or the facilities.
void GPRZClosestFacilitySolverResult::AddEndFields(int32_t output, bool incidents,
                                                   std::vector<OutputField>& fields) const {
  // Each field is read from the class in the attribute's units and given in the output's units.
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units();
  AddOutputField(fields, L"AdditionalDistance", Prefixed(kAttrPrefix, distance), da, du);
  AddOutputField(fields, L"AdditionalTime", Prefixed(kAttrPrefix, time), ta, tu);
  // Equal units are not enough: if the impedance and the time attribute are both kUnknown, they
  // match, yet there is nothing to convert. The kind check sends such a case to the last branch,
  // which reads the cutoff unconverted and adds the cost as a field of its own.
  if (impedance_units() == ta && IsTimeUnit(ta)) {
    AddOutputField(fields, L"Cutoff", L"Cutoff_" + impedance, ta, tu);
  } else if (impedance_units() == da && IsLengthUnit(da)) {
    AddOutputField(fields, L"Cutoff", L"Cutoff_" + impedance, da, du);
  } else {
    AddOutputField(fields, L"AdditionalCost", Prefixed(kAttrPrefix, impedance));
    AddOutputField(fields, L"Cutoff", L"Cutoff_" + impedance);
  }
  // The map turns the class's "ObjectID" into the object ID of the script's input row.
  const std::shared_ptr<const OidIdMap>& oids = incidents ? incident_oids_ : facility_oids_;
  AddOutputField(fields, incidents ? L"IncidentOID" : L"FacilityOID", L"ObjectID", Units::kUnknown, Units::kUnknown,
                 FieldType::kInteger)
      .ids = oids;
  // The same IDs again under a second name, for this output only.
  if (output == kClosestFacilities) {
    AddOutputField(fields, L"ORIG_FID", L"ObjectID", Units::kUnknown, Units::kUnknown, FieldType::kInteger).ids = oids;
  }
}

void GPRZClosestFacilitySolverResult::AddRoutesFields(std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units();
  // The class holds the object IDs of the facility and the incident; scripts see their IDs and input IDs.
  const auto incident_ids = FieldValuesById(L"Incidents", L"ID");
  const auto facility_ids = FieldValuesById(L"Facilities", L"ID");
  // Adds one view of an ID column. Passing no map leaves the class's object ID as it is. The
  // reference is used up before the next field is added, since growth of the vector could move the
  // element.
  const auto add_id = [&](const wchar_t* target, const wchar_t* source, FieldType type,
                          std::shared_ptr<const OidIdMap> map) {
    OutputField& added = AddOutputField(fields, target, source, Units::kUnknown, Units::kUnknown, type);
    // "FacilityID" and "IncidentID" give the texts of the script's IDs in place of the class's object IDs.
    if (added.field.type != type) added.field = {.name = target, .type = type};
    added.ids = std::move(map);
  };
  // One stored column serves three fields. If a route's "FacilityID" is 5, "FacilityID" gives the
  // text ID of facility row 5, "OutputFacilityOID" gives 5 itself, and "FacilityOID" gives the
  // input object ID that facility_oids_ has for 5. Incidents work alike.
  add_id(L"FacilityID", L"FacilityID", FieldType::kString, facility_ids);
  add_id(L"IncidentID", L"IncidentID", FieldType::kString, incident_ids);
  add_id(L"OutputFacilityOID", L"FacilityID", FieldType::kInteger, nullptr);
  add_id(L"OutputIncidentOID", L"IncidentID", FieldType::kInteger, nullptr);
  add_id(L"FacilityOID", L"FacilityID", FieldType::kInteger, facility_oids_);
  add_id(L"IncidentOID", L"IncidentID", FieldType::kInteger, incident_oids_);
  // Miles, kilometers and minutes are there whatever the output units are. The checks below add
  // the output unit only if it is another one, so no total appears twice: hours add a fourth
  // field, minutes do not.
  AddOutputField(fields, L"Total_Miles", L"Total_" + distance, da, Units::kMiles);
  AddOutputField(fields, L"Total_Kilometers", L"Total_" + distance, da, Units::kKilometers);
  AddOutputField(fields, L"Total_Minutes", L"Total_" + time, ta, Units::kMinutes);
  if (tu != Units::kMinutes) AddOutputField(fields, L"Total_" + std::wstring(UnitName(tu)), L"Total_" + time, ta, tu);
  if (du != Units::kMiles && du != Units::kKilometers) {
    AddOutputField(fields, L"Total_" + std::wstring(UnitName(du)), L"Total_" + distance, da, du);
  }
  // An impedance without a known unit fits none of the totals above.
  if (impedance_units() == Units::kUnknown) AddOutputField(fields, L"Total_Other", L"Total_" + impedance);
  AddAccumulatedAttributeFields(L"Total_", fields);
}

HRESULT GPRZClosestFacilitySolverResult::SaveRouteData(std::wstring_view path) {
  // The argument, the permission and the outcome of the solve are checked in this order, and the
  // archive is written only if all three pass.
  return Guard([&] {
    if (path.empty()) throw HrException(E_INVALIDARG);
    if (!allow_save_route_data_) throw HrException(E_FAIL, Message::RouteDataNotAllowed());
    if (!Get(this, &IGPRZSolverResult::get_SolveSucceeded))
      throw HrException(E_FAIL, Message::RouteDataAfterFailedSolve());
    SaveRouteDataArchive(path,
                         {.kind = RouteDataKind::kClosestFacility, .toward_facilities = solved_toward_facilities_});
  });
}

HRESULT GPRZClosestFacilitySolverResult::OnSolveSucceeded() {
  return Guard([&] {
    // Without a context, or with a solver of another kind, the direction keeps its earlier value.
    if (const auto solver =
            context() ? As<IRZClosestFacilitySolver>(Get(context(), &IRZContext::get_Solver)) : nullptr) {
      // Copied at the end of the solve, so a later change to the solver does not alter what
      // SaveRouteData writes for this result.
      solved_toward_facilities_ =
          Get(solver, &IRZClosestFacilitySolver::get_TravelDirection) == TravelDirection::kToFacility;
    }
  });
}

}  // namespace kovu
