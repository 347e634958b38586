/*
 * Holds the parameters of a solve request around a solver object that keeps the solver settings,
 * and moves those settings between stored streams, XML documents and the solver of a layer. A
 * parameter object is filled from a layer by InitializeFromLayer, copied by CopyForRequest and
 * read from XML by DeserializeMembers. ValidateForSolve then checks it and writes it to the
 * layer's solver; it also records the layer's build status and the impedance units.
 * LoadRequestInputs needs that status and ApplyDistanceCutoffLimits those units, so both belong
 * after it. CopySolverDefinition does the copying in both directions.
 */
#include "travexor/server/solver_params.h"

#include <algorithm>
#include <cfloat>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/com/class_registry.h"
#include "platform/com/utf8.h"
#include "platform/framework/arrays.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/framework/units.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "platform/store/table.h"
#include "travexor/base/walking.h"
#include "travexor/interfaces/attribute_parameter.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/server/candidate_field_maps.h"
#include "travexor/server/location_loading.h"
#include "travexor/server/messages.h"
#include "travexor/server/params_xml.h"
#include "travexor/server/result_record_sets.h"
#include "travexor/server/service_limits.h"
#include "travexor/solvers/framework/definition/solver_definition.h"

namespace kovu {
namespace {

/// The setting interfaces of the solver that the object holds, which it answers as its own.
const Guid kSettingsInterfaces[] = {
    IRZSolverDefinition::kIid,           IRZSolverDefinitionImpl::kIid,
    IRZSolverOutputGeneralization::kIid, IRZSolverOverrides::kIid,
    IRZTimeAwareSolverSettings::kIid,    IRZSolverDirectionsDefinition::kIid,
    IRZSolverTravelModeDefinition::kIid, IRZRouteSolver::kIid,
    IRZClosestFacilitySolver::kIid,      IRZServiceAreaSolver::kIid,
    IRZODCostMatrixSolver::kIid,         IRZDateTimeSynchronizeSolverDefinition::kIid,
};

// Written ahead of the members by SaveMembers and handed to ReadVersion by LoadMembers, so it
// stands for the member order that the two share.
constexpr int16_t kVersion = 1;

// The class id decides the kind of solver, so new settings match the object they replace or the
// stream they come from.
Ref<IUnknown> NewSettingsLike(const Guid& solver_class) { return ZfCreateInstance(solver_class); }

/// Removes the names that the network lacks, last first, and answers them in that order.
std::vector<std::wstring> RemoveUnknownNames(std::vector<std::wstring>& names, const NetworkDescription& network) {
  std::vector<std::wstring> removed;
  // Walking from the end keeps the indices still to be visited valid while names are erased. From
  // A, X, B, Y with X and Y unknown, the list becomes A, B and the answer is Y, X.
  for (size_t i = names.size(); i-- > 0;) {
    if (!network.FindAttribute(names[i])) {
      removed.push_back(names[i]);
      names.erase(names.begin() + static_cast<ptrdiff_t>(i));
    }
  }
  return removed;
}

void AddMessage(Messages* messages, std::wstring_view text) {
  if (messages) messages->AddMessage(text);
}

/// Holds a closest-facility solver's default cutoff, or a route solver's, to `cutoff`; what to log of it, empty when
/// nothing changed and nothing is worth telling.
std::wstring ApplyImplicitCutoff(IRZSolver& solver, double cutoff, const std::wstring& units_name) {
  // The text has six decimals, so a cutoff of 120 is logged as 120.000000.
  const std::wstring cutoff_text = FromUtf8(fmt::format("{:f}", cutoff));
  if (const auto facilities = As<IRZClosestFacilitySolver>(&solver)) {
    const Variant current = Get(facilities, &IRZClosestFacilitySolver::get_DefaultCutoff);
    // No default cutoff yet means no bound, so the limit itself becomes the default.
    if (current.IsEmpty() || current.IsNull()) {
      Check(facilities->put_DefaultCutoff(Variant(cutoff)));
      return Message::ImplicitDefaultCutoff(cutoff_text, units_name);
    }
    // Only a larger value gives way: with a cutoff of 120 a default of 200 becomes 120, while 60
    // stays and gives an empty text. A value that NumberOf cannot read as a number stays as well.
    if (const std::optional<double> value = NumberOf(current); value && *value > cutoff) {
      Check(facilities->put_DefaultCutoff(Variant(cutoff)));
      return Message::OverridingDefaultCutoff(FromUtf8(fmt::format("{:f}", *value)), cutoff_text, units_name);
    }
    return {};
  }
  if (!As<IRZRouteSolver>(&solver)) return {};
  // A route solver's cutoff lives in its overrides under RouteCutoff, possibly among other
  // overrides, so the set is fetched, changed and put back rather than replaced.
  const auto overrides_of = Require<IRZSolverOverrides>(&solver);
  Ref<PropertySet> overrides = Get(overrides_of, &IRZSolverOverrides::get_SolverOverrides);
  const Variant* existing = overrides ? overrides->Find(L"RouteCutoff") : nullptr;
  // The request's own cutoff holds where it is the sooner; the solver takes one that is not positive for none.
  if (existing && existing->IsNumber() && existing->ToDouble() > 0 && existing->ToDouble() <= cutoff) {
    return Message::RouteCutoffAlreadySet(cutoff_text, units_name, FromUtf8(fmt::format("{:f}", existing->ToDouble())));
  }
  // Reached when RouteCutoff is missing, no number, not positive or above the limit: with a limit
  // of 120, both 0 and 300 become 120.
  if (!overrides) overrides = Make<PropertySet>();
  overrides->SetProperty(L"RouteCutoff", Variant(cutoff));
  Check(overrides_of->put_SolverOverrides(overrides));
  return Message::RouteCutoffSet(cutoff_text, units_name);
}

/// Whether classes of the context that a request left as the layer had them, other than `loaded`, hold rows whose
/// network locations were found on another build of its network, or with other locate settings, than the solver's
/// next solve uses.
bool HoldsRowsLocatedElsewhere(IRZContext& context, int32_t located_on, const std::vector<Ref<Table>>& loaded) {
  // Both values are markers rather than the hash of a build, so there is nothing to compare with.
  if (located_on == kNoBuildHash || located_on == kInputsArePrepared) return false;
  const Ref<NetworkDataset> network = Get(&context, &IRZContext::get_NetworkDataset);
  // The status is kept as a signed 32-bit number, so the network's hash is converted the same way
  // before the two are compared.
  if (network && located_on == static_cast<int32_t>(network->BuildHash())) return false;
  const auto impl = Require<IRZContextImpl>(&context);
  // Tables are matched by identity against those the request loaded; an empty class does not
  // count, as it has no locations to redo.
  const auto holds_rows = [&](const std::vector<Ref<Table>>& classes) {
    return std::ranges::any_of(classes, [&](const Ref<Table>& table) {
      return std::ranges::find(loaded, table) == loaded.end() && table->RowCount() > 0;
    });
  };
  return holds_rows(Get(impl, &IRZContextImpl::get_InputClasses)) ||
         holds_rows(Get(impl, &IRZContextImpl::get_BarrierClasses));
}

}  // namespace

RZServerSolverParams::RZServerSolverParams(Ref<IUnknown> settings) { TakeSettings(std::move(settings)); }

// The settings are cloned through a stream rather than shared, so that changing the copy's solver
// leaves the other's alone. A member that the copy must carry has to be named in this list.
RZServerSolverParams::RZServerSolverParams(const RZServerSolverParams& other)
    : ZFClone(other),
      layer_name_(other.layer_name_),
      snap_tolerance_(other.snap_tolerance_),
      max_snap_tolerance_(other.max_snap_tolerance_),
      snap_tolerance_units_(other.snap_tolerance_units_) {
  TakeSettings(CloneThroughStream(As<IUnknown>(&other.Settings())));
}

// Makes the given solver the inner part of this object in place of the former one. References that
// Settings() or FindInnerInterface gave earlier must not be used afterwards.
void RZServerSolverParams::TakeSettings(Ref<IUnknown> settings) {
  Ref<Object> part = As<Object>(settings);
  // The argument's reference is let go before Aggregate, which needs the part held once; callers
  // likewise hand over their reference with std::move or as a temporary.
  settings.reset();
  if (!part) throw HrException(E_UNEXPECTED, L"A server parameter object needs a solver for its settings.");
  settings_ = Aggregate(std::move(part), *static_cast<IRZServerSolverParams*>(this));
}

// The object's own interfaces win; only then is a listed interface answered by the inner solver.
// IRZSolver and IPersistStream are not in the list, so the code here gets the solver's by way of
// FindInnerInterface.
void* RZServerSolverParams::FindInterface(const Guid& iid) {
  if (void* own = ZFClone::FindInterface(iid)) return own;
  if (!settings_ ||
      std::find(std::begin(kSettingsInterfaces), std::end(kSettingsInterfaces), iid) == std::end(kSettingsInterfaces)) {
    return nullptr;
  }
  return Object::FindInnerInterface(*settings_, iid);
}

// Needs settings_ to be set and to hold an IRZSolver, as the pointer is followed without a check.
// The reference is good until TakeSettings puts another solver in.
IRZSolver& RZServerSolverParams::Settings() const {
  return *static_cast<IRZSolver*>(Object::FindInnerInterface(*settings_, IRZSolver::kIid));
}

HRESULT RZServerSolverParams::putref_OutputSpatialReference(SpatialReference* reference) {
  return Keep(output_spatial_reference_, Ref<SpatialReference>(reference));
}

HRESULT RZServerSolverParams::get_OutputSpatialReference(Ref<SpatialReference>* reference) {
  return Give(reference, output_spatial_reference_);
}

// Judged by this object's own settings, not by the layer's solver; a missing restriction list
// counts as an empty one.
bool RZServerSolverParams::IsWalkingAnalysis() const {
  IRZSolver& settings = Settings();
  const auto definition = Require<IRZSolverDefinition>(&settings);
  const std::wstring impedance = Get(definition, &IRZSolverDefinition::get_ImpedanceAttributeName);
  const Ref<StringArray> restrictions = Get(definition, &IRZSolverDefinition::get_RestrictionAttributeNames);
  return IsWalkingTravel(impedance, restrictions ? restrictions->Items() : std::vector<std::wstring>{});
}

// The starting point that LoadMembers and DeserializeMembers share. It writes to the solver as
// well, and so needs settings_ in place. The candidate field maps, layer_located_on_ and
// impedance_units_ are left as they are.
void RZServerSolverParams::ResetToDefaults() {
  layer_name_.clear();
  snap_tolerance_units_ = 9;
  snap_tolerance_ = 50;
  return_map_ = false;
  max_snap_tolerance_ = 5000;
  map_description_.reset();
  image_description_.reset();
  output_spatial_reference_.reset();
  return_binary_geometries_ = false;
  return_partial_results_ = false;
  save_layer_on_server_ = false;
  layer_token_.clear();
  travel_mode_.clear();
  checksum_.clear();
  return_direction_features_ = false;
  preserve_object_id_ = false;
  locate_settings_ = Json();
  travel_mode_object_.reset();
  Check(Require<IRZSolverDefinition>(&Settings())->put_NetworkBuildHash(kNoBuildHash));
}

// The solver settings travel as the stored form of the solver that holds them, after the members of the server.
void RZServerSolverParams::SaveMembers(ObjectStream& stream) const {
  // This order is the stored format: LoadMembers reads the members back one for one, so neither
  // method can change alone.
  stream.WriteVersion(kVersion);
  stream.Write(layer_name_, snap_tolerance_, max_snap_tolerance_, snap_tolerance_units_, candidate_field_maps_.get(),
               return_map_, map_description_.get(), image_description_.get(), output_spatial_reference_.get(),
               return_binary_geometries_, return_partial_results_, save_layer_on_server_, layer_token_, travel_mode_,
               travel_mode_object_.get(), checksum_);
  const auto* persist = static_cast<IPersistStream*>(Object::FindInnerInterface(*settings_, IPersistStream::kIid));
  // The class id goes before the solver's data, as LoadMembers has to create the solver before it
  // can load it.
  stream.Write(persist->GetClassID());
  // The status of the location fields belongs to the object in memory: a stored or copied request starts without it.
  const auto definition = Require<IRZSolverDefinition>(&Settings());
  const int32_t status = Get(definition, &IRZSolverDefinition::get_NetworkBuildHash);
  // Saving changes the solver for a while although the method is const, so the status is put back
  // on both ways out.
  Check(definition->put_NetworkBuildHash(kNoBuildHash));
  try {
    persist->Save(stream);
  } catch (...) {
    // Not checked, so that the error from Save is the one that reaches the caller.
    definition->put_NetworkBuildHash(status);
    throw;
  }
  Check(definition->put_NetworkBuildHash(status));
}

void RZServerSolverParams::LoadMembers(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  // Members that the stream does not carry, such as locate_settings_ and preserve_object_id_, come
  // out of a load with these defaults.
  ResetToDefaults();
  stream.Read(layer_name_, snap_tolerance_, max_snap_tolerance_, snap_tolerance_units_);
  candidate_field_maps_ = stream.ReadObject();
  stream.Read(return_map_);
  map_description_ = stream.ReadObject();
  image_description_ = stream.ReadObject();
  output_spatial_reference_ = As<SpatialReference>(stream.ReadObject());
  stream.Read(return_binary_geometries_, return_partial_results_, save_layer_on_server_, layer_token_, travel_mode_);
  travel_mode_object_ = stream.ReadObject();
  stream.Read(checksum_);
  const auto solver_class = stream.Read<Guid>();
  Ref<IUnknown> settings = NewSettingsLike(solver_class);
  {
    // Released before the settings are aggregated, which needs them held once.
    const auto persist = Require<IPersistStream>(settings);
    persist->Load(stream);
    persist->ClearDirty();
  }
  TakeSettings(std::move(settings));
}

void RZServerSolverParams::LoadRequestInputs(const RequestChecks& checks, std::wstring_view kind,
                                             const RequestBarriers& barriers,
                                             std::initializer_list<RequestInput> inputs) const {
  IRZServerProperties& properties = checks.limits;
  LocationLoadRequest request;
  request.context = &checks.context;
  request.host = checks.host;
  request.messages = checks.messages;
  request.cancel = checks.cancel;
  properties.GetBooleanProperty(L"IgnoreNetworkLocationFields", false, &request.ignore_network_location_fields);
  request.preserve_object_id = preserve_object_id_;
  std::vector<Ref<Table>> loaded;
  // Loads one class if the request gave locations for it. A null input leaves the layer's rows in
  // place and stays out of `loaded`, which is what HoldsRowsLocatedElsewhere goes by.
  const auto load = [&](const RequestInput& input) {
    if (!input.locations) return;
    int32_t limit = kNoLocationLimit;
    // The property's name joins the kind and the limit: kind "Route" with "MaxBarriers" looks up
    // "Route_MaxBarriers". kNoLocationLimit is both the starting value and the default passed
    // along, so a property that is not set means no limit.
    properties.GetLongProperty(Format(L"{}_{}", kind, input.limit), kNoLocationLimit, &limit);
    LoadLocations(request, input.class_name, input.locations, limit, input.sort_field);
    loaded.push_back(GetContextClassTable(checks.context, input.class_name));
  };
  load({L"Barriers", barriers.points, L"MaxBarriers"});
  load({L"PolylineBarriers", barriers.lines, L"MaxFeaturesInLineBarriers"});
  load({L"PolygonBarriers", barriers.polygons, L"MaxFeaturesInPolygonBarriers"});
  for (const RequestInput& input : inputs) load(input);

  // The rows that the request leaves as the layer had them were located on the layer's build, and when that is not
  // the network's, the solve locates every row again.
  if (HoldsRowsLocatedElsewhere(checks.context, layer_located_on_, loaded)) {
    const Ref<IRZSolver> solver = Get(&checks.context, &IRZContext::get_Solver);
    // Replaces kInputsArePrepared, which CopySolverDefinition put on the solver during
    // ValidateForSolve.
    Check(Require<IRZSolverDefinition>(solver)->put_NetworkBuildHash(layer_located_on_));
  }
}

void RZServerSolverParams::ApplyForceHierarchyLimit(const RequestChecks& checks, std::wstring_view kind,
                                                    std::wstring_view first_class, std::wstring_view second_class,
                                                    const Variant& cutoff) {
  const std::wstring distance = Format(L"{}_ForceHierarchyBeyondDistance", kind);
  double threshold = DBL_MAX;
  // The check is for S_OK itself, so another success code also ends here without forcing anything.
  if (checks.limits.GetDoubleProperty(distance, DBL_MAX, &threshold) != S_OK) return;
  int32_t units = static_cast<int32_t>(Units::kMeters);
  // The units have a property of their own, named by adding "Units" to the distance's name; meters
  // are the default.
  checks.limits.GetUnitsProperty(distance + L"Units", units, &units);
  ApplyForceHierarchyDistance(threshold, units, checks.context, checks.messages, first_class, second_class, cutoff,
                              checks.host);
}

std::optional<IsoDateTime> ReadIsoDate(const XMLSerializeData& data, std::wstring_view name) {
  std::wstring text;
  if (!data.Read(name, text)) return std::nullopt;
  return ParseIsoDateTime(text);
}

void ReadTimeOfDay(const XMLSerializeData& data, IRZTimeAwareSolverSettings& settings) {
  // The time is put twice. First it goes in with the zone flag its text gave; then TimeOfDayIsUTC,
  // if the document has it, may change the flag; last the time is put again for the zone that the
  // flag ends up with. Without the last step the time and the flag could disagree.
  const std::optional<IsoDateTime> time = ReadIsoDate(data, L"TimeOfDay");
  if (time) {
    Check(settings.put_TimeOfDay(time->date));
    Check(settings.put_TimeOfDayIsUTC(time->is_utc));
  }
  ReadKeywordSetting(data, L"TimeOfDayUsage", kServerTimeOfDayUsageNames, settings,
                     &IRZTimeAwareSolverSettings::get_TimeOfDayUsage, &IRZTimeAwareSolverSettings::put_TimeOfDayUsage);
  ReadSetting(data, L"TimeOfDayIsUTC", settings, &IRZTimeAwareSolverSettings::put_TimeOfDayIsUTC);
  if (time) Check(settings.put_TimeOfDay(time->In(Get(&settings, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC))));
}

namespace {

void AddDefinitionMembers(XMLSerializeData& data, const Ref<IRZSolverDefinition>& definition) {
  // A null name list gets no element, while an empty one is still handed to Add.
  if (const Ref<StringArray> names = Get(definition, &IRZSolverDefinition::get_AccumulateAttributeNames)) {
    data.Add(L"AccumulateAttributeNames", names->Items());
  }
  data.Add(L"ImpedanceAttributeName", Get(definition, &IRZSolverDefinition::get_ImpedanceAttributeName))
      .Add(L"IgnoreInvalidLocations", Get(definition, &IRZSolverDefinition::get_IgnoreInvalidLocations));
  AddKeyword(data, L"RestrictUTurns", kServerUTurnPolicyNames,
             Get(definition, &IRZSolverDefinition::get_RestrictUTurns));
  if (const Ref<StringArray> names = Get(definition, &IRZSolverDefinition::get_RestrictionAttributeNames)) {
    data.Add(L"RestrictionAttributeNames", names->Items());
  }
}

void AddHierarchyMembers(XMLSerializeData& data, const Ref<IRZSolverDefinition>& definition) {
  const int32_t levels = Get(definition, &IRZSolverDefinition::get_HierarchyLevelCount);
  std::vector<int32_t> max_values;
  std::vector<int32_t> transitions;
  // Levels are divided by one boundary fewer than their count: 3 levels give values for levels 1
  // and 2, and a count of 0 or 1 gives two empty lists. ReadHierarchyMembers counts the same way.
  for (int32_t level = 1; level < levels; ++level) {
    max_values.push_back(Get(definition, &IRZSolverDefinition::get_HierarchyMaxValue, level));
    transitions.push_back(Get(definition, &IRZSolverDefinition::get_HierarchyNumTransitions, level));
  }
  data.Add(L"UseHierarchy", Get(definition, &IRZSolverDefinition::get_UseHierarchy))
      .Add(L"HierarchyAttributeName", Get(definition, &IRZSolverDefinition::get_HierarchyAttributeName))
      .Add(L"HierarchyLevelCount", levels)
      .Add(L"HierarchyMaxValues", max_values)
      .Add(L"HierarchyNumTransitions", transitions)
      .Add(L"ResetHierarchyRangesOnBind", Get(definition, &IRZSolverDefinition::get_ResetHierarchyRangesOnBind));
}

void AddOutputGeneralization(XMLSerializeData& data, IRZSolver& settings) {
  const auto generalization = As<IRZSolverOutputGeneralization>(&settings);
  if (!generalization) return;
  const Variant precision = Get(generalization, &IRZSolverOutputGeneralization::get_OutputGeometryPrecision);
  // An unset precision gets no element, but its units are written in either case.
  if (precision.HasValue()) data.Add(L"OutputGeometryPrecision", precision);
  AddKeyword(data, L"OutputGeometryPrecisionUnits", kServerLinearUnitsNames,
             Get(generalization, &IRZSolverOutputGeneralization::get_OutputGeometryPrecisionUnits));
}

void ReadDefinitionMembers(const XMLSerializeData& data, const Ref<IRZSolverDefinition>& definition) {
  // An element that is absent leaves the solver's value as it is. DeserializeMembers passes the
  // definition of a new solver, so what is left then is that solver's own default.
  std::vector<std::wstring> names;
  if (data.Read(L"AccumulateAttributeNames", names)) {
    Check(definition->put_AccumulateAttributeNames(Make<StringArray>(std::move(names))));
  }
  std::wstring text;
  if (data.Read(L"ImpedanceAttributeName", text)) Check(definition->put_ImpedanceAttributeName(text));
  bool flag = false;
  if (data.Read(L"IgnoreInvalidLocations", flag)) Check(definition->put_IgnoreInvalidLocations(flag));
  ReadKeywordSetting(data, L"RestrictUTurns", kServerUTurnPolicyNames, *definition,
                     &IRZSolverDefinition::get_RestrictUTurns, &IRZSolverDefinition::put_RestrictUTurns);
  // The vector was moved from if the first list was present; clearing it gives the next read a
  // known start.
  names.clear();
  if (data.Read(L"RestrictionAttributeNames", names)) {
    Check(definition->put_RestrictionAttributeNames(Make<StringArray>(std::move(names))));
  }
}

void ReadHierarchyMembers(const XMLSerializeData& data, const Ref<IRZSolverDefinition>& definition) {
  bool flag = false;
  std::wstring text;
  if (data.Read(L"UseHierarchy", flag)) Check(definition->put_UseHierarchy(flag));
  if (data.Read(L"HierarchyAttributeName", text)) Check(definition->put_HierarchyAttributeName(text));
  int32_t levels = 0;
  // The count goes in first because the values after it are put by level. Without a count, or with
  // a negative one, both lists are ignored.
  if (data.Read(L"HierarchyLevelCount", levels) && levels >= 0) {
    Check(definition->put_HierarchyLevelCount(levels));
    std::vector<int32_t> values;
    data.Read(L"HierarchyMaxValues", values);
    // Stops at whichever ends first: a count of 3 with values 5, 7, 9 sets levels 1 and 2 and
    // ignores the 9, and a count of 3 with one value sets level 1 alone.
    for (int32_t level = 1; level < levels && level <= std::ssize(values); ++level) {
      Check(definition->put_HierarchyMaxValue(level, values[level - 1]));
    }
    // Without this, a document that lacks the transitions could have the maximum values read above
    // put in as transitions.
    values.clear();
    data.Read(L"HierarchyNumTransitions", values);
    for (int32_t level = 1; level < levels && level <= std::ssize(values); ++level) {
      Check(definition->put_HierarchyNumTransitions(level, values[level - 1]));
    }
  }
  if (data.Read(L"ResetHierarchyRangesOnBind", flag)) Check(definition->put_ResetHierarchyRangesOnBind(flag));
}

void ReadOutputGeneralization(const XMLSerializeData& data, IRZSolver& settings) {
  const auto generalization = As<IRZSolverOutputGeneralization>(&settings);
  if (!generalization) return;
  Variant precision;
  if (data.Read(L"OutputGeometryPrecision", precision)) Check(generalization->put_OutputGeometryPrecision(precision));
  ReadKeywordSetting(data, L"OutputGeometryPrecisionUnits", kServerLinearUnitsNames, *generalization,
                     &IRZSolverOutputGeneralization::get_OutputGeometryPrecisionUnits,
                     &IRZSolverOutputGeneralization::put_OutputGeometryPrecisionUnits);
}

}  // namespace

// The solver settings are written as members of their own, as clients know them, from the solver that holds them.
void RZServerSolverParams::SerializeMembers(XMLSerializeData& data) const {
  IRZSolver& settings = Settings();
  const auto definition = Require<IRZSolverDefinition>(&settings);
  data.Add(L"RZLayerName", layer_name_)
      .Add(L"SnapTolerance", snap_tolerance_)
      .Add(L"MaxSnapTolerance", max_snap_tolerance_);
  AddKeyword(data, L"SnapToleranceUnits", kServerLinearUnitsNames, snap_tolerance_units_);
  if (candidate_field_maps_) data.Add(L"RZClassCandidateFieldMaps", candidate_field_maps_.get());
  data.Add(L"ReturnMap", return_map_);
  if (map_description_) data.Add(L"MapDescription", map_description_.get());
  if (image_description_) data.Add(L"ImageDescription", image_description_.get());
  if (output_spatial_reference_) data.Add(L"OutputSpatialReference", output_spatial_reference_.get());
  data.Add(L"ReturnGeometriesAsBinary", return_binary_geometries_);
  AddDefinitionMembers(data, definition);
  AddHierarchyMembers(data, definition);
  if (const auto values =
          Get(Require<IRZSolverDefinitionImpl>(&settings), &IRZSolverDefinitionImpl::get_AttributeParameterValues)) {
    data.Add(L"AttributeParameterValues", static_cast<const IUnknown*>(values.get()));
  }
  // From here on each return ends the document at what its version knows, so a new member belongs
  // after the check for the last version that lacks it. A document of version kParamsXml103 gets
  // TravelMode but not TravelModeObject or Overrides.
  if (data.Version() <= kParamsXml93) return;

  AddOutputGeneralization(data, settings);
  data.Add(L"ReturnPartialResultsOnError", return_partial_results_)
      .Add(L"SaveLayerOnServer", save_layer_on_server_)
      .Add(L"LayerToken", layer_token_);
  if (data.Version() <= kParamsXml101) return;
  data.Add(L"TravelMode", travel_mode_);
  if (data.Version() <= kParamsXml103) return;
  if (travel_mode_object_) data.Add(L"TravelModeObject", travel_mode_object_.get());
  if (data.Version() <= kParamsXml104) return;
  if (const Ref<PropertySet> overrides =
          Get(Require<IRZSolverOverrides>(&settings), &IRZSolverOverrides::get_SolverOverrides)) {
    data.Add(L"Overrides", static_cast<const IUnknown*>(overrides.get()));
  }
}

void RZServerSolverParams::DeserializeMembers(const XMLSerializeData& data) {
  ResetToDefaults();
  // The settings start from those of a new solver of the kind.
  const auto* persist = static_cast<IPersistStream*>(Object::FindInnerInterface(*settings_, IPersistStream::kIid));
  // The overrides are taken from the old solver before TakeSettings replaces it, and put on the
  // new one below. They stand unless the document has an Overrides element of its own, which is
  // read at the end.
  const Ref<PropertySet> overrides =
      Get(Require<IRZSolverOverrides>(&Settings()), &IRZSolverOverrides::get_SolverOverrides);
  TakeSettings(NewSettingsLike(persist->GetClassID()));
  // Fetched only now, as TakeSettings has just put another solver in.
  IRZSolver& settings = Settings();
  const auto definition = Require<IRZSolverDefinition>(&settings);
  Check(Require<IRZSolverOverrides>(&settings)->put_SolverOverrides(overrides));

  // Elements are looked for by name whatever the document's version, so members that a version
  // lacks simply stay as they are.
  data.Read(L"RZLayerName", layer_name_);
  data.Read(L"SnapTolerance", snap_tolerance_);
  data.Read(L"MaxSnapTolerance", max_snap_tolerance_);
  ReadRequestKeyword(data, L"SnapToleranceUnits", kServerLinearUnitsNames, snap_tolerance_units_);
  data.Read(L"RZClassCandidateFieldMaps", candidate_field_maps_, L"ArrayOfRZClassCandidateFieldMap");
  data.Read(L"ReturnMap", return_map_);
  data.Read(L"MapDescription", map_description_, L"MapDescription");
  data.Read(L"ImageDescription", image_description_, L"ImageDescription");
  data.Read(L"OutputSpatialReference", output_spatial_reference_, L"SpatialReference");
  data.Read(L"ReturnGeometriesAsBinary", return_binary_geometries_);
  ReadDefinitionMembers(data, definition);
  ReadHierarchyMembers(data, definition);
  Ref<IRZAttributeParameterValueArray> values;
  if (data.Read(L"AttributeParameterValues", values, L"ArrayOfRZAttributeParameterValue") && values) {
    Check(Require<IRZSolverDefinitionImpl>(&settings)->put_AttributeParameterValues(values));
  }
  ReadOutputGeneralization(data, settings);
  data.Read(L"ReturnPartialResultsOnError", return_partial_results_);
  data.Read(L"SaveLayerOnServer", save_layer_on_server_);
  data.Read(L"LayerToken", layer_token_);
  data.Read(L"TravelMode", travel_mode_);
  data.Read(L"TravelModeObject", travel_mode_object_, L"RZServerTravelMode");
  Ref<PropertySet> read_overrides;
  if (data.Read(L"Overrides", read_overrides, L"PropertySet")) {
    Check(Require<IRZSolverOverrides>(&settings)->put_SolverOverrides(read_overrides));
  }
}

HRESULT RZServerSolverParams::InitializeFromLayer(IRZLayer* layer, IRZServerHost*, IRZServerProperties* properties,
                                                  bool) {
  return Guard([&] {
    const auto context = Get(Out(layer), &IRZLayer::get_Context);
    if (!context) throw HrException(kNullContext, Message::ContextIsNull);
    layer_name_ = Get(context, &IRZContext::get_Name);
    const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
    if (!solver) throw HrException(E_UNEXPECTED);
    // With false, the layer's solver is the source: its hierarchy levels come along and its
    // parameter values are taken as a whole.
    CopySolverDefinition(*solver, *static_cast<IRZServerSolverParams*>(this), false);

    // The locator is optional; without one the snap members keep what they had.
    if (const auto locator = As<IRZLocatorDefinition>(Get(context, &IRZContext::get_Locator))) {
      snap_tolerance_units_ = static_cast<int32_t>(Get(locator, &IRZLocatorDefinition::get_SnapToleranceUnits));
      snap_tolerance_ = Get(locator, &IRZLocatorDefinition::get_SnapTolerance);
      max_snap_tolerance_ = Get(locator, &IRZLocatorDefinition::get_MaxSnapTolerance);
    }
    if (const auto impl = As<IRZContextImpl>(context)) {
      locate_settings_ = Get(impl, &IRZContextImpl::GetLocateSettingsJSON, true);
    }
    candidate_field_maps_ = BuildClassCandidateFieldMaps(*context);
    output_spatial_reference_ = DefaultOutputSpatialReference(properties, *context);
    return_binary_geometries_ = false;
  });
}

// A keyword put through the object's interfaces or read from its stream reaches here as a number outside its table.
void RZServerSolverParams::CheckKeywords() const {
  const auto refuse_unless = [](bool known, int32_t value, std::wstring_view name) {
    if (!known) throw HrException(E_INVALIDARG, Message::UnknownKeyword(value, name));
  };
  // The bounds are written out here and have to follow the keyword tables. Both ends are allowed,
  // so 0 and 17 pass while -1 and 18 are refused.
  refuse_unless(snap_tolerance_units_ >= 0 && snap_tolerance_units_ <= 17, snap_tolerance_units_,
                L"SnapToleranceUnits");
  IRZSolver& settings = Settings();
  const auto u_turns =
      static_cast<int32_t>(Get(Require<IRZSolverDefinition>(&settings), &IRZSolverDefinition::get_RestrictUTurns));
  refuse_unless(u_turns >= 0 && u_turns <= 3, u_turns, L"RestrictUTurns");
  // Output generalization and time settings are checked only where the solver has them.
  if (const auto output = As<IRZSolverOutputGeneralization>(&settings)) {
    const auto units =
        static_cast<int32_t>(Get(output, &IRZSolverOutputGeneralization::get_OutputGeometryPrecisionUnits));
    refuse_unless(units >= 0 && units <= 17, units, L"OutputGeometryPrecisionUnits");
  }
  if (const auto time = As<IRZTimeAwareSolverSettings>(&settings)) {
    const auto usage = static_cast<int32_t>(Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage));
    refuse_unless(usage >= 0 && usage <= 2, usage, L"TimeOfDayUsage");
  }
}

