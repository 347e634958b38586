#include <pybind11/pybind11.h>

#include "hosts/python/network.h"
#include "hosts/python/values.h"

PYBIND11_MODULE(travexor, module) {
  module.doc() = "Network analysis on street networks: routes, closest facilities, cost matrices and more.";
  kovu::python::AddErrors(module);
  kovu::python::AddNetworkDataset(module);
}
