/*
 * Holds the settings that solver kinds have in common and lets callers read and change them
 * through interface methods that return result codes. The values live in definition_ and time_,
 * and traits_ decides whether hierarchy and UTC date fields apply. Bodies that can throw run
 * inside Guard or Modify, which turn exceptions into failure codes. ApplyTravelMode replaces a
 * whole group of settings in one call, partly through the same setters that callers use, so their
 * checks hold there too. SolverSaveVersion stands apart and picks the stream version for a
 * document.
 */
#include "travexor/solvers/framework/solver_properties.h"

#include "platform/network/network_description.h"
#include "travexor/interfaces/context.h"
#include "travexor/solvers/framework/definition/attribute_parameter_value.h"
#include "travexor/solvers/framework/definition/network_binding.h"
#include "travexor/solvers/framework/definition/setting.h"
#include "travexor/solvers/framework/definition/travel_modes.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu {
namespace {

void TrimNames(PropertySet& properties) {
  // Works from a copy, since removing and adding properties would disturb a walk over the set
  // itself. A name with outer blanks is replaced by its trimmed form, and a name of blanks alone
  // is dropped with its value.
  const std::vector<PropertySet::Property> before(properties.begin(), properties.end());
  for (const auto& [name, value] : before) {
    const std::wstring_view trimmed = Trim(name);
    if (!trimmed.empty() && trimmed.size() == name.size()) continue;
    properties.RemoveProperty(name);
    if (!trimmed.empty()) properties.SetProperty(trimmed, value);
  }
}

}  // namespace

int16_t SolverSaveVersion(SolverStreamVersions versions, DocumentVersion document) {
  int16_t found = kNotSaved;
  for (int16_t version = 0; const SolverStreamVersion& row : versions) {
    // The loop does not stop at a match, so the last matching row wins and the rows must be
    // ordered oldest first. With written_from 1, read-only, 2, 4 and 100, document 3 gets version
    // 2 and document 0 gets kNotSaved. Read-only rows need their own test, because their -1 would
    // pass the comparison with every real document version.
    if (row.written_from != SolverStreamVersion::kReadOnly && row.written_from <= document) found = version;
    ++version;
  }
  return found;
}

// The network of the latest solve, its spatial reference and the modified mark are left as they
// are.
void SolverProperties::ResetProperties() {
  definition_.Reset();
  time_ = {};
}

HRESULT SolverProperties::get_AccumulateAttributeNames(Ref<StringArray>* names) {
  // Null names are possible, because the setter accepts null, and are reported here as a failure.
  if (!definition_.accumulate_names) return Fail(E_POINTER, Message::InvalidPointer);
  return Guard([&] { return Give(names, Make<StringArray>(definition_.Accumulated())); });
}

HRESULT SolverProperties::put_AccumulateAttributeNames(StringArray* names) {
  return Keep(definition_.accumulate_names, names);
}

HRESULT SolverProperties::get_RestrictionAttributeNames(Ref<StringArray>* names) {
  return Guard([&] { return Give(names, Make<StringArray>(definition_.Restrictions())); });
}

HRESULT SolverProperties::put_RestrictionAttributeNames(StringArray* names) {
  // Null is refused here, unlike for the accumulated attributes.
  return names ? Keep(definition_.restriction_names, names) : Fail(E_POINTER, Message::InvalidPointer);
}

HRESULT SolverProperties::put_UseHierarchy(bool use) {
  // Turning hierarchy off is accepted by every kind of solver; only turning it on depends on the
  // traits.
  if (!use || traits_.can_use_hierarchy) return Change(hierarchy().use, use);
  return Fail(solver_error::kHierarchyNotSupported, Message::HierarchyNotSupported(traits_.name));
}

HRESULT SolverProperties::put_HierarchyLevelCount(int32_t count) {
  // Modify marks the solver as changed only after the body returns, so a count refused by an
  // exception leaves the mark alone.
  return Modify([&] { hierarchy().SetLevelCount(count); });
}

HRESULT SolverProperties::put_HierarchyMaxValue(int32_t level, int32_t value) {
  return Modify([&] { hierarchy().SetMaxValue(level, value); });
}

HRESULT SolverProperties::get_HierarchyMaxValue(int32_t level, int32_t* value) {
  return Guard([&] { return Give(value, hierarchy().MaxValue(level)); });
}

HRESULT SolverProperties::put_HierarchyNumTransitions(int32_t level, int32_t transitions) {
  return Modify([&] { hierarchy().SetNumTransitions(level, transitions); });
}

