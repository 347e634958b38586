/*
 * Hands out four colours under one mutex, shuffling them on first use and then stepping a cursor
 * that wraps around.
 */
#include "travexor/schema/layer_colors.h"

#include <algorithm>
#include <random>

namespace kovu {

LayerColorCycle& LayerColorCycle::Shared() {
  static LayerColorCycle cycle;
  return cycle;
}

LayerColorCycle::Colors LayerColorCycle::colors() {
  const std::lock_guard lock(mutex_);
  ShuffleOnce();
  return colors_;
}

PaletteColor LayerColorCycle::Current() {
  const std::lock_guard lock(mutex_);
  ShuffleOnce();
  return colors_[cursor_];
}

void LayerColorCycle::MovePast(int index) {
  const std::lock_guard lock(mutex_);
  if (ShuffleOnce()) return;
  // With the cursor at 3, index -1 gives (3 + 1) % 4 = 0.
  cursor_ = ((index < 0 ? cursor_ : index % kSize) + 1) % kSize;
}

// The caller must already hold mutex_.
bool LayerColorCycle::ShuffleOnce() {
  if (shuffled_) return false;
  std::ranges::shuffle(colors_, std::random_device());
  shuffled_ = true;
  return true;
}

}  // namespace kovu
