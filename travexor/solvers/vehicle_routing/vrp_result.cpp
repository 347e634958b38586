/*
 * Keeps the outcome of a vehicle routing solve on its context and carries it from one solve to the
 * next. A solve calls InvalidatePreviousResult, then TakeOverOrCreateResult, and ends with
 * MarkVRPResultAsValid. Validity passes down from here to the cost matrix and to the route
 * context's own result. The stop roles belong to the current route context, so each method that
 * replaces or drops that context clears them too.
 */
#include "travexor/solvers/vehicle_routing/vrp_result.h"

#include "platform/framework/gp_messages.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "travexor/context/context_helper.h"
#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/vehicle_routing/internal_routes.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 0;

}  // namespace

HRESULT RZVRPResult::Initialize() { return SetError(E_NOTIMPL, Message::ResultInitializeDeprecated, IRZResult::kIid); }

HRESULT RZVRPResult::Create(std::wstring_view name, IRZContextHelper* helper, bool) {
  if (!helper) return E_INVALIDARG;
  name_ = name;
  helper_ = helper;
  cost_matrix_ = nullptr;
  route_context_ = nullptr;
  roles_.clear();
  return S_OK;
}

HRESULT RZVRPResult::Bind(IRZContextHelper* helper) {
  if (!helper) return E_INVALIDARG;
  return Guard([&] {
    helper_ = helper;
    // A route context read from a stream is bound to no network until its owner is.
    const Ref<IRZContext> owner = Get(helper, &IRZContextHelper::get_Context);
    // The helper is kept even when there is nothing to bind yet.
    if (!owner || !route_context_) return;
    Check(Require<IRZContextEdit>(route_context_)->Bind(Get(owner, &IRZContext::get_NetworkDataset), Make<Messages>()));
  });
}

HRESULT RZVRPResult::AttachContext(IRZContext* context) {
  if (const Ref<IRZContextHelperImpl> helper = As<IRZContextHelperImpl>(helper_)) Check(helper->put_Context(context));
  return Keep(is_valid_, true);
}

HRESULT RZVRPResult::Reset() {
  return Guard([&] {
    route_context_ = nullptr;
    roles_.clear();
  });
}

HRESULT RZVRPResult::get_Context(Ref<IRZContext>* context) {
  return helper_ ? helper_->get_Context(context) : Give(context, nullptr);
}

HRESULT RZVRPResult::get_Properties(Ref<PropertySet>* properties) {
  return properties ? Guard([&] { *properties = Make<PropertySet>(); }) : E_POINTER;
}

HRESULT RZVRPResult::put_HasValidResult(bool valid) {
  return Guard([&] {
    // Set before the nested results, so a failure in one of them leaves this flag already changed.
    is_valid_ = valid;
    if (cost_matrix_) Check(cost_matrix_->put_HasValidResult(valid));
    if (!route_context_) return;
    if (const Ref<IRZResult> inner = Get(route_context_, &IRZContext::get_Result))
      Check(inner->put_HasValidResult(valid));
  });
}

HRESULT RZVRPResult::get_InternalODCostMatrixResult(Ref<IRZResult>* result) {
  if (!result) return E_POINTER;
  *result = cost_matrix_;
  // Without a matrix the caller gets both a null result and E_UNEXPECTED.
  return cost_matrix_ ? S_OK : E_UNEXPECTED;
}

HRESULT RZVRPResult::GetStopRole(int32_t stop_id, StopRole* role, int32_t* role_id) {
  if (!role || !role_id) return E_POINTER;
  const auto found = roles_.find(stop_id);
  // An unknown stop leaves both outputs untouched.
  if (found == roles_.end()) return E_INVALIDARG;
  *role = found->second.first;
  *role_id = found->second.second;
  return S_OK;
}

void RZVRPResult::Save(ObjectStream& stream) const {
  // The three kNotSaved entries agree with kFirstSavedVersion, 3: older documents get nothing of
  // this object.
  if (stream.WriteVersion(kVersion, {kNotSaved, kNotSaved, kNotSaved, 0}) == kNotSaved) return;
  stream.Write(name_, int16_t{is_valid_});
  stream.WriteObject(cost_matrix_.get());
  stream.WriteObject(route_context_.get());
}

void RZVRPResult::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  // The reads must keep the order and types of Save, with the flag as an int16_t. The helper is
  // not in the stream, so Bind has to supply it afterwards.
  name_ = stream.Read<std::wstring>();
  is_valid_ = stream.Read<int16_t>() != 0;
  cost_matrix_ = As<IRZResult>(stream.ReadObject());
  route_context_ = As<IRZContext>(stream.ReadObject());
  roles_.clear();
}

void RZVRPResult::SetRouteContext(Ref<IRZContext> context) {
  route_context_ = std::move(context);
  // Roles must therefore be added after the context is set, not before.
  roles_.clear();
}

void RZVRPResult::AddStopRole(int32_t stop_id, StopRole role, int32_t role_id) {
  if (stop_id < 1 || role_id < 1) throw HrException(E_INVALIDARG);
  // The first role stands: adding stop 7 twice throws the second time and changes nothing.
  if (!roles_.try_emplace(stop_id, role, role_id).second) throw HrException(E_UNEXPECTED);
}

void InvalidatePreviousResult(IRZContext& context) {
  const auto previous = As<RZVRPResult>(Get(&context, &IRZContext::get_Result));
  if (!previous) return;
  // Must come before the two releases below, since it reaches the matrix and the route context
  // through the references they clear.
  Check(previous->put_HasValidResult(false));
  previous->SetCostMatrix(nullptr);
  previous->SetRouteContext(nullptr);
}

Ref<RZVRPResult> TakeOverOrCreateResult(IRZContext& context) {
  // A result of another type counts as none and is replaced below.
  if (Ref<RZVRPResult> result = As<RZVRPResult>(Get(&context, &IRZContext::get_Result))) return result;
  const Ref<RZVRPResult> result = Make<RZVRPResult>();
  Check(result->Create(Get(&context, &IRZContext::get_Name), Make<RZContextHelper>(&context), false));
  Check(Require<IRZContextEdit>(&context)->putref_Result(result));
  return result;
}

void MarkVRPResultAsValid(IRZContext& context, const VrpSolverReports& reports, const vrp::InternalRoutes* paths) {
  const auto result = As<RZVRPResult>(Get(&context, &IRZContext::get_Result));
  if (!result) reports.Fail(E_UNEXPECTED, L"MarkVRPResultAsValid: no VRP result");
  // Handed over before the flag is set, so that the new route context's result is marked valid as
  // well.
  if (paths) paths->HandTo(*result);
  Check(result->put_HasValidResult(true));
}

}  // namespace kovu
