/*
 * Lists the attribute parameter value and its array as classes that can be created.
 */
#include "travexor/solvers/framework/classes.h"

#include "travexor/solvers/framework/definition/attribute_parameter_value.h"

namespace kovu {

std::vector<ClassEntry> SolverFrameworkClasses() {
  return {Creatable<RZAttributeParameterValue>(), Creatable<RZAttributeParameterValueArray>()};
}

}  // namespace kovu
