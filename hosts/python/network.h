#pragma once

#include <pybind11/pybind11.h>

namespace kovu::python {

/// NetworkDataset, its element cursors, TravelMode and ElementType.
void AddNetworkDataset(pybind11::module_& module);

}  // namespace kovu::python
