/*
 * Rebuilds a context from a stored analysis and binds it before handing it over, so the analysis
 * never receives one whose binding failed.
 */
#include "travexor/context/context_factory.h"

#include "travexor/context/context.h"
#include "travexor/interfaces/context_source.h"
#include "travexor/interfaces/solver.h"

namespace kovu {

HRESULT RZContextFactory::CreateContext(IUnknown* source) {
  const auto analysis = As<IRZContextSource>(source);
  if (!analysis) return E_INVALIDARG;
  return Guard([&] {
    const auto context = Make<RZContext>();
    Check(context->InitializeFromSource(analysis));
    if (const Ref<NetworkDataset> network = Get(analysis, &IRZContextSource::get_NetworkDataset)) {
      Check(context->Bind(network, nullptr));
    } else {
      // Bind with a null network would empty the binding and lose the element, so the solver is
      // bound directly.
      const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
      Check(solver->Bind(context, Get(context, &IRZContextImpl::get_NetworkElement), nullptr));
    }
    return analysis->putref_Context(context);
  });
}

}  // namespace kovu
