/*
 * Turns the settings and rows of an analysis layer into the input values of a routing service's
 * task. A TaskRequest is first built from the task's description, with every parameter at its
 * default. BuildServiceRequest then overwrites the values that the layer determines: the settings
 * shared by all kinds, then the barriers, then those of the one builder that matches the layer's
 * kind. The helpers write into the same TaskRequest, so whatever none of them touches is sent as
 * the service's default. An input that must be there goes through Require or Set, which throw,
 * while optional ones go through Find, Has or SetIfPresent.
 */
#include "travexor/gptools/analysis/solve/service_request.h"

#include <unordered_set>

#include "platform/framework/arrays.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/workspace.h"
#include "travexor/base/solver_overrides_json.h"
#include "travexor/base/weekday_dates.h"
#include "travexor/gptools/analysis/solve/service_request_kinds.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_results.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/definition/travel_modes.h"

namespace kovu {
namespace {

// Feature layers and plain tables share one kind, because both are filled from rows in the same
// way.
constexpr std::pair<std::wstring_view, TaskValueKind> kDataTypes[] = {
    {L"GPString", TaskValueKind::kString},
    {L"GPBoolean", TaskValueKind::kBoolean},
    {L"GPLong", TaskValueKind::kLong},
    {L"GPDouble", TaskValueKind::kDouble},
    {L"GPDate", TaskValueKind::kDate},
    {L"GPLinearUnit", TaskValueKind::kLinearUnit},
    {L"GPFeatureRecordSetLayer", TaskValueKind::kFeatureSet},
    {L"GPRecordSet", TaskValueKind::kFeatureSet},
};

TaskValueKind KindOfDataType(std::wstring_view data_type) {
  // Tested by prefix, because the type of the list's elements may follow the name, as in
  // "GPMultiValue:GPString".
  if (StartsWithNoCase(data_type, L"GPMultiValue")) return TaskValueKind::kMultiValue;
  for (const auto& [name, kind] : kDataTypes) {
    if (EqualsNoCase(name, data_type)) return kind;
  }
  // A parameter of an unlisted type still goes out with its default; no lookup in this code asks
  // for kOther, so nothing overwrites it.
  return TaskValueKind::kOther;
}

/// "...Input" or 0; anything else is an output.
bool IsInputDirection(const Json& direction) {
  if (direction.IsNumber()) return direction.AsInt64() == 0;
  return direction.IsString() && EndsWithNoCase(direction.AsString(), L"Input");
}

// Empty both when the default value has no "fields" array and when that array names nothing.
// Entries without a text name are passed over.
std::vector<std::wstring> AcceptedFields(const Json& default_value) {
  std::vector<std::wstring> names;
  const Json* fields = default_value.IsObject() ? default_value.Find(L"fields") : nullptr;
  if (!fields || !fields->IsArray()) return names;
  for (const Json& field : fields->items()) {
    if (const Json* name = field.IsObject() ? field.Find(L"name") : nullptr; name && name->IsString()) {
      names.push_back(name->AsString());
    }
  }
  return names;
}

// The words the service expects for each policy. SetHierarchyAndUTurns falls back to "Allowed" for
// a policy that is not listed here.
constexpr std::pair<UTurnPolicy, std::wstring_view> kUTurnWords[] = {
    {UTurnPolicy::kNever, L"Not Allowed"},
    {UTurnPolicy::kAlways, L"Allowed"},
    {UTurnPolicy::kAtDeadEnds, L"Allowed only at Dead Ends"},
    {UTurnPolicy::kAtDeadEndsAndIntersections, L"Allowed only at Intersections and Dead Ends"},
};

// Ties a task input to the layer class that fills it, and gives the service's names for the fields
// that hold the barrier's cost, distance and time.
struct BarrierInput {
  std::wstring_view parameter;
  std::wstring_view class_name;
  std::wstring_view cost_field, distance_field, time_field;
};

// Point barriers add an amount to a cost, whereas lines and polygons scale it, hence the different
// field names.
constexpr BarrierInput kBarrierInputs[] = {
    {L"Point_Barriers", L"Barriers", L"AdditionalCost", L"Additional_Distance", L"Additional_Time"},
    {L"Line_Barriers", L"PolylineBarriers", L"ScaledCostFactor", L"ScaledDistanceFactor", L"ScaledTimeFactor"},
    {L"Polygon_Barriers", L"PolygonBarriers", L"ScaledCostFactor", L"ScaledDistanceFactor", L"ScaledTimeFactor"},
};

/// The kinds whose synchronous task a request is built for, each by its own builder.
struct KindTask {
  SolverKind kind;
  void (*build)(const KindRequest&);
};
constexpr KindTask kKindTasks[] = {
    {SolverKind::kRoute, BuildRouteTaskParameters},
    {SolverKind::kClosestFacility, BuildClosestFacilityTaskParameters},
    {SolverKind::kServiceArea, BuildServiceAreaTaskParameters},
    {SolverKind::kODCostMatrix, BuildODCostMatrixTaskParameters},
    {SolverKind::kLocationAllocation, BuildLocationAllocationTaskParameters},
};

void PackBarriers(const ServiceRequestInputs& inputs, TaskRequest& request, const TravelModeAttributeUnits& applied) {
  // Depends on the layer's kind: some tasks take the impedance in a cost field of its own whatever
  // its units, others only when it is neither a time nor a distance.
  const bool carries_every_cost = RoutingServiceKindOf(inputs.layer.Kind()).barriers_carry_every_cost;
  const std::wstring impedance = Prefixed(kAttrPrefix, applied.impedance);
  for (const BarrierInput& barrier : kBarrierInputs) {
    TaskParameter& target = request.Require(barrier.parameter, TaskValueKind::kFeatureSet);
    FieldRenames renames;
    if (carries_every_cost) {
      renames.Add(impedance, barrier.cost_field);
      // A field can have just one new name. If the impedance is also the time attribute, its
      // values travel in the cost field and no time field is filled from it; the same goes for
      // distance.
      if (!EqualsNoCase(Prefixed(kAttrPrefix, applied.distance), impedance))
        renames.Add(Prefixed(kAttrPrefix, applied.distance), barrier.distance_field);
      if (!EqualsNoCase(Prefixed(kAttrPrefix, applied.time), impedance))
        renames.Add(Prefixed(kAttrPrefix, applied.time), barrier.time_field);
    } else {
      // An impedance with known units is not sent as a cost here. One in minutes that is also the
      // mode's time attribute, for instance, reaches the service through the time field.
      if (applied.impedance_units == Units::kUnknown) renames.Add(impedance, barrier.cost_field);
      renames.Add(Prefixed(kAttrPrefix, applied.distance), barrier.distance_field);
      renames.Add(Prefixed(kAttrPrefix, applied.time), barrier.time_field);
    }
    PackClassRows(inputs.layer, barrier.class_name, renames, target);
  }
}

void SetTimeOfDay(IRZSolver& solver, TaskRequest& request) {
  const auto time = As<IRZTimeAwareSolverSettings>(&solver);
  if (!time) return;
  const TimeOfDayUsage usage = Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage);
  // Returning here leaves the service's own defaults for all time parameters.
  if (usage == TimeOfDayUsage::kNotUsed) return;
  // Any other usage still sends the date and the time zone below, only without saying whether it
  // is a start or an end.
  if (usage == TimeOfDayUsage::kStartTime || usage == TimeOfDayUsage::kEndTime) {
    request.SetIfPresent(L"Time_of_Day_Usage", TaskValueKind::kString,
                         usage == TimeOfDayUsage::kStartTime ? L"Start Time" : L"End Time");
  }
  // A date that stands for a weekday is first brought into the form that services use, then
  // converted from days to milliseconds since 1970.
  const double date = WeekdayToGenericDate(Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDay));
  request.Set(L"Time_of_Day", TaskValueKind::kDate, OleDate{date}.ToUnixMilliseconds());
  request.Set(L"Time_Zone_for_Time_of_Day", TaskValueKind::kString,
              Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC) ? L"UTC" : L"Geographically Local");
}

