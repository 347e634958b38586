#include "travexor/gptools/helpers/properties/properties_helper_base.h"

#include "platform/framework/gp_messages.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {

HRESULT PropertiesHelperBase::InitializeWithHost(int32_t, std::wstring_view, std::wstring_view, IUnknown* object) {
  return Guard([&] {
    Check(Initialize(object));
    NotAvailable(L"notifying a host application");
  });
}

PropertiesHelperBase::Binding PropertiesHelperBase::BindingOf(IUnknown* object) {
  Binding binding{.solver = As<IRZSolver>(object)};
  if (const auto layer = As<AnalysisMapLayer>(object); layer && layer->IsValid()) {
    IRZContext& context = layer->Context();
    binding = {object, &context, Get(context, &IRZContext::get_Solver), layer->GetNetworkElement()};
  }
  if (!binding.solver) throw HrException(E_INVALIDARG);
  return binding;
}

void PropertiesHelperBase::RequireBound() const {
  if (!IsBound()) throw HrException(E_FAIL);
}

void PropertiesHelperBase::RefreshContext() const {
  if (binding_.context) Check(binding_.solver->UpdateContext(binding_.context, binding_.network, Make<Messages>()));
}

HRESULT PropertiesHelperBase::GiveList(Ref<StringArray>* result, std::vector<std::wstring> words) {
  Out(result) = words.empty() ? nullptr : Make<StringArray>(std::move(words));
  return *result ? S_OK : S_FALSE;
}

}  // namespace kovu
