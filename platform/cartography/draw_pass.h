#pragma once

#include <cstdint>

namespace kovu {
class TrackCancel;
}

namespace kovu::carto {

/// The bits that say what of a layer is drawn.
struct DrawPhase {
  static constexpr int32_t kGeography = 1;
  static constexpr int32_t kAnnotation = 2;
  static constexpr int32_t kSelection = 4;
  static constexpr int32_t kAll = kGeography | kAnnotation | kSelection;
};

/// The level of a symbol that has none, and of a pass that draws the symbols of every level.
inline constexpr int32_t kNoLevel = -1;

/// One visit of the display to a layer.
struct DrawPass {
  int32_t phases = DrawPhase::kGeography | DrawPhase::kAnnotation;
  int32_t level = kNoLevel;
  /// May be null.
  TrackCancel* cancel = nullptr;
};

}  // namespace kovu::carto
