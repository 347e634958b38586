/*
 * Carries a script's vehicle routing calls to the underlying solver, under one of two numberings
 * of input classes. The schema version picks the numbering that CheckSchema accepts and is set by
 * InitializeWithVersion before the object is set up. Schema 1 needs extra work on loading: its
 * older field names and quantity lists are mapped to the classes' fields, and specialty lists are
 * split into rows of separate tables. PrepareSolve then tests the travel mode and sets the units,
 * and CreateResult hands copies of the input ID maps to the result object.
 */
#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "platform/framework/delimited_list.h"
#include "platform/framework/number_text.h"
#include "platform/network/network_dataset.h"
#include "platform/store/table.h"
#include "travexor/gptools/helpers/extra_input_fields.h"
#include "travexor/interfaces/class_field_map.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/scripting/path_costs.h"
#include "travexor/schema/field_names.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_result_object.h"

namespace kovu {
namespace {

// The position is the script's code: Orders is 0 and PolygonBarriers is 9. Schema 2 uses the same
// order behind an offset, so moving a name changes what a code means in both schemas.
constexpr const wchar_t* kSchema1Classes[] = {
    L"Orders",        L"Depots",     L"Routes",   L"Breaks",           L"RouteZones",
    L"RouteRenewals", L"OrderPairs", L"Barriers", L"PolylineBarriers", L"PolygonBarriers",
};
// SetLocateSettingsOverrides refuses the classes that are not in this list.
constexpr const wchar_t* kLocatable[] = {L"Orders", L"Depots", L"Barriers", L"PolylineBarriers", L"PolygonBarriers"};
/// The penalty factors of the codes low, medium and high.
constexpr std::array<double, 3> kPenaltyFactors = {0.0, 1.0, 10.0};
/// Schema-1 names of fields that schema 2 calls by the class's own names.
constexpr std::pair<const wchar_t*, const wchar_t*> kSchema1Renames[] = {
    {L"TimeWindowStart1", L"TimeWindowStart"},
    {L"TimeWindowEnd1", L"TimeWindowEnd"},
    {L"MaxViolationTime1", L"MaxViolationTime"},
};
/// Schema-1 fields that take a list of quantities, parted by blanks, and the numbered fields that the list fills in its
/// order.
struct QuantityList {
  std::wstring_view field;
  // The length of the span limits a default list: pieces beyond it are dropped.
  std::span<const std::wstring_view> numbered;
};
constexpr QuantityList kQuantityLists[] = {
    {L"DeliveryQuantities", kDeliveryQuantityFields},
    {L"PickupQuantities", kPickupQuantityFields},
    {L"Capacities", kCapacityFields},
};

// Compares for exact equality, which works for factors that PenaltyFactor supplied: 10.0 gives 2.
// A factor from elsewhere, such as 5.0, throws instead of being rounded to a neighbour.
int32_t PenaltyCode(double factor) {
  const auto found = std::ranges::find(kPenaltyFactors, factor);
  if (found == kPenaltyFactors.end()) throw HrException(E_UNEXPECTED);
  return static_cast<int32_t>(found - kPenaltyFactors.begin());
}

double PenaltyFactor(int32_t code) {
  // The range is tested before the cast, since a negative code turned into size_t would index far
  // outside the array.
  if (code < 0 || code > 2) throw HrException(E_INVALIDARG);
  return kPenaltyFactors[static_cast<size_t>(code)];
}

/// The input's field that feeds `target`: the mapping's, or, when the mapping does not speak of `target`, the input's
/// own field of that name. A target that the mapping leaves unmapped takes nothing.
std::wstring SourceField(IRZClassFieldMap* mapping, const Table& input, std::wstring_view target) {
  if (mapping) {
    std::wstring mapped;
    if (mapping->get_MappedFieldName(target, &mapped) == S_OK) {
      // A mapping to a field that the input lacks also yields nothing. There is no fallback to a
      // field of the target's own name once the mapping has answered.
      return !mapped.empty() && input.FindField(mapped) >= 0 ? mapped : std::wstring();
    }
  }
  return input.FindField(target) >= 0 ? std::wstring(target) : std::wstring();
}

/// The default that the mapping gives `field`, or none.
Variant DefaultOf(IRZClassFieldMap& mapping, std::wstring_view field) {
  // Any answer but S_OK counts as no default, so callers need only test HasValue.
  Variant value;
  return mapping.get_DefaultValue(field, &value) == S_OK ? value : Variant();
}

/// The numbers of a list default, a number alone being a list of one; a piece that is no number stays as it is, for
/// the load to refuse with the field that it was meant for.
std::vector<Variant> ListedDefaults(const Variant& list) {
  // The text "10 5 x" becomes the numbers 10 and 5 followed by the text "x". A default that is not
  // text is returned whole as the single item.
  if (!list.IsText()) return {list};
  std::vector<Variant> values;
  for (const std::wstring& piece : DelimitedList(list.Text(), L" ")) {
    const std::optional<double> number = ParseDouble(piece);
    values.push_back(number ? Variant(*number) : Variant(piece));
  }
  return values;
}

}  // namespace

// A mode that names no impedance or no time attribute is a bad argument, while two different names
// get a message of their own. The comparison ignores case: "Minutes" and "minutes" pass, "Miles"
// and "Minutes" do not.
void RequireTimeImpedance(const TravelMode& mode) {
  const std::wstring& impedance = mode.settings().impedance_attribute;
  const std::wstring& time = mode.settings().time_attribute;
  if (impedance.empty() || time.empty()) throw HrException(E_INVALIDARG);
  if (!EqualsNoCase(impedance, time)) throw HrException(E_FAIL, Message::TravelModeNotTimeBased());
}

// Gives the class name for a code of either schema without looking at the current version, and an
// empty name for an unknown code. It does not throw; refusing a code of the wrong schema is
// CheckSchema's part.
std::wstring GPRZVehicleRoutingProblemSolver::InputClassName(int32_t input_class) const {
  if (input_class == 11) return L"Specialties";
  // Taking off the offset lets both numberings share one table. Codes that then fall outside it go
  // on to the specialty tests.
  const int32_t base =
      input_class >= kVehicleRoutingSchema2Offset ? input_class - kVehicleRoutingSchema2Offset : input_class;
  if (base >= 0 && base < static_cast<int32_t>(std::size(kSchema1Classes))) return kSchema1Classes[base];
  if (input_class == static_cast<int32_t>(VehicleRoutingInput::kOrderSpecialties)) return L"OrderSpecialties";
  if (input_class == static_cast<int32_t>(VehicleRoutingInput::kRouteSpecialties)) return L"RouteSpecialties";
  return {};
}

// Schema 1 takes 0 to 9 and schema 2 takes 100 to 111, so code 0 at schema 2 is refused just as
// code 100 is at schema 1.
void GPRZVehicleRoutingProblemSolver::CheckSchema(int32_t input_class) const {
  const bool known = (schema_version_ == 1 && input_class >= 0 && input_class <= 9) ||
                     (schema_version_ == 2 && input_class >= 100 && input_class <= 111);
  if (!known) throw HrException(E_FAIL, Message::DataTypeNotAtSchemaVersion(schema_version_));
}

Ref<IRZSolver> GPRZVehicleRoutingProblemSolver::CreateSolver() const { return Create<IRZSolver>(CLSID_RZVRPSolver); }

IRZVRPSolver& GPRZVehicleRoutingProblemSolver::VehicleRouting() const { return SolverAs<IRZVRPSolver>(); }

HRESULT GPRZVehicleRoutingProblemSolver::InitializeWithVersion(IUnknown* source, PropertySet* environment,
                                                               int32_t version) {
  // The test comes before the assignment, so a refused version leaves the schema as it was.
  if (version != 1 && version != 2) {
    return Guard([] { throw HrException(E_FAIL, Message::InvalidVersionNumber); });
  }
  schema_version_ = version;
  return Initialize(source, environment, nullptr);
}

// The stop shape flag goes back to off on each initialization, but the schema version is not
// touched: a direct call keeps the version that the object already has.
HRESULT GPRZVehicleRoutingProblemSolver::Initialize(IUnknown* source, PropertySet* environment,
                                                    PropertySet* connection) {
  populate_stop_shapes_ = false;
  return GPRZRouteAndDirectionsSolverBase::Initialize(source, environment, connection);
}

void GPRZVehicleRoutingProblemSolver::SetAnalysisDefaults() {
  // The shared route defaults come first so that the settings below stand over them.
  SetRouteDefaults();
  // Unlike the other analyses, a new vehicle routing object does not pass over orders that cannot be located.
  Check(GPRZRouteAndDirectionsSolverBase::put_IgnoreInvalidLocations(false));
  Check(VehicleRouting().put_SpatiallyClusterOrders(true));
  // Lines along the streets with their measures until the script asks for others.
  Check(VehicleRouting().put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
}

void GPRZVehicleRoutingProblemSolver::CheckTimeImpedance() const { RequireTimeImpedance(RequireTravelMode()); }

// Tests the mode that is handed in, where CheckTimeImpedance tests the one in force. PrepareSolve
// runs that other test again just before a solve.
void GPRZVehicleRoutingProblemSolver::CheckTravelMode(const TravelMode& mode) const { RequireTimeImpedance(mode); }

HRESULT GPRZVehicleRoutingProblemSolver::put_PopulateStopShapes(bool populate) {
  // Only switching the shapes on depends on the service; switching them off succeeds in any case.
  // The flag reaches a result when CreateResult runs, so a later change does not alter that
  // result.
  if (populate && !IsTaskParameterSupported(L"populate_stop_shapes")) {
    return Guard([] { throw HrException(E_FAIL, Message::ServiceHasNoStopShapes()); });
  }
  populate_stop_shapes_ = populate;
  return S_OK;
}

HRESULT GPRZVehicleRoutingProblemSolver::get_DefaultDate(Variant* date) {
  if (!date) return E_POINTER;
  *date = Variant();
  return Guard([&]() -> HRESULT {
    const double number = Get(&VehicleRouting(), &IRZVRPSolver::get_DefaultDate);
    // Zero is the solver's mark for no date. The caller then gets an empty value with S_FALSE, not
    // an error.
    if (number == 0) return S_FALSE;
    *date = Variant(OleDate{number});
    return S_OK;
  });
}

HRESULT GPRZVehicleRoutingProblemSolver::put_DefaultDate(const Variant& date) {
  return Guard([&] {
    IRZVRPSolver& solver = VehicleRouting();
    // An empty value becomes 0, which clears the date, as get_DefaultDate reads 0 as none. A value
    // of 45000.5 passes the test below and goes on whole; 0.5 has no day and is refused.
    const double days = date.HasValue() ? date.ToDate().days : 0.0;
    // The solver keeps only the day, and day 0 is no date: a time of day alone, or any part of day 0, would be lost.
    if (days != 0 && std::floor(days) == 0) {
      throw HrException(E_INVALIDARG, L"A default date needs a day: a time of day alone holds none.");
    }
    Check(solver.put_DefaultDate(days));
  });
}

// Reads back the code that was put: code 2 is held by the solver as the factor 10.0 and comes out
// as 2 again. A factor outside the three known ones fails the call and leaves `code` unwritten.
HRESULT GPRZVehicleRoutingProblemSolver::get_ExcessTransitFactor(int32_t* code) {
  if (!code) return E_POINTER;
  return Guard([&] { *code = PenaltyCode(Get(&VehicleRouting(), &IRZVRPSolver::get_ExcessTransitTimePenaltyFactor)); });
}

HRESULT GPRZVehicleRoutingProblemSolver::put_ExcessTransitFactor(int32_t code) {
  return Guard([&] {
    IRZVRPSolver& solver = VehicleRouting();
    Check(solver.put_ExcessTransitTimePenaltyFactor(PenaltyFactor(code)));
  });
}

HRESULT GPRZVehicleRoutingProblemSolver::get_TimeWindowFactor(int32_t* code) {
  if (!code) return E_POINTER;
  return Guard(
      [&] { *code = PenaltyCode(Get(&VehicleRouting(), &IRZVRPSolver::get_TimeWindowViolationPenaltyFactor)); });
}

// An invalid code throws before the solver is given anything, so the former factor stays in force.
HRESULT GPRZVehicleRoutingProblemSolver::put_TimeWindowFactor(int32_t code) {
  return Guard([&] {
    IRZVRPSolver& solver = VehicleRouting();
    Check(solver.put_TimeWindowViolationPenaltyFactor(PenaltyFactor(code)));
  });
}

HRESULT GPRZVehicleRoutingProblemSolver::put_PathCosts(IGPRZPathCosts* costs) {
  return Guard([&] {
    if (!costs) throw HrException(E_INVALIDARG);
    RequireInitialized();
    int32_t build_time = 0;
    if (Check(costs->get_NetworkBuildTime(&build_time)) == S_OK && network() && build_time != network()->BuildTime())
      throw HrException(E_FAIL, Message::PathCostsOfAnotherNetwork());
    throw HrException(E_FAIL, L"Your solver is not yet ready to receive PathCosts data.");
  });
}

HRESULT GPRZVehicleRoutingProblemSolver::get_RouteShapeType(int32_t* shape) {
  if (!shape) return E_POINTER;
  // The script knows the shapes 0 to 3, so a solver line type above 3 is reported as 3.
  return Guard(
      [&] { *shape = std::min(static_cast<int32_t>(Get(&VehicleRouting(), &IRZVRPSolver::get_OutputLines)), 3); });
}

HRESULT GPRZVehicleRoutingProblemSolver::put_RouteShapeType(int32_t shape) {
  return Guard([&] {
    IRZVRPSolver& solver = VehicleRouting();
    // No shape is refused: a value outside 0 to 2 is taken as 3, so both -1 and 7 set the same
    // type as 3 does.
    Check(solver.put_OutputLines(static_cast<OutputLineType>(shape >= 0 && shape <= 2 ? shape : 3)));
  });
}

// The script speaks of clustering routes and the solver of clustering orders; both names stand for
// one setting, which starts as true.
HRESULT GPRZVehicleRoutingProblemSolver::get_SpatiallyClusterRoutes(bool* cluster) {
  return Guard([&] { Check(VehicleRouting().get_SpatiallyClusterOrders(cluster)); });
}
HRESULT GPRZVehicleRoutingProblemSolver::put_SpatiallyClusterRoutes(bool cluster) {
  return Guard([&] { Check(VehicleRouting().put_SpatiallyClusterOrders(cluster)); });
}

HRESULT GPRZVehicleRoutingProblemSolver::get_TimeZoneForTimeFields(int32_t* zone) {
  return GetTimeZoneForTimeFields(zone);
}

HRESULT GPRZVehicleRoutingProblemSolver::put_TimeZoneForTimeFields(int32_t zone) {
  return PutTimeZoneForTimeFields(zone);
}

HRESULT GPRZVehicleRoutingProblemSolver::get_Count(int32_t input_class, int32_t* count) {
  return Guard([&] {
    // The base class is reached after this test alone, so a code from the other schema is refused
    // even though InputClassName could name its class. The other wrappers that call CheckSchema
    // follow the same order.
    CheckSchema(input_class);
    Check(GPRZRouteAndDirectionsSolverBase::get_Count(input_class, count));
  });
}

HRESULT GPRZVehicleRoutingProblemSolver::FieldMappings(int32_t input_class, bool use_location_fields, Table* input,
                                                       Ref<IRZClassFieldMap>* mappings) {
  return Guard([&] {
    CheckSchema(input_class);
    Check(GPRZRouteAndDirectionsSolverBase::FieldMappings(input_class, use_location_fields, input, mappings));
  });
}

HRESULT GPRZVehicleRoutingProblemSolver::get_FieldMappingNames(int32_t input_class, bool use_location_fields,
                                                               Ref<StringArray>* names) {
  return Guard([&] {
    CheckSchema(input_class);
    Check(GPRZRouteAndDirectionsSolverBase::get_FieldMappingNames(input_class, use_location_fields, names));
  });
}

HRESULT GPRZVehicleRoutingProblemSolver::InsertCursor(int32_t input_class, StringArray* field_names, bool append,
                                                      Ref<IGPRZSolverInsertCursor>* cursor) {
  return Guard([&] {
    CheckSchema(input_class);
    Check(GPRZRouteAndDirectionsSolverBase::InsertCursor(input_class, field_names, append, cursor));
    // New orders or routes take none of the old ones' specialties.
    const std::wstring name = InputClassName(input_class);
    // Runs after the cursor has opened, so a failed open leaves the specialties in place.
    // Appending keeps the old rows and therefore their specialties. Schema 2 is left out because
    // there the specialties are input classes with codes of their own.
    if (!append && schema_version_ == 1 && (name == L"Orders" || name == L"Routes")) {
      if (const Ref<Table> specialties =
              FindAnalysisClass(name == L"Orders" ? L"OrderSpecialties" : L"RouteSpecialties"))
        specialties->DeleteAllRows();
    }
  });
}

HRESULT GPRZVehicleRoutingProblemSolver::SetLocateSettingsOverrides(int32_t input_class, gp::ValueTable* sources,
                                                                    bool allow_auto_relocate, double tolerance,
                                                                    Units tolerance_units) {
  return Guard([&] {
    const std::wstring name = InputClassName(input_class);
    // An unknown code has an empty name, which matches nothing in the list, so it is refused with
    // this same message.
    if (std::ranges::none_of(kLocatable, [&](const wchar_t* locatable) { return name == locatable; }))
      throw HrException(E_FAIL, Message::InputNotLocatable());
    Check(GPRZRouteAndDirectionsSolverBase::SetLocateSettingsOverrides(input_class, sources, allow_auto_relocate,
                                                                       tolerance, tolerance_units));
  });
}

HRESULT GPRZVehicleRoutingProblemSolver::Load(int32_t input_class, Table* input, IRZClassFieldMap* mappings,
                                              bool append, int32_t row_limit) {
  return Guard([&] {
    CheckSchema(input_class);
    // A failed load throws here, so no specialties are cleared or written for rows that did not
    // arrive.
    Check(GPRZRouteAndDirectionsSolverBase::Load(input_class, input, mappings, append, row_limit));
    const std::wstring name = InputClassName(input_class);
    if (schema_version_ == 1 && (name == L"Orders" || name == L"Routes")) {
      WriteSpecialties(name, *input, mappings, append);
    }
  });
}

// Schema 1 gives specialties as text in a field of the order or route, while the solver's classes
// hold one row for each pair of owner and specialty. This method reads the input a second time and
// writes those pairs.
void GPRZVehicleRoutingProblemSolver::WriteSpecialties(std::wstring_view class_name, const Table& input,
                                                       IRZClassFieldMap* mappings, bool append) {
  const bool orders = class_name == L"Orders";
  const Ref<Table> target = FindAnalysisClass(orders ? L"OrderSpecialties" : L"RouteSpecialties");
  const wchar_t* owner_field = orders ? L"OrderName" : L"RouteName";
  // Without the target class or its two name fields there is nowhere to write, and the load stands
  // as it is.
  if (!target || target->FindField(owner_field) < 0 || target->FindField(L"SpecialtyName") < 0) return;
  // Loaded anew, the class's rows take their specialties with them: none of the old ones may stay on new rows
  // of the same name.
  if (!append) target->DeleteAllRows();
  const std::wstring name_source = SourceField(mappings, input, L"Name");
  std::wstring specialty_source = SourceField(mappings, input, L"SpecialtyName");
  // The plural field name is tried when the singular one yields nothing; if both are present, the
  // singular one is used.
  if (specialty_source.empty()) specialty_source = SourceField(mappings, input, L"SpecialtyNames");
  // The old rows are already gone at this point, so a fresh load from a table without specialties
  // still clears those of the former rows.
  if (name_source.empty() || specialty_source.empty()) return;
  const int name_field = input.FindField(name_source), specialty_field = input.FindField(specialty_source);
  // The cast is needed to call Search on the const input; the rows are read and not changed.
  for (Row& row : const_cast<Table&>(input).Search()) {
    const std::wstring owner = row.Text(name_field);
    const std::wstring text = row.Text(specialty_field);
    size_t start = 0;
    while (start < text.size()) {
      // The last name has no blank after it, so the failed search is cut down to the length of the
      // text. In "Crane  Tall", with two blanks, the first pass writes "Crane", the second finds
      // end equal to start at 6 and writes nothing, and the third writes "Tall". The start then
      // passes the length and ends the loop.
      const size_t end = std::min(text.find(L' ', start), text.size());
      if (end > start) {
        target->Insert({{owner_field, owner}, {L"SpecialtyName", text.substr(start, end - start)}});
      }
      start = end + 1;
    }
  }
}

std::vector<Field> GPRZVehicleRoutingProblemSolver::GetExtraInputFields(std::wstring_view class_name,
                                                                        ExtraFieldsFor made_for) const {
  // Schema 1 has a field list of its own that replaces the base class's. Schema 2 extends the
  // base's list instead.
  if (schema_version_ == 1) return GetVRPSchema1ExtraInputFields(class_name, made_for);
  std::vector<Field> fields = GPRZRouteAndDirectionsSolverBase::GetExtraInputFields(class_name, made_for);
  const bool is_stop = EqualsNoCase(class_name, L"Orders") || EqualsNoCase(class_name, L"Depots");
  // The bearing fields are added for orders and depots, and just when the list is made for the
  // script.
  if (is_stop && made_for == ExtraFieldsFor::kScript) AddBearingFields(fields);
  return fields;
}

// These three classes are the ones whose ID maps CreateResult passes on. The empty name stands for
// no ID field, which holds for the other classes and for the whole of schema 2.
std::wstring GPRZVehicleRoutingProblemSolver::InputIdField(std::wstring_view class_name) const {
  if (schema_version_ != 1) return {};
  if (EqualsNoCase(class_name, L"Orders")) return L"OrderOID";
  if (EqualsNoCase(class_name, L"Depots")) return L"DepotOID";
  if (EqualsNoCase(class_name, L"Breaks")) return L"BreakOID";
  return {};
}

// Returns the names of the input's fields that hold lists, not the schema's names for them. If the
// script maps "Capacities" to "Load", the set holds "Load"; two lists fed by one field give a
// single entry.
std::set<std::wstring> GPRZVehicleRoutingProblemSolver::QuantityListFields(const Table& input,
                                                                           IRZClassFieldMap* mappings) const {
  std::set<std::wstring> lists;
  if (schema_version_ != 1) return lists;
  for (const QuantityList& list : kQuantityLists) {
    if (std::wstring source = SourceField(mappings, input, list.field); !source.empty())
      lists.insert(std::move(source));
  }
  return lists;
}

// Adds to the caller's mapping the entries that lead from schema 1's names to the classes' own
// fields. If "TimeWindowStart1" is mapped to "Open", then "TimeWindowStart" is mapped to "Open" as
// well.
void GPRZVehicleRoutingProblemSolver::AddFixedNameMappings(std::wstring_view, const Table& input,
                                                           IRZClassFieldMap& map) const {
  if (schema_version_ != 1) return;
  for (const auto& [old_name, name] : kSchema1Renames) {
    // An empty source has two meanings, which the next test tells apart: the input has no such
    // field, or the script left it unmapped. In the second case, when the input does have the
    // numbered field, nothing is put in its place.
    std::wstring source = SourceField(&map, input, old_name);
    // A table without the numbered name may give the value by the class field's own name, which the mappings at this
    // schema do not offer: it loads all the same, rather than being passed over without a word.
    if (source.empty() && input.FindField(old_name) < 0) source = SourceField(&map, input, name);
    if (!source.empty()) Check(map.put_MappedFieldName(name, source));
    // So does a default that the script gave the numbered name.
    if (const Variant value = DefaultOf(map, old_name); value.HasValue()) Check(map.put_DefaultValue(name, value));
  }
  // A list of quantities, parted by blanks, fills the numbered fields in its order, and so does a default list.
  const auto spread = [&](std::wstring_view list, std::span<const std::wstring_view> numbered) {
    // All the numbered fields get the same source field here. QuantityListFields names that same
    // field, which marks its text as a list and not as one value for them all.
    if (const std::wstring source = SourceField(&map, input, list); !source.empty()) {
      for (const std::wstring_view name : numbered) Check(map.put_MappedFieldName(name, source));
    }
    const Variant value = DefaultOf(map, list);
    if (!value.HasValue()) return;
    const std::vector<Variant> values = ListedDefaults(value);
    // Stops at the shorter of the two: the default "10 5" sets the first two numbered fields and
    // leaves the rest as they were.
    for (size_t k = 0; k < std::min(values.size(), numbered.size()); ++k) {
      Check(map.put_DefaultValue(numbered[k], values[k]));
    }
  };
  for (const QuantityList& list : kQuantityLists) spread(list.field, list.numbered);
}

void GPRZVehicleRoutingProblemSolver::PrepareSolve() {
  // Comes first, so that a mode that is not based on time is refused before the solver's units are
  // changed.
  CheckTimeImpedance();
  // The classes' times and distances are in the script's units.
  Check(VehicleRouting().put_TimeFieldUnits(time_units_));
  Check(VehicleRouting().put_DistanceFieldUnits(distance_units_));
  PrepareDirections();
}

// Gathers what the result needs from this object's state at this moment. Settings changed
// afterwards show up in the next result, not in this one.
Ref<IGPRZSolverResult> GPRZVehicleRoutingProblemSolver::CreateResult() {
  const Ref<GPRZVehicleRoutingProblemSolverResult> result = Make<GPRZVehicleRoutingProblemSolverResult>();
  const auto copy = [&](const wchar_t* name) {
    // The map itself is copied, not just the pointer, so a later load that alters this object's
    // IDs cannot alter those of a result already handed out. A class without recorded IDs passes
    // on null.
    const std::shared_ptr<InputOidMap> ids = InputOidsOf(name);
    return ids ? std::make_shared<const InputOidMap>(*ids) : nullptr;
  };
  result->SetSolveItems(copy(L"Orders"), copy(L"Depots"), copy(L"Breaks"), populate_stop_shapes_,
                        allow_save_route_data());
  return result;
}

}  // namespace kovu