HRESULT RZServerSolverParams::ValidateForSolve(IRZLayer* layer, IRZServerHost*, IRZServerProperties*,
                                               Messages* messages, TrackCancel*) {
  return Guard([&] {
    const auto context = Get(Out(layer), &IRZLayer::get_Context);
    if (!context) throw HrException(kNullContext, Message::ContextIsNull);
    const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
    if (!solver) throw HrException(E_UNEXPECTED);
    const Ref<NetworkDescription> network = Get(Require<IRZContextImpl>(context), &IRZContextImpl::get_NetworkElement);
    if (!network) throw HrException(kNullNetworkElement, Message::NullNetworkElement);

    // The order matters. Keywords are checked before anything is copied, and the travel mode is
    // applied to this object before the copy so that what it sets reaches the layer's solver too.
    // The pruning of unknown names works on the layer's solver and so waits for the copy;
    // UpdateContext comes after it. Only then are the settled names read back.
    CheckKeywords();
    const bool travel_mode = ApplyTravelMode(*this, *context);
    const auto solver_definition = Require<IRZSolverDefinition>(solver);
    // Has to be read before the copy, which overwrites the solver's status with
    // kInputsArePrepared. LoadRequestInputs uses it later.
    layer_located_on_ = Get(solver_definition, &IRZSolverDefinition::get_NetworkBuildHash);
    CopySolverDefinition(*static_cast<IRZServerSolverParams*>(this), *solver, true);
    // A travel mode gives all of the parameter values: those that the layer's own mode set and it leaves out go too.
    if (travel_mode) {
      // The copy goes value by value when the two lists differ in length, which leaves the
      // solver's extra values in place; putting the whole list here replaces them.
      const auto own_values = Require<IRZSolverDefinitionImpl>(&Settings());
      if (const auto values = Get(own_values, &IRZSolverDefinitionImpl::get_AttributeParameterValues)) {
        Check(Require<IRZSolverDefinitionImpl>(solver)->put_AttributeParameterValues(values));
      }
    }
    if (const auto locator = As<IRZLocatorDefinition>(Get(context, &IRZContext::get_Locator))) {
      locator->put_SnapToleranceUnits(static_cast<Units>(snap_tolerance_units_));
      locator->put_SnapTolerance(snap_tolerance_);
      locator->put_MaxSnapTolerance(max_snap_tolerance_);
    }
    // Null means that there is nothing to put, so the context keeps its own locate settings.
    if (!locate_settings_.IsNull()) {
      Check(Require<IRZContextImpl>(context)->PutLocateSettingsJSON(locate_settings_, true));
    }
    ApplyClassCandidateFieldMaps(candidate_field_maps_.get(), *context);
    RemoveUnknownNetworkAttributes(*network, *solver, messages);
    // Runs with a message list of its own, which is not handed on to the caller.
    Check(solver->UpdateContext(context, network, Make<Messages>()));

    // The solver may have dropped names that its network lacks.
    const auto own = Require<IRZSolverDefinition>(&Settings());
    // Read back so that IsWalkingAnalysis, which looks at this object's settings, judges by the
    // names that the solve will use.
    own->put_ImpedanceAttributeName(Get(solver_definition, &IRZSolverDefinition::get_ImpedanceAttributeName));
    own->put_RestrictionAttributeNames(Get(solver_definition, &IRZSolverDefinition::get_RestrictionAttributeNames));
    own->put_UseHierarchy(Get(solver_definition, &IRZSolverDefinition::get_UseHierarchy));

    const std::wstring impedance = Get(own, &IRZSolverDefinition::get_ImpedanceAttributeName);
    // CutoffOfDistance and the units named in the cutoff's log text depend on this. An impedance
    // that the network does not have leaves the former units.
    if (const NetworkAttribute* attribute = network->FindAttribute(impedance)) {
      impedance_units_ = static_cast<int32_t>(attribute->units);
    }
  });
}

