#pragma once

#include "platform/framework/arrays.h"
#include "platform/network/network_description.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/properties_helper.h"
#include "travexor/interfaces/solver.h"

namespace kovu {

/// What the helpers for solver and for directions settings share: the analysis that they are bound to.
class PropertiesHelperBase : public Implements<Unknown, IRZSolverPropertiesHelperImpl> {
 public:
  HRESULT InitializeWithHost(int32_t host_id, std::wstring_view map, std::wstring_view item, IUnknown* object) final;
  HRESULT get_IsValid(bool* valid) final { return Give(valid, IsBound()); }

 protected:
  /// All null while it is unbound, and all but the solver when it is bound to that alone.
  struct Binding {
    Ref<IUnknown> layer;
    Ref<IRZContext> context;
    Ref<IRZSolver> solver;
    Ref<NetworkDescription> network;
  };

  /// Of a layer or a solver. Throws E_INVALIDARG for anything else, and for a layer whose data is gone.
  static Binding BindingOf(IUnknown* object);

  bool IsBound() const { return binding_.solver != nullptr; }
  void RequireBound() const;
  /// Brings the context, if there is one, into line with the solver.
  void RefreshContext() const;
  /// S_FALSE with null for no words.
  static HRESULT GiveList(Ref<StringArray>* result, std::vector<std::wstring> words);

  Binding binding_;
};

}  // namespace kovu
