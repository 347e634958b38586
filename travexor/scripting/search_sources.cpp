/*
 * Checks, applies and reads back the table that says which of a locator's sources take part in a
 * search, and under which where clause. Checking and applying both reduce names to their
 * unqualified form and compare them without regard to case, so both match a row to the same agent.
 * Applying passes over a name that it cannot match, so an unknown source is reported only where
 * ValidateSourcesTable runs first. The settings live in the locator's feature agents, which each
 * call collects anew.
 */
#include "travexor/scripting/search_sources.h"

#include <vector>

#include "platform/com/calls.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/list_values.h"
#include "travexor/base/qualified_names.h"
#include "travexor/interfaces/locator.h"
#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

using FeatureAgent = IRZLocatorFeatureAgentDefinition;

std::vector<Ref<FeatureAgent>> FeatureAgents(IRZLocator& locator) {
  std::vector<Ref<FeatureAgent>> agents;
  const int32_t count = Get(&locator, &IRZLocator::get_LocatorAgentCount);
  for (int32_t i = 0; i < count; ++i) {
    // Agents of other kinds fail the cast and are left out, so a position in this list need not be
    // the agent's index in the locator.
    if (auto agent = As<FeatureAgent>(Get(&locator, &IRZLocator::get_LocatorAgent, i))) agents.push_back(agent);
  }
  return agents;
}

std::wstring SourceOf(FeatureAgent& agent) { return UnqualifiedName(Get(&agent, &FeatureAgent::get_Name)); }

std::wstring Cell(const gp::ValueTable::Row& row, size_t column) {
  return column < row.size() ? row[column] : std::wstring();
}

}  // namespace

void ValidateSourcesTable(IRZLocator& locator, const gp::ValueTable& sources, bool require_row) {
  if (require_row && sources.rows.empty()) throw HrException(E_FAIL, Message::NoSourceToLocateOn());
  const std::vector<Ref<FeatureAgent>> agents = FeatureAgents(locator);
  NoCaseSet seen;
  std::wstring unknown;
  for (const gp::ValueTable::Row& row : sources.rows) {
    const std::wstring name = UnqualifiedName(Cell(row, 0));
    // Names that differ only in case or qualifier count as duplicates. This throws at once, ahead
    // of the unknown names gathered so far, which are reported together after the loop.
    if (!seen.insert(name).second) throw HrException(E_FAIL, Message::DuplicateSources());
    const bool known =
        std::ranges::any_of(agents, [&](const Ref<FeatureAgent>& a) { return EqualsNoCase(SourceOf(*a), name); });
    if (!known) unknown += (unknown.empty() ? L"\"" : L", \"") + name + L"\"";
  }
  if (!unknown.empty()) throw HrException(E_FAIL, Message::SourceNamesNotValid(unknown));
}

void ApplySourcesTable(IRZLocator& locator, const gp::ValueTable& sources, bool queries_only) {
  const std::vector<Ref<FeatureAgent>> agents = FeatureAgents(locator);
  NoCaseSet listed;
  for (const gp::ValueTable::Row& row : sources.rows) {
    const std::wstring name = UnqualifiedName(Cell(row, 0));
    const auto agent =
        std::ranges::find_if(agents, [&](const Ref<FeatureAgent>& a) { return EqualsNoCase(SourceOf(*a), name); });
    if (agent == agents.end()) continue;
    Check((*agent)->put_WhereClause(Cell(row, 1)));
    if (!queries_only) Check((*agent)->put_SnapType(kSnapOn));
    listed.insert(name);
  }
  for (const Ref<FeatureAgent>& agent : agents) {
    if (listed.contains(SourceOf(*agent))) continue;
    // A source without a row loses its old where clause even when only queries are set, so nothing
    // lingers from an earlier table.
    Check(agent->put_WhereClause(L""));
    if (!queries_only) Check(agent->put_SnapType(kSnapOff));
  }
}

Ref<gp::ValueTable> SourcesTable(IRZLocator& locator, bool searched_only) {
  const Ref<gp::ValueTable> table = Make<gp::ValueTable>(2);
  for (const Ref<FeatureAgent>& agent : FeatureAgents(locator)) {
    if (searched_only && Get(agent, &FeatureAgent::get_SnapType) == kSnapOff) continue;
    table->rows.push_back({Get(agent, &FeatureAgent::get_Name), Get(agent, &FeatureAgent::get_WhereClause)});
  }
  return table;
}

}  // namespace kovu