void RemoveUnknownNetworkAttributes(const NetworkDescription& network, IRZSolver& solver, Messages* messages) {
  const auto definition = Require<IRZSolverDefinition>(&solver);
  // Shared by both name lists: reads one, removes the unknown names, and puts it back and reports
  // them only if something was removed. The impedance is not looked at here.
  const auto prune = [&](HRESULT (IRZSolverDefinition::*get)(Ref<StringArray>*),
                         HRESULT (IRZSolverDefinition::*put)(StringArray*), const ResourceString& text) {
    const Ref<StringArray> names = Get(definition, get);
    if (!names) return;
    const std::vector<std::wstring> removed = RemoveUnknownNames(names->Edit(), network);
    if (removed.empty()) return;
    Check(std::invoke(put, definition, names.get()));
    AddMessage(messages, text(Join(removed, L", ")));
  };
  prune(&IRZSolverDefinition::get_AccumulateAttributeNames, &IRZSolverDefinition::put_AccumulateAttributeNames,
        Message::UnknownCostAttributes);
  prune(&IRZSolverDefinition::get_RestrictionAttributeNames, &IRZSolverDefinition::put_RestrictionAttributeNames,
        Message::UnknownRestrictionAttributes);

  const auto impl = As<IRZSolverDefinitionImpl>(&solver);
  const Ref<IRZAttributeParameterValueArray> values =
      impl ? Get(impl, &IRZSolverDefinitionImpl::get_AttributeParameterValues) : nullptr;
  if (!values) return;
  // Goes from the last value to the first, so that a removal does not shift those still to be
  // checked. A value stays only if the network has its attribute and that attribute has its
  // parameter.
  for (int32_t i = Get(values, &IRZAttributeParameterValueArray::get_Count); i-- > 0;) {
    const auto value = Get(values, &IRZAttributeParameterValueArray::get_Element, i);
    const std::wstring attribute_name = Get(value, &IRZAttributeParameterValue::get_AttributeName);
    const std::wstring parameter_name = Get(value, &IRZAttributeParameterValue::get_ParameterName);
    const NetworkAttribute* attribute = network.FindAttribute(attribute_name);
    if (attribute && attribute->FindParameter(parameter_name)) continue;
    Check(values->Remove(i));
    AddMessage(messages, Message::InvalidAttributeParameter(attribute_name, parameter_name));
  }
}

