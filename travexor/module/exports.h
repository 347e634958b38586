#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

// The entry points of libtravexor.so.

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
}
