#include "travexor/gptools/helpers/properties/solver_property_sets.h"

#include <ranges>

#include "platform/framework/json.h"
#include "platform/framework/number_text.h"
#include "platform/network/travel_mode.h"
#include "travexor/base/value_text.h"
#include "travexor/gptools/helpers/properties/named_setting.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {
namespace {

using named_settings::Setting;

std::wstring TimeText(IRZSolver& solver, OleDate time) {
  using Clock = IRZDateTimeSynchronizeSolverDefinition;
  const Ref<Clock> clock = As<Clock>(&solver);
  const bool is_now = clock && Get(clock, &Clock::get_DateTimeSynchronizeUsage) == DateTimeSynchronizeUsage::kNow;
  const bool is_utc =
      Get(Require<IRZTimeAwareSolverSettings>(&solver), &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC);
  return FormatDateTimeValue(time.days, {.is_now = is_now, .omit_time = is_now, .is_utc = is_utc});
}

Variant PlainValue(IRZSolver& solver, std::wstring_view name, const Variant& value) {
  if (name == L"DefaultDate") return FormatDateTimeValue(value.ToDate().days, {.omit_time = true, .keep_date = true});
  if (value.Type() == VT_DATE) return TimeText(solver, value.ToDate());
  const IUnknown* object = value.GetObject();
  if (const auto names = As<StringArray>(object)) return JoinStringArray(names->Items(), L';');
  if (const auto breaks = As<DoubleArray>(object))
    return Join(breaks->Items() | std::views::transform(FormatDouble), L" ");
  if (const auto mode = As<TravelMode>(object)) return mode->ToJson().ToString();
  // No count of destinations stays null.
  const bool is_missing = value.IsNull() ? name != L"DefaultTargetDestinationCount" : value.Type() == VT_UNKNOWN;
  return is_missing ? Variant(L"") : value;
}

void AddSetting(PropertySet& properties, IRZSolver& solver, const Setting& setting) {
  if (!setting.read) return;
  const Variant value = setting.read({solver});
  if (const auto levels = As<LongArray>(value.GetObject())) {
    for (size_t i = 0; i < levels->size(); ++i)
      properties.SetProperty(Format(L"{}{}", setting.name, i + 1), (*levels)[i]);
  } else {
    properties.SetProperty(setting.name, PlainValue(solver, setting.name, value));
  }
}

}  // namespace

Ref<PropertySet> CommonPropertySet(IRZSolver& solver) {
  const Ref<PropertySet> properties = Make<PropertySet>();
  for (const Setting& setting : named_settings::CommonSettings()) AddSetting(*properties, solver, setting);
  return properties;
}

Ref<PropertySet> KindPropertySet(IRZSolver& solver) {
  const SolverKind kind = GetSolverKind(&solver);
  const Ref<PropertySet> properties = Make<PropertySet>();
  for (const Setting& setting : named_settings::KindSettings(kind)) AddSetting(*properties, solver, setting);
  if (properties->empty() || !Is<IRZTimeAwareSolverSettings>(&solver)) return properties;
  for (const Setting& setting : named_settings::TimeSettings()) {
    if (named_settings::ShowsTimeSetting(kind, setting.name)) AddSetting(*properties, solver, setting);
  }
  return properties;
}

}  // namespace kovu