Ref<IRZServerSolverParams> CopyForRequest(const IRZServerSolverParams& defaults) {
  // Writing the object to a stream and reading it back gives the request an object with a solver
  // of its own. The stream's name has to be set again on the second stream, which is built from
  // the data alone.
  ObjectStream saved;
  saved.SetName(std::wstring(kInternalCopyStream));
  saved.WriteObject(&defaults);
  ObjectStream loaded(std::move(saved).Data());
  loaded.SetName(std::wstring(kInternalCopyStream));
  return Require<IRZServerSolverParams>(loaded.ReadObject());
}

namespace {

// A request never changes the hierarchy's attribute, levels or ranges of a published layer, so only a layer's solver
// gives them.
void CopyHierarchyLevels(const Ref<IRZSolverDefinition>& source, const Ref<IRZSolverDefinition>& target) {
  // Empty, zero and negative values are skipped, so the target keeps its own for them. The count
  // goes first, and as in the XML form 3 levels have values for levels 1 and 2.
  if (const std::wstring attribute = Get(source, &IRZSolverDefinition::get_HierarchyAttributeName);
      !attribute.empty()) {
    Check(target->put_HierarchyAttributeName(attribute));
  }
  if (const int32_t levels = Get(source, &IRZSolverDefinition::get_HierarchyLevelCount); levels > 0) {
    Check(target->put_HierarchyLevelCount(levels));
    for (int32_t level = 1; level < levels; ++level) {
      if (const int32_t most = Get(source, &IRZSolverDefinition::get_HierarchyMaxValue, level); most > 0) {
        Check(target->put_HierarchyMaxValue(level, most));
      }
      if (const int32_t transitions = Get(source, &IRZSolverDefinition::get_HierarchyNumTransitions, level);
          transitions > 0) {
        Check(target->put_HierarchyNumTransitions(level, transitions));
      }
    }
  }
}

void CopyOutputGeneralization(IUnknown& source_object, IUnknown& target_object) {
  const auto source_output = As<IRZSolverOutputGeneralization>(&source_object);
  const auto target_output = As<IRZSolverOutputGeneralization>(&target_object);
  if (!source_output || !target_output) return;
  Check(target_output->put_OutputGeometryPrecision(
      Get(source_output, &IRZSolverOutputGeneralization::get_OutputGeometryPrecision)));
  Check(target_output->put_OutputGeometryPrecisionUnits(
      Get(source_output, &IRZSolverOutputGeneralization::get_OutputGeometryPrecisionUnits)));
}

/// The source's time of day; 0 where the source follows the current time and uses a time of day at all.
double TimeOfDayToCopy(IUnknown& source_object, const Ref<IRZTimeAwareSolverSettings>& source_time,
                       TimeOfDayUsage usage) {
  double time_of_day = Get(source_time, &IRZTimeAwareSolverSettings::get_TimeOfDay);
  // The stored time gives way to 0 only if the source answers kNow and the usage is not its zero
  // value; a failed query leaves the stored time.
  if (const auto synchronized = As<IRZDateTimeSynchronizeSolverDefinition>(&source_object)) {
    DateTimeSynchronizeUsage synchronization{};
    if (Succeeded(synchronized->get_DateTimeSynchronizeUsage(&synchronization)) &&
        synchronization == DateTimeSynchronizeUsage::kNow && usage != TimeOfDayUsage{}) {
      time_of_day = 0;
    }
  }
  return time_of_day;
}

// Only the time of day itself must copy; the usage and the two UTC flags go over where their source answers them.
void CopyTimeOfDaySettings(IUnknown& source_object, IUnknown& target_object) {
  const auto source_time = As<IRZTimeAwareSolverSettings>(&source_object);
  const auto target_time = As<IRZTimeAwareSolverSettings>(&target_object);
  if (!source_time || !target_time) return;
  // If the usage cannot be read it stays at its zero value, and TimeOfDayToCopy then gives the
  // stored time unchanged.
  TimeOfDayUsage usage{};
  if (Succeeded(source_time->get_TimeOfDayUsage(&usage))) target_time->put_TimeOfDayUsage(usage);
  Check(target_time->put_TimeOfDay(TimeOfDayToCopy(source_object, source_time, usage)));
  // One variable serves both flags, as each put follows only a successful read of its own.
  bool utc = false;
  if (Succeeded(source_time->get_TimeOfDayIsUTC(&utc))) target_time->put_TimeOfDayIsUTC(utc);
  if (Succeeded(source_time->get_InputDateTimeFieldsAreUTC(&utc))) target_time->put_InputDateTimeFieldsAreUTC(utc);
}

void CopySolverOverrides(IUnknown& source_object, IUnknown& target_object) {
  const auto source_overrides = As<IRZSolverOverrides>(&source_object);
  const auto target_overrides = As<IRZSolverOverrides>(&target_object);
  if (!source_overrides || !target_overrides) return;
  Ref<PropertySet> overrides;
  if (Succeeded(source_overrides->get_SolverOverrides(&overrides))) target_overrides->put_SolverOverrides(overrides);
}

}  // namespace

