/*
 * Makes, checks, fills and applies the two search tables of a tool: the snap type for each network
 * source, and the query that limits its features. A layer's locator agents, one set for each
 * class, hold the settings behind the rows. The Fill functions copy them from the layer into a
 * table, the Validate functions compare a table with the agents and report or remove bad rows, and
 * the Apply functions write the rows back. Applying skips what it cannot match without an error,
 * so validate first.
 */
#include "travexor/gptools/framework/search_parameters.h"

#include "platform/network/network_dataset.h"
#include "platform/store/sql_query.h"
#include "platform/store/table.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/helpers/solver_keywords.h"

namespace kovu {
namespace {

namespace msg = gp::msg;
using Agent = IRZLocatorFeatureAgentDefinition;
using Cells = AgentRows::value_type;

// The columns of a row in both tables; the setting is a snap type in one and a query in the other.
enum { kSource, kSetting };

/// `problem_of` gives a blank message for a good row.
template <class Test>
bool CheckRows(gp::Parameter& table, BadRows bad_rows, Messages* messages, Test problem_of) {
  AgentRows& rows = table.Rows();
  bool valid = true;
  // Runs from the end, so that erasing a row does not move those still to be visited. It also
  // means that, when errors go on the parameter, the first bad row wins: with rows 1 and 4 bad,
  // the error of row 1 replaces that of row 4.
  for (size_t i = rows.size(); i-- > 0;) {
    const GPMessage problem = problem_of(rows[i]);
    // Warnings do not make a row bad. With kRemove the answer is always true, since the bad rows
    // are gone.
    if (!gp::IsError(problem)) continue;
    if (bad_rows == BadRows::kRemove) {
      rows.erase(rows.begin() + static_cast<ptrdiff_t>(i));
    } else {
      ReportOnParameter(problem, table, messages);
      valid = false;
    }
  }
  return valid;
}

GPMessage UnknownSource(const std::wstring& source) {
  // A colon marks a source written with a subtype, which gets a message of its own.
  return gp::Error(source.find(L':') == source.npos ? msg::kSearchSourceUnknown : msg::kSearchSubtypeUnsupported,
                   source);
}

bool IsValidQuery(const std::wstring& clause, const std::wstring& source_name, const NetworkDataset* network) {
  if (Trim(clause).empty()) return true;
  std::vector<std::wstring> columns;
  if (Failed(Guard([&] { columns = SqlQuery(clause).QueryExpressionColumns(); }))) return false;
  const NetworkSource* source = network ? network->schema().FindSource(source_name) : nullptr;
  // Without a network, or a source of that name in it, only the syntax can be tested.
  if (!source) return true;
  const Ref<Table> table = network->SourceTable(source->id);
  return std::ranges::all_of(columns, [&](const std::wstring& column) { return table->FindField(column) >= 0; });
}

template <class Apply>
void ApplyRows(GPRZLayer& layer, std::wstring_view class_name, const gp::Parameter& table, Apply apply) {
  // An empty table leaves the layer's settings alone rather than clearing them.
  if (table.IsEmpty()) return;
  const LocatorAgents agents = layer.GetLocatorAgentsForClass(class_name);
  for (const Cells& row : table.Rows()) {
    if (Agent* agent = FindAgent(agents, row[kSource])) apply(*agent, row[kSetting]);
  }
  // The agents are put back once, after all rows have been applied to them.
  layer.PutLocatorAgentsForClass(class_name, agents);
}

}  // namespace

gp::Parameter MakeSearchCriteriaParameter() {
  return {.name = L"search_criteria",
          .display_name = Message::SearchCriteriaParameter,
          .type = gp::ValueTableType(
              {{Message::SourceColumn, gp::StringType()}, {Message::SnapTypeColumn, gp::StringType()}}),
          .usage = gp::kOptional,
          .domain = {.columns = {{}, gp::Keywords({L"NONE", L"SHAPE", L"MIDDLE", L"END"})}}};
}

gp::Parameter MakeSearchQueryParameter() {
  // Two blank domains, one for each column, so that there is a place for the source names
  // FillSearchQuery supplies.
  return {
      .name = L"search_query",
      .display_name = Message::SearchQueryParameter,
      .type = gp::ValueTableType({{Message::NameColumn, gp::StringType()}, {Message::QueryColumn, gp::QueryType()}}),
      .usage = gp::kOptional,
      .domain = {.columns = std::vector<gp::Domain>(2)}};
}

bool ValidateSearchCriteria(gp::Parameter& criteria, const LocatorAgents& agents, BadRows bad_rows,
                            Messages* messages) {
  if (agents.empty()) return true;
  // Starts with all agents and loses those that have a row. What is left gets rows below with the
  // agents' own snap types, so that the table ends up covering each source.
  LocatorAgents unlisted = agents;
  const bool valid = CheckRows(criteria, bad_rows, messages, [&](const Cells& row) {
    Agent* agent = FindAgent(agents, row[kSource]);
    if (!agent) return UnknownSource(row[kSource]);
    const bool converts = FindKeywordValue(kSnapTypeKeywords, row[kSetting]).has_value();
    // A row with a bad snap type is erased under kRemove, so its agent stays unlisted and gets a
    // fresh row. Under kReport the row stays, and a second one for the same source would be a
    // duplicate.
    if (converts || bad_rows == BadRows::kReport) std::erase(unlisted, agent);
    return converts ? GPMessage() : gp::Error(msg::kSnapTypeInvalid, row[kSetting]);
  });
  AgentRows missing;
  FillAgentSnapTypeTable(missing, unlisted);
  std::ranges::sort(missing);
  std::ranges::move(missing, std::back_inserter(criteria.Rows()));
  return valid;
}

void CheckSearchCriteriaSnapTypes(gp::Parameter& criteria, Messages* messages) {
  for (const Cells& row : criteria.Rows()) {
    if (EqualsNoCase(row[kSetting], L"SHAPE") || EqualsNoCase(row[kSetting], L"NONE")) continue;
    // One warning is enough, so the first such row ends the loop.
    return ReportOnParameter(gp::Warning(msg::kSnapTypeRetired, row[kSetting]), criteria, messages);
  }
}

bool ValidateSearchQuery(gp::Parameter& queries, const LocatorAgents& agents, const NetworkDataset* network,
                         BadRows bad_rows, Messages* messages) {
  return CheckRows(queries, bad_rows, messages, [&](Cells& row) {
    Agent* agent = FindAgent(agents, row[kSource]);
    if (!agent) return UnknownSource(row[kSource]);
    // Replaces the name as typed with the source's own, before the query check looks the source up
    // by it.
    row[kSource] = SourceNameOf(*agent);
    return IsValidQuery(row[kSetting], row[kSource], network) ? GPMessage()
                                                              : gp::Error(msg::kSearchQueryInvalid, row[kSource]);
  });
}

void FillSearchCriteria(const GPRZLayer& layer, std::wstring_view class_name, gp::Parameter& criteria) {
  if (!class_name.empty()) FillAgentSnapTypeTable(criteria.Rows(), layer.GetLocatorAgentsForClass(class_name));
}

void FillSearchQuery(const GPRZLayer& layer, std::wstring_view class_name, gp::Parameter& queries) {
  const LocatorAgents agents = layer.GetLocatorAgentsForClass(class_name);
  FillSourceColumnDomain(queries, agents, layer.Network().get());
  FillAgentWhereClauseTable(queries.Rows(), agents);
  // Sources without a query are left out, so the table shows just those that are limited.
  std::erase_if(queries.Rows(), [](const Cells& row) { return row[kSetting].empty(); });
}

void ApplySearchCriteria(GPRZLayer& layer, std::wstring_view class_name, const gp::Parameter& criteria) {
  ApplyRows(layer, class_name, criteria, [](Agent& agent, const std::wstring& keyword) {
    // A keyword that is not known leaves the agent's snap type as it was.
    if (const auto snap_type = FindKeywordValue(kSnapTypeKeywords, keyword)) Check(agent.put_SnapType(*snap_type));
  });
}

void ApplySearchQuery(GPRZLayer& layer, std::wstring_view class_name, const gp::Parameter& queries) {
  ApplyRows(layer, class_name, queries,
            [](Agent& agent, const std::wstring& clause) { Check(agent.put_WhereClause(clause)); });
}

}  // namespace kovu
