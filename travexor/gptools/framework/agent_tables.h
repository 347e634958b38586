#pragma once

#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/parameter.h"
#include "travexor/interfaces/gp_layer.h"
#include "travexor/interfaces/locator.h"

// Locator agents as the rows of two tables, (source, snap type) and (source, where clause), and back.

namespace kovu {

struct IRZContext;
class GPRZLayer;

using AgentRows = std::vector<std::vector<std::wstring>>;

std::wstring SourceNameOf(IRZLocatorFeatureAgentDefinition& agent);
std::wstring SnapKeywordOf(IRZLocatorFeatureAgentDefinition& agent);
std::wstring WhereClauseOf(IRZLocatorFeatureAgentDefinition& agent);

/// What follows the last "/" or "\".
std::wstring_view LastPathComponent(std::wstring_view path);
/// The agent of a source that is given by its name, its qualified name or its path; null when there is none.
IRZLocatorFeatureAgentDefinition* FindAgent(const LocatorAgents& agents, std::wstring_view source);

/// Each replaces the rows with one for each source: the first in the order of the agents, the second by name.
void FillAgentSnapTypeTable(AgentRows& rows, const LocatorAgents& agents);
void FillAgentWhereClauseTable(AgentRows& rows, const LocatorAgents& agents);
/// Makes the agents' sources the choices of the first column of either table. On a routing service, only the sources
/// that it describes with their fields.
void FillSourceColumnDomain(gp::Parameter& table, const LocatorAgents& agents,
                            const NetworkDescription* network = nullptr);
/// Describes a source of a routing service by the schema that the service publishes. Null for a stored network.
Ref<gp::DataValue> MakeServiceSourceTableElement(std::wstring_view source, const NetworkDescription& network);

/// Applies both tables, and leaves in `agents` those that have a row in `criteria`, in its order. Does nothing without
/// criteria. The answer is blank, or the error at which it stopped.
GPMessage ApplyAgentTables(const AgentRows& criteria, const AgentRows& queries, LocatorAgents& agents);

/// Makes a copy of the context's default locator that of the value. Throws E_INVALIDARG when the context has none.
void CopyContextLocatorToLayer(IRZContext& context, GPRZLayer& layer);

}  // namespace kovu