// Copies between two objects that both must have a solver definition; the later parts are skipped
// where either side lacks their interface. `to_solver` is true when a request's settings go to a
// layer's solver: the hierarchy levels then stay the layer's, and parameter values may be merged.
void CopySolverDefinition(IUnknown& source_object, IUnknown& target_object, bool to_solver) {
  const auto source = Require<IRZSolverDefinition>(&source_object);
  const auto target = Require<IRZSolverDefinition>(&target_object);
  Check(target->put_AccumulateAttributeNames(Get(source, &IRZSolverDefinition::get_AccumulateAttributeNames)));
  // An empty impedance does not go over, so the target keeps the one it has; the name lists, in
  // contrast, are put whatever they hold.
  if (const std::wstring impedance = Get(source, &IRZSolverDefinition::get_ImpedanceAttributeName);
      !impedance.empty()) {
    Check(target->put_ImpedanceAttributeName(impedance));
  }
  Check(target->put_IgnoreInvalidLocations(Get(source, &IRZSolverDefinition::get_IgnoreInvalidLocations)));
  Check(target->put_RestrictUTurns(Get(source, &IRZSolverDefinition::get_RestrictUTurns)));
  Check(target->put_RestrictionAttributeNames(Get(source, &IRZSolverDefinition::get_RestrictionAttributeNames)));
  Check(target->put_UseHierarchy(Get(source, &IRZSolverDefinition::get_UseHierarchy)));
  if (!to_solver) CopyHierarchyLevels(source, target);
  // Only ever switched on: a source with the flag off leaves the target's as it is.
  if (Get(source, &IRZSolverDefinition::get_ResetHierarchyRangesOnBind)) {
    Check(target->put_ResetHierarchyRangesOnBind(true));
  }
  // The server locates the inputs as it loads them, so a solve that follows a copy need not check them again.
  Check(target->put_NetworkBuildHash(kInputsArePrepared));

  const auto source_impl = As<IRZSolverDefinitionImpl>(&source_object);
  const auto target_impl = As<IRZSolverDefinitionImpl>(&target_object);
  if (source_impl && target_impl) {
    CopyAttributeParameterValues(Get(source_impl, &IRZSolverDefinitionImpl::get_AttributeParameterValues), *target_impl,
                                 to_solver);
  }
  CopyOutputGeneralization(source_object, target_object);
  CopyTimeOfDaySettings(source_object, target_object);
  CopySolverOverrides(source_object, target_object);
}