/// The applied travel mode as JSON, and the units of its attributes; none without an applied mode.
TravelModeAttributeUnits SetAppliedTravelMode(IRZSolverTravelModeDefinition& modes, const NetworkDescription& network,
                                              TaskRequest& request) {
  // Without an applied mode this stays at its initial values, and "Travel_Mode" keeps the
  // service's default.
  TravelModeAttributeUnits applied;
  if (const Ref<TravelMode> mode = Get(modes, &IRZSolverTravelModeDefinition::get_AppliedTravelMode)) {
    Json json = Json::Object();
    mode->SerializeJSON(json, nullptr);
    request.Set(L"Travel_Mode", TaskValueKind::kString, json.ToString());
    applied = ReadTravelModeAttributeUnits(*mode, network);
  }
  return applied;
}

/// Whether the hierarchy is used, and where U-turns are allowed.
void SetHierarchyAndUTurns(IRZSolverDefinition& definition, TaskRequest& request) {
  request.Set(L"Use_Hierarchy", TaskValueKind::kBoolean, Get(definition, &IRZSolverDefinition::get_UseHierarchy));
  const UTurnPolicy u_turns = Get(definition, &IRZSolverDefinition::get_RestrictUTurns);
  const auto u_turn_word = std::ranges::find(kUTurnWords, u_turns, &std::pair<UTurnPolicy, std::wstring_view>::first);
  request.Set(L"UTurn_at_Junctions", TaskValueKind::kString,
              u_turn_word == std::end(kUTurnWords) ? L"Allowed" : u_turn_word->second);
}

