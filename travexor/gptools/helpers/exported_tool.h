#pragma once

#include "platform/geoprocessing/parameter.h"

// For the tools that are functions exported by the module rather than classes.
namespace kovu {

/// Null for a parameter that the caller did not pass, which counts as not given.
inline gp::Parameter* GetParameterAt(gp::Parameters* parameters, size_t index) {
  return parameters && index < parameters->size() ? &(*parameters)[index] : nullptr;
}

/// The body of an export. Whatever it throws becomes E_UNEXPECTED, and the messages that it has added stay.
template <class Body>
HRESULT RunExportedTool(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace kovu
