/*
 * Carries a solver's overrides through text in both directions: each property becomes one member
 * of a JSON object, and each member becomes a property again.
 */
#include "travexor/base/solver_overrides_json.h"

#include "platform/com/calls.h"
#include "platform/framework/property_set.h"
#include "travexor/interfaces/solver.h"

namespace kovu {

std::wstring ToJsonText(const IUnknown* solver) {
  const auto holder = As<IRZSolverOverrides>(solver);
  const Ref<PropertySet> overrides = holder ? Get(holder, &IRZSolverOverrides::get_SolverOverrides) : nullptr;
  if (!overrides || overrides->empty()) return {};
  Json json;
  for (const auto& [name, value] : *overrides) json.Set(name, ToJson(value));
  return json.ToString();
}

void SetFromJsonText(IUnknown* solver, std::wstring_view text) {
  // A text that does not parse counts as an empty object, so `overrides` stays null and the solver
  // is handed null, not an empty set.
  const Json json = Json::TryParse(text).value_or(Json());
  Ref<PropertySet> overrides;
  if (json.IsObject() && !json.empty()) {
    overrides = Make<PropertySet>();
    for (const auto& [name, value] : json.members()) overrides->SetProperty(name, VariantFromJson(value));
  }
  Check(Require<IRZSolverOverrides>(solver)->put_SolverOverrides(overrides));
}

}  // namespace kovu
