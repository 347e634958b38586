#include "travexor/module/exports.h"

#include "platform/framework/files.h"
#include "travexor/base/unknown.h"
#include "travexor/gptools/analysis/delete_layer/delete_layer.h"
#include "travexor/gptools/helpers/exported_tool.h"
#include "travexor/gptools/network_dataset/build_openlr_cache.h"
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

/// Both parameters of the tool, or none: a host that passes fewer has made a mistake that no message can explain.
bool HasBuildOpenLRCacheParameters(gp::Parameters* parameters) {
  return GetParameterAt(parameters, 0) && GetParameterAt(parameters, 1);
}

}  // namespace

HRESULT BuildOpenLRCache_Validate(gp::Parameters* parameters, bool update_values, gp::Environment* environment,
                                  Messages* messages) {
  if (!HasBuildOpenLRCacheParameters(parameters) || !environment || !messages) return E_UNEXPECTED;
  return RunExportedTool([&] {
    Make<GPRZBuildOpenLRCache>()->Validate(*parameters, update_values, *environment);
    for (const gp::Parameter& parameter : *parameters) {
      if (!parameter.message.text.empty()) messages->Add(parameter.message);
    }
    return S_OK;
  });
}

HRESULT BuildOpenLRCache_Execute(gp::Parameters* parameters, TrackCancel* track_cancel, gp::Environment* environment,
                                 Messages* messages) {
  if (!HasBuildOpenLRCacheParameters(parameters) || !track_cancel || !environment || !messages) return E_UNEXPECTED;
  return RunExportedTool([&]() -> HRESULT {
    gp::Execution run{*environment, *messages, *track_cancel};
    try {
      Make<GPRZBuildOpenLRCache>()->Execute(*parameters, run);
      return S_OK;
    } catch (const HrException& failure) {
      if (failure.Code() == E_ABORT) return E_ABORT;
      gp::ReportFailure(failure, *messages);
      return failure.Code();
    }
  });
}
