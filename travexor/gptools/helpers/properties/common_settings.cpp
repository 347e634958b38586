/*
 * Builds two tables that tie setting names to the properties of a solver: one for the settings of
 * its definition, one for those about time. A row has a reader, a writer or both, and each reaches
 * the solver through the Target it is given. The tables are built on the first call and shared by
 * later ones, so the rows keep nothing about a particular solver.
 */
#include "platform/framework/json.h"
#include "platform/network/travel_mode.h"
#include "travexor/base/solver_overrides_json.h"
#include "travexor/gptools/helpers/properties/named_setting.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/interfaces/solver_kinds.h"

namespace kovu::named_settings {
namespace {

using Definition = IRZSolverDefinition;
using Time = IRZTimeAwareSolverSettings;

void WriteImpedance(const Target& target, const Variant& value) {
  if (!value.IsText()) Refuse(L"Impedance");
  Check(target.as<Definition>()->put_ImpedanceAttributeName(value.Text()));
}

void WriteBuildHash(const Target& target, const Variant& value) {
  // The type has to match exactly: a double or a text that holds a whole number is refused too.
  if (value.Type() != VT_I4) Refuse(L"NetworkBuildHash");
  Check(target.as<Definition>()->put_NetworkBuildHash(value.ToInt32()));
}

/// Unlike the other flags it reads as a truth value.
Setting IgnoreInvalidLocations() {
  Setting setting = Flag(L"IgnoreInvalidLocations", &Definition::get_IgnoreInvalidLocations,
                         &Definition::put_IgnoreInvalidLocations, TrueFalse(L"SKIP", L"HALT"), Others::kRefused);
  // Only the reader is replaced. Writing still takes the words SKIP and HALT.
  setting.read = Reader(&Definition::get_IgnoreInvalidLocations);
  return setting;
}

Variant ReadHierarchyMaxima(const Target& target) {
  const Ref<Definition> definition = target.as<Definition>();
  const Ref<LongArray> maxima = Make<LongArray>();
  // The last level has no maximum of its own: three levels give the values of levels 1 and 2, and
  // a single level gives an empty array.
  for (int32_t level = 1; level < Get(definition, &Definition::get_HierarchyLevelCount); ++level) {
    maxima->push_back(Get(definition, &Definition::get_HierarchyMaxValue, level));
  }
  return maxima;
}

Variant ReadOverrides(const Target& target) { return ToJsonText(&target.solver); }

void WriteOverrides(const Target& target, const Variant& value) {
  // Anything but text is passed over without an error, and the overrides stay as they were.
  if (value.IsText()) SetFromJsonText(&target.solver, value.Text());
}

Variant ReadTravelMode(const Target& target) {
  // A solver that knows no travel modes reads the same as one with none applied: null.
  const auto modes = As<IRZSolverTravelModeDefinition>(&target.solver);
  const Ref<TravelMode> mode = modes ? Get(modes, &IRZSolverTravelModeDefinition::get_AppliedTravelMode) : nullptr;
  return mode ? Variant(mode) : Variant::Null();
}

void ApplyTravelMode(const Target& target, const Variant& value) {
  // Takes either the JSON text of a travel mode or the object itself. The object is looked for
  // only when the value has no text.
  const Ref<TravelMode> mode = value.Text().empty()
                                   ? As<TravelMode>(value.GetObject())
                                   : Make<TravelMode>(TravelModeSettings::FromJson(Json::Parse(value.Text())));
  Check(target.as<IRZSolverTravelModeDefinition>()->ApplyTravelMode(target.context, mode));
}

bool UsesTimeOfDay(const Target& target) {
  return Get(target.as<Time>(), &Time::get_TimeOfDayUsage) != TimeOfDayUsage::kNotUsed;
}

Variant ReadTimeOfDay(const Target& target) {
  // The solver keeps a time apart from whether it is used. A time that is not in use reads as
  // null, so that it is not taken for a setting in force.
  return UsesTimeOfDay(target) ? OleDate{Get(target.as<Time>(), &Time::get_TimeOfDay)} : Variant::Null();
}

void WriteTimeOfDay(const Target& target, const Variant& value) {
  const Ref<Time> time = target.as<Time>();
  // Clearing switches only the usage off; the stored time stays in the solver.
  if (!value.HasValue()) {
    if (UsesTimeOfDay(target)) Check(time->put_TimeOfDayUsage(TimeOfDayUsage::kNotUsed));
    return;
  }
  if (value.Type() != VT_DATE) Refuse(L"TimeOfDay");
  Check(time->put_TimeOfDay(value.ToDate().days));
  // A usage that was already chosen is kept. Only a solver that ignored its time gets one from the
  // lines below.
  if (UsesTimeOfDay(target)) return;
  const auto area = As<IRZServiceAreaSolver>(&target.solver);
  // For a service area that travels towards the facility, the time is that of arrival, so it
  // becomes the end time. Every other solver, and a service area that travels away, gets a start
  // time.
  const bool arrives = area && Get(area, &IRZServiceAreaSolver::get_TravelDirection) == TravelDirection::kToFacility;
  Check(time->put_TimeOfDayUsage(arrives ? TimeOfDayUsage::kEndTime : TimeOfDayUsage::kStartTime));
}

}  // namespace

const Settings& CommonSettings() {
  // A row without a writer can only be read. The travel mode has two rows: "TravelMode" reads it,
  // and the last row, which has no reader, applies one.
  static const Settings kSettings = {
      {L"Impedance", Reader(&Definition::get_ImpedanceAttributeName), WriteImpedance},
      Names(L"Restrictions", &Definition::get_RestrictionAttributeNames, &Definition::put_RestrictionAttributeNames),
      Choice(L"UTurns", &Definition::get_RestrictUTurns, &Definition::put_RestrictUTurns, kUTurnKeywords),
      Names(L"Accumulators", &Definition::get_AccumulateAttributeNames, &Definition::put_AccumulateAttributeNames),
      IgnoreInvalidLocations(),
      {L"SolverName", Reader(&IRZSolver::get_Name)},
      Flag(L"UseHierarchy", &Definition::get_UseHierarchy, &Definition::put_UseHierarchy,
           TrueFalse(L"USE_HIERARCHY", L"NO_HIERARCHY")),
      {L"HierarchyAttribute", Reader(&Definition::get_HierarchyAttributeName)},
      {L"HierarchyLevelCount", Reader(&Definition::get_HierarchyLevelCount)},
      {L"MaxValueForHierarchy", ReadHierarchyMaxima},
      {L"NetworkBuildHash", Reader(&Definition::get_NetworkBuildHash), WriteBuildHash},
      {L"SolverOverrides", ReadOverrides, WriteOverrides},
      {L"TravelMode", ReadTravelMode},
      {L"RZ_FUNC_APPLY_TRAVEL_MODE", nullptr, ApplyTravelMode},
  };
  return kSettings;
}

const Settings& TimeSettings() {
  constexpr FlagWords kZones{{{L"GEO_LOCAL", false}, {L"UTC", true}}};
  // The rows are not independent: writing TimeOfDay can move TimeOfDayUsage from not used to start
  // or end time, and writing null moves it back to not used.
  static const Settings kSettings = {
      {L"TimeOfDay", ReadTimeOfDay, WriteTimeOfDay},
      Flag(L"TimeZoneUsage", &Time::get_TimeOfDayIsUTC, &Time::put_TimeOfDayIsUTC, kZones, Others::kRefused),
      Flag(L"TimeZoneUsageForTimeFields", &Time::get_InputDateTimeFieldsAreUTC, &Time::put_InputDateTimeFieldsAreUTC,
           kZones, Others::kRefused),
      Choice(L"TimeOfDayUsage", &Time::get_TimeOfDayUsage, &Time::put_TimeOfDayUsage, kTimeOfDayUsageKeywords),
  };
  return kSettings;
}

}  // namespace kovu::named_settings
