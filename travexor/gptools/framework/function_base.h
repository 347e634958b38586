#pragma once

#include "platform/geoprocessing/tool.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// The base of the module's tools. A tool has a `kClass` with the class ID of its row in the tool table, and is listed
/// in its folder's classes.cpp; the toolbox offers it from then on.
///
///     class GPRZBuildNetwork final : public GPRZFunctionBase {
///      public:
///       static constexpr ClassInfo kClass{CLSID_GPRZBuildNetwork, L"GPRZBuildNetwork"};
///       gp::Parameters ParameterInfo() const override { return {{kNetwork, ...}, {kOutput, ...}, ...}; }
///       void Execute(gp::Parameters& parameters, gp::Execution& run) override;  // reads parameters[kNetwork]
///      private:
///       static constexpr std::wstring_view kNetwork = L"in_network_dataset";
///       static constexpr std::wstring_view kOutput = L"out_network_dataset";
///     };
///
/// The names that ParameterInfo gives the parameters reach them, so that their order is said once.
///
/// It overrides either Validate, or UpdateParameters and UpdateMessages. Whatever it throws, the runner reports.
class GPRZFunctionBase : public Unknown, public gp::Tool {
 public:
  static constexpr ClassInfo kClass{Guid(), L"GPRZFunctionBase"};

  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;

  /// For a failure that does not end the tool at once: adds it to the messages, with the description that the failed
  /// call left on the thread. Returns the code, and does nothing for a success.
  static HRESULT ReportError(HRESULT code, Messages& messages);

 protected:
  /// The standard validation, for a tool with a Validate of its own: a message that the tool has set stays, unless the
  /// validation has an error or a warning for that parameter.
  static void ValidateIntoMessages(gp::Parameters& parameters, gp::Environment& environment);

  /// Whether the running default Validate may fill in values.
  bool UpdatesValues() const { return update_values_; }

 private:
  bool update_values_ = false;
};

}  // namespace kovu
