#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network/network_schema.h"
#include "travexor/solvers/framework/definition/solver_definition.h"

// Fitting a solver's definition to a network.

namespace kovu {

class NetworkDescription;
struct IRZContext;

std::vector<std::wstring> ListCostAttributeNames(const NetworkSchema& network, bool time_units_only = false);

/// By its exact name.
bool HasNetworkAttribute(const NetworkSchema& network, std::wstring_view name);

/// The first attribute that fits, or null.
const NetworkAttribute* FindDefaultAttribute(const NetworkSchema& network, AttributeUsage usage);
const NetworkAttribute* FindCostAttributeByUnits(const NetworkSchema& network, Units units);

/// The cost attribute that is used by default, or else the one with the most usual units. Null when there is none.
const NetworkAttribute* ChooseDefaultImpedance(const NetworkSchema& network);

/// The restrictions that are used by default.
void FillDefaultRestrictions(const NetworkSchema& network, StringArray& names);

/// Whether the network has a generated hierarchy.
inline bool HasKovuHFAttribute(const NetworkSchema& network) { return network.FindAttribute(L"Kovu_HF") != nullptr; }

/// Rewrites the attribute names in the network's spelling.
void BindAttributeNamesToNetwork(SolverDefinition& definition, const NetworkSchema& network);

/// Takes the network's hierarchy attribute, and its levels unless the definition has some. With `default_settings`
/// the network also decides whether the hierarchy is used, except for service areas, which start without it.
void TakeHierarchyDefaults(SolverDefinition& definition, const NetworkDescription& network, bool default_settings,
                           std::wstring_view solver_name);

/// All that a definition takes from the network of a new context.
void BindDefinitionToNetwork(SolverDefinition& definition, const NetworkDescription& network, bool default_settings,
                             std::wstring_view solver_name);

/// Drops the cost attributes that the network lacks and lists those that are new. An impedance that is gone gives way
/// to the default one; throws solver_error::kNotBound when there is none.
void ReconcileAttributeNames(SolverDefinition& definition, const NetworkSchema& network);

/// Gives a new context each agent of the agents' category that applies to it.
void AddRegisteredAgents(IRZContext& context, NetworkDescription& network);

}  // namespace kovu
