#include "travexor/module/exports.h"

#include <algorithm>
#include <ranges>

#include "platform/framework/files.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/base/unknown.h"
#include "travexor/gptools/analysis/delete_layer/delete_layer.h"
#include "travexor/gptools/analysis/make_layer/last_mile_layer_tool.h"
#include "travexor/gptools/helpers/exported_tool.h"
#include "travexor/gptools/network_dataset/build_openlr_cache.h"
#include "travexor/gptools/network_dataset/dissolve_network.h"
#include "travexor/module/object_map.h"
#include "travexor/module/registration.h"

using namespace kovu;

HRESULT DllGetClassObject(const Guid& class_id, const Guid& iid, void** result) {
  if (!result) return E_POINTER;
  const ClassTable::Row* row = kovuObjectMap.Find(class_id);
  return row ? row->factory->QueryInterface(iid, result) : CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() {
  for (const ClassTable::Row& row : kovuObjectMap.Rows()) {
    if (const auto singleton = As<ISingleton>(row.factory)) singleton->ReleaseInstance();
  }
  return ModuleObjectCount() > 0 ? S_FALSE : S_OK;
}

HRESULT kovuDllRegisterServer() {
  return Guard([] { return RegisterObjectMap(kovuObjectMap, LibraryPathOf(&kovuObjectMap)); });
}

HRESULT kovuDllUnregisterServer() { return UnregisterObjectMap(kovuObjectMap); }

HRESULT DllRegisterServer() { return S_OK; }
HRESULT DllUnregisterServer() { return S_OK; }

HRESULT DeleteNetworkAnalysisLayer_UpdateMessages(gp::Parameters* parameters, gp::Environment* environment) {
  return RunExportedTool([&] {
    Make<GPRZDeleteNetworkAnalysisLayerFunction>()->UpdateMessages(Out(parameters), Out(environment));
    return S_OK;
  });
}

HRESULT DeleteNetworkAnalysisLayer_Execute(gp::Parameters* parameters, TrackCancel* track_cancel,
                                           gp::Environment* environment, Messages* messages) {
  return ExecuteExportedTool<GPRZDeleteNetworkAnalysisLayerFunction>(parameters, track_cancel, environment, messages);
}

namespace {

/// Every parameter that the tool has, or E_UNEXPECTED: a host that passes fewer has made a mistake that no message can
/// explain.
template <class Tool>
bool HasParametersOf(const gp::Parameters* parameters) {
  return parameters && parameters->size() >= Make<Tool>()->ParameterInfo().size();
}

/// Where a tool's validation findings go: onto the parameters only, or into the messages too.
enum class Findings { kOnParameters, kAlsoInMessages };

/// Validation findings stay on the parameters, where the host shows them beside the values.
template <class Tool>
HRESULT ValidateThroughExport(gp::Parameters* parameters, bool update_values, gp::Environment* environment,
                              Messages* messages, Findings findings = Findings::kOnParameters) {
  if (!HasParametersOf<Tool>(parameters) || !environment || !messages) return E_UNEXPECTED;
  return RunExportedTool([&] {
    Make<Tool>()->Validate(*parameters, update_values, *environment);
    if (findings == Findings::kAlsoInMessages) {
      for (const gp::Parameter& parameter : *parameters) {
        if (!parameter.message.text.empty()) messages->Add(parameter.message);
      }
    }
    return S_OK;
  });
}

/// What a tool learns while it validates, and keeps for its run, rather than in the parameters.
enum class ToolState { kInParameters, kInTool };

/// A failure says so in the messages and gives its code; a cancel gives E_ABORT and no message. A tool that keeps
/// what it validated is validated again first, and a value that it refuses stops the run with E_FAIL. A tool that
/// reports an error and goes on, as the OpenLR cache build does with its summary, has failed too: E_FAIL, as the tool
/// runner judges it.
template <class Tool>
HRESULT ExecuteThroughExport(gp::Parameters* parameters, TrackCancel* track_cancel, gp::Environment* environment,
                             Messages* messages, ToolState state = ToolState::kInParameters) {
  if (!HasParametersOf<Tool>(parameters) || !track_cancel || !environment || !messages) return E_UNEXPECTED;
  return RunExportedTool([&]() -> HRESULT {
    gp::Execution run{*environment, *messages, *track_cancel};
    const size_t earlier = messages->size();
    try {
      const Ref<Tool> tool = Make<Tool>();
      if (state == ToolState::kInTool) {
        tool->Validate(*parameters, false, *environment);
        if (parameters->HasError()) {
          for (const gp::Parameter& parameter : *parameters) {
            if (parameter.HasError()) messages->Add(parameter.message);
          }
          return E_FAIL;
        }
      }
      tool->Execute(*parameters, run);
      const std::vector<GPMessage> all = messages->All();
      return std::ranges::any_of(all | std::views::drop(earlier), gp::IsError) ? E_FAIL : S_OK;
    } catch (const HrException& failure) {
      if (failure.Code() == E_ABORT) return E_ABORT;
      gp::ReportFailure(failure, *messages);
      return failure.Code();
    }
  });
}

}  // namespace

HRESULT BuildOpenLRCache_Validate(gp::Parameters* parameters, bool update_values, gp::Environment* environment,
                                  Messages* messages) {
  return ValidateThroughExport<GPRZBuildOpenLRCache>(parameters, update_values, environment, messages,
                                                     Findings::kAlsoInMessages);
}

HRESULT BuildOpenLRCache_Execute(gp::Parameters* parameters, TrackCancel* track_cancel, gp::Environment* environment,
                                 Messages* messages) {
  return ExecuteThroughExport<GPRZBuildOpenLRCache>(parameters, track_cancel, environment, messages);
}

HRESULT DissolveNetwork_Validate(gp::Parameters* parameters, bool update_values, gp::Environment* environment,
                                 Messages* messages) {
  const HRESULT validated =
      ValidateThroughExport<GPRZDissolveNetwork>(parameters, update_values, environment, messages);
  if (validated != S_OK) return validated;
  return (*parameters)[0].IsEmpty() || (*parameters)[1].IsEmpty() ? E_INVALIDARG : S_OK;
}

HRESULT DissolveNetwork_Execute(gp::Parameters* parameters, TrackCancel* track_cancel, gp::Environment* environment,
                                Messages* messages) {
  return ExecuteThroughExport<GPRZDissolveNetwork>(parameters, track_cancel, environment, messages);
}

HRESULT MakeLastMileDeliveryAnalysisLayer_Validate(gp::Parameters* parameters, bool update_values,
                                                   gp::Environment* environment, Messages* messages) {
  return ValidateThroughExport<GPRZMakeLastMileDeliveryAnalysisLayer>(parameters, update_values, environment, messages);
}

HRESULT MakeLastMileDeliveryAnalysisLayer_Execute(gp::Parameters* parameters, TrackCancel* track_cancel,
                                                  gp::Environment* environment, Messages* messages) {
  return ExecuteThroughExport<GPRZMakeLastMileDeliveryAnalysisLayer>(parameters, track_cancel, environment, messages,
                                                                     ToolState::kInTool);
}
