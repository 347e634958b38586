/*
 * Turns the sources of a network into locator agents in a single pass that filters each source,
 * then creates, names and sets its agent.
 */
#include "travexor/gptools/framework/locatable_sources.h"

#include "platform/com/class_registry.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/locating/locator.h"

namespace kovu {

std::vector<Ref<IRZLocatorFeatureAgentDefinition>> GetLocatableSources(const NetworkSchema& network) {
  std::vector<Ref<IRZLocatorFeatureAgentDefinition>> agents;
  for (const NetworkSource& source : network.sources) {
    // Turn sources are left out even when they are marked as locatable.
    if (source.element_type() == ElementType::kTurn || !source.locatable || IsExcludedSource(network, source)) continue;
    const auto& agent = agents.emplace_back(Create<IRZLocatorFeatureAgentDefinition>(CLSID_RZLocatorFeatureAgent));
    Check(agent->put_Name(source.name));
    Check(agent->put_SnapType(source.IsSearchedByDefault() ? kSnapOn : kSnapOff));
  }
  return agents;
}

}  // namespace kovu