/// The attributes to accumulate, where the task takes them; a warning where it does not and some are asked for.
void SetAccumulation(IRZSolverDefinition& definition, TaskRequest& request, ServiceRequest& built, Messages& messages) {
  const Ref<StringArray> accumulated = Get(definition, &IRZSolverDefinition::get_AccumulateAttributeNames);
  // A null array counts as an empty list.
  const std::vector<std::wstring> names = accumulated ? accumulated->Items() : std::vector<std::wstring>();
  built.task_accumulates = request.Has(L"Accumulate_Attributes");
  if (built.task_accumulates) {
    // The names are kept beside the request because the copy of the results needs them again.
    built.accumulate_attribute_names = names;
    // An empty list is sent too, so that a default of the service does not accumulate attributes
    // the layer did not ask for.
    request.Set(L"Accumulate_Attributes", TaskValueKind::kMultiValue, Json(names));
  } else if (!names.empty()) {
    messages.Add(gp::Warning(gp::msg::kServiceIgnoresAccumulation));
  }
}

/// Whether invalid locations are passed over, where the task takes it; a warning where it does not and they must not
/// be. The context's locate settings, where the task takes them and there are some.
void SetLocating(IRZSolverDefinition& definition, IRZContext& context, TaskRequest& request, Messages& messages) {
  const bool ignore_invalid = Get(definition, &IRZSolverDefinition::get_IgnoreInvalidLocations);
  if (TaskParameter* ignore = request.Find(L"Ignore_Invalid_Locations", TaskValueKind::kBoolean)) {
    // The value is written through the pointer into the request, so no separate Set is needed.
    ignore->value = ignore_invalid;
  } else if (!ignore_invalid) {
    messages.Add(gp::Warning(gp::msg::kServiceIgnoresInvalidLocationSetting));
  }
  if (TaskParameter* locate = request.Find(L"Locate_Settings", TaskValueKind::kString)) {
    const Json settings = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::GetLocateSettingsJSON, true);
    // Empty settings would replace the service's default with nothing, so they are not sent.
    if (const std::wstring text = settings.ToString(); !text.empty() && text != L"{}") locate->value = text;
  }
}

}  // namespace