HRESULT SolverProperties::get_HierarchyNumTransitions(int32_t level, int32_t* transitions) {
  return Guard([&] { return Give(transitions, hierarchy().NumTransitions(level)); });
}

HRESULT SolverProperties::get_AttributeParameterValue(std::wstring_view attribute, std::wstring_view parameter,
                                                      Variant* value) {
  if (definition_.parameter_values) return definition_.parameter_values->GetValue(attribute, parameter, value);
  // Until a first value or an array has been set, every parameter is unknown.
  return Fail(solver_error::kUnknownParameter, Message::UnknownParameter(attribute, parameter));
}

HRESULT SolverProperties::put_AttributeParameterValue(std::wstring_view attribute, std::wstring_view parameter,
                                                      const Variant& value) {
  return Guard([&] {
    // The array is created with the first value.
    if (!definition_.parameter_values) definition_.parameter_values = Make<RZAttributeParameterValueArray>();
    return definition_.parameter_values->SetValue(attribute, parameter, value);
  });
}

// Takes over a travel mode or, when the mode is null, the defaults of the network. Attribute names
// come first, then parameter values, then the single settings. A mode can be applied without a
// context, but then nothing is normalised or bound to a network.
HRESULT SolverProperties::ApplyTravelMode(IRZContext* context, const TravelMode* mode) {
  return Guard([&] {
    const Ref<NetworkDescription> network =
        context ? Get(Require<IRZContextImpl>(context), &IRZContextImpl::get_NetworkElement) : nullptr;
    // With neither a network nor a mode there is nothing to take settings from; this is refused
    // before anything has changed.
    if (!network && !mode) throw HrException(E_INVALIDARG, Message::InvalidArgument);
    definition_.applied_travel_mode.reset();
    mode ? TakeTravelMode(*mode, network) : TakeNetworkDefaults(*network);
    if (network) BindAttributeNamesToNetwork(definition_, *network);

    // Stands in for the mode when network defaults are applied, so the code below is the same for
    // both cases. It must outlive `applied`, which refers to it.
    const TravelModeSettings none{.simplification_units = Units::kUnknown};
    const TravelModeSettings& applied = mode ? *definition_.applied_travel_mode : none;
    // A new array, so parameter values set earlier do not survive.
    definition_.parameter_values = Make<RZAttributeParameterValueArray>();
    for (const auto& [attribute, parameter, value] : applied.parameter_values) {
      Check(put_AttributeParameterValue(attribute, parameter, value));
    }
    // Comes after the network's hierarchy defaults have been taken, so that the mode decides on
    // the use of hierarchy. A mode that asks for hierarchy fails here on a solver that can't use
    // it.
    Check(put_UseHierarchy(applied.use_hierarchy));
    Check(put_RestrictUTurns(applied.u_turns));
    Check(put_OutputGeometryPrecision(applied.simplification_tolerance));
    Check(put_OutputGeometryPrecisionUnits(applied.simplification_units));
  });
}

void SolverProperties::TakeNetworkDefaults(const NetworkDescription& network) {
  TakeHierarchyDefaults(definition_, network, true, traits_.name);
  // No impedance is chosen from the network; the name stays empty and only the list of cost
  // attributes is filled.
  definition_.impedance.clear();
  definition_.cost_attribute_names = ListCostAttributeNames(network);
  definition_.restriction_names = Make<StringArray>();
  FillDefaultRestrictions(network, *definition_.restriction_names);
}

void SolverProperties::TakeTravelMode(const TravelMode& mode, const NetworkDescription* network) {
  // Normalising changes the mode, so it is done on a copy and the caller's mode stays as it was.
  // The impedance, the restrictions and the parameter values that ApplyTravelMode reads afterwards
  // all come from this copy.
  const Ref<TravelMode> applied = Make<TravelMode>(mode.settings());
  if (network) NormalizeTravelModeParameterValues(*applied, *network, RestrictionUsageForm::kFactor, NullValues::kKept);
  definition_.applied_travel_mode = applied;
  definition_.impedance = applied->impedance_attribute;
  definition_.restriction_names = Make<StringArray>(applied->restrictions);
  // Called last, so a solver kind finds the common settings of the mode already in place.
  TakeFromTravelMode(*applied, network);
}

