/*
 * Replaces the locators of one context by copies of another's, first the default and then the
 * classes' own, each bound to the target's network.
 */
#include "travexor/context/locator_copy.h"

#include "platform/framework/clone.h"
#include "travexor/context/class_locators.h"
#include "travexor/context/context.h"

namespace kovu {
namespace {

Ref<IRZLocator> BoundCopy(IRZLocator& locator, NetworkDataset* network) {
  const Ref<IRZLocator> copy = CloneOf(&locator);
  // The clone is bound anew because the two contexts may have different networks.
  Check(copy->putref_NetworkDataset(network, nullptr));
  return copy;
}

}  // namespace

void CopyLocators(RZContext& target, IRZContext& source) {
  const Ref<IRZLocator> locator = Get(source, &IRZContext::get_Locator);
  if (!locator) return;
  const Ref<NetworkDataset> network = Get(target, &IRZContext::get_NetworkDataset);
  Check(target.putref_Locator(BoundCopy(*locator, network)));
  // The collection may be shared with a layer, so it is emptied rather than replaced.
  for (const ClassLocator& entry : ListClassLocators(Get(target, &IRZContext::get_ClassLocators))) {
    Check(target.SetClassLocator(entry.class_name, nullptr));
  }
  for (const ClassLocator& entry : ListClassLocators(Get(source, &IRZContext::get_ClassLocators))) {
    // An entry without a locator is passed over; its class then has none of its own in the target.
    if (entry.locator) Check(target.SetClassLocator(entry.class_name, BoundCopy(*entry.locator, network)));
  }
}

}  // namespace kovu
