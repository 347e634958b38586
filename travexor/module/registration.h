#pragma once

#include <filesystem>

#include "platform/com/class_registry.h"

// The record of a module's classes under the key "Software\Classes" of the user's settings, by which other programs
// find the module. Creating objects within a process does not depend on it.
namespace kovu {

inline constexpr HRESULT SELFREG_E_CLASS = MakeHResult(0x80040201);

/// Each changes the settings wholly or, with SELFREG_E_CLASS, not at all. An earlier record of a class is replaced.
HRESULT RegisterObjectMap(const ClassTable& classes, const std::filesystem::path& module_file);
HRESULT UnregisterObjectMap(const ClassTable& classes);

}  // namespace kovu
