/*
 * Turns an area into a stream of network element IDs. The constructor queues the sources that hold
 * elements of the requested type; Next hands out buffered IDs and has AdvanceSource search the
 * next queued source when the buffer runs out. Only one source's IDs are held at a time, so a
 * caller that stops early never searches the remaining tables.
 */
#include "travexor/scripting/network/spatial_element_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/store/cursor.h"
#include "platform/store/table.h"

namespace kovu {

RZSpatialNetworkElementFilter::RZSpatialNetworkElementFilter(Ref<NetworkDataset> network, ElementType type,
                                                             Ref<const Geometry> area)
    : network_(std::move(network)), type_(type), area_(std::move(area)) {
  if (!network_ || !area_) throw HrException(E_INVALIDARG);
  // An area with no place would meet nothing, and leave the script with no elements and no reason.
  const auto placed = [](const Vertex& vertex) { return std::isfinite(vertex.x) && std::isfinite(vertex.y); };
  const auto unplaced = std::ranges::find_if_not(area_->Vertices(), placed);
  if (unplaced != area_->Vertices().end()) {
    // NaN in either coordinate takes the first message, so a vertex (infinity, NaN) is reported as
    // not a number.
    throw HrException(E_INVALIDARG, std::isnan(unplaced->x) || std::isnan(unplaced->y)
                                        ? L"A shape has a coordinate that is not a number."
                                        : L"A shape has a coordinate that is infinite.");
  }
  for (const NetworkSource& source : network_->schema().sources) {
    if (source.element_type() == type_) pending_sources_.push_back(source.id);
  }
}

std::optional<ElementId> RZSpatialNetworkElementFilter::Next() {
  // Both sides are zero at the start, so the first call searches the first source. After the last
  // source they are zero again, and later calls keep returning nothing.
  while (next_ == current_.size()) {
    if (!AdvanceSource()) return std::nullopt;
  }
  return current_[next_++];
}

bool RZSpatialNetworkElementFilter::AdvanceSource() {
  current_.clear();
  next_ = 0;
  while (current_.empty()) {
    if (pending_sources_.empty()) return false;
    const int32_t source_id = pending_sources_.front();
    pending_sources_.pop_front();
    const Ref<Table> features = network_->SourceTable(source_id);
    const Fields& fields = *features->GetFields();
    // The loop needs only the row's ID, so no other field is requested.
    for (const Row& row : features->Search({.fields = fields[fields.IdIndex()].name, .shape = area_})) {
      switch (type_) {
        case ElementType::kEdge:
          // One feature can own several edges, while the junction and turn cases add at most one
          // ID per row.
          for (const Edge& edge : network_->EdgesOfFeature(source_id, row.Id())) current_.push_back(edge.Id());
          break;
        case ElementType::kJunction:
          if (const Junction junction = network_->JunctionOfFeature(source_id, row.Id())) {
            current_.push_back(junction.Id());
          }
          break;
        case ElementType::kTurn:
          if (const Turn turn = network_->TurnOfFeature(source_id, row.Id())) current_.push_back(turn.Id());
          break;
      }
    }
  }
  return true;
}

}  // namespace kovu
