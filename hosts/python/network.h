#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace kovu::python {

/// The catalog path of a network that a script gives by its path or as a NetworkDataset; anything else is a
/// TypeError that says so.
std::wstring NetworkPathOf(const pybind11::handle& network);

/// NetworkDataset, its element cursors, TravelMode and ElementType.
void AddNetworkDataset(pybind11::module_& module);

}  // namespace kovu::python
