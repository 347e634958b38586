#pragma once

#include <pybind11/pybind11.h>

namespace kovu::python {

/// The solver objects of each analysis kind, their results, and the cursors and path costs that results give.
void AddSolvers(pybind11::module_& module);

}  // namespace kovu::python