// Reads the parameters in order and keeps outputs as well, marked by is_input, so that lookups can
// pass over them. A description that is not an object, or whose "parameters" is not an array, is
// refused before anything is read.
TaskRequest::TaskRequest(const Json& description, const AcceptedServiceFields* accepted) {
  const Json* parameters = description.IsObject() ? description.Find(L"parameters") : nullptr;
  if (!parameters || !parameters->IsArray()) {
    throw HrException(E_UNEXPECTED, L"The routing service does not describe the parameters of its task.");
  }
  name_ = description.Get<std::wstring>(L"name");
  for (const Json& parameter : parameters->items()) {
    if (!parameter.IsObject()) throw HrException(E_UNEXPECTED, L"The routing service describes a task badly.");
    // A parameter without a default starts with an empty Json value, which is what is sent if
    // nothing sets it.
    const Json* default_value = parameter.Find(L"defaultValue");
    TaskParameter& added = parameters_.emplace_back(TaskParameter{
        .name = parameter.Get<std::wstring>(L"name"),
        .kind = KindOfDataType(parameter.Get<std::wstring>(L"dataType")),
        .is_input = IsInputDirection(parameter[L"direction"]),
        .value = default_value ? *default_value : Json(),
    });
    // Only feature sets have fields to filter; the rest of the loop is for them.
    if (added.kind != TaskValueKind::kFeatureSet) continue;
    const std::unordered_set<std::wstring>* fields = accepted ? accepted->Find(added.name) : nullptr;
    // A list from the service wins over the fields of the default value, even when it is empty.
    // The set gives no particular order, which does no harm because the list is only searched.
    added.accepted_fields =
        fields ? std::vector<std::wstring>(fields->begin(), fields->end()) : AcceptedFields(added.value);
    added.fields_listed = fields != nullptr;
  }
}

// Matches the name exactly, including case, and ignores the kind, so a parameter reported here can
// still be missing for Find when its kind differs.
bool TaskRequest::Has(std::wstring_view name) const {
  return std::ranges::any_of(parameters_, [&](const TaskParameter& p) { return p.is_input && p.name == name; });
}

// The pointer leads into parameters_, which grows only in the constructor, so it stays valid as
// long as the request is neither moved nor destroyed.
TaskParameter* TaskRequest::Find(std::wstring_view name, TaskValueKind kind) {
  const auto found = std::ranges::find_if(
      parameters_, [&](const TaskParameter& p) { return p.is_input && p.name == name && p.kind == kind; });
  return found == parameters_.end() ? nullptr : &*found;
}

// An input of the right name but another kind counts as missing, which keeps a value of the wrong
// type from being sent.
TaskParameter& TaskRequest::Require(std::wstring_view name, TaskValueKind kind) {
  if (TaskParameter* found = Find(name, kind)) return *found;
  throw HrException(E_UNEXPECTED, Format(L"The task \"{}\" of the routing service has no input \"{}\".", name_, name));
}

void TaskRequest::SetIfPresent(std::wstring_view name, TaskValueKind kind, Json value) {
  if (TaskParameter* found = Find(name, kind)) found->value = std::move(value);
}

Json TaskRequest::InputValues() const {
  Json values = Json::Object();
  for (const TaskParameter& parameter : parameters_) {
    if (parameter.is_input) values.Set(parameter.name, parameter.value);
  }
  return values;
}

void FieldRenames::Add(std::wstring_view field, std::wstring_view task_field) {
  // Keeping the first entry lets callers rank their renames by the order in which they add them:
  // the impedance goes first and wins over a distance or time of the same attribute.
  if (std::ranges::any_of(entries_, [&](const auto& entry) { return EqualsNoCase(entry.first, field); })) return;
  entries_.emplace_back(field, task_field);
}

// The view points either into an entry or at the caller's own text, so both must outlive its use.
std::wstring_view FieldRenames::TaskName(std::wstring_view field) const {
  const auto found =
      std::ranges::find_if(entries_, [&](const auto& entry) { return EqualsNoCase(entry.first, field); });
  return found == entries_.end() ? field : std::wstring_view(found->second);
}

