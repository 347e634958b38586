#include "travexor/module/exports.h"

#include "platform/framework/files.h"
#include "travexor/base/unknown.h"
#include "travexor/gptools/analysis/delete_layer/delete_layer.h"
#include "travexor/gptools/helpers/exported_tool.h"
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
