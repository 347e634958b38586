// Rebuilding a context from an analysis that already exists.

#include "travexor/interfaces/context_source.h"

#include <algorithm>

#include "platform/framework/xml_serialize.h"
#include "platform/store/workspace.h"
#include "travexor/context/context.h"
#include "travexor/context/dataset_names.h"
#include "travexor/context/errors.h"
#include "travexor/context/locate_settings.h"
#include "travexor/context/messages.h"
#include "travexor/interfaces/agent.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver.h"

namespace kovu {
namespace {

/// An agent that cannot be copied is left out.
Ref<NamedSet> CopyAgents(const std::vector<Ref<IRZAgentDefinition>>& agents) {
  const auto copies = Make<NamedSet>();
  for (const Ref<IRZAgentDefinition>& agent : agents) {
    // Each agent is copied through XML, so the context gets objects of its own and does not share
    // the definition's. The guard sits inside the loop, so one failure does not stop the others.
    Guard(
        [&] { return copies->Add(Get(agent, &IRZAgentDefinition::get_AgentName), ObjectFromXml(ObjectToXml(agent))); });
  }
  return copies;
}

}  // namespace

HRESULT RZContext::InitializeFromSource(IUnknown* source) {
  if (!source) return E_POINTER;
  // Stricter than Initialize: a workspace that was handed in also counts as initialized, because
  // this method brings its own.
  if (workspace_) {
    return SetError(context_error::kAlreadyInitialized, Message::ContextAlreadyInitialized, IRZContextEdit::kIid);
  }
  return Guard([&] {
    const auto analysis = As<IRZContextSource>(source);
    if (!analysis) return E_UNEXPECTED;
    const AnalysisDefinition definition = Get(analysis, &IRZContextSource::get_Definition);
    if (definition.name.empty()) return E_INVALIDARG;
    const Ref<Workspace> workspace = Get(analysis, &IRZContextSource::get_Workspace);
    if (!workspace || !definition.solver || !definition.locator) return E_UNEXPECTED;

    // Going through the setter also gives up ownership, so the analysis's data is not deleted
    // together with the context.
    putref_Workspace(workspace);
    AdoptDefinition(definition);
    // Only the element is known here; the caller has to bind the network afterwards.
    binding_ = {nullptr, nullptr, Get(analysis, &IRZContextSource::get_NetworkElement)};
    if (!binding_.element) return E_NOTIMPL;
    AddServiceSourceAgents(*locator_, *binding_.element);
    // Comes last because it needs the solver from AdoptDefinition for the class definitions and
    // the workspace for the tables.
    BindClasses(definition);
    return S_OK;
  });
}

// Solver and locators are taken over as the objects that the definition holds, while the agents
// are copied.
void RZContext::AdoptDefinition(const AnalysisDefinition& definition) {
  name_ = definition.name;
  properties_ = Make<PropertySet>();
  solver_ = definition.solver;
  locator_ = definition.locator;
  class_locators_ = definition.class_locators;
  agents_ = CopyAgents(definition.agents);
}

void RZContext::BindClasses(const AnalysisDefinition& definition) {
  classes_ = Make<NamedSet>();
  for (const auto& [key, member] : MembersOf<IUnknown>(Get(solver_, &IRZSolver::get_ClassDefinitions))) {
    const auto class_definition = As<IRZClassDefinition>(member);
    if (!class_definition) throw HrException(E_FAIL);
    const std::wstring name = Get(class_definition, &IRZClassDefinition::get_Name);
    // BindClass records a pair as soon as it finds a matching dataset name, even if the table then
    // turns out to be missing. Comparing the count later tells "no table was named" from "the
    // named table is gone".
    const size_t named_before = class_names_.size();
    if (BindClass(name, definition.sublayer_datasets)) continue;
    // An analysis that names no table for a class may come from a release that had no such class; one whose named
    // table is gone would be solved without its rows.
    const bool bound = !definition.table_datasets.empty() && BindClass(name, definition.table_datasets);
    // Suppose the sublayers name nothing for "Routes". If the table datasets list only "Orders",
    // the count is unchanged and the class is skipped; if they list "Routes" but the workspace
    // lacks it, the count has grown and this throws. With no table datasets at all, an unbound
    // class is an error.
    if (!bound && (definition.table_datasets.empty() || class_names_.size() > named_before)) {
      throw HrException(E_FAIL, Format(L"The table of the analysis class \"{}\" was not found.", name));
    }
  }
}

bool RZContext::BindClass(const std::wstring& class_name, const std::vector<std::wstring>& datasets) {
  const std::wstring prefix = RemoveInvalidNameCharacters(class_name);
  // Case counts, or "Routes" would take the table of "RouteSpecialties".
  auto dataset = std::ranges::find_if(datasets, [&](const std::wstring& name) { return IsTableOfClass(name, prefix); });
  // A plain prefix is the second choice, tried only if no name passes the stricter test. The first
  // name in the list that starts with the prefix wins.
  if (dataset == datasets.end()) {
    dataset = std::ranges::find_if(datasets, [&](const std::wstring& name) { return name.starts_with(prefix); });
  }
  if (dataset == datasets.end()) return false;

  // Recorded before the table is looked up, because BindClasses relies on the pair being there
  // when the lookup fails.
  class_names_.push_back({class_name, *dataset});
  const Ref<Table> table = workspace_->FindTable(*dataset);
  if (table) Check(classes_->Add(class_name, table));
  return table != nullptr;
}

}  // namespace kovu