// Copies the class into a table in memory whose columns are already filtered and renamed, then
// converts that table to JSON. A class that the layer does not have is an error, unlike one
// without rows.
bool PackClassRows(AnalysisMapLayer& layer, std::wstring_view class_name, const FieldRenames& renames,
                   TaskParameter& target) {
  const Ref<Table> table = layer.FindClassTable(class_name);
  if (!table) throw HrException(E_UNEXPECTED, Format(L"The layer has no class \"{}\".", class_name));
  // Leaves before the target is touched, so the service's default remains.
  if (table->RowCount() == 0) return false;
  const Fields& fields = *table->GetFields();
  const auto accepted = [&](std::wstring_view name) {
    // Three cases: an empty list that the service did not give lets every field through, an empty
    // list that it did give lets none through, and a list of, say, "Name" lets only that field
    // through.
    return (target.accepted_fields.empty() && !target.fields_listed) ||
           std::ranges::find(target.accepted_fields, name) != target.accepted_fields.end();
  };
  // The rows go as a record set of the fields that the service takes, under its names.
  TableDefinition sent{.name = std::wstring(class_name)};
  std::vector<std::pair<int, std::wstring>> sources;
  for (int i = 0; i < fields.Count(); ++i) {
    Field field = fields[i];
    // The ObjectID is no ordinary column of the copy; it is carried over by SetId below.
    if (i == fields.IdIndex()) continue;
    if (i != fields.ShapeIndex()) {
      // Renamed before the filter, since the accepted names are the service's. The shape skips
      // both steps and is always sent.
      field.name = renames.TaskName(field.name);
      if (!accepted(field.name)) continue;
    }
    // The copy drops the restrictions of the layer's class, so that any value stored there can be
    // written into it.
    field.required = false;
    field.editable = true;
    field.domain = nullptr;
    // Remembers which source column feeds which new name, as skipped fields make the positions in
    // the two tables differ.
    sources.emplace_back(i, field.name);
    sent.fields.push_back(std::move(field));
  }
  const Ref<Table> rows = CreateMemoryWorkspace()->CreateTable(std::move(sent));
  const Ref<Cursor> cursor = table->Search();
  while (const Ref<Row> row = cursor->Next()) {
    const Ref<Row> copy = rows->CreateRowBuffer();
    copy->SetId(row->Id());
    for (const auto& [source, name] : sources) {
      // The shape is moved by its own call and not by name.
      if (source == fields.ShapeIndex()) {
        copy->SetShape(row->Shape());
      } else {
        copy->Set(name, row->Value(source));
      }
    }
    // Stores the row under the ObjectID set above instead of numbering it anew.
    rows->InsertKeepingId(*copy);
  }
  target.value = gp::RecordSetToJson(*rows);
  return true;
}

// The order matters: the travel mode comes first because the barriers and the kind's builder use
// its attribute names and units, and the values are taken out last. If something throws midway,
// the request is left partly filled.
ServiceRequest BuildServiceRequest(const ServiceRequestInputs& inputs, TaskRequest& request) {
  IRZContext& context = inputs.layer.Context();
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  const auto modes = As<IRZSolverTravelModeDefinition>(solver);
  const Ref<NetworkDescription> network = inputs.layer.GetNetworkElement();
  if (!modes || !network) throw HrException(E_UNEXPECTED, L"The layer has no solver or no network.");

  // Holds the attributes of the applied mode only; the builders work out the names for class
  // fields separately, since there may be no applied mode.
  const TravelModeAttributeUnits applied = SetAppliedTravelMode(*modes, *network, request);
  SetTimeOfDay(*solver, request);
  const auto definition = Require<IRZSolverDefinition>(solver);
  SetHierarchyAndUTurns(*definition, request);
  ServiceRequest built;
  SetAccumulation(*definition, request, built, inputs.messages);
  // A solver without overrides leaves the service's default in place.
  if (const std::wstring overrides = ToJsonText(solver.get()); !overrides.empty()) {
    request.Set(L"Overrides", TaskValueKind::kString, overrides);
  }
  SetLocating(*definition, context, request, inputs.messages);
  PackBarriers(inputs, request, applied);

  // Bundles references to the solver, the network and `applied`, so it must not outlive this call.
  const KindRequest kind{inputs, request, *solver, *network, applied};
  const auto task = std::ranges::find(kKindTasks, inputs.layer.Kind(), &KindTask::kind);
  // A kind without a synchronous task ends here.
  if (task == std::end(kKindTasks))
    throw HrException(E_INVALIDARG, L"No task of a routing service solves layers of this kind.");
  task->build(kind);
  // Taken only after the builder has run, because the values are copied out of the request at this
  // point.
  built.values = request.InputValues();
  return built;
}

}  // namespace kovu
