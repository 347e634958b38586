#include <pybind11/pybind11.h>

#include "hosts/python/network.h"
#include "hosts/python/snap_to_roads.h"
#include "hosts/python/solvers.h"
#include "hosts/python/values.h"

namespace kovu::python {

/// Runs a call-back whose address native code wrote into a script; a failure becomes travexor.Error.
struct Callable {
  HRESULT Execute(uint64_t callback, uint64_t argument) const {
    const auto function = reinterpret_cast<HRESULT (*)(void*)>(callback);
    return Call(function(reinterpret_cast<void*>(argument)));
  }
};

}  // namespace kovu::python

PYBIND11_MODULE(travexor, module) {
  module.doc() = "Network analysis on street networks: routes, closest facilities, cost matrices and more.";
  kovu::python::AddErrors(module);
  kovu::python::AddNetworkDataset(module);
  kovu::python::AddSolvers(module);
  kovu::python::AddSnapToRoads(module);

  // The module's native code calls back through this from inside a Python host (see RunPythonCallable).
  pybind11::class_<kovu::python::Callable>(module, "RZCallable", "Calls a native function back from inside Python.")
      .def(pybind11::init<>())
      .def("execute", &kovu::python::Callable::Execute, pybind11::arg("callback"), pybind11::arg("argument"));
}
