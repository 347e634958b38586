#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Writes the network locations of features into the features themselves, so that they load without a search.
///
/// For a sublayer of an analysis layer, the network, the travel mode and the locate settings are the layer's.
class GPRZCalculateLocationFields final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCalculateLocationFields, L"GPRZCalculateLocationFields",
                                    ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;
};

}  // namespace kovu