void CopyAttributeParameterValues(IRZAttributeParameterValueArray* source, IRZSolverDefinitionImpl& target,
                                  bool to_solver) {
  if (!source) return;
  const Ref<IRZAttributeParameterValueArray> values =
      Get(&target, &IRZSolverDefinitionImpl::get_AttributeParameterValues);
  if (!values) throw HrException(E_UNEXPECTED);
  const int32_t count = Get(source, &IRZAttributeParameterValueArray::get_Count);
  // Lists of equal length are replaced as a whole, by count alone and without comparing names.
  // With 2 values against the solver's 5, each of the 2 is set by its attribute and parameter name
  // instead.
  if (!to_solver || count == Get(values, &IRZAttributeParameterValueArray::get_Count)) {
    Check(target.put_AttributeParameterValues(source));
    return;
  }
  // Into a solver whose list is another length, value by value; its values that the request leaves out stay.
  for (int32_t i = 0; i < count; ++i) {
    const auto value = Get(source, &IRZAttributeParameterValueArray::get_Element, i);
    Check(values->SetValue(Get(value, &IRZAttributeParameterValue::get_AttributeName),
                           Get(value, &IRZAttributeParameterValue::get_ParameterName),
                           Get(value, &IRZAttributeParameterValue::get_Value)));
  }
}

