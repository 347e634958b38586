#pragma once

#include <pybind11/pybind11.h>

namespace kovu::python {

/// The snap-to-roads object, its result, and one Python exception for each kind of its failures.
void AddSnapToRoads(pybind11::module_& module);

}  // namespace kovu::python
