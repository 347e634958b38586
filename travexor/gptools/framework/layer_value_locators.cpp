/*
 * Reads and changes the locate settings of an analysis layer's value, for the default locator and
 * for single classes. The default's accessors answer S_FALSE when there is no such locator. A
 * class shares the default until a setter is given something different; OwnLocator then makes it
 * an entry of its own, and later changes to the default no longer reach it. The class setters
 * therefore compare before they write.
 */
#include "travexor/gptools/framework/layer_value.h"
#include "travexor/gptools/framework/locatable_sources.h"
#include "travexor/gptools/helpers/object_copies.h"
#include "travexor/interfaces/class_ids/context.h"

namespace kovu {
namespace {

using Settings = IRZLocatorDefinition;

gp::LinearUnit ToleranceOf(Settings& locator) {
  return {Get(locator, &Settings::get_MaxSnapTolerance), Get(locator, &Settings::get_SnapToleranceUnits)};
}

// The distance is written last, so the given one stands whatever the change of units does to the
// old one. If the units are refused, the distance is not touched.
void SetTolerance(Settings& locator, gp::LinearUnit tolerance) {
  Check(locator.put_SnapToleranceUnits(tolerance.units));
  Check(locator.put_MaxSnapTolerance(tolerance.distance));
}

void AppendAgents(IRZLocator& locator, const LocatorAgents& agents) {
  for (const auto& definition : agents) {
    // A definition that is not also a locator agent is passed over without an error.
    if (const auto agent = As<IRZLocatorAgent>(definition)) Check(locator.AddLocatorAgent(agent));
  }
}

/// In any order.
bool AreSameAgents(const LocatorAgents& a, const LocatorAgents& b) {
  // Duplicates count: two of one agent and one of another do not match one and two.
  return std::ranges::is_permutation(
      a, b, [](const auto& first, const auto& second) { return !ObjectsDiffer(first, second); });
}

}  // namespace

HRESULT GPRZLayer::ChangeDefaultLocator(const std::function<void(Settings&)>& change) {
  if (!DefaultLocator()) return S_FALSE;
  // Comes after the null test, so a value without a default locator is not marked as modified by a
  // call that changes nothing.
  SetModified();
  return Guard([&] { change(*DefaultLocator()); });
}

HRESULT GPRZLayer::putref_SearchTolerance(const gp::LinearUnit& tolerance) {
  return ChangeDefaultLocator([&](Settings& locator) { SetTolerance(locator, tolerance); });
}

HRESULT GPRZLayer::get_SearchTolerance(gp::LinearUnit* tolerance) {
  return DefaultLocator() ? Guard([&] { Out(tolerance) = ToleranceOf(*DefaultLocator()); }) : S_FALSE;
}

HRESULT GPRZLayer::putref_LocatorAgents(const LocatorAgents& agents) {
  return ChangeDefaultLocator([&](Settings&) { AppendAgents(*definition_->locator, agents); });
}

HRESULT GPRZLayer::get_LocatorAgents(LocatorAgents* agents) {
  return DefaultLocator() ? Guard([&] { Out(agents) = FeatureAgentsOf(definition_->locator); }) : S_FALSE;
}

HRESULT GPRZLayer::put_FindClosest(bool closest) {
  return ChangeDefaultLocator([&](Settings& locator) { Check(locator.put_FindClosest(closest)); });
}

HRESULT GPRZLayer::get_FindClosest(bool* closest) {
  return DefaultLocator() ? DefaultLocator()->get_FindClosest(closest) : S_FALSE;
}

HRESULT GPRZLayer::put_ExcludeRestrictedElements(bool exclude) {
  return ChangeDefaultLocator([&](Settings& locator) { Check(locator.put_ExcludeRestrictedElements(exclude)); });
}

HRESULT GPRZLayer::get_ExcludeRestrictedElements(bool* exclude) {
  return DefaultLocator() ? DefaultLocator()->get_ExcludeRestrictedElements(exclude) : S_FALSE;
}

Ref<gp::LinearUnitValue> GPRZLayer::SearchToleranceValue() const {
  return DefaultLocator() ? Make<gp::LinearUnitValue>(ToleranceOf(*DefaultLocator())) : nullptr;
}

bool GPRZLayer::LocatorFlag(HRESULT (Settings::*getter)(bool*)) const {
  return !DefaultLocator() || Get(DefaultLocator(), getter);
}

// Throws for a class without a locator, and also for a locator that does not offer these settings.
Ref<Settings> GPRZLayer::RequireLocatorForClass(std::wstring_view class_name) const {
  if (Ref<Settings> locator = As<Settings>(GetLocatorForClass(class_name))) return locator;
  throw HrException(E_UNEXPECTED, Format(L"The layer has no locate settings for \"{}\".", class_name));
}

// Call this only when a setting is about to change, since it creates the entry if there is none.
// It needs a default locator to copy in that case, which the setters ensure by testing
// GetLocatorForClass first.
Ref<Settings> GPRZLayer::OwnLocator(std::wstring_view class_name) {
  const ClassLocator* own = definition_->FindOverride(class_name);
  SetModified();
  return Require<Settings>(own ? own->locator : definition_->AddLocatorOverride(definition_->locator, class_name));
}

gp::LinearUnit GPRZLayer::GetSearchToleranceForClass(std::wstring_view class_name) const {
  return ToleranceOf(*RequireLocatorForClass(class_name));
}

bool GPRZLayer::PutSearchToleranceForClass(std::wstring_view class_name, gp::LinearUnit tolerance) {
  if (!GetLocatorForClass(class_name)) return false;
  // With a default of 5000 meters, putting 5000 meters creates nothing and the class goes on
  // following the default. Putting 100 meters gives it a copy set to 100, and the default keeps
  // 5000.
  if (tolerance != GetSearchToleranceForClass(class_name)) SetTolerance(*OwnLocator(class_name), tolerance);
  return true;
}

bool GPRZLayer::GetAllowAutoRelocateForClass(std::wstring_view class_name) const {
  return Get(RequireLocatorForClass(class_name), &Settings::get_AllowAutoRelocate);
}

bool GPRZLayer::PutAllowAutoRelocateForClass(std::wstring_view class_name, bool allow) {
  if (!GetLocatorForClass(class_name)) return false;
  if (allow != GetAllowAutoRelocateForClass(class_name)) Check(OwnLocator(class_name)->put_AllowAutoRelocate(allow));
  return true;
}

LocatorAgents GPRZLayer::GetLocatorAgentsForClass(std::wstring_view class_name) const {
  // Cloned, so that a caller can edit the agents without changing the locator; they take effect
  // through PutLocatorAgentsForClass.
  if (const Ref<IRZLocator> locator = GetLocatorForClass(class_name)) return CloneArray(FeatureAgentsOf(locator));
  return network_ ? GetLocatableSources(*network_) : LocatorAgents();
}

bool GPRZLayer::PutLocatorAgentsForClass(std::wstring_view class_name, const LocatorAgents& agents) {
  const Ref<IRZLocator> current = GetLocatorForClass(class_name);
  if (!current) return false;
  // Only a class that still shares the default is compared. The same agents in another order count
  // as no change and create no entry.
  if (!definition_->FindOverride(class_name) && AreSameAgents(agents, FeatureAgentsOf(current))) return true;
  const Ref<IRZLocator> locator = Require<IRZLocator>(OwnLocator(class_name));
  // A new entry starts with the default's agents, so they have to go before the given ones are
  // added. Removing from the end keeps the remaining indexes valid: with three agents, 2, 1 and 0
  // are removed in turn. The count covers agents of every kind, not just feature agents.
  for (int32_t count = Get(locator, &IRZLocator::get_LocatorAgentCount); count > 0; --count) {
    Check(locator->RemoveLocatorAgent(count - 1));
  }
  AppendAgents(*locator, agents);
  return true;
}

bool GPRZLayer::PutLocatorForClass(std::wstring_view class_name, IRZLocator& locator) {
  // An existing entry takes the given locator itself, not a copy, and the answer is always true.
  if (ClassLocator* own = definition_->FindOverride(class_name)) return (own->locator = &locator) != nullptr;
  // The JSON form holds the settings alone, whatever network a locator is bound to.
  if (!definition_->locator || ToJson(&locator) == ToJson(definition_->locator)) return false;
  // Here the class gets a copy. An empty class name adds nothing and answers false.
  return definition_->AddLocatorOverride(&locator, class_name) != nullptr;
}

void GPRZLayer::InitializeDefaultLocator(NetworkDescription& network) {
  const auto locator = Create<IRZLocator>(CLSID_RZLocator);
  // Runs before the assignment, so a failure throws and leaves the old default in place. Entries
  // of single classes are not touched either way.
  Check(locator->InitializeDefaults(&network));
  definition_->locator = locator;
}

}  // namespace kovu
