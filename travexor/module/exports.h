#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

// The entry points of libtravexor.so.

namespace kovu {
class Messages;
class TrackCancel;
namespace gp {
class Environment;
class Parameters;
}  // namespace gp
}  // namespace kovu

// The library shows only these names; the rest of what it is built of stays inside it.
#pragma GCC visibility push(default)
extern "C" {

/// The factory of one of the module's classes, or CLASS_E_CLASSNOTAVAILABLE.
kovu::HRESULT DllGetClassObject(const kovu::Guid& class_id, const kovu::Guid& iid, void** result);
/// Lets the calling thread's unused singletons go; then S_OK if no object or lock is left, else S_FALSE.
kovu::HRESULT DllCanUnloadNow();
/// Record the module's classes in the user's settings, and remove them again.
kovu::HRESULT kovuDllRegisterServer();
kovu::HRESULT kovuDllUnregisterServer();
/// These two do nothing.
kovu::HRESULT DllRegisterServer();
kovu::HRESULT DllUnregisterServer();

/// Tools for a host that declares their parameters itself. A failure that the messages tell of gives its own code, and
/// any other E_UNEXPECTED.
kovu::HRESULT DeleteNetworkAnalysisLayer_UpdateMessages(kovu::gp::Parameters* parameters,
                                                        kovu::gp::Environment* environment);
kovu::HRESULT DeleteNetworkAnalysisLayer_Execute(kovu::gp::Parameters* parameters, kovu::TrackCancel* track_cancel,
                                                 kovu::gp::Environment* environment, kovu::Messages* messages);

/// Validation findings go into `messages` and leave S_OK. With `update_values` the output takes the input's value.
kovu::HRESULT BuildOpenLRCache_Validate(kovu::gp::Parameters* parameters, bool update_values,
                                        kovu::gp::Environment* environment, kovu::Messages* messages);
/// A build that fails says so in the messages, beside a summary of zeros, and still gives S_OK; a cancel gives
/// E_ABORT and no message.
kovu::HRESULT BuildOpenLRCache_Execute(kovu::gp::Parameters* parameters, kovu::TrackCancel* track_cancel,
                                       kovu::gp::Environment* environment, kovu::Messages* messages);

/// The same two, for the tools that dissolve a network and make a last-mile delivery layer, except that validation
/// findings stay on the parameters and add no message. A host that passes fewer parameters than the tool has gets
/// E_UNEXPECTED. A dissolve whose input or output is not given yet validates to E_INVALIDARG.
kovu::HRESULT DissolveNetwork_Validate(kovu::gp::Parameters* parameters, bool update_values,
                                       kovu::gp::Environment* environment, kovu::Messages* messages);
kovu::HRESULT DissolveNetwork_Execute(kovu::gp::Parameters* parameters, kovu::TrackCancel* track_cancel,
                                      kovu::gp::Environment* environment, kovu::Messages* messages);
kovu::HRESULT MakeLastMileDeliveryAnalysisLayer_Validate(kovu::gp::Parameters* parameters, bool update_values,
                                                         kovu::gp::Environment* environment, kovu::Messages* messages);
kovu::HRESULT MakeLastMileDeliveryAnalysisLayer_Execute(kovu::gp::Parameters* parameters,
                                                        kovu::TrackCancel* track_cancel,
                                                        kovu::gp::Environment* environment, kovu::Messages* messages);
}
#pragma GCC visibility pop
