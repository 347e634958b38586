/*
 * Gives the tools their shared validation and error reporting on top of what the platform
 * provides.
 */
#include "travexor/gptools/framework/function_base.h"

namespace kovu {

void GPRZFunctionBase::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  // Set before the base runs, since the tool may ask UpdatesValues during that call.
  update_values_ = update_values;
  Tool::Validate(parameters, update_values, environment);
}

HRESULT GPRZFunctionBase::ReportError(HRESULT code, Messages& messages) {
  if (Failed(code)) gp::ReportFailure(HrException(code), messages);
  return code;
}

void GPRZFunctionBase::ValidateIntoMessages(gp::Parameters& parameters, gp::Environment& environment) {
  for (size_t i = 0; i < parameters.size(); ++i) {
    // Put aside first, because the validation may overwrite the parameter's message.
    GPMessage own = parameters[i].message;
    gp::ValidateParameter(parameters, i, environment);
    if (parameters[i].message.severity == Severity::kInformative) parameters[i].message = std::move(own);
  }
}

}  // namespace kovu
