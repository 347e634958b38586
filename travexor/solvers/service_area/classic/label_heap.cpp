/*
 * Keeps a search's open labels in a 4-ary heap that orders slot numbers, so sifting moves indices
 * and not whole labels. An offer looks its entry up in the map and either improves the held label
 * in place or adds a new one; a pop drops the entry and frees its slot for reuse. Place keeps each
 * slot's position in step with the order, which an in-place replacement relies on.
 */
#include "travexor/solvers/service_area/classic/label_heap.h"

#include <algorithm>

namespace kovu::sa {

int CompareLabels(const SearchLabel& a, const SearchLabel& b) {
  if (a.end_cost != b.end_cost) return a.end_cost < b.end_cost ? -1 : 1;
  if (a.start_cost != b.start_cost) return a.start_cost < b.start_cost ? -1 : 1;
  if (a.seed != b.seed) return a.seed ? -1 : 1;
  return 0;
}

LabelHeap::Offered LabelHeap::Offer(const SearchLabel& label) {
  const Entry entry{label.arc, label.pending, label.seed};
  if (const auto found = slot_of_entry_.find(entry); found != slot_of_entry_.end()) {
    Slot& held = slots_[found->second];
    // On a tie the held label stays.
    if (CompareLabels(label, held.label) >= 0) return Offered::kNotKept;
    held.label = label;
    // The new label comes strictly before the old one, so it can only move toward the root.
    SiftUp(held.position);
    return Offered::kReplaced;
  }
  uint32_t slot;
  if (free_slots_.empty()) {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back({label});
  } else {
    slot = free_slots_.back();
    free_slots_.pop_back();
    slots_[slot].label = label;
  }
  slot_of_entry_.emplace(entry, slot);
  order_.push_back(slot);
  slots_[slot].position = static_cast<uint32_t>(order_.size() - 1);
  SiftUp(order_.size() - 1);
  return Offered::kInserted;
}

SearchLabel LabelHeap::PopMin() {
  const uint32_t top = order_.front();
  const SearchLabel label = slots_[top].label;
  slot_of_entry_.erase({label.arc, label.pending, label.seed});
  free_slots_.push_back(top);
  const uint32_t last = order_.back();
  order_.pop_back();
  // When the popped label was the only one, `last` is its own freed slot and must not go back.
  if (!order_.empty()) {
    Place(0, last);
    SiftDown(0);
  }
  return label;
}

void LabelHeap::Place(size_t position, uint32_t slot) {
  order_[position] = slot;
  slots_[slot].position = static_cast<uint32_t>(position);
}

void LabelHeap::SiftUp(size_t position) {
  const uint32_t moving = order_[position];
  while (position > 0) {
    // Positions 5 to 8 all give parent 1, as (5 - 1) >> 2 and (8 - 1) >> 2 do.
    const size_t parent = (position - 1) >> 2;
    if (!Before(moving, order_[parent])) break;
    Place(position, order_[parent]);
    position = parent;
  }
  Place(position, moving);
}

void LabelHeap::SiftDown(size_t position) {
  const uint32_t moving = order_[position];
  for (;;) {
    const size_t first = 4 * position + 1;
    if (first >= order_.size()) break;
    size_t best = first;
    // The last parent may have fewer than four children.
    for (size_t child = first + 1; child < std::min(first + 4, order_.size()); ++child) {
      if (Before(order_[child], order_[best])) best = child;
    }
    if (!Before(order_[best], moving)) break;
    Place(position, order_[best]);
    position = best;
  }
  Place(position, moving);
}

}  // namespace kovu::sa