HRESULT SolverProperties::get_AppliedTravelMode(Ref<TravelMode>* mode) {
  return Guard([&] {
    const TravelMode* applied = definition_.applied_travel_mode;
    Check(Give(mode, applied ? Make<TravelMode>(applied->settings()) : nullptr));
    // S_FALSE together with a null mode says that none is applied, which is not an error.
    // Otherwise the caller gets a copy and can't alter the applied mode through it.
    return applied ? S_OK : S_FALSE;
  });
}

HRESULT SolverProperties::put_AttributeParameterValues(IRZAttributeParameterValueArray* values) {
  return Keep(definition_.parameter_values, values);
}

HRESULT SolverProperties::get_AttributeParameterValues(Ref<IRZAttributeParameterValueArray>* values) {
  return Give(values, definition_.parameter_values);
}

HRESULT SolverProperties::ComposeTimeOfDay(int32_t weekday, double date, double fraction, double* value) {
  return Guard([&] { return Give(value, ComposeTimeValue({weekday, date, fraction})); });
}

HRESULT SolverProperties::SplitTimeOfDay(double value, int32_t* weekday, double* date, double* fraction) {
  // All three are checked before the first is written, so a failure leaves no partial result.
  if (!weekday || !date || !fraction) return Fail(E_POINTER, Message::InvalidPointer);
  const TimeParts parts = SplitTimeValue(value);
  *weekday = parts.day_code;
  *date = parts.date;
  *fraction = parts.fraction;
  return S_OK;
}

HRESULT SolverProperties::put_OutputGeometryPrecision(const Variant& precision) {
  // A variant without a value is stored as null. The conversion to a double can fail, so it runs
  // inside Modify.
  return Modify(
      [&] { definition_.output_precision = precision.HasValue() ? ToLimit(precision, VT_R8) : Variant::Null(); });
}

HRESULT SolverProperties::put_OutputGeometryPrecisionUnits(Units units) {
  // kUnknown is let through as the absence of a unit; ApplyTravelMode passes it when there is no
  // mode.
  if (units != Units::kUnknown && !IsLengthUnit(units)) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Change(definition_.output_precision_units, units);
}

HRESULT SolverProperties::GetGeneralizationTolerance(SpatialReference* spatial_reference, double* tolerance) {
  return Guard(
      [&] { return Give(tolerance, definition_.GeneralizationTolerance(spatial_reference, network_reference_)); });
}

HRESULT SolverProperties::ConvertPrecision(const Variant& precision, Units units, SpatialReference* spatial_reference,
                                           double* tolerance) {
  // Falls back on the reference of the network last solved on, which may itself be null.
  const SpatialReference* reference = spatial_reference ? spatial_reference : network_reference_.get();
  return Guard([&] { return Give(tolerance, PrecisionInMapUnits(precision, units, reference)); });
}

HRESULT SolverProperties::put_SolverOverrides(PropertySet* overrides) {
  return Guard([&] {
    // The names are trimmed in the caller's own set, which is then kept. Passing null removes the
    // overrides.
    if (overrides) TrimNames(*overrides);
    definition_.overrides = overrides;
  });
}

HRESULT SolverProperties::get_SolverOverrides(Ref<PropertySet>* overrides) {
  // Hands out a clone, so changes to it do not reach the solver.
  return Guard([&] { return Give(overrides, CloneOf(definition_.overrides)); });
}

HRESULT SolverProperties::put_TimeOfDay(double time) {
  return Modify([&] { time_.SetTimeOfDay(time); });
}

HRESULT SolverProperties::put_TimeOfDayUsage(TimeOfDayUsage usage) {
  return Modify([&] { time_.SetUsage(usage); });
}

HRESULT SolverProperties::get_InputDateTimeFieldsAreUTC(bool* utc) {
  // A solver without date fields answers false with S_FALSE and, unlike Give, accepts a null
  // pointer. The setter below then ignores the value, also with S_FALSE, so callers that test only
  // for failure carry on.
  if (traits_.has_time_fields) return Give(utc, time_.input_fields_are_utc);
  if (utc) *utc = false;
  return S_FALSE;
}

HRESULT SolverProperties::put_InputDateTimeFieldsAreUTC(bool utc) {
  return traits_.has_time_fields ? Change(time_.input_fields_are_utc, utc) : S_FALSE;
}

HRESULT SolverProperties::put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage usage) {
  // The current day is read at the moment of the call and handed to the time settings.
  return Modify([&] { time_.Synchronize(usage, Today()); });
}

}  // namespace kovu