bool RZServerSolverParams::ApplyForceHierarchyDistance(double threshold, int32_t threshold_units, IRZContext& context,
                                                       Messages* messages, std::wstring_view first_class,
                                                       std::wstring_view second_class, const Variant& cutoff,
                                                       IRZServerHost* host) {
  const Ref<IRZSolver> solver = Get(&context, &IRZContext::get_Solver);
  if (!solver) throw HrException(E_UNEXPECTED);
  const auto definition = Require<IRZSolverDefinition>(solver);
  // DBL_MAX stands for no threshold, and a hierarchy already in use needs no forcing. Both cases
  // leave before the hierarchy attribute is asked for, so a layer without one fails only where a
  // threshold is set.
  if (threshold == DBL_MAX || Get(definition, &IRZSolverDefinition::get_UseHierarchy)) return false;
  if (Get(definition, &IRZSolverDefinition::get_HierarchyAttributeName).empty()) {
    LogToHost(host, ServerLogLevel::kError, kSolveLogSource, kForcedHierarchyLogCode,
              Message::ForcedHierarchyWithoutAttribute);
    throw HrException(kForcedHierarchyWithoutAttribute, Message::ForcedHierarchyWithoutAttribute);
  }
  const Units units = static_cast<Units>(threshold_units);
  const double extent = InputsGeodesicDiagonal(context, first_class, second_class, units);
  const double reach = CutoffToDistance(*this, cutoff, units);
  // Both distances are in the threshold's units, and the smaller one counts. With a threshold of
  // 50, an extent of 200 and a reach of 30 nothing is forced; with a reach of 80 the hierarchy is.
  if (std::min(extent, reach) <= threshold) return false;
  Check(definition->put_UseHierarchy(true));
  LogToHost(host, ServerLogLevel::kVerbose, kSolveLogSource, kHierarchyForcedLogCode, Message::HierarchyForced);
  AddMessage(messages, Message::HierarchyForced);
  return true;
}

