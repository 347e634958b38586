#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

std::unique_ptr<DirectionsWriter> OpenDirectionsWriters(const DirectionsRunOutputs&) {
  NotAvailable(L"directions outputs");
}

}  // namespace kovu::DirectionsX
