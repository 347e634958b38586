/*
 * Describes to scripts the output of a location-allocation solve: which classes it has, and under
 * which field names and units their values appear. The solver object first hands over the inputs'
 * IDs through SetInputOids, and the ID fields added later read the two maps built there.
 * AddClassOutputFields picks a builder by class name, and the builders pair a script's field name
 * with the name of the field it is read from. Facilities and lines share AddTotalsFields, so a
 * change to the totals shows in both.
 */
#include "travexor/scripting/location_allocation/location_allocation_result_object.h"

#include "travexor/scripting/class_codes.h"

#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

// Read both ways, from code to class name and for the list of codes, so an output needs a row here
// to be reachable. The names must also match those that AddClassOutputFields compares.
constexpr std::pair<LocationAllocationOutput, const wchar_t*> kOutputs[] = {
    {LocationAllocationOutput::kFacilities, L"Facilities"},
    {LocationAllocationOutput::kDemandPoints, L"DemandPoints"},
    {LocationAllocationOutput::kLines, L"LALines"},
};

}  // namespace

// Either pointer may be null, which gives the same map as the members start with.
void GPRZLocationAllocationSolverResult::SetInputOids(std::shared_ptr<const InputOidMap> facilities,
                                                      std::shared_ptr<const InputOidMap> demand) {
  facility_oids_ = MakeOidIdMap(facilities.get());
  demand_oids_ = MakeOidIdMap(demand.get());
}

std::wstring GPRZLocationAllocationSolverResult::OutputClassName(int32_t output) const {
  return ClassOfCode(kOutputs, output);
}

std::vector<int32_t> GPRZLocationAllocationSolverResult::OutputCodes() const { return CodesOf(kOutputs); }

// The class name is not looked at: both names are given even for Facilities, which has no
// DemandOID.
std::vector<std::wstring> GPRZLocationAllocationSolverResult::HiddenFields(std::wstring_view) const {
  return {L"FacilityOID", L"DemandOID"};
}

// A class name that matches none of the three adds nothing and raises no error.
void GPRZLocationAllocationSolverResult::AddClassOutputFields(int32_t, std::wstring_view class_name,
                                                              std::vector<OutputField>& fields) const {
  if (EqualsNoCase(class_name, L"Facilities")) {
    AddFacilitiesFields(fields);
  } else if (EqualsNoCase(class_name, L"DemandPoints")) {
    AddDemandPointsFields(fields);
  } else if (EqualsNoCase(class_name, L"LALines")) {
    AddLinesFields(fields);
  }
}

// Totals follow the impedance: by time, by distance, or in its own units when it has none.
void GPRZLocationAllocationSolverResult::AddTotalsFields(const std::wstring& prefix,
                                                         std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units(), ia = impedance_units();
  const std::wstring tu_name(UnitName(tu)), du_name(UnitName(du));
  // The impedance's unit only picks the branch; the values come from the time or distance
  // attribute's field. With prefix "Total_", a time impedance and hours as output unit, two fields
  // result, minutes and hours, both read from "Total_" plus the time attribute's name.
  if (IsTimeUnit(ia)) {
    AddOutputField(fields, prefix + L"Minutes", prefix + time, ta, Units::kMinutes);
    if (tu != Units::kMinutes) AddOutputField(fields, prefix + tu_name, prefix + time, ta, tu);
  } else if (ia != Units::kUnknown) {
    AddOutputField(fields, prefix + L"Kilometers", prefix + distance, da, Units::kKilometers);
    AddOutputField(fields, prefix + L"Miles", prefix + distance, da, Units::kMiles);
    // Both units have just been added, and a second field of the same name must not follow.
    if (du != Units::kMiles && du != Units::kKilometers) {
      AddOutputField(fields, prefix + du_name, prefix + distance, da, du);
    }
  } else {
    AddOutputField(fields, prefix + L"Other", prefix + impedance);
  }
}

void GPRZLocationAllocationSolverResult::AddFacilitiesFields(std::vector<OutputField>& fields) const {
  AddTotalsFields(L"Total_", fields);
  AddTotalsFields(L"TotalWeighted_", fields);
  AddIdField(fields, L"FacilityOID", L"ObjectID", facility_oids_);
}

void GPRZLocationAllocationSolverResult::AddDemandPointsFields(std::vector<OutputField>& fields) const {
  const std::wstring impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units(), ia = impedance_units();
  // A demand point's own ObjectID leads to its input ID, while its facility is found through
  // FacilityID. The last of the three fields passes no map, so it gives the class's own ID.
  AddIdField(fields, L"DemandOID", L"ObjectID", demand_oids_);
  AddIdField(fields, L"FacilityOID", L"FacilityID", facility_oids_);
  AddIdField(fields, L"FacilityID", L"FacilityID", nullptr);
  // The cutoff is stored in the impedance's units. It gets a unit conversion only when those equal
  // the time or the distance attribute's units, such as minutes to hours; otherwise it is passed
  // on as it stands.
  if (ia == ta && IsTimeUnit(ta)) {
    AddOutputField(fields, L"Cutoff", L"Cutoff_" + impedance, ta, tu);
  } else if (ia == da && IsLengthUnit(da)) {
    AddOutputField(fields, L"Cutoff", L"Cutoff_" + impedance, da, du);
  } else {
    AddOutputField(fields, L"Cutoff", L"Cutoff_" + impedance);
  }
}

// Unlike the facilities, lines get plain time and distance totals whatever the impedance is; only
// the weighted totals follow its unit.
void GPRZLocationAllocationSolverResult::AddLinesFields(std::vector<OutputField>& fields) const {
  const std::wstring time = time_attribute(), distance = distance_attribute(), impedance = impedance_attribute();
  const Units tu = output_time_units(), du = output_distance_units();
  const Units ta = time_attribute_units(), da = distance_attribute_units(), ia = impedance_units();
  const std::wstring tu_name(UnitName(tu)), du_name(UnitName(du));
  AddOutputField(fields, L"Total_Minutes", L"Total_" + time, ta, Units::kMinutes);
  AddOutputField(fields, L"Total_Miles", L"Total_" + distance, da, Units::kMiles);
  AddOutputField(fields, L"Total_Kilometers", L"Total_" + distance, da, Units::kKilometers);
  if (tu != Units::kMinutes) AddOutputField(fields, L"Total_" + tu_name, L"Total_" + time, ta, tu);
  if (du != Units::kMiles && du != Units::kKilometers) {
    AddOutputField(fields, L"Total_" + du_name, L"Total_" + distance, da, du);
  }
  if (ia == Units::kUnknown) AddOutputField(fields, L"Total_Other", L"Total_" + impedance);
  AddTotalsFields(L"TotalWeighted_", fields);
  AddIdField(fields, L"FacilityOID", L"FacilityID", facility_oids_);
  AddIdField(fields, L"DemandOID", L"DemandID", demand_oids_);
  AddIdField(fields, L"FacilityID", L"FacilityID", nullptr);
  AddIdField(fields, L"DemandID", L"DemandID", nullptr);
  AddAccumulatedAttributeFields(L"Total_", fields);
}

}  // namespace kovu
