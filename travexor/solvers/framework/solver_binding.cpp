// The members of RZSolver that make contexts and bind them to networks.

#include "platform/framework/settings.h"
#include "platform/network/network_description.h"
#include "platform/store/memory/in_memory_class_base.h"
#include "travexor/solvers/framework/class_definitions.h"
#include "travexor/solvers/framework/context_upgrade.h"
#include "travexor/solvers/framework/definition/network_binding.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solver.h"
#include "travexor/solvers/framework/solver_context.h"

namespace kovu {
namespace {

// Sets the storage of the table found for the output class, and does nothing when that table is
// not an in-memory one. A missing setting reads as 1, and 1 == 0 is false, so the swap file stays
// off by default; only a stored 0 turns it on.
void ChooseOutputStorage(IRZContext& context, std::wstring_view output_class) {
  if (const auto in_memory = As<InMemoryClassBase>(GetContextClassTable(&context, output_class))) {
    in_memory->GetStorage().use_swap_file = GetRegInt(settings_key::kTravexor, L"AlwaysUseMemory", 1) == 0;
  }
}

}  // namespace

HRESULT RZSolver::get_ClassDefinitions(Ref<INamedSet>* definitions) {
  return Guard([&] { return Give(definitions, InitializeDefinition(traits().schema)); });
}

HRESULT RZSolver::CreateContext(NetworkDescription* element, std::wstring_view name, Ref<IRZContext>* context) {
  return CreateContextForVersion(element, name, kCurrentSchemaVersion, true, context);
}

HRESULT RZSolver::CreateContextForVersion(NetworkDescription* element, std::wstring_view name, int32_t version,
                                          bool default_settings, Ref<IRZContext>* context) {
  return MakeContext({.element = element, .name = name, .version = version}, default_settings, context);
}

// The version is left out of the request and so takes the default of ContextRequest, the current
// schema version. Default settings are not asked for here, unlike in CreateContext.
HRESULT RZSolver::CreateContextInWorkspace(NetworkDescription* element, std::wstring_view name, Workspace* workspace,
                                           IRZContext* source, Ref<IRZContext>* context) {
  return MakeContext({.element = element, .name = name, .workspace = workspace, .source = source}, false, context);
}

HRESULT RZSolver::MakeContext(const ContextRequest& request, bool default_settings, Ref<IRZContext>* context) {
  return Guard([&] {
    // The caller's pointer is cleared before anything can fail and is set only by the last step,
    // so a failure on the way leaves it null and never hands out a half-made context.
    Check(Give(context, nullptr));
    CheckContextRequest(traits().schema, request);
    BindDefinitionToNetwork(definition_, *request.element, default_settings, traits().name);
    // Has to follow the binding above, which may itself switch the hierarchy on.
    if (!traits().can_use_hierarchy) definition_.hierarchy.use = false;

    const Ref<IRZContext> made = LayOutContext(*this, traits().schema, request);
    // LayOutContext has already made this solver the context's solver, which the owner check in
    // the call relies on. Check turns the returned code back into an exception, so that a failure
    // ends the enclosing Guard.
    Check(UpdateContextForVersion(made, request.element, request.version, nullptr));
    AddRegisteredAgents(*made, *request.element);
    ConfigureContext(*this, *made);
    ChooseOutputStorage(*made, traits().output_class);
    OnContextBound(*made, request.element);
    *context = made;
  });
}

// Without a network the attribute names in the definition stay as they are, and only the fields
// are brought up to the version. The message list is not used, so problems show only in the
// returned code.
HRESULT RZSolver::UpdateContextForVersion(IRZContext* context, NetworkDescription* element, int32_t version,
                                          Messages*) {
  return Guard([&] {
    CheckContextOwner(context);
    if (element) BindAttributeNamesToNetwork(definition_, *element);
    UpdateAttributeFields(*context, traits().schema, version, element);
  });
}

// Works like UpdateContextForVersion at the current version, then tells the context that it
// changed. The result of that notice is the result of the call.
HRESULT RZSolver::UpdateContext(IRZContext* context, NetworkDescription* element, Messages* messages) {
  return Guard([&] {
    Check(UpdateContextForVersion(context, element, kCurrentSchemaVersion, messages));
    return Require<IRZContextEdit>(context)->ContextChanged();
  });
}

HRESULT RZSolver::Bind(IRZContext* context, NetworkDescription* element, Messages* messages) {
  if (!context) return Fail(E_POINTER, Message::InvalidPointer);
  return Guard([&] {
    if (element) {
      // Comes first because it only reads: a mismatch between 2D and 3D throws before the
      // definition or the context's classes have been touched.
      CheckElevationMatches(*context, *element);
      BindAttributeNamesToNetwork(definition_, *element);
      RefreshNetworkSettings(*this, *element);
      ReconcileAttributeNames(definition_, *element);
      UpgradeContextClasses(*context, traits().schema, *element);
      // An inner guard catches what the update and the configuration throw, so that the caller
      // sees kNotBound with the description of the original error. Failures of the steps above it
      // keep their own codes.
      const HRESULT code = kovu::Guard([&] {
        Check(UpdateContextForVersion(context, element, kCurrentSchemaVersion, messages));
        ConfigureContext(*this, *context);
      });
      if (Failed(code)) throw HrException(solver_error::kNotBound, ErrorDescription(code));
    }
    ChooseOutputStorage(*context, traits().output_class);
    OnContextBound(*context, element);
    // S_FALSE is a success code, so callers have to test for failure and not compare with S_OK. It
    // is returned with and without a network.
    return S_FALSE;
  });
}

}  // namespace kovu
