#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {
namespace {

class NoWriter final : public DirectionsWriter {
 public:
  void WriteRoute(directions_route&, const item_list&) override {}
};

}  // namespace

std::unique_ptr<DirectionsWriter> OpenDirectionsWriters(const DirectionsRunOutputs& outputs) {
  const DirectionsOutputSettings& targets = outputs.targets;
  if (targets.points_class || targets.points_json || targets.compact_container || targets.street_container ||
      targets.text_class) {
    NotAvailable(L"directions outputs");
  }
  return std::make_unique<NoWriter>();
}

}  // namespace kovu::DirectionsX