void RZServerSolverParams::ApplyDistanceCutoffLimits(IRZContext& context, IRZServerProperties& properties,
                                                     IRZServerHost* host) {
  const Ref<IRZSolver> solver = Get(&context, &IRZContext::get_Solver);
  if (!solver) return;
  // Goes by this object's settings, and the conversion below by impedance_units_, so
  // ValidateForSolve has to run first.
  const bool walking = IsWalkingAnalysis();
  const DistanceLimitNames* names = DistanceLimitNamesOf(*solver);
  if (!names) return;

  double limit = DBL_MAX;
  int32_t limit_units = 9;
  // The limit and its units must both answer S_OK; otherwise no cutoff is set.
  if (properties.GetDoubleProperty(walking ? names->walking_limit : names->limit, DBL_MAX, &limit) != S_OK) return;
  if (properties.GetUnitsProperty(walking ? names->walking_units : names->units, 9, &limit_units) != S_OK) return;
  if (limit == DBL_MAX) return;
  // A solve with hierarchy gets no implicit cutoff, and that includes a hierarchy that
  // ApplyForceHierarchyDistance switched on before this call.
  if (Get(Require<IRZSolverDefinition>(solver), &IRZSolverDefinition::get_UseHierarchy)) return;
  // The cutoff covers twice the limit: a limit of 50 km gives one worth 100 km, in the impedance's
  // units. An impedance that is neither length nor time gives none.
  const std::optional<double> cutoff = CutoffOfDistance(*solver, limit * 2, static_cast<Units>(limit_units));
  if (!cutoff) return;
  const std::wstring text = ApplyImplicitCutoff(*solver, *cutoff, std::wstring(NetworkUnitsName(impedance_units_)));
  if (!text.empty()) LogToHost(host, ServerLogLevel::kInfo, kSolveLogSource, kCutoffLogCode, text);
}

std::optional<double> RZServerSolverParams::CutoffOfDistance(IRZSolver& solver, double limit, Units limit_units) const {
  const auto impedance_units = static_cast<Units>(impedance_units_);
  if (IsLengthUnit(impedance_units)) return ConvertUnits(limit, limit_units, impedance_units);
  if (!IsTimeUnit(impedance_units)) return std::nullopt;
  // A time impedance covers the distance at walking speed where it is walk time, else at 50 km/h.
  const auto impl = As<IRZSolverDefinitionImpl>(&solver);
  // Kilometers per hour in both cases, as the distance divided by it is in kilometers.
  const double speed =
      IsWalkTimeAttribute(Get(Require<IRZSolverDefinition>(&solver), &IRZSolverDefinition::get_ImpedanceAttributeName))
          ? GetWalkingSpeed(
                ParameterValuesOf(impl ? Get(impl, &IRZSolverDefinitionImpl::get_AttributeParameterValues) : nullptr))
          : 50.0;
  // 100 km at 50 km/h is 2 hours, or 7200 seconds, which makes 120 for an impedance in minutes.
  const double hours = ConvertUnits(limit, limit_units, Units::kKilometers) / speed;
  return hours * 3600 / SecondsPerUnit(impedance_units);
}

}  // namespace kovu
