/*
 * Ties the solver, locators, agents, result and class tables of one analysis together and keeps
 * them in step with a network. Initialize or a load fills the context first. Bind then hands the
 * network to the locators, the solver, the result and the agents, in that order, and tells the
 * listeners last. Later changes and finished solves travel the same way, through the agents and
 * out to the listeners. Operations on groups of classes pick their tables by running a test over
 * the class definitions.
 */
#include "travexor/context/context.h"

#include <algorithm>

#include "platform/network/network_dataset.h"
#include "platform/store/names.h"
#include "travexor/context/analysis_workspace.h"
#include "travexor/context/class_locators.h"
#include "travexor/context/data_transfer.h"
#include "travexor/context/errors.h"
#include "travexor/context/locate_settings.h"
#include "travexor/context/locator_copy.h"
#include "travexor/context/messages.h"
#include "travexor/interfaces/agent.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/directions_agents.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/solver.h"
#include "travexor/schema/class_names.h"

namespace kovu {
namespace {

bool IsInput(IRZClassDefinition& definition) { return Get(definition, &IRZClassDefinition::get_IsInput); }

// A class flagged as both input and output counts as input, so ClearOutputClasses leaves its rows
// alone.
bool IsOutputOnly(IRZClassDefinition& definition) {
  return !IsInput(definition) && Get(definition, &IRZClassDefinition::get_IsOutput);
}

bool IsBarrier(IRZClassDefinition& definition) {
  return IsBarrierClassName(Get(definition, &IRZClassDefinition::get_Name));
}

// Keeps the lists of input and barrier classes apart: a barrier class that is also an input
// appears only among the barriers.
bool IsInputButNoBarrier(IRZClassDefinition& definition) { return IsInput(definition) && !IsBarrier(definition); }

/// These stay attached as they are when their context is bound to another network.
bool IsDirectionsAgent(IRZAgent& agent) {
  return Is<IRZStreetDirectionsAgent>(&agent) || Is<IRZCompactStreetDirectionsAgent>(&agent);
}

Ref<IRZLocator> MakeDefaultLocator(NetworkDescription* element) {
  const auto locator = Create<IRZLocator>(CLSID_RZLocator);
  Check(locator->InitializeDefaults(element));
  return locator;
}

}  // namespace

RZContext::RZContext() { AddConnectionPoint<IRZContextEvents>(); }

// The result and the agents may hold the helper longer than the context lives, so its plain
// pointer is cleared before anything else. A workspace that was handed in stays; only an owned one
// is deleted.
RZContext::~RZContext() {
  context_helper_->put_Context(nullptr);
  if (!owns_workspace_ || !workspace_) return;
  const PreserveErrorInfo preserved;
  Guard([&] { workspace_->Delete(); });
}

HRESULT RZContext::get_SpatialReference(Ref<SpatialReference>* spatial_reference) {
  return Guard([&] { Out(spatial_reference) = binding_.network ? binding_.network->GetSpatialReference() : nullptr; });
}

HRESULT RZContext::putref_Result(IRZResult* result) { return Keep(result_, result); }

HRESULT RZContext::putref_Solver(IRZSolver* solver) { return Keep(solver_, solver); }

HRESULT RZContext::putref_Locator(IRZLocator* locator) { return Keep(locator_, locator); }

// The feature dataset belongs to the old workspace, so the comparison has to come before the new
// one is stored. Handing in a workspace ends ownership, which keeps the destructor from deleting
// it; passing null leaves the flag as it was.
HRESULT RZContext::putref_Workspace(Workspace* workspace) {
  if (workspace != workspace_) feature_dataset_.reset();
  if (workspace) owns_workspace_ = false;
  return Keep(workspace_, workspace);
}

HRESULT RZContext::Initialize(std::wstring_view name, NetworkDescription* element) {
  if (name.empty()) return E_INVALIDARG;
  // Only an owned workspace counts as already initialized. One set through putref_Workspace
  // beforehand passes this test and is used below in place of a new in-memory one.
  if (workspace_ && owns_workspace_) {
    return SetError(context_error::kAlreadyInitialized, Message::ContextAlreadyInitialized, IRZContextEdit::kIid);
  }
  return Guard([&] {
    name_ = name;
    properties_ = Make<PropertySet>();
    agents_ = Make<NamedSet>();
    classes_ = Make<NamedSet>();
    binding_.element = element;
    if (!workspace_) {
      workspace_ = Make<NetworkAnalysisWorkspace>(name);
      owns_workspace_ = true;
    }
    // Without an element there are no locator defaults to derive, but the name, the empty sets and
    // the workspace are already in place by now.
    if (!element) return E_NOTIMPL;

    locator_ = MakeDefaultLocator(element);
    ApplyServiceLocateSettings(*this, *element);
    return S_OK;
  });
}

// Answers S_FALSE when a locator or the solver reported a change, S_OK otherwise. Binding the same
// network again does nothing and fires no event, while a null network runs through all the steps
// in order to unbind.
HRESULT RZContext::Bind(NetworkDataset* network, Messages* messages) {
  if (network && network == binding_.network) return S_OK;
  return Guard([&] {
    // When unbinding, the solver and the agents still get the element of the old binding, although
    // the binding itself is emptied below.
    const Ref<NetworkDescription> element = network ? network->Describe() : binding_.element;
    // Both answers are stored before they are combined. Calling the two inside one || would skip
    // the solver whenever a locator had changed.
    const bool locators_changed = BindLocators(network, messages);
    const bool solver_changed = BindSolver(element, messages);

    // The new binding must be in place before the result is bound, because the result is given the
    // helper and can reach the context through it. The old binding is kept for the rollback and
    // for the event.
    const NetworkBinding previous =
        std::exchange(binding_, network ? NetworkBinding{network, network->FullName(), element} : NetworkBinding{});
    if (const HRESULT bound = result_ && network ? result_->Bind(context_helper_) : S_OK; Failed(bound)) {
      binding_ = previous;
      return bound;
    }
    if (element) AttachAgents(element);
    // The local copy of the old binding keeps the previous network alive while the listeners look
    // at it.
    Fire(&IRZContextEvents::OnNetworkDatasetChanged, this, previous.network);
    return locators_changed || solver_changed ? S_FALSE : S_OK;
  });
}

// Covers the default locator and those of single classes. S_FALSE from a locator means that it
// changed; the loop goes on after the first such answer, since each one needs the network.
bool RZContext::BindLocators(NetworkDataset* network, Messages* messages) {
  bool changed = false;
  const auto bind = [&](IRZLocator* locator) {
    if (locator && Check(locator->putref_NetworkDataset(network, messages)) == S_FALSE) changed = true;
  };
  bind(locator_);
  for (const ClassLocator& entry : ListClassLocators(class_locators_)) bind(entry.locator);
  return changed;
}

bool RZContext::BindSolver(NetworkDescription* element, Messages* messages) {
  return solver_ && Check(solver_->Bind(this, element, messages)) == S_FALSE;
}

void RZContext::AttachAgents(NetworkDescription* element) {
  for (const Ref<IRZAgent>& agent : Agents()) {
    if (!IsDirectionsAgent(*agent)) agent->Attach(element, context_helper_);
  }
}

// Returns a list of its own that holds references, so an agent that alters the set while it is
// being notified does not disturb the caller's loop.
std::vector<Ref<IRZAgent>> RZContext::Agents() const {
  std::vector<Ref<IRZAgent>> agents;
  for (const auto& [name, agent] : MembersOf<IRZAgent>(agents_)) agents.push_back(agent);
  return agents;
}

HRESULT RZContext::ContextChanged() {
  return Guard([&] {
    // The result is marked invalid first, so that agents and listeners who look at it during their
    // notification do not take it for current.
    if (result_) result_->put_HasValidResult(false);
    for (const Ref<IRZAgent>& agent : Agents()) agent->NotifyContextChanged();
    Fire(&IRZContextEvents::OnContextChanged, this);
  });
}

HRESULT RZContext::SolveCompleted() {
  return Guard([&] {
    for (const Ref<IRZAgent>& agent : Agents()) agent->NotifySolveCompleted();
    Fire(&IRZContextEvents::OnSolveCompleted, this);
  });
}

// The matching tables are gathered before the caller touches them, so rows are deleted only after
// the walk over the classes has ended.
std::vector<Ref<Table>> RZContext::ClassesWhere(bool (*test)(IRZClassDefinition& definition)) const {
  std::vector<Ref<Table>> classes;
  for (const auto& [name, table] : MembersOf<Table>(classes_)) {
    if (test(*class_helper_->DefinitionOf(*table))) classes.push_back(table);
  }
  return classes;
}

HRESULT RZContext::get_InputClasses(std::vector<Ref<Table>>* classes) {
  return Guard([&] { Out(classes) = ClassesWhere(IsInputButNoBarrier); });
}

HRESULT RZContext::get_BarrierClasses(std::vector<Ref<Table>>* classes) {
  return Guard([&] { Out(classes) = ClassesWhere(IsBarrier); });
}

HRESULT RZContext::ClearInputClasses() {
  return Guard([&] {
    // Uses the wider test on purpose of scope: barrier classes that are inputs are emptied too,
    // although get_InputClasses does not list them.
    for (const Ref<Table>& table : ClassesWhere(IsInput)) table->DeleteAllRows();
  });
}

HRESULT RZContext::ClearOutputClasses() {
  return Guard([&] {
    for (const Ref<Table>& table : ClassesWhere(IsOutputOnly)) table->DeleteAllRows();
    if (result_) Check(result_->Reset());
  });
}

HRESULT RZContext::put_SuppressClassEvents(bool suppress) {
  return Guard([&] {
    for (const auto& [name, table] : MembersOf<IRZClassImpl>(classes_)) table->put_SuppressEvents(suppress);
  });
}

// A class without a recorded pair keeps its name. With the pair "Routes" and "Routes1", asking for
// "routes" gives "Routes1", and asking for "Orders" gives "Orders".
HRESULT RZContext::GetDatasetName(std::wstring_view class_name, std::wstring* dataset_name) {
  const auto names =
      std::ranges::find_if(class_names_, [&](const ClassNames& n) { return EqualsNoCase(n.requested, class_name); });
  return Give(dataset_name, names == class_names_.end() ? class_name : names->dataset);
}

// The way back from GetDatasetName, over the same pairs and with the same fallback to the name
// that was passed in.
HRESULT RZContext::GetClassName(std::wstring_view dataset_name, std::wstring* class_name) {
  const auto names =
      std::ranges::find_if(class_names_, [&](const ClassNames& n) { return EqualsNoCase(n.dataset, dataset_name); });
  return Give(class_name, names == class_names_.end() ? dataset_name : names->requested);
}

HRESULT RZContext::CopyClassDataFrom(IRZContext* source) {
  if (!source) return E_POINTER;
  // Rows go first: if the transfer throws, for instance because only one of the two contexts is
  // for vehicle routing, the locators are not copied.
  return Guard([&] {
    TransferContextData(*this, *source);
    CopyLocators(*this, *source);
  });
}

HRESULT RZContext::GetClassLocator(std::wstring_view class_name, Ref<IRZLocator>* locator, bool* is_default) {
  if (!locator || !is_default) return E_POINTER;
  return Guard([&] {
    const std::vector<ClassLocator> entries = ListClassLocators(class_locators_);
    // An entry without a locator is passed over, so its class gets the default locator and is
    // reported as using it.
    const auto own = std::ranges::find_if(entries, [&](const ClassLocator& entry) {
      return entry.locator && EqualsNoCase(entry.class_name, class_name);
    });
    *is_default = own == entries.end();
    *locator = *is_default ? locator_ : own->locator;
  });
}

HRESULT RZContext::SetClassLocator(std::wstring_view class_name, IRZLocator* locator) {
  return Guard([&] {
    if (!class_locators_) class_locators_ = Make<RZClassLocators>();
    const std::vector<ClassLocator> entries = ListClassLocators(class_locators_);
    const auto old = std::ranges::find_if(
        entries, [&](const ClassLocator& entry) { return EqualsNoCase(entry.class_name, class_name); });
    // The position in the list serves as the index in the set, so ListClassLocators must keep the
    // set's order: a match on the third entry removes index 2. Unlike the lookup in
    // GetClassLocator, this also finds entries without a locator.
    if (old != entries.end()) Check(class_locators_->Remove(static_cast<int32_t>(old - entries.begin())));
    // A null locator only removes the old entry, which returns the class to the default locator.
    if (locator) Check(class_locators_->Add(Make<RZClassLocator>(class_name, locator)));
  });
}

HRESULT RZContext::GetLocateSettingsJSON(bool use_service_names, Json* settings) {
  return Guard([&] { Out(settings) = WriteLocateSettings(*this, use_service_names); });
}

HRESULT RZContext::PutLocateSettingsJSON(const Json& settings, bool use_service_names) {
  // With no locator to receive them, or with null settings, the call succeeds and changes nothing.
  if (!locator_ || settings.IsNull()) return S_OK;
  return Guard([&] { ApplyLocateSettings(*this, settings, use_service_names); });
}

}  // namespace kovu
