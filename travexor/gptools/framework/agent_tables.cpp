#include "travexor/gptools/framework/agent_tables.h"

#include <map>

#include "platform/framework/json.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/network/network_description.h"
#include "platform/store/table.h"
#include "travexor/base/qualified_names.h"
#include "travexor/gptools/framework/layer_value.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/interfaces/context.h"

namespace kovu {
namespace {

using Agent = IRZLocatorFeatureAgentDefinition;

bool IsAgentOf(Agent& agent, std::wstring_view source) {
  return EqualsNoCase(UnqualifiedName(SourceNameOf(agent)), UnqualifiedName(LastPathComponent(source)));
}

}  // namespace

std::wstring SourceNameOf(Agent& agent) { return Get(agent, &Agent::get_Name); }

std::wstring SnapKeywordOf(Agent& agent) {
  return std::wstring(KeywordOf(kSnapTypeKeywords, Get(agent, &Agent::get_SnapType)));
}

std::wstring WhereClauseOf(Agent& agent) { return Get(agent, &Agent::get_WhereClause); }

std::wstring_view LastPathComponent(std::wstring_view path) { return path.substr(path.find_last_of(L"/\\") + 1); }

Agent* FindAgent(const LocatorAgents& agents, std::wstring_view source) {
  const auto found = std::ranges::find_if(agents, [&](Agent* agent) { return IsAgentOf(*agent, source); });
  return found == agents.end() ? nullptr : found->get();
}

void FillAgentSnapTypeTable(AgentRows& rows, const LocatorAgents& agents) {
  rows.clear();
  NoCaseSet listed;
  for (Agent* agent : agents) {
    if (listed.insert(SourceNameOf(*agent)).second) rows.push_back({SourceNameOf(*agent), SnapKeywordOf(*agent)});
  }
}

void FillAgentWhereClauseTable(AgentRows& rows, const LocatorAgents& agents) {
  std::map<std::wstring, std::wstring> clauses;
  for (Agent* agent : agents) clauses.emplace(SourceNameOf(*agent), WhereClauseOf(*agent));
  rows.clear();
  for (const auto& [source, clause] : clauses) rows.push_back({source, clause});
}

void FillSourceColumnDomain(gp::Parameter& table, const LocatorAgents& agents, const NetworkDescription* network) {
  if (table.domain.columns.empty()) return;
  std::vector<std::wstring>& sources = table.domain.columns.front().keywords;
  sources.clear();
  const bool on_service = network && network->IsService();
  for (Agent* agent : agents) {
    // A service's source is a choice only when the service publishes the fields that a query can name.
    if (on_service && !MakeServiceSourceTableElement(SourceNameOf(*agent), *network)) continue;
    sources.push_back(SourceNameOf(*agent));
  }
}

namespace {

bool IsNameLetter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

/// A table name made of a path: without the characters that a name of SQL cannot start with or hold.
std::wstring TableNameOf(std::wstring text) {
  const auto start =
      std::ranges::find_if(text, [](wchar_t c) { return IsNameLetter(c) && !(c >= L'0' && c <= L'9') && c != L'_'; });
  text.erase(text.begin(), start);
  std::erase_if(text, [](wchar_t c) { return !IsNameLetter(c); });
  return text;
}

}  // namespace

Ref<gp::DataValue> MakeServiceSourceTableElement(std::wstring_view source, const NetworkDescription& network) {
  if (!network.IsService()) return nullptr;
  const NetworkSource* described = network.schema().FindSource(source);
  if (!described) return nullptr;
  const auto schema = std::ranges::find(described->properties, std::wstring(L"schema"),
                                        [](const auto& property) { return property.first; });
  if (schema == described->properties.end()) return nullptr;
  const std::optional<Json> json = Json::TryParse(schema->second);
  if (!json || !json->IsObject()) return nullptr;
  Ref<Table> table;
  try {
    table = gp::RecordSetFromJson(*json);
  } catch (const HrException&) {
    return nullptr;
  }
  const Ref<Fields> fields = table->GetFields();
  if (!fields->GetGeometryDef()) return nullptr;
  const auto* service = dynamic_cast<const ServiceNetworkDescription*>(&network);
  const std::wstring name = TableNameOf((service ? service->service_url : std::wstring()) + std::wstring(source));
  const auto element = Make<gp::DataElement>();
  element->SetName(name);
  element->SetCatalogPath(name);
  element->SetFields(fields);
  return element;
}

GPMessage ApplyAgentTables(const AgentRows& criteria, const AgentRows& queries, LocatorAgents& agents) {
  if (criteria.empty()) return {};
  const LocatorAgents known = std::exchange(agents, {});
  bool any_searched = false;
  for (const auto& row : criteria) {
    Agent* agent = FindAgent(known, row.at(0));
    if (!agent) return gp::Error(gp::msg::kSearchSettingsInvalid);
    const std::optional<int32_t> snap_type = FindKeywordValue(kSnapTypeKeywords, row.at(1));
    if (!snap_type) return gp::Error(gp::msg::kSnapKeywordUnknown, row[1]);
    any_searched |= *snap_type != kSnapOff;
    Check(agent->put_SnapType(*snap_type));
    const auto query = std::ranges::find_if(queries, [&](const auto& cells) { return IsAgentOf(*agent, cells.at(0)); });
    if (query != queries.end()) Check(agent->put_WhereClause(query->at(1)));
    agents.push_back(agent);
  }
  return any_searched ? GPMessage() : gp::Error(gp::msg::kNoSourceSearched);
}

void CopyContextLocatorToLayer(IRZContext& context, GPRZLayer& layer) {
  const Ref<IRZLocator> locator = Get(context, &IRZContext::get_Locator);
  if (!locator) throw HrException(E_INVALIDARG);
  layer.LayerDefinition().locator = CloneOf(locator);
}

}  // namespace kovu
