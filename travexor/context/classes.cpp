#include "travexor/context/classes.h"

#include "travexor/context/agent_arrays.h"
#include "travexor/context/analysis_class.h"
#include "travexor/context/analysis_workspace.h"
#include "travexor/context/bit_mask_domain.h"
#include "travexor/context/class_comparator.h"
#include "travexor/context/class_locators.h"
#include "travexor/context/context.h"
#include "travexor/context/context_events_helper.h"
#include "travexor/context/context_factory.h"
#include "travexor/context/route_shapes/dissolve_path_agent.h"
#include "travexor/context/traversal/traversal_element.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/context/traversal/traversal_schema.h"
#include "travexor/interfaces/class_ids/categories.h"

namespace kovu {
namespace {

constexpr Guid kWorkspaceFactoryCategory{"{07BC056E-DB8A-11D1-AA81-00C04FA33A15}"};

// A stream must be able to create these two, but the module does not publish them.
const ClassTable kUnpublishedClasses(kProgIdPrefix, {Creatable<RZClassLocators>(), Creatable<RZClassLocator>()});

}  // namespace

std::vector<ClassEntry> ContextClasses() {
  return {
      Singleton<NetworkAnalysisWorkspaceFactory>({kWorkspaceFactoryCategory}),
      Creatable<NetworkAnalysisWorkspace>(),
      Creatable<RZContext>(),
      Creatable<RZContextHelper>(),
      Creatable<RZContextEventsHelper>(),
      Creatable<RZContextFactory>(),
      Creatable<RZClassDefinition>(),
      Creatable<RZClass>(),
      Creatable<NamedSet>(),
      Creatable<RZTraversalResult>(),
      Creatable<RZTraversalResultSource>(),
      Creatable<RZTraversalResultElement>(),
      Creatable<RZTraversalResultSchemaHelper>(),
      Creatable<RZLocatorAgentArray>(),
      Creatable<RZAgentArray>(),
      Creatable<RZClassObjectComparator>(),
      Creatable<RZClassHelper>(),
      Creatable<RZClassFieldType>(),
      Creatable<BitMaskCodedValueDomain>(),
      Creatable<RZDissolvePathAgent>({CATID_Agent}),
  };
}

}  // namespace kovu
